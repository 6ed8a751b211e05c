/*
 * Lets seats join, leave or go to the computer by editing the match record, and hands over to the
 * match or back to the title. Each update first copies the seats into the entry state, then
 * applies the computer keys, then each seat's decide and cancel. The drawing reads that copy and
 * not the record, so a change appears on the frame after the press.
 */
#include "screens/entry.h"

#include "platform/kit.h"
#include "shell/seat_keys.h"

namespace screens {

using namespace shell;
using match::ComLevel;
using match::Participation;
using match::SeatCount;

namespace {
constexpr int ComputerKeys[SeatCount] = {KeyQ, KeyW, KeyE, KeyR};

int RowY(int seat) { return 130 + 50 * seat; }

// A seat's own pad, or its keyboard key where it has one (seats 3 and 4).
bool Pressed(const Input& in, int seat, int slot) {
  // A counter of 1 marks the frame a press begins, so holding a button does not repeat the action.
  return PadSlotCounter(in, seat, slot) == 1 || SeatKeyCounter(in, seat, slot) == 1;
}

// Computers count like humans, so one human and one computer are enough to start.
int Taking(const Participation (&seats)[SeatCount]) {
  int taking = 0;
  for (Participation p : seats)
    if (p != Participation::Absent) ++taking;
  return taking;
}

void DrawSeat(const EntryState& entry, const Assets& a, int seat) {
  const int y = RowY(seat);
  const int n = seat + 1;
  const Participation participation = entry.shownSeats[seat];
  if (participation == Participation::Human) {
    DrawTextF(100, y, MakeColor(255, 255, 255), Say(Text::SeatJoined, a.language), n);
  } else if (participation == Participation::Absent) {
    DrawTextF(100, y, MakeColor(100, 100, 100), Say(Text::SeatAbsent, a.language), n);
  } else {
    DrawTextF(100, y, MakeColor(220, 150, 150), Say(Text::SeatComputer, a.language), n);
    switch (entry.shownLevels[seat]) {
      case ComLevel::Weak: DrawTextF(260, y, MakeColor(150, 150, 220), "%s", Say(Text::ComWeak, a.language)); break;
      case ComLevel::Normal: DrawTextF(260, y, MakeColor(220, 220, 220), "%s", Say(Text::ComNormal, a.language)); break;
      case ComLevel::Strong: DrawTextF(260, y, MakeColor(220, 150, 150), "%s", Say(Text::ComStrong, a.language)); break;
    }
  }
  if (participation != Participation::Absent)
    DrawImageCentred(220, y + 10, 1.4, 0, a.characterImages[seat][(entry.entryAnimCounter / 10) % 4], 1, 0);
}

// Absent -> weak -> normal -> strong -> absent; a human or absent seat becomes a
// computer with the strength it last had.
void SwitchComputer(match::Match& m, int seat) {
  Participation& participation = m.players[seat].participation;
  ComLevel& level = m.comStates[seat].level;
  if (participation != Participation::Computer) {
    participation = Participation::Computer;
  } else if (level != ComLevel::Strong) {
    // Stepping by one relies on ComLevel's values following each other from weak to strong.
    level = static_cast<ComLevel>(static_cast<int>(level) + 1);
  } else {
    // The strength is reset on the way out, so the next press begins the cycle at weak instead of
    // strong.
    level = ComLevel::Weak;
    participation = Participation::Absent;
  }
}

void StartMatch(Effects& out) {
  HandOver(out, Scene::Match);
  StopMusic(out);
  Capture(out, Snapshot::Entry);
}

void BackToTitle(const Assets& a, Effects& out) {
  PlaySound(out, a.cancelSound);
  HandOver(out, Scene::Title);
  Capture(out, Snapshot::Entry);
  Wipe(out, Snapshot::Title, 1, 1);
}
}  // namespace

void UpdateEntry(EntryState& entry, match::Match& m, const Input& in, const Assets& a, Effects& out) {
  // The counter is increased before the test, so it goes from 39 to 0 and never holds 40 after an
  // update.
  if (++entry.entryAnimCounter >= EntryAnimLength) entry.entryAnimCounter = 0;
  for (int seat = 0; seat < SeatCount; ++seat) {
    entry.shownSeats[seat] = m.players[seat].participation;
    entry.shownLevels[seat] = m.comStates[seat].level;
  }
  // Counted before this frame's presses. If one human waits and a second seat joins now, `taking`
  // is still 1, and a start must wait for a later frame.
  const int taking = Taking(entry.shownSeats);

  // These keys come before the seats' own presses, which act on the result: if an absent seat's
  // computer key and its decide fall on one frame, it turns computer and then human.
  for (int seat = 0; seat < SeatCount; ++seat)
    if (in.keyCounters[ComputerKeys[seat]] == 1) SwitchComputer(m, seat);

  // The loop runs on over every seat even after a hand-over.
  for (int seat = 0; seat < SeatCount; ++seat) {
    Participation& participation = m.players[seat].participation;
    // The first decide joins, also taking the seat over from a computer; a further one from a seat
    // that is already human starts the match.
    if (Pressed(in, seat, SlotDecide)) {
      if (participation != Participation::Human)
        participation = Participation::Human;
      else if (taking >= 2)
        StartMatch(out);
    }
    // Cancel sees the seat as decide has just left it: an absent seat pressing both on one frame
    // joins and leaves again, and stays on this screen. Only a cancel from a seat that is absent
    // at this point goes back to the title.
    if (Pressed(in, seat, SlotCancel)) {
      if (participation != Participation::Absent)
        participation = Participation::Absent;
      else
        BackToTitle(a, out);
    }
  }
}

void DrawEntry(const EntryState& entry, const Assets& a) {
  SetTint(150, 150, 150);
  DrawImageCentred(320, 240, 1.0, 0, a.topImage, 1, 0);
  DrawImageCentred(460, 100, 1.0, 0, a.logoImage, 1, 0);
  SetTint(255, 255, 255);

  for (int seat = 0; seat < SeatCount; ++seat) DrawSeat(entry, a, seat);

  const unsigned white = MakeColor(255, 255, 255);
  // The same count of the same copy that the update tested, so the prompt to start agrees with
  // what a decide press would have done.
  if (Taking(entry.shownSeats) >= 2) {
    DrawTextF(30, 420, white, "%s", Say(Text::EnoughPlayers, a.language));
    DrawTextF(30, 440, white, "%s", Say(Text::PressDecideToStart, a.language));
  } else {
    DrawTextF(30, 400, white, "%s", Say(Text::NeedTwoPlayers, a.language));
    DrawTextF(30, 425, white, "%s", Say(Text::KeyboardJoins, a.language));
    DrawTextF(30, 450, white, "%s", Say(Text::ComputerKeys, a.language));
  }
}

}  // namespace screens
