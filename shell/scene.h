// The current screen, which the frame loop dispatches on once per pass; scenes assign
// it to change screens, and the change takes effect at the next pass.
#pragma once

enum SceneValue {
  SceneTitle = 0,
  SceneMatch = 1,
  SceneEntry = 2,
  SceneOptions = 3,
  SceneKeyConfig = 4,
  SceneQuit = 100,
};

extern int Scene;
// Joypads connected, taken from the kit once per pass before the scene runs.
extern int ConnectedPads;
