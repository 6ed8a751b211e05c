/*
 * Runs and draws a menu of several pages, with everything it remembers held in the caller's
 * OnlineMenuState. Each pass, UpdateOnlineMenu bounds the cursor, then sends input either to
 * UpdateCode, for the two pages with an on-screen keyboard, or to MoveCursor, Decide and Cancel
 * for the rest. Moves between pages go through OpenOnlinePage; anything beyond the menu is
 * returned as an OnlineChoice for the caller to carry out, with its details left in the state.
 * DrawOnlineMenu changes none of that state. Update and drawing share Rows, Keys and the key
 * indices, so what is highlighted is what a decide acts on.
 */
#include "screens/online_menu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/kit.h"
#include "shell/code_glyphs.h"
#include "shell/texts.h"

namespace screens {

using namespace shell;

namespace {

// EntryTop is the centre of the first entry's picture, while RowTop is the upper edge of the first
// list row.
constexpr int EntryTop = 140;
constexpr int EntryStep = 48;
constexpr int RowTop = 110;
constexpr int RowStep = 40;
// Eight keys of 56 pixels span x 96 to 544, which centres the keyboard on a screen 640 wide.
constexpr int KeyLeft = 96, KeyTop = 212, KeyWidth = 56, KeyHeight = 36;
constexpr int PanelEntries = 2;  // back to the game, leave

// A counter of exactly 1 is the first pass of a press, so a held button acts once. Two pads
// pressing together also count as one press.
bool PadPressed(const Input& in, int slot) {
  for (int p = 0; p < PadSlots; ++p)
    if (PadSlotCounter(in, p, slot) == 1) return true;
  return false;
}
// A direction: pressed, then repeated while held, as a list is scrolled.
bool Held(int counter) { return counter == 1 || (counter > 24 && counter % 6 == 0); }
// With Held's rule a direction acts on pass 1, then on passes 30, 36, 42 and so on, since 24
// itself is not above 24.
bool Direction(const Input& in, int slot, int key) {
  if (Held(in.keyCounters[key])) return true;
  for (int p = 0; p < PadSlots; ++p)
    if (Held(PadSlotCounter(in, p, slot))) return true;
  return false;
}

int Rows(const OnlineMenuState& m) {
  switch (m.page) {
    case OnlinePage::Main: return files::OnlineEntryCount;
    // The two extra rows, after the games, are typing a code and setting the coordinator. With
    // eight games heard, six are listed and the page has eight rows.
    case OnlinePage::Find: return static_cast<int>(std::min<size_t>(m.nearby.size(), MostNearbyRows)) + 2;
    case OnlinePage::Panel: return PanelEntries;
    // One row at least, so that clamping the cursor to Rows - 1 never makes it negative.
    default: return 1;
  }
}

void MoveCursor(OnlineMenuState& m, const Input& in, const Assets& a, Effects& out) {
  const int rows = Rows(m);
  int step = 0;
  if (Direction(in, SlotDown, KeyDown)) step = 1;
  // Going up is a step of rows - 1 forward, which the remainder turns into one back without a
  // negative number: from 0 of 6 to 5. Up wins when both directions are pressed.
  if (Direction(in, SlotUp, KeyUp)) step = rows - 1;
  // On a page of one row, down would still give a step of 1 and sound without moving.
  if (step == 0 || rows < 2) return;
  m.cursor = (m.cursor + step) % rows;
  PlaySound(out, a.cursorSound);
}

// The on-screen keyboard: the page's characters in rows of eight, then delete and enter.
// The code page types codes; the coordinator page a host name or address and a port.
const std::string& Keys(const OnlineMenuState& m) {
  // Static because a reference to it is returned and must outlive the call.
  static const std::string coordinatorKeys = CoordinatorKeys;
  return m.page == OnlinePage::Coordinator ? coordinatorKeys : m.alphabet;
}
// The text being edited on the current page; the const overload below lets drawing read the same
// one.
std::string& Typing(OnlineMenuState& m) { return m.page == OnlinePage::Coordinator ? m.coordinatorTyped : m.code; }
const std::string& Typing(const OnlineMenuState& m) {
  return m.page == OnlinePage::Coordinator ? m.coordinatorTyped : m.code;
}
// Key indices run through the characters, then delete, then enter. The coordinator page has 39
// characters, so delete is 39, enter 40 and the count 41.
int KeyCount(const OnlineMenuState& m) { return static_cast<int>(Keys(m).size()) + 2; }
int DeleteKey(const OnlineMenuState& m) { return static_cast<int>(Keys(m).size()); }
int EnterKey(const OnlineMenuState& m) { return DeleteKey(m) + 1; }

// Splits the key index into row and column, moves those, and joins them again. The row numbered
// `rows` is the bottom one with delete and enter.
void MoveKeyCursor(OnlineMenuState& m, const Input& in) {
  const int letters = static_cast<int>(Keys(m).size());
  // Rounded up, so a last row that is not full still counts: 39 characters make 5 rows.
  const int rows = (letters + CodeKeyColumns - 1) / CodeKeyColumns;
  int row = m.keyCursor < letters ? m.keyCursor / CodeKeyColumns : rows;
  int column = m.keyCursor < letters ? m.keyCursor % CodeKeyColumns : (m.keyCursor == DeleteKey(m) ? 0 : 4);
  // Delete and enter share the bottom row, half of it each.
  const int step = CodeKeyColumns / (row < rows ? CodeKeyColumns : 2);
  // The columns are added before subtracting so that the remainder is never taken of a negative
  // number.
  if (Direction(in, SlotLeft, KeyLeft)) column = (column + CodeKeyColumns - step) % CodeKeyColumns;
  if (Direction(in, SlotRight, KeyRight)) column = (column + step) % CodeKeyColumns;
  // There are rows + 1 rows with the bottom one, so adding `rows` goes one up and wraps from the
  // top to the bottom.
  if (Direction(in, SlotUp, KeyUp)) row = (row + rows) % (rows + 1);
  if (Direction(in, SlotDown, KeyDown)) row = (row + 1) % (rows + 1);
  // A last row that is not full is cut to its last character: with 39, row 4 and column 7 would be
  // index 39, which is delete, and become 38. In the bottom row columns 0 to 3 mean delete and 4
  // to 7 enter.
  m.keyCursor = row < rows ? std::min(row * CodeKeyColumns + column, letters - 1)
                           : (column < CodeKeyColumns / 2 ? DeleteKey(m) : EnterKey(m));
}

// A character beyond the page's limit is dropped, but the message goes away all the same.
void Type(OnlineMenuState& m, char c) {
  std::string& text = Typing(m);
  if (text.size() < (m.page == OnlinePage::Coordinator ? MostCoordinatorChars : MostCodeChars)) text.push_back(c);
  m.message.clear();
}

// Order matters within a pass: typed characters go in first, then the key cursor moves, then a
// pad's decide acts on the key it reached, then at most one character is deleted, and enter comes
// last. Text pasted in the same pass as enter is therefore part of what is entered.
OnlineChoice UpdateCode(OnlineMenuState& m, const Input& in, const std::string& typed, bool backspace, bool enter,
                        const Assets& a, Effects& out) {
  const std::string& keys = Keys(m);
  for (char c : typed) {
    // Typed characters arrive in upper case but the coordinator's keys are lower case. The cast is
    // needed because tolower is undefined for negative values, which a plain char may hold.
    const char k = m.page == OnlinePage::Coordinator ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
    // Characters without a key on this page are dropped, such as a space pasted into a
    // coordinator's name.
    if (keys.find(k) != std::string::npos) Type(m, k);
  }
  const int before = m.keyCursor;
  MoveKeyCursor(m, in);
  if (m.keyCursor != before) PlaySound(out, a.cursorSound);
  // Z and X are letters of codes here: only a pad's decide and cancel act.
  bool enters = enter;
  bool deletes = backspace;
  if (PadPressed(in, SlotDecide)) {
    if (m.keyCursor == EnterKey(m)) enters = true;
    else if (m.keyCursor == DeleteKey(m)) deletes = true;
    else Type(m, keys[m.keyCursor]);
    PlaySound(out, a.decideSound);
  }
  std::string& text = Typing(m);
  if (PadPressed(in, SlotCancel)) {
    // Cancel deletes while there is text and leaves for the list once there is none.
    if (text.empty()) {
      OpenOnlinePage(m, OnlinePage::Find);
      PlaySound(out, a.cancelSound);
      return OnlineChoice::None;
    }
    deletes = true;
  }
  // Backspace, the delete key and cancel share one flag, so together they still remove a single
  // character.
  if (deletes && !text.empty()) {
    text.pop_back();
    m.message.clear();
  }
  if (!enters) return OnlineChoice::None;
  // An empty coordinator is a valid answer, meaning none, whereas an empty code below is not worth
  // joining with.
  if (m.page == OnlinePage::Coordinator) return OnlineChoice::SetCoordinator;
  return text.empty() ? OnlineChoice::None : OnlineChoice::JoinCode;
}

OnlineChoice Decide(OnlineMenuState& m, const Assets& a, Effects& out) {
  PlaySound(out, a.decideSound);
  switch (m.page) {
    case OnlinePage::Main:
      switch (m.cursor) {
        case OnlineEntryHost: return OnlineChoice::Host;
        case OnlineEntryJoin:
        case OnlineEntryWatch:
          // Joining and watching share the list page; this flag picks its heading and the entry
          // Cancel returns to.
          m.watching = m.cursor == OnlineEntryWatch;
          OpenOnlinePage(m, OnlinePage::Find);
          return OnlineChoice::None;
        case OnlineEntryRecordings: return OnlineChoice::Recordings;
        case OnlineEntryPhones: return OnlineChoice::Phones;
        default: return OnlineChoice::Close;
      }
    case OnlinePage::Find:
      // With three games there are five rows: 0 to 2 are games, 3 types a code and 4 sets the
      // coordinator.
      if (m.cursor < Rows(m) - 2) {
        m.picked = m.cursor;
        return OnlineChoice::JoinNearby;
      }
      if (m.cursor == Rows(m) - 2) {
        OpenOnlinePage(m, OnlinePage::Code);
      } else {
        OpenOnlinePage(m, OnlinePage::Coordinator);
        // Editing starts from the coordinator in use. The copy keeps that one unchanged if the
        // page is left without entering.
        m.coordinatorTyped = m.coordinator;
      }
      return OnlineChoice::None;
    case OnlinePage::Panel: return m.cursor == 0 ? OnlineChoice::Close : OnlineChoice::Leave;
    default: return OnlineChoice::None;
  }
}

// Handles the pages without a keyboard, as UpdateCode deals with cancel itself. The cursor is set
// after OpenOnlinePage, which puts it at 0, so that it rests on the entry the page was opened
// from.
OnlineChoice Cancel(OnlineMenuState& m, const Assets& a, Effects& out) {
  PlaySound(out, a.cancelSound);
  switch (m.page) {
    case OnlinePage::Find: OpenOnlinePage(m, OnlinePage::Main); m.cursor = m.watching ? OnlineEntryWatch : OnlineEntryJoin; return OnlineChoice::None;
    case OnlinePage::Connecting: return OnlineChoice::StopConnecting;
    case OnlinePage::Phones: OpenOnlinePage(m, OnlinePage::Main); m.cursor = OnlineEntryPhones; return OnlineChoice::None;
    default: return OnlineChoice::Close;
  }
}

// One line on a dark band, across the screen.
void Band(int y, unsigned colour, const std::string& text) {
  // Blending stays in force for later drawing, so it is put back before the text and for whoever
  // draws next.
  SetBlend(BlendAlpha, 160);
  DrawRect(0, y, 640, y + 28, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 255);
  DrawTextF(16, y + 2, colour, "%s", text.c_str());
}

void Highlight(int x1, int y1, int x2, int y2) {
  SetBlend(BlendAlpha, 150);
  DrawRect(x1, y1, x2, y2, MakeColor(255, 170, 40), 1);
  SetBlend(BlendNone, 255);
}

void Backdrop(const Assets& a) {
  // The tint darkens the background only and is lifted before the title is drawn.
  SetTint(150, 150, 150);
  DrawImageCentred(320, 240, 1.0, 0, a.dotsImage, 1, 0);
  SetTint(255, 255, 255);
  DrawImageCentred(320, 56, 1.0, 0, a.onlineTitleImage, 1, 0);
}

// The code centred at y, in blocks as large as fit the width.
void DrawCode(int y, int largest, const std::string& code, unsigned colour) {
  // Shrinks a pixel at a time until the code fits 600 pixels, but not below 1.
  int block = largest;
  while (block > 1 && CodeTextWidth(code, block) > 600) --block;
  DrawCodeText(320 - CodeTextWidth(code, block) / 2, y, block, colour, code);
}

void DrawMain(const OnlineMenuState& m, const Assets& a) {
  for (int i = 0; i < files::OnlineEntryCount; ++i) {
    const int y = EntryTop + i * EntryStep;
    if (i == m.cursor) {
      SetBlend(BlendAlpha, 130);
      DrawImageQuad(180, y - 30, 460, y - 30, 460, y + 30, 180, y + 30, a.selectImage, 1);
    } else {
      SetBlend(BlendAlpha, 160);
    }
    DrawImageCentred(320, y, 1.0, 0, a.onlineEntryImages[i], 1, 0);
    SetBlend(BlendNone, 255);
  }
}

// The phones' address large enough to be read from the sofa, and who is there.
void DrawPhones(const OnlineMenuState& m, const Assets& a) {
  const unsigned white = MakeColor(255, 255, 255);
  Band(96, white, Say(Text::PhonesHelp, a.language));
  // Takes the largest module from 6 down to 2 that keeps the code within 240 pixels, so it ends by
  // y 372, above the address at 376. A side of 33 is 41 modules with its border: 246 pixels at 6,
  // so it is drawn at 5, 205 wide.
  int module = 6;
  while (module > 2 && QrWidth(m.phonesCode, module) > 240) --module;
  DrawQrCode(m.phonesCode, 320 - QrWidth(m.phonesCode, module) / 2, 132, module);
  // The smaller size is for the address alone, and 22 is set again for the lines that follow.
  SetTextSize(18);
  Band(376, white, m.phonesUrl);
  SetTextSize(22);
  char line[96];
  // The text is the format, so in every language it must take exactly one int. A longer line is
  // cut to 95 characters.
  std::snprintf(line, sizeof line, Say(Text::PhonesConnected, a.language), m.phonesConnected);
  // DrawOnlineMenu puts a message in this same band, so the count gives way to it.
  if (m.message.empty()) Band(408, MakeColor(255, 220, 120), line);
}

void DrawFind(const OnlineMenuState& m, const Assets& a) {
  const unsigned white = MakeColor(255, 255, 255);
  Band(RowTop - 36, white, Say(m.watching ? Text::OnlineWatchHeading : Text::OnlineJoinHeading, a.language));
  const int games = Rows(m) - 2;
  for (int i = 0; i < Rows(m); ++i) {
    // Without games the two fixed rows move down one step, to 150 and 190, leaving the first place
    // to the line drawn after the loop.
    const int y = RowTop + i * RowStep + (i >= games && games == 0 ? RowStep : 0);
    if (i == m.cursor) Highlight(40, y, 600, y + RowStep - 4);
    if (i < games) {
      const NearbyRow& row = m.nearby[i];
      // Each language's format must take the name, the free seats and the state in this order.
      DrawTextF(56, y + 6, white, Say(Text::OnlineGameRow, a.language), row.name.c_str(), row.freeSeats,
                Say(row.underway ? Text::OnlineUnderway : Text::OnlineWaiting, a.language));
    } else if (i == games) {
      DrawTextF(56, y + 6, white, "%s", Say(Text::OnlineTypeCode, a.language));
    } else {
      DrawTextF(56, y + 6, white, Say(Text::OnlineCoordinatorRow, a.language),
                m.coordinator.empty() ? Say(Text::OnlineNoCoordinator, a.language) : m.coordinator.c_str());
    }
  }
  if (games == 0) DrawTextF(56, RowTop + 6, MakeColor(200, 220, 255), "%s", Say(Text::OnlineLooking, a.language));
}

void DrawCodePage(const OnlineMenuState& m, const Assets& a) {
  const unsigned white = MakeColor(255, 255, 255);
  const bool coordinator = m.page == OnlinePage::Coordinator;
  Band(RowTop - 36, white, Say(coordinator ? Text::OnlineCoordinatorHelp : Text::OnlineCodeHelp, a.language));
  SetBlend(BlendAlpha, 170);
  DrawRect(16, 118, 624, 196, MakeColor(0, 0, 40), 1);
  SetBlend(BlendNone, 255);
  // On for 30 passes, then off for 30.
  const bool blink = m.frames / 30 % 2 == 0;
  const std::string& text = Typing(m);
  if (coordinator) {
    DrawTextF(32, 142, MakeColor(255, 250, 200), "%s%s", text.c_str(), blink ? "_" : "");
  } else {
    // Grouped as invite codes are shown, for reading back.
    std::string shown;
    // Dashes go into the shown copy only. Sixteen characters are split 5-5-6 and eighteen 6-6-6,
    // so the dashes shift when the seventeenth is typed.
    for (size_t i = 0; i < text.size(); ++i) {
      // Three groups: five, five and six for a coordinator's code, six each for a direct one.
      const size_t group = text.size() > 16 ? 6 : 5;
      if (i == group || i == 2 * group) shown.push_back('-');
      shown.push_back(text[i]);
    }
    // A space takes the cursor's place while it is off, so the centred line keeps its number of
    // characters. A full code shows no cursor.
    DrawCode(136, 6, shown + (blink && text.size() < MostCodeChars ? "_" : " "), MakeColor(255, 250, 200));
  }
  const std::string& keys = Keys(m);
  const int letters = static_cast<int>(keys.size());
  const int rows = (letters + CodeKeyColumns - 1) / CodeKeyColumns;
  // Both layouts end at y 392, clear of the message at 408: four rows and the bottom one at 36, or
  // the coordinator's five and the bottom one at 30.
  const int keyHeight = rows > 4 ? 30 : KeyHeight;
  for (int k = 0; k < KeyCount(m); ++k) {
    const bool letter = k < letters;
    const int row = letter ? k / CodeKeyColumns : rows;
    // Delete starts at x 96 and enter at 320, each four keys wide, matching the columns
    // MoveKeyCursor gives them.
    const int x = KeyLeft + (letter ? k % CodeKeyColumns : (k == DeleteKey(m) ? 0 : 4)) * KeyWidth;
    const int w = letter ? KeyWidth : KeyWidth * 4;
    const int y = KeyTop + row * keyHeight;
    SetBlend(BlendAlpha, 170);
    DrawRect(x + 2, y + 2, x + w - 2, y + keyHeight - 2, k == m.keyCursor ? MakeColor(255, 170, 40) : MakeColor(20, 30, 70), 1);
    SetBlend(BlendNone, 255);
    // The count is 0 for delete and enter, which leaves the string empty; the conditional keeps
    // keys[k] from being read past the end.
    const std::string key(letter ? 1 : 0, letter ? keys[k] : ' ');
    if (letter && !coordinator)
      DrawCodeText(x + (w - CodeTextWidth(key, 3)) / 2, y + 8, 3, white, key);
    else if (letter)
      DrawTextF(x + w / 2 - 6, y + 1, white, "%s", key.c_str());
    else
      DrawTextF(x + w / 2 - 24, y + keyHeight / 2 - 14, white, "%s", Say(k == DeleteKey(m) ? Text::OnlineDelete : Text::OnlineEnter, a.language));
  }
}

void DrawPanel(const OnlineMenuState& m, const Assets& a) {
  const unsigned white = MakeColor(255, 255, 255);
  SetBlend(BlendAlpha, 200);
  DrawRect(0, 0, 640, 480, MakeColor(0, 0, 30), 1);
  SetBlend(BlendNone, 255);
  DrawImageCentred(320, 40, 1.0, 0, a.onlineTitleImage, 1, 0);
  int y = 84;
  if (m.hosting && !m.invite.empty()) {
    DrawTextF(24, y, MakeColor(200, 220, 255), "%s", Say(Text::OnlineInvite, a.language));
    DrawCode(y + 32, 6, m.invite, MakeColor(255, 250, 200));
    // The status lines start at 174 below an invite, at 120 below the notice that there is none,
    // and at 84 when not hosting.
    y += 32 + 7 * 6 + 16;
  } else if (m.hosting) {
    DrawTextF(24, y, MakeColor(200, 220, 255), "%s", Say(Text::OnlineNoInvite, a.language));
    y += 36;
  }
  for (const std::string& line : m.status) {
    DrawTextF(24, y, white, "%s", line.c_str());
    y += 28;
  }
  // The order must match Decide, where 0 closes the panel and anything else leaves the session.
  const Text entries[PanelEntries] = {Text::OnlineResume, Text::OnlineLeave};
  for (int i = 0; i < PanelEntries; ++i) {
    const int ey = 340 + i * 40;
    if (i == m.cursor) Highlight(160, ey, 480, ey + 36);
    DrawTextF(184, ey + 5, white, "%s", Say(entries[i], a.language));
  }
}

}  // namespace

// The typed code is kept when its page opens again; only its key cursor goes back to the first
// key.
void OpenOnlinePage(OnlineMenuState& m, OnlinePage page) {
  m.page = page;
  m.cursor = 0;
  m.message.clear();
  if (page == OnlinePage::Code) m.keyCursor = 0;
}

OnlineChoice UpdateOnlineMenu(OnlineMenuState& m, const Input& in, const std::string& typed, bool backspace,
                              bool enter, const Assets& a, Effects& out) {
  ++m.frames;
  // The caller's list of games may have shrunk since the last pass. A cursor on row 4 becomes 1
  // when no games are left, before anything indexes with it.
  m.cursor = std::min(m.cursor, Rows(m) - 1);
  // Esc leaves the screen from any page, as it leaves every other screen for the title.
  if (in.keyCounters[KeyEsc] == 1) {
    PlaySound(out, a.cancelSound);
    return m.page == OnlinePage::Connecting ? OnlineChoice::StopConnecting : OnlineChoice::Close;
  }
  if (m.page == OnlinePage::Code || m.page == OnlinePage::Coordinator)
    return UpdateCode(m, in, typed, backspace, enter, a, out);
  MoveCursor(m, in, a, out);
  // These two pages have nothing to choose, so only cancel acts on them.
  const bool decides = m.page != OnlinePage::Connecting && m.page != OnlinePage::Phones;
  if (decides && (AnyDecidePressed(in) || enter)) return Decide(m, a, out);
  if (AnyCancelPressed(in)) return Cancel(m, a, out);
  return OnlineChoice::None;
}

void DrawOnlineMenu(const OnlineMenuState& m, const Assets& a) {
  if (m.page == OnlinePage::Panel) {
    DrawPanel(m, a);
  } else {
    Backdrop(a);
    switch (m.page) {
      case OnlinePage::Main: DrawMain(m, a); break;
      case OnlinePage::Find: DrawFind(m, a); break;
      case OnlinePage::Code:
      case OnlinePage::Coordinator: DrawCodePage(m, a); break;
      case OnlinePage::Phones: DrawPhones(m, a); break;
      default: Band(200, MakeColor(255, 255, 255), Say(Text::OnlineConnecting, a.language)); break;
    }
  }
  const Text help = m.page == OnlinePage::Panel ? Text::OnlinePanelHelp
                    : m.page == OnlinePage::Code || m.page == OnlinePage::Coordinator ? Text::OnlineCodeKeysHelp
                                                                                       : Text::OnlineCancelHelp;
  // Drawn after the page so that it lies on top.
  if (!m.message.empty()) Band(408, MakeColor(255, 220, 120), m.message);
  Band(444, MakeColor(200, 220, 255), Say(help, a.language));
}

}  // namespace screens
