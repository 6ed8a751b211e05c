#include "platform/pacing.h"

#include <cerrno>
#include <ctime>

int64_t NextReturnTime(Pacer& pacer, int64_t now) {
  if (pacer.deadline == 0 || now >= pacer.deadline) {
    pacer.deadline = now + FramePeriodNs;
    return now;
  }
  const int64_t due = pacer.deadline;
  pacer.deadline += FramePeriodNs;
  return due;
}

int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void SleepUntil(int64_t when) {
  // An absolute deadline: a wake-up after a signal goes back to sleep without drift.
  const timespec t{static_cast<time_t>(when / 1'000'000'000), static_cast<long>(when % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}
