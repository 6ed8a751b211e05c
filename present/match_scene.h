// The match scene: set-up on its first frame, a 180-frame countdown, play up to the
// time limit, then the finish tally.
#pragma once

// The scene's phase timer: 180 down to 0 in the countdown, 0 in play, and below 0 in
// the finish, where -matchCountdown is the number of finish frames already shown.
extern int matchCountdown;

void UpdateMatch();

// Which of the three count images (1, 2, 3) a countdown value, already decreased, shows.
int CountdownImage(int countdown);
