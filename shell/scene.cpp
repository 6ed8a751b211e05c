/*
 * Defines the globals that scene.h declares, starting on the title.
 */
#include "shell/scene.h"

int Scene = SceneTitle;
int ConnectedPads = 0;
