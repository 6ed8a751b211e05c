#include <cstdio>

#include "game/data_dir.h"
#include "game/game.h"

int main() {
  if (EnterDataDir(stderr) != 0) return 1;
  return RunGame();
}
