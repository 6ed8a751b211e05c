#include "present/match_scene.h"

#include "shell/assets.h"
#include "shell/music.h"
#include "match/state.h"
#include "match/territory.h"
#include "match/tick.h"
#include "platform/kit.h"
#include "present/tally.h"
#include "present/views.h"

int matchCountdown;

namespace {

constexpr int CountdownFrames = 180;
constexpr int MusicStartFrame = 60;  // one second into play

void DrawCountdown() {
  SetBlend(BlendAlpha, 120);
  DrawRect(0, 0, 640, 480, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 255);
  DrawImageCentred(320, 240, 1.0, 0, NumberImages[CountdownImage(matchCountdown)], 1, 0);
}

}  // namespace

int CountdownImage(int countdown) { return countdown / 60; }

void UpdateMatch() {
  if (matchFrame == 0 && matchCountdown == CountdownFrames) {
    SetUpMatch();
    StartSound(SignalSound, PlayOnce, 1);
    RebuildLinks();
    eventType = -1;
  }

  if (matchCountdown == 0 && matchFrame == MusicStartFrame) PlayMusic(MatchMusicPath, MatchMusicLoopMs);

  if (matchCountdown > 0) {
    --matchCountdown;
    DrawMatchViews();
    DrawCountdown();
    return;
  }

  const bool playing = matchFrame < MatchSettings.timeLimit;
  if (playing) MatchTick();
  DrawMatchViews();
  if (playing) {
    ++matchFrame;
  } else {
    UpdateFinishTally();
    --matchCountdown;
  }
}
