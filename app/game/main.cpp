/*
 * Runs the game through RunGame, whose return value becomes the process's exit status.
 */
#include "app/game/game.h"

int main() { return RunGame(); }
