#include <gtest/gtest.h>

#include "shell/input.h"
#include "platform/kit.h"

TEST(Random, FollowsTheClassicGenerator) {
  SeedRandom(1);
  // state 1 -> 1*214013+2531011 = 2745024 -> >>16 = 41
  EXPECT_EQ(Random(), 41);
  EXPECT_EQ(Random(), 18467);
  EXPECT_EQ(Random(), 6334);
}

TEST(KeyConfig, DefaultsGiveEachSlotItsInput) {
  ResetKeyConfig();
  for (int p = 0; p < PadSlots; ++p) {
    EXPECT_EQ(KeyConfig[p][SlotLeft], 13);
    EXPECT_EQ(KeyConfig[p][SlotUp], 10);
    EXPECT_EQ(KeyConfig[p][SlotRight], 12);
    EXPECT_EQ(KeyConfig[p][SlotDown], 11);
    EXPECT_EQ(KeyConfig[p][SlotDecide], 0);
    EXPECT_EQ(KeyConfig[p][SlotCancel], 1);
    EXPECT_EQ(KeyConfig[p][SlotRecall], 3);
    EXPECT_EQ(KeyConfig[p][SlotMap], 2);
    EXPECT_EQ(KeyConfig[p][SlotSkip], 8);
  }
}
