#include "screens/entry.h"

#include "shell/assets.h"
#include "shell/input.h"
#include "shell/music.h"
#include "shell/scene.h"
#include "shell/wipe.h"
#include "match/state.h"
#include "platform/kit.h"
#include "present/match_scene.h"

int EntryAnimCounter = 0;

namespace {
constexpr int ComputerKeys[SeatCount] = {KeyQ, KeyW, KeyE, KeyR};
// Seats 3 and 4 also join and leave from the keyboard; 0 is no key.
constexpr int JoinKeys[SeatCount] = {0, 0, KeyA, KeyComma};
constexpr int LeaveKeys[SeatCount] = {0, 0, KeyS, KeyPeriod};

int RowY(int seat) { return 130 + 50 * seat; }

bool Pressed(int seat, int slot, int key) {
  return PadSlotCounter(seat, slot) == 1 || (key != 0 && KeyCounters[key] == 1);
}

void DrawSeat(int seat) {
  const int y = RowY(seat);
  const int n = seat + 1;
  const PlayerSlot& player = Players[seat];
  if (player.participation == Human) {
    DrawTextF(100, y, MakeColor(255, 255, 255), "%dP 参加", n);
  } else if (player.participation == Absent) {
    DrawTextF(100, y, MakeColor(100, 100, 100), "%dP 不参加", n);
  } else {
    DrawTextF(100, y, MakeColor(220, 150, 150), "%dP COM", n);
    switch (ComStates[seat].level) {
      case 0: DrawTextF(260, y, MakeColor(150, 150, 220), "弱い"); break;
      case 1: DrawTextF(260, y, MakeColor(220, 220, 220), "普通"); break;
      case 2: DrawTextF(260, y, MakeColor(220, 150, 150), "強い"); break;
    }
  }
  if (player.participation != Absent)
    DrawImageCentred(220, y + 10, 1.4, 0, CharacterImages[seat][(EntryAnimCounter / 10) % 4], 1, 0);
}

// Absent -> weak -> normal -> strong -> absent; a human or absent seat becomes a
// computer with the strength it last had.
void SwitchComputer(int seat) {
  int& participation = Players[seat].participation;
  int& level = ComStates[seat].level;
  if (participation != Computer) {
    participation = Computer;
  } else if (level < 2) {
    ++level;
  } else {
    level = 0;
    participation = Absent;
  }
}

void StartMatch() {
  Scene = SceneMatch;
  matchFrame = 0;
  matchCountdown = 180;
  StopMusic();
  CaptureSnapshot(EntrySnapshot);
}

void BackToTitle() {
  StartSound(CancelSound, PlayOnce, 1);
  Scene = SceneTitle;
  CaptureSnapshot(EntrySnapshot);
  ScreenWipe(TitleSnapshot, 1, 1);
}
}  // namespace

void UpdateEntry() {
  if (++EntryAnimCounter >= 40) EntryAnimCounter = 0;

  SetTint(150, 150, 150);
  DrawImageCentred(320, 240, 1.0, 0, TopImage, 1, 0);
  DrawImageCentred(460, 100, 1.0, 0, LogoImage, 1, 0);
  SetTint(255, 255, 255);

  for (int seat = 0; seat < SeatCount; ++seat) DrawSeat(seat);

  int taking = 0;
  for (const PlayerSlot& player : Players)
    if (player.participation >= 1) ++taking;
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
    if (KeyCounters[ComputerKeys[seat]] == 1) SwitchComputer(seat);

  // The loop runs on over every seat even after a hand-over.
  for (int seat = 0; seat < SeatCount; ++seat) {
    int& participation = Players[seat].participation;
    if (Pressed(seat, SlotDecide, JoinKeys[seat])) {
      if (participation != Human)
        participation = Human;
      else if (taking >= 2)
        StartMatch();
    }
    if (Pressed(seat, SlotCancel, LeaveKeys[seat])) {
      if (participation != Absent)
        participation = Absent;
      else
        BackToTitle();
    }
  }
}
