/*
 * Starts and ends the kit directly: once with no display to open, where it must fail with a
 * one-line cause, and twice in test mode within one process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {
TEST(KitStart, WithoutADisplayStartKitFailsWithOneLineCause) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  // Test mode is turned off explicitly, since its offscreen video would start without a display.
  KitSetTestMode(false);
  EXPECT_EQ(AskYesNo("caption", "text"), -1);
  ASSERT_NE(StartKit(), 0);
  const std::string cause = KitError();
  EXPECT_FALSE(cause.empty());
  EXPECT_EQ(cause.find('\n'), std::string::npos) << cause;
  // The kit is not half started: nothing runs, and a clean end is harmless.
  EXPECT_NE(PumpMessages(), 0);
  EXPECT_NE(PresentFrame(), 0);
  EXPECT_EQ(EndKit(), 0);
}

TEST(KitStart, TestModeStartsEndsAndStartsAgain) {
  KitSetTestMode(true);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(StartKit(), 0) << KitError();
    EXPECT_STREQ(KitError(), "");
    EXPECT_EQ(SetWindowTitle("Kolbrin"), 0);
    EXPECT_EQ(SetWindowResizable(1, 1), 0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(PresentFrame(), 0);
    // The count is 1 in the second round too, so each start counts its frames afresh.
    EXPECT_EQ(KitFrameCount(), 1);
    KitRequestQuit();
    EXPECT_NE(PumpMessages(), 0);
    EXPECT_NE(PumpMessages(), 0) << "a quit stays asked for";
    EXPECT_EQ(EndKit(), 0);
    // Ending a kit that has already ended also succeeds.
    EXPECT_EQ(EndKit(), 0);
  }
}
}  // namespace
