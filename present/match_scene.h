// The match scene: set-up on its first frame, a 180-frame countdown, play up to the
// time limit, then the finish tally.
#pragma once

#include "match/state.h"
#include "match/tick.h"
#include "present/tally.h"
#include "shell/assets.h"
#include "shell/effects.h"
#include "shell/input.h"

namespace present {

constexpr int CountdownFrames = 180;
constexpr int MusicStartFrame = 60;  // one second into play

struct MatchScene {
  // The phase timer: 180 down to 0 in the countdown, 0 in play, and below 0 in the
  // finish, where -matchCountdown is the number of finish frames already shown.
  int matchCountdown = CountdownFrames;
  TallyState tally;
};

void UpdateMatch(MatchScene& scene, match::Match& m, const match::MatchSettings& settings,
                 const shell::Input& input, const shell::Assets& assets, shell::Effects& out);
// The frame UpdateMatch just played.
void DrawMatch(const MatchScene& scene, const match::Match& m, const shell::Assets& assets);

// Whether the next frame is plain play: past the countdown and the music's start, with
// time left. Such a frame changes only the match and asks only for sounds, so it can be
// played again on other input.
bool InPlainPlay(const MatchScene& scene, const match::Match& m);
// The rules' part of a frame of plain play, without drawing it.
void PlayFrame(match::Match& m, const shell::Input& input, const shell::Assets& assets, shell::Effects& out);

// The seats' orders from the input counters: a human seat's pad and keys, and the
// keyboard's recall keys whoever plays seats 3 and 4.
void BuildCommands(const match::Match& m, const shell::Input& input, match::SeatCommands& commands);
// What the players hear of a played frame.
void HearMatchEvents(const match::MatchEvents& events, const shell::Assets& assets, shell::Effects& out);

// Which of the three count images (1, 2, 3) a countdown value, already decreased, shows.
int CountdownImage(int countdown);

// The fields, for match/describe.h.
// The finish may be left open for as long as anyone likes, but not for years.
constexpr int LongestFinish = 1 << 30;
template <class V>
void Describe(V& v, MatchScene& m) {
  v("matchCountdown", m.matchCountdown, -LongestFinish, CountdownFrames);
  v("tally", m.tally);
}

}  // namespace present
