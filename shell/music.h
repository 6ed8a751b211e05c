// The one music channel: one track at a time, loaded when it starts and freed when it
// stops.
#pragma once

#include "shell/asset_table.h"

namespace shell {

enum MusicStateValue { MusicNone = 0, MusicLoaded = 1, MusicPlaying = 2 };

struct Music {
  int musicHandle = -1;
  int musicState = MusicNone;
};

// Starts the track unless one is already loaded or playing; a failed load is not
// retried until StopMusic.
void PlayMusic(Music& music, MusicFile track);
void StopMusic(Music& music);

}  // namespace shell
