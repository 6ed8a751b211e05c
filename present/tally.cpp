#include "present/tally.h"

#include "shell/assets.h"
#include "shell/input.h"
#include "shell/music.h"
#include "shell/scene.h"
#include "match/state.h"
#include "platform/kit.h"
#include "present/match_scene.h"
#include "present/views.h"

namespace {

struct TallyPlace {
  int signX, signY;
  int characterX, characterY;
  int countX, countY;
  int verdictX, verdictY;
};
constexpr TallyPlace TallyPlaces[4] = {
    {50, 40, 100, 90, 150, 90, 160, 120},
    {590, 40, 420, 90, 470, 90, 480, 120},
    {50, 440, 100, 330, 150, 330, 160, 360},
    {590, 440, 420, 330, 470, 330, 480, 360},
};

constexpr int TickVolume = 102;

bool Takes(int seat) { return Players[seat].participation > 0; }

void DrawVerdicts() {
  for (int p = 0; p < SeatCount; ++p) {
    if (!Takes(p)) continue;
    const TallyPlace& at = TallyPlaces[p];
    DrawImageCentred(at.verdictX, at.verdictY, 1.0, 0, IsWinner(p) ? WinnerImage : LoserImage, 1, 0);
  }
}

}  // namespace

bool IsWinner(int seat) {
  int best = 0;
  for (int p = 0; p < SeatCount; ++p)
    if (Takes(p) && scores[p] > best) best = scores[p];
  return scores[seat] == best;
}

TallyCount CountAt(int t, int points) {
  // Compared as reals: t = 5 is still below one point, though 5 / 6 is 0.
  if (t / 6.0 < points) return {t / TallyFramesPerPoint, true};
  return {points, false};
}

bool TallyDecidePressed() {
  for (int p = 0; p < PadSlots; ++p)
    if (PadSlotCounter(p, SlotDecide) == 1) return true;
  return KeyCounters[KeyA] == 1 || KeyCounters[KeyComma] == 1;
}

void AbandonFinishTally() { SetSoundVolume(255, CursorSound); }

void UpdateFinishTally() {
  const int k = -matchCountdown;
  const int t = k - FinishBannerFrames;

  SetBlend(BlendAlpha, 200);
  DrawRect(0, 0, 640, 480, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 255);

  if (k < FinishBannerFrames) {
    DrawImageCentred(320, 240, 1.5, 0, GameFinishImage, 1, 0);
    return;
  }

  DrawDividingLines();

  bool anyCounting = false;
  for (int p = 0; p < SeatCount; ++p) {
    if (!Takes(p)) continue;
    const TallyPlace& at = TallyPlaces[p];
    DrawImageCentred(at.signX, at.signY, 0.45, 0, PlayerSignImages[p], 1, 0);
    DrawImageCentred(at.characterX, at.characterY, 2.0, 0, CharacterImages[p][1], 1, 0);
    const TallyCount count = CountAt(t, scores[p]);
    anyCounting = anyCounting || count.counting;
    DrawTextF(at.countX, at.countY, MakeColor(255, 255, 255), "%02d", count.shown);
  }

  if (anyCounting) {
    SetSoundVolume(TickVolume, CursorSound);
    StartSound(CursorSound, PlayOnce, 1);
    return;
  }

  const bool ticking = IsSoundPlaying(CursorSound) == 1;
  const bool fanfare = IsSoundPlaying(FanfareSound) == 1;
  if (ticking && !fanfare) {
    HaltSound(CursorSound);
    StartSound(FanfareSound, PlayOnce, 1);
    SetSoundVolume(255, CursorSound);
    return;
  }

  DrawVerdicts();
  if (fanfare) return;  // no input until the fanfare is over
  if (TallyDecidePressed()) {
    Scene = SceneTitle;
    PlayMusic(TitleMusicPath, TitleMusicLoopMs);
  }
}
