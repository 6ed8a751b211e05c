// The one music channel: one track at a time, loaded when it starts and freed when it
// stops.
#pragma once

enum MusicStateValue { MusicNone = 0, MusicLoaded = 1, MusicPlaying = 2 };

extern int MusicHandle;
extern int MusicState;

constexpr const char* TitleMusicPath = "BGM/Quenfar、開宴.OGG";
constexpr int TitleMusicLoopMs = 4000;
constexpr const char* MatchMusicPath = "BGM/Quenfar、夏の陣.OGG";
constexpr int MatchMusicLoopMs = 6857;

// Starts the track unless one is already loaded or playing; a failed load is not
// retried until StopMusic.
void PlayMusic(const char* path, int loopStartMs);
void StopMusic();
