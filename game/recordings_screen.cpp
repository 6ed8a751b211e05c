/*
 * Runs the recordings screen as a loop of its own: read the devices, update the list or the
 * player, draw, present. RunRecordingsScreen owns the RecordingsScreen state and a SummaryWorker
 * that sums up entries beside the loop; finished summaries enter the entries on the loop's own
 * thread, so drawing needs no lock. UpdateRecordingsList turns input into a cursor move or a
 * request, and keeps `cursor` and `top` within the ranges that DrawRecordingsList indexes with. On
 * the way out the worker is stopped before its last results are taken and saved.
 */
#include "game/recordings_screen.h"

#include <algorithm>
#include <cstdio>

#include "game/game.h"
#include "platform/kit.h"
#include "screens/online_menu.h"
#include "shell/music.h"

namespace game {

using namespace shell;

namespace {

// Seven rows from y = 96 end at 96 + 7 * 44 = 404, just above the file name at 412.
constexpr int RowHeight = 44;

bool Held(const RawInput& raw) {
  // Looks at the raw device state and not at counters, so it stays true for as long as anything is
  // down.
  return raw.keys != 0 || std::any_of(std::begin(raw.pads), std::end(raw.pads), [](int pad) { return pad != 0; });
}

bool PressedOnce(const Input& in, int slot, int key) {
  // A counter stands at 1 only on the first pass of a press, so holding the button does not repeat
  // the move.
  for (int pad = 0; pad < PadSlots; ++pad)
    if (PadSlotCounter(in, pad, slot) == 1) return true;
  return in.keyCounters[key] == 1;
}

// "1P 2P 4P(COM)".
std::string Seats(const RecordingSummary& s, Language language) {
  std::string text;
  for (int seat = 0; seat < 4; ++seat) {
    // The shift binds tighter than the &. With seats = 11 (0b1011) and computers = 8, seats 1, 2
    // and 4 are listed and the last one gets the computer's mark.
    if ((s.seats >> seat & 1) == 0) continue;
    if (!text.empty()) text += ' ';
    text += std::to_string(seat + 1);
    text += 'P';
    if (s.computers >> seat & 1) {
      text += '(';
      text += Say(Text::RecordingComputer, language);
      text += ')';
    }
  }
  return text.empty() ? "-" : text;
}

std::string Winners(const RecordingSummary& s) {
  std::string text;
  for (int seat = 0; seat < 4; ++seat) {
    if ((s.winners >> seat & 1) == 0) continue;
    if (!text.empty()) text += ' ';
    text += std::to_string(seat + 1);
    text += 'P';
  }
  // Left empty when nobody won, with no "-" as Seats gives: DrawRow tests for that to choose
  // another text.
  return text;
}

// A row: the date with the kind under it, the length, the seats, who won.
void DrawRow(const RecordingEntry& e, int y, bool selected, Language language) {
  const unsigned ink = selected ? MakeColor(255, 255, 255) : MakeColor(170, 170, 170);
  if (selected) {
    // The bar goes down before the text and blending is switched off again after it, so the text
    // is drawn plainly on top. It spans y - 4 to y + 38; the next row's bar would start at y + 40.
    SetBlend(BlendAlpha, 140);
    DrawRect(16, y - 4, 624, y + RowHeight - 6, MakeColor(60, 90, 160), 1);
    SetBlend(BlendNone, 0);
  }
  SetTextSize(20);
  DrawTextF(24, y, ink, "%s", LocalDate(e.started).c_str());
  // The summary's fields mean something only once `summed` is set, and its length and seats only
  // when `readable` is, so the tests come in this order.
  if (!e.summed) {
    DrawTextF(210, y, MakeColor(130, 130, 130), "%s", Say(Text::RecordingSumming, language));
  } else if (!e.summary.readable) {
    DrawTextF(210, y, MakeColor(255, 100, 100), "%s", Say(Text::RecordingUnreadable, language));
  } else {
    const RecordingSummary& s = e.summary;
    DrawTextF(210, y, ink, "%s", PassesAsTime(s.passes).c_str());
    const std::string won = Winners(s);
    // The translated text is itself the format here, so in each language it must have a place for
    // exactly one string.
    if (!won.empty()) DrawTextF(290, y, MakeColor(255, 230, 120), Say(Text::RecordingWon, language), won.c_str());
    else DrawTextF(290, y, ink, "%s", Say(s.cutOff ? Text::RecordingCutOff : Text::RecordingNoResult, language));
    SetTextSize(14);
    DrawTextF(290, y + 22, ink, "%s", Seats(s, language).c_str());
  }
  SetTextSize(14);
  if (e.report) DrawTextF(24, y + 22, MakeColor(255, 150, 90), "%s", Say(Text::RecordingReport, language));
  SetTextSize(22);
}

}  // namespace

ListAsk UpdateRecordingsList(RecordingsScreen& s, const Input& in) {
  // Asked before the empty-list return, so that a list with nothing in it can still be left.
  if (AnyCancelPressed(in) || in.keyCounters[KeyEsc] == 1) return ListAsk::Leave;
  const int count = static_cast<int>(s.entries.size());
  // Also keeps the remainders below from dividing by zero.
  if (count == 0) return ListAsk::Stay;
  if (PressedOnce(in, SlotDown, KeyDown)) s.cursor = (s.cursor + 1) % count;
  // Adding count - 1 steps back without going negative: with 5 entries, 0 becomes 4 and 3 becomes
  // 2.
  if (PressedOnce(in, SlotUp, KeyUp)) s.cursor = (s.cursor + count - 1) % count;
  // Scrolls just far enough to show the cursor. With 7 rows and the cursor at 9, `top` must lie
  // within 3 to 9, so 0 becomes 3; moving back up to 2 then pulls it to 2.
  s.top = std::clamp(s.top, std::max(0, s.cursor - ListRowsShown + 1), s.cursor);
  // Comes after the moves, so a decide in the same frame plays the entry the cursor has just
  // reached.
  if (AnyDecidePressed(in)) return ListAsk::Play;
  return ListAsk::Stay;
}

void DrawRecordingsList(const RecordingsScreen& s, const Assets& a) {
  ClearTarget();
  // The tint darkens the background image alone; it must be back at full before the heading is
  // drawn.
  SetTint(70, 70, 70);
  DrawImageCentred(320, 240, 1.0, 0, a.dotsImage, 1, 0);
  SetTint(255, 255, 255);
  // The online screen's entry that leads here, as the options' heading is the title's entry.
  DrawImageCentred(320, 50, 1.2, 0, a.onlineEntryImages[screens::OnlineEntryRecordings], 1, 0);
  if (s.entries.empty()) {
    DrawTextF(40, 120, MakeColor(200, 200, 200), "%s", Say(Text::RecordingsEmpty, a.language));
    SetTextSize(14);
    DrawTextF(40, 160, MakeColor(150, 150, 150), "%s", s.dir.c_str());
  }
  // Fewer than seven when the list is short, and 0 when it is empty, so the loop never indexes
  // past the end.
  const int rows = std::min<int>(ListRowsShown, static_cast<int>(s.entries.size()) - s.top);
  for (int i = 0; i < rows; ++i)
    DrawRow(s.entries[s.top + i], 96 + RowHeight * i, s.top + i == s.cursor, a.language);
  // More above or below the rows shown.
  const unsigned more = MakeColor(200, 200, 200);
  if (s.top > 0) DrawTextF(600, 70, more, "▲");
  if (s.top + rows < static_cast<int>(s.entries.size())) DrawTextF(600, 96 + RowHeight * ListRowsShown - 8, more, "▼");
  SetTextSize(14);
  if (!s.entries.empty()) {
    const RecordingEntry& e = s.entries[s.cursor];
    DrawTextF(24, 412, MakeColor(170, 170, 170), "%s", e.name.c_str());
    // A failure to open the chosen recording goes before what its summary says. The expression
    // makes a temporary string, which the const reference keeps alive to the end of the block.
    const std::string& problem = !s.problem.empty() ? s.problem : e.summed ? e.summary.problem : std::string();
    if (!problem.empty()) DrawTextF(24, 430, MakeColor(255, 120, 120), "%s", problem.c_str());
  }
  DrawTextF(24, 454, MakeColor(220, 220, 220), "%s", Say(Text::RecordingsHelp, a.language));
  SetTextSize(22);
}

bool RunRecordingsScreen(Game& game, const Assets& a, const std::string& dir) {
  auto screen = std::make_unique<RecordingsScreen>();
  RecordingsScreen& s = *screen;
  s.dir = dir;
  s.input.keyConfig = game.input.keyConfig;
  s.entries = ListRecordings(dir);
  ReadSummaryFile(dir, s.entries);
  // Counted after the saved summaries are in and before the worker adds any. At 0 there is nothing
  // new to save, and the file is not rewritten at the end.
  const auto unsummed = std::count_if(s.entries.begin(), s.entries.end(), [](const auto& e) { return !e.summed; });
  SummaryWorker worker;
  StartSummaries(worker, s.entries, a);
  ::HaltSound(game.music.musicHandle);
  bool goesOn = true;
  // What is held as the screen opens (the decide that chose it) is no press here.
  RawInput raw = ReadPassInput();
  // The loop's first round takes this same `raw` again, so a key held since before the opening is
  // already past 1 there and the tests for a first press miss it.
  TakeInput(s.input, raw);
  for (;;) {
    if (raw.quit) {
      goesOn = false;
      break;
    }
    TakeInput(s.input, raw);
    // Done while a recording plays too, so the list is up to date when the player closes.
    TakeSummaries(worker, s.entries);
    if (s.playing) {
      if (!UpdatePlayer(*s.player, s.input)) {
        ClosePlayer(*s.player);
        s.playing = false;
      } else {
        AdvancePlayer(*s.player, a);
      }
    } else {
      const ListAsk ask = UpdateRecordingsList(s, s.input);
      if (ask == ListAsk::Leave) break;
      if (ask == ListAsk::Play) {
        s.problem.clear();
        // When opening fails, `playing` stays false and the reason lands in `s.problem`, which the
        // list draws in this same frame. The index is good because Play is not returned for an
        // empty list.
        s.playing = OpenPlayer(*s.player, a, s.entries[s.cursor].path, s.problem);
      }
    }
    if (s.playing) DrawPlayer(*s.player, a);
    else DrawRecordingsList(s, a);
    if (PresentFrame() != 0) {
      goesOn = false;
      break;
    }
    raw = ReadPassInput();
  }
  // Nor is what left it a press on the caller's screen: it returns once that is let go
  // (or after a second).
  for (int frame = 0; goesOn && frame < 60 && Held(raw); ++frame) {
    // The list keeps being drawn and presented while waiting, at most 60 frames. A closed window
    // or a failed present ends the wait and the program's run with it.
    DrawRecordingsList(s, a);
    if (PresentFrame() != 0) goesOn = false;
    raw = ReadPassInput();
    if (raw.quit) goesOn = false;
  }
  ClosePlayer(*s.player);
  // Stopping joins the thread, so the take after it catches what was finished since the last
  // frame; a summary cut short is not among them.
  StopSummaries(worker, false);
  TakeSummaries(worker, s.entries);
  std::string error;
  // The file is written whole from this list, so lines of recordings no longer listed fall away. A
  // failure is only reported: the summaries can be made again.
  if (unsummed > 0 && !WriteSummaryFile(dir, s.entries, error)) std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
  ClearTarget();
  ResumeMusic(game, a);
  return goesOn;
}

}  // namespace game
