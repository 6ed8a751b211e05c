#include "screens/entry.h"

#include "platform/kit.h"
#include "shell/seat_keys.h"

namespace screens {

using namespace shell;
using match::ComLevel;
using match::Participation;
using match::PlayerSlot;
using match::SeatCount;

namespace {
constexpr int ComputerKeys[SeatCount] = {KeyQ, KeyW, KeyE, KeyR};

int RowY(int seat) { return 130 + 50 * seat; }

// A seat's own pad, or its keyboard key where it has one (seats 3 and 4).
bool Pressed(const Input& in, int seat, int slot) {
  return PadSlotCounter(in, seat, slot) == 1 || SeatKeyCounter(in, seat, slot) == 1;
}

void DrawSeat(const EntryState& entry, const match::Match& m, const Assets& a, int seat) {
  const int y = RowY(seat);
  const int n = seat + 1;
  const PlayerSlot& player = m.players[seat];
  if (player.participation == Participation::Human) {
    DrawTextF(100, y, MakeColor(255, 255, 255), "%dP 参加", n);
  } else if (player.participation == Participation::Absent) {
    DrawTextF(100, y, MakeColor(100, 100, 100), "%dP 不参加", n);
  } else {
    DrawTextF(100, y, MakeColor(220, 150, 150), "%dP COM", n);
    switch (m.comStates[seat].level) {
      case ComLevel::Weak: DrawTextF(260, y, MakeColor(150, 150, 220), "弱い"); break;
      case ComLevel::Normal: DrawTextF(260, y, MakeColor(220, 220, 220), "普通"); break;
      case ComLevel::Strong: DrawTextF(260, y, MakeColor(220, 150, 150), "強い"); break;
    }
  }
  if (player.participation != Participation::Absent)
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
    level = static_cast<ComLevel>(static_cast<int>(level) + 1);
  } else {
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
  if (++entry.entryAnimCounter >= 40) entry.entryAnimCounter = 0;

  SetTint(150, 150, 150);
  DrawImageCentred(320, 240, 1.0, 0, a.topImage, 1, 0);
  DrawImageCentred(460, 100, 1.0, 0, a.logoImage, 1, 0);
  SetTint(255, 255, 255);

  for (int seat = 0; seat < SeatCount; ++seat) DrawSeat(entry, m, a, seat);

  int taking = 0;
  for (const PlayerSlot& player : m.players)
    if (match::TakesPart(player)) ++taking;
  const unsigned white = MakeColor(255, 255, 255);
  if (taking >= 2) {
    DrawTextF(30, 420, white, "必要人数を満たしています");
    DrawTextF(30, 440, white, "参加者の誰かは決定ボタンを押してください");
  } else {
    DrawTextF(30, 400, white, "２人以上のプレイヤーが必要です。");
    DrawTextF(30, 425, white, "A(ち)キーで3P,<(ね)キーで4Pが参加！");
    DrawTextF(30, 450, white, "Q,W,E,RキーでＣＯＭが参加！");
  }

  for (int seat = 0; seat < SeatCount; ++seat)
    if (in.keyCounters[ComputerKeys[seat]] == 1) SwitchComputer(m, seat);

  // The loop runs on over every seat even after a hand-over.
  for (int seat = 0; seat < SeatCount; ++seat) {
    Participation& participation = m.players[seat].participation;
    if (Pressed(in, seat, SlotDecide)) {
      if (participation != Participation::Human)
        participation = Participation::Human;
      else if (taking >= 2)
        StartMatch(out);
    }
    if (Pressed(in, seat, SlotCancel)) {
      if (participation != Participation::Absent)
        participation = Participation::Absent;
      else
        BackToTitle(a, out);
    }
  }
}

}  // namespace screens
