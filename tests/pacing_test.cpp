#include "platform/pacing.h"

#include <gtest/gtest.h>

namespace {
constexpr int64_t P = FramePeriodNs;

TEST(Pacing, EarlyFramesWaitForTheDeadlineAndLateOnesStartOver) {
  struct Step {
    int64_t now;       // when the frame is presented
    int64_t returnAt;  // when PresentFrame should return
  };
  const Step steps[] = {
      {1000, 1000},                        // the first frame sets the schedule
      {1000 + P / 2, 1000 + P},            // early: wait for the deadline
      {1000 + P + 10, 1000 + 2 * P},       // the schedule does not drift
      {1000 + 5 * P, 1000 + 5 * P},        // late by three frames: no wait...
      {1000 + 5 * P + 1, 1000 + 6 * P},    // ...and no burst: the next is a full period on
      {1000 + 6 * P + P / 3, 1000 + 7 * P},
      {1000 + 8 * P, 1000 + 8 * P},        // exactly at the deadline: due, no wait
      {1000 + 8 * P + 5, 1000 + 9 * P},
  };
  Pacer pacer;
  for (const Step& s : steps) EXPECT_EQ(NextReturnTime(pacer, s.now), s.returnAt) << s.now;
}

TEST(Pacing, SleepUntilReachesItsDeadline) {
  const int64_t when = MonotonicNs() + 2'000'000;
  SleepUntil(when);
  EXPECT_GE(MonotonicNs(), when);
  SleepUntil(when - 1'000'000);  // a deadline already past returns at once
}
}  // namespace
