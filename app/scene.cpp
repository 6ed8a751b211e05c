/*
 * Defines two plain mutable globals with external linkage, starting at SceneTitle and zero pads.
 */
#include "app/scene.h"

int Scene = SceneTitle;
int ConnectedPads = 0;
