// Leader control: moves the four leaders, then carries out every seat's unit commands.
#pragma once

constexpr float GatherReachSquared = 625.0f;  // 25 px

void UpdateLeaders();
