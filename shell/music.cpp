/*
 * Moves the channel from none to loaded to playing, and StopMusic returns it to none.
 */
#include "shell/music.h"

#include "platform/kit.h"

namespace shell {

void PlayMusic(Music& music, int track, int loopStartMs) {
  if (music.musicState == MusicNone) {
    music.musicHandle = track;
    music.musicState = MusicLoaded;
  }
  // A failed track keeps the channel in MusicLoaded with handle -1, so later calls also end here
  // until StopMusic. A playing track is likewise left undisturbed.
  if (music.musicHandle == -1 || music.musicState != MusicLoaded) return;
  SetLoopStart(loopStartMs, music.musicHandle);
  SetSoundVolume(255, music.musicHandle);
  StartSound(music.musicHandle, PlayLoop, 1);
  music.musicState = MusicPlaying;
}

void PlayMusic(Music& music, const Assets& assets, Track track) {
  if (track == Track::Match)
    PlayMusic(music, assets.matchMusic, files::MatchMusic.loopStartMs);
  else
    PlayMusic(music, assets.titleMusic, files::TitleMusic.loopStartMs);
}

void StopMusic(Music& music) {
  ::HaltSound(music.musicHandle);
  music.musicState = MusicNone;
}

}  // namespace shell
