// Where the game reads its pictures and sounds: the folder it was started in when that
// holds them (a build tree, a copied folder), else the folder an install puts them in.
#pragma once

#include <cstdio>
#include <string>

namespace game {

// The installed data folder, found from the running program's own path so that an
// install under any prefix works: <prefix>/games/kolbrin reads
// <prefix>/share/games/kolbrin. Empty when the program's path cannot be read.
std::string InstalledDataDir();

// Stays in the current folder when it holds the data folders (Image, SE, BGM), else
// changes into `installed` when that does. Otherwise prints one line naming both
// places to `err` and returns 1, the current folder untouched; 0 on success.
int EnterDataDirFrom(const std::string& installed, std::FILE* err);

// EnterDataDirFrom(InstalledDataDir(), err): called once, before anything is loaded.
int EnterDataDir(std::FILE* err);

}  // namespace game
