#include "shell/music.h"

#include "platform/kit.h"

namespace shell {

void PlayMusic(Music& music, MusicFile track) {
  if (music.musicState == MusicNone) {
    music.musicHandle = LoadSoundFile(track.path, 3, -1);
    music.musicState = MusicLoaded;
  }
  if (music.musicHandle == -1 || music.musicState != MusicLoaded) return;
  SetLoopStart(track.loopStartMs, music.musicHandle);
  SetSoundVolume(255, music.musicHandle);
  StartSound(music.musicHandle, PlayLoop, 1);
  music.musicState = MusicPlaying;
}

void StopMusic(Music& music) {
  HaltSound(music.musicHandle);
  FreeSound(music.musicHandle, 0);
  music.musicState = MusicNone;
}

}  // namespace shell
