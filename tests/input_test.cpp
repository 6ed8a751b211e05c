/*
 * Checks that a reset gives every pad slot the same default inputs.
 */
#include <gtest/gtest.h>

#include "shell/input.h"

using namespace shell;

TEST(KeyConfig, DefaultsGiveEachSlotItsInput) {
  Input in;
  // A binding made beforehand must be overwritten by the reset, not kept as the player's choice.
  in.keyConfig[1][SlotDecide] = PadButton7;
  ResetKeyConfig(in);
  const KeyConfigTable& KeyConfig = in.keyConfig;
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
