// Frame pacing: 60 frames per second whatever the display's refresh rate.
#pragma once

#include <cstdint>

constexpr int64_t FramePeriodNs = 1'000'000'000 / 60;

struct Pacer {
  int64_t deadline = 0;  // monotonic ns at which the next frame is due; 0: not started
};

// Where the frame that ends `now` should return: at the deadline when it is early
// (the next deadline follows one period later, so there is no drift), at once when it
// is late, and then the deadline starts over from now: a late frame is never made up
// for with a burst of quick ones.
int64_t NextReturnTime(Pacer& pacer, int64_t now);

int64_t MonotonicNs();
// Sleeps (never spins) until the monotonic time `when`.
void SleepUntil(int64_t when);
