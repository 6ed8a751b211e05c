/*
 * Plays and draws the end of a match as a function of the finish frame k: banner, count-up,
 * fanfare, then a wait for decide. CountAt works the shown points out afresh from k and the
 * scores, for the update and the drawing alike, so the state carried between frames is just the
 * two sound end frames in TallyState. The update must run before the drawing of the same k,
 * because the drawing reads the end frames the update has just set.
 */
#include "present/tally.h"

#include "platform/kit.h"
#include "match/verdicts.h"
#include "present/views.h"
#include "shell/seat_keys.h"

namespace present {

using namespace shell;
using match::Match;
using match::SeatCount;
using match::TakesPart;

namespace {

struct TallyPlace {
  int signX, signY;
  int characterX, characterY;
  int countX, countY;
  int verdictX, verdictY;
};
// One row per seat. The sign positions repeat those in SeatViews, so the tally's signs land on the
// views' own; change the two tables together.
constexpr TallyPlace TallyPlaces[4] = {
    {50, 40, 100, 90, 150, 90, 160, 120},
    {590, 40, 420, 90, 470, 90, 480, 120},
    {50, 440, 100, 330, 150, 330, 160, 360},
    {590, 440, 420, 330, 470, 330, 480, 360},
};

constexpr int TickVolume = 102;

void DrawVerdicts(const Match& m, const Assets& a) {
  for (int p = 0; p < SeatCount; ++p) {
    if (!TakesPart(m.players[p])) continue;
    const TallyPlace& at = TallyPlaces[p];
    DrawImageCentred(at.verdictX, at.verdictY, 1.0, 0, match::IsWinner(m, p) ? a.winnerImage : a.loserImage, 1, 0);
  }
}

bool AnyCounting(const Match& m, int t) {
  for (int p = 0; p < SeatCount; ++p)
    if (TakesPart(m.players[p]) && CountAt(t, m.scores[p]).counting) return true;
  return false;
}

}  // namespace

// With 2 points, t = 11 shows 1 and still counts, and t = 12 shows 2 and is done. A seat with 0
// points is done at t = 0.
TallyCount CountAt(int t, int points) {
  // Compared as reals: t = 5 is still below one point, though 5 / 6 is 0.
  if (t / 6.0 < points) return {t / TallyFramesPerPoint, true};
  return {points, false};
}

bool TallyDecidePressed(const Input& in) {
  for (int p = 0; p < PadSlots; ++p)
    if (PadSlotCounter(in, p, SlotDecide) == 1 || SeatKeyCounter(in, p, SlotDecide) == 1) return true;
  return false;
}

void AbandonFinishTally(const Assets& a, Effects& out) { SoundVolume(out, a.cursorSound, 255); }

void UpdateFinishTally(TallyState& tally, int k, const Match& m, const Input& in, const Assets& a, Effects& out) {
  if (k < FinishBannerFrames) return;

  // The tick is started again on each counting frame and its end moved along with it, so it is
  // normally still sounding on the first frame after the count. That is what sets off the fanfare
  // below.
  if (AnyCounting(m, k - FinishBannerFrames)) {
    SoundVolume(out, a.cursorSound, TickVolume);
    PlaySound(out, a.cursorSound);
    tally.cursorEndsAt = k + a.cursorSoundFrames;
    return;
  }

  const bool ticking = k < tally.cursorEndsAt;
  const bool fanfare = k < tally.fanfareEndsAt;
  // Setting cursorEndsAt to k makes `ticking` false from the next frame on, so the fanfare starts
  // once and is not started again when it ends.
  if (ticking && !fanfare) {
    HaltSound(out, a.cursorSound);
    tally.cursorEndsAt = k;
    PlaySound(out, a.fanfareSound);
    tally.fanfareEndsAt = k + a.fanfareSoundFrames;
    SoundVolume(out, a.cursorSound, 255);
    return;
  }

  if (fanfare) return;  // no input until the fanfare is over
  if (TallyDecidePressed(in)) {
    HandOver(out, Scene::Title);
    PlayMusic(out, Track::Title);
  }
}

void DrawFinishTally(const TallyState& tally, int k, const Match& m, const Assets& a) {
  const int t = k - FinishBannerFrames;

  SetBlend(BlendAlpha, 200);
  DrawRect(0, 0, 640, 480, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 255);

  if (k < FinishBannerFrames) {
    DrawImageCentred(320, 240, 1.5, 0, a.gameFinishImage, 1, 0);
    return;
  }

  DrawDividingLines();

  for (int p = 0; p < SeatCount; ++p) {
    if (!TakesPart(m.players[p])) continue;
    const TallyPlace& at = TallyPlaces[p];
    DrawImageCentred(at.signX, at.signY, 0.45, 0, a.playerSignImages[p], 1, 0);
    DrawImageCentred(at.characterX, at.characterY, 2.0, 0, a.characterImages[p][1], 1, 0);
    DrawTextF(at.countX, at.countY, MakeColor(255, 255, 255), "%02d", CountAt(t, m.scores[p]).shown);
  }
  // Repeats the update's own test, so the verdicts stay hidden while any count is still rising.
  if (AnyCounting(m, t)) return;
  // The frame the fanfare starts in shows no verdicts yet; no other frame leaves this pair.
  if (tally.cursorEndsAt == k && tally.fanfareEndsAt == k + a.fanfareSoundFrames) return;
  DrawVerdicts(m, a);
}

}  // namespace present
