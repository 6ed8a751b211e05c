/*
 * Runs a match through countdown, play and finish tally, one step per UpdateMatch call, and draws
 * the state that step left. The sign of matchCountdown carries the phase: positive before the
 * start, zero in play, negative once the tally runs. In play, seat input becomes commands, the
 * commands advance the match, and the events it returns become sounds.
 */
#include "present/match_scene.h"

#include "platform/kit.h"
#include "present/views.h"
#include "shell/seat_keys.h"

namespace present {

using namespace shell;
using match::Match;
using match::Participation;

namespace {

void DrawCountdown(const MatchScene& scene, const Assets& a) {
  SetBlend(BlendAlpha, 120);
  DrawRect(0, 0, 640, 480, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 255);
  DrawImageCentred(320, 240, 1.0, 0, a.numberImages[CountdownImage(scene.matchCountdown)], 1, 0);
}

}  // namespace

// Whole division picks the image: 120 gives 2, 119 gives 1, and 59 down to 0 give 0.
int CountdownImage(int countdown) { return countdown / 60; }

void BuildCommands(const Match& m, const Input& in, match::SeatCommands& commands) {
  for (int s = 0; s < match::SeatCount; ++s) {
    // A counter of exactly 1 is a fresh press; 1 or more is held. Pad and keys count equally.
    auto held = [&](int slot) { return PadSlotCounter(in, s, slot) >= 1 || SeatKeyCounter(in, s, slot) >= 1; };
    auto pressed = [&](int slot) { return PadSlotCounter(in, s, slot) == 1 || SeatKeyCounter(in, s, slot) == 1; };
    const bool human = m.players[s].participation == Participation::Human;
    commands[s] = {held(SlotLeft), held(SlotUp), held(SlotRight), held(SlotDown), pressed(SlotDecide),
                   held(SlotCancel),
                   // Q and K recall seats 3 and 4 whoever plays them; a pad only its human's.
                   SeatKeyCounter(in, s, SlotRecall) == 1 || (human && PadSlotCounter(in, s, SlotRecall) == 1),
                   held(SlotMap)};
  }
}

void HearMatchEvents(const match::MatchEvents& events, const Assets& a, Effects& out) {
  if (events.crystal) PlaySound(out, a.crystalSound);
  if (events.notice) PlaySound(out, a.eventSound);
  if (events.alarm) PlaySound(out, a.alarmSound);
  if (events.finish) {
    StopMusic(out);
    PlaySound(out, a.whistleSound);
  }
}

// False on MusicStartFrame itself, since the comparison is strict.
bool InPlainPlay(const MatchScene& scene, const Match& m) {
  return scene.matchCountdown == 0 && m.matchFrame > MusicStartFrame && !match::Finished(m);
}

void PlayFrame(Match& m, const Input& in, const Assets& a, Effects& out) {
  match::SeatCommands commands;
  BuildCommands(m, in, commands);
  HearMatchEvents(match::PlayMatchFrame(m, commands), a, out);
}

void UpdateMatch(MatchScene& scene, Match& m, const match::MatchSettings& settings, const Input& in,
                 const Assets& a, Effects& out) {
  // The decrement below moves the count off CountdownFrames, so the match is not started again on
  // the next call.
  if (m.matchFrame == 0 && scene.matchCountdown == CountdownFrames) {
    match::StartMatch(m, settings);
    PlaySound(out, a.signalSound);
  }

  if (scene.matchCountdown == 0 && m.matchFrame == MusicStartFrame) PlayMusic(out, Track::Match);

  // The call that takes the count from 1 to 0 plays no frame; DrawMatch then still shows the
  // countdown because matchFrame is 0.
  if (scene.matchCountdown > 0) {
    --scene.matchCountdown;
    return;
  }
  if (!match::Finished(m)) {
    PlayFrame(m, in, a, out);
    return;
  }
  // The tally's frame number runs 0, 1, 2 as the count falls 0, -1, -2.
  UpdateFinishTally(scene.tally, -scene.matchCountdown, m, in, a, out);
  --scene.matchCountdown;
}

void DrawMatch(const MatchScene& scene, const Match& m, const Assets& a) {
  if (scene.matchCountdown < 0) {  // the finish: the views stand still under the tally
    DrawMatchViews(m, m.matchFrame, a);
    // The update has already decremented the count, so 1 is taken off: at -1 this draws tally
    // frame 0, the one just updated.
    DrawFinishTally(scene.tally, -scene.matchCountdown - 1, m, a);
  } else if (scene.matchCountdown > 0 || m.matchFrame == 0) {  // the countdown runs on frame 0
    DrawMatchViews(m, m.matchFrame, a);
    DrawCountdown(scene, a);
  } else {
    DrawMatchViews(m, m.matchFrame - 1, a);  // the clock has moved on past the frame just played
  }
}

}  // namespace present
