#include "shell/music.h"

#include "platform/kit.h"

int MusicHandle = -1;
int MusicState = MusicNone;

void PlayMusic(const char* path, int loopStartMs) {
  if (MusicState == MusicNone) {
    MusicHandle = LoadSoundFile(path, 3, -1);
    MusicState = MusicLoaded;
  }
  if (MusicHandle == -1 || MusicState != MusicLoaded) return;
  SetLoopStart(loopStartMs, MusicHandle);
  SetSoundVolume(255, MusicHandle);
  StartSound(MusicHandle, PlayLoop, 1);
  MusicState = MusicPlaying;
}

void StopMusic() {
  HaltSound(MusicHandle);
  FreeSound(MusicHandle, 0);
  MusicState = MusicNone;
}
