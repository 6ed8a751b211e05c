// The one music channel: one track at a time. The tracks are sounds loaded once at
// start-up; a stop halts the track, and the next start plays it from its beginning.
#pragma once

#include "shell/assets.h"
#include "shell/effects.h"


namespace shell {

enum MusicStateValue { MusicNone = 0, MusicLoaded = 1, MusicPlaying = 2 };

struct Music {
  int musicHandle = -1;
  int musicState = MusicNone;
};

// Starts the track (a sound handle, -1 when it failed to load) unless one is already
// taken or playing; a track that failed is not replaced until StopMusic.
void PlayMusic(Music& music, int track, int loopStartMs);
// One of the game's two tracks, with its loop point.
void PlayMusic(Music& music, const Assets& assets, Track track);
void StopMusic(Music& music);

// The fields, for match/describe.h: the handle is this machine's own.
template <class V>
void Describe(V& v, Music& m) {
  v.Local("musicHandle", m.musicHandle);
  v("musicState", m.musicState, MusicNone, MusicPlaying);
}

}  // namespace shell
