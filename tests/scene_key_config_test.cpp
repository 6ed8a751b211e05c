// The key configuration screen through the frame loop.
#include <array>
#include <vector>

#include "tests/scene_harness.h"

namespace {

using Row4 = std::array<int, 4>;  // decide, cancel, map, recall

Row4 Assigned(int pad) {
  Row4 row;
  for (int r = 0; r < ConfigRowCount; ++r) row[r] = G().input.keyConfig[pad][ConfigRowSlots[r]];
  return row;
}

class KeyConfigScreen : public SceneTest {
 public:
  void SetUp() override {
    SceneTest::SetUp();
    OpenWithTwoPads(EntryConfig);
    ASSERT_EQ(G().scene, Scene::KeyConfig);
  }
};

TEST_F(KeyConfigScreen, APadPicksItselfThenFourPressesReassignItsRows) {
  KitClearSoundLog();
  Step({PadSlot(0, SlotDecide)});
  EXPECT_EQ(G().keyConfig.configPad, 0);
  EXPECT_EQ(G().keyConfig.configRow, 0) << "the picking press was also taken for row 0";
  EXPECT_EQ(Starts(A().decideSound), 1);

  for (int input : {PadButton4, PadButton1, PadButton5, PadButton3}) Step({PadRaw(0, input)});
  EXPECT_EQ(Assigned(0), (Row4{PadButton4, PadButton1, PadButton5, PadButton3}));
  EXPECT_EQ(Assigned(1), (Row4{PadButton2, PadButton3, PadButton4, PadButton1})) << "pad 2 changed";
  EXPECT_EQ(Starts(A().crystalSound), 4);
  EXPECT_EQ(G().keyConfig.configPad, NoConfigPad);
  EXPECT_EQ(G().keyConfig.configRow, 0);

  // The new buttons work at once: the old decide no longer picks, the new cancel leaves,
  // and the new decide chooses on the title.
  Step({PadRaw(0, PadButton2)});
  EXPECT_EQ(G().keyConfig.configPad, NoConfigPad);
  Step({PadRaw(0, PadButton1)});
  ASSERT_EQ(G().scene, Scene::Title);
  EXPECT_TRUE(Wiped());
  Step({PadRaw(0, PadButton4)});
  EXPECT_EQ(G().scene, Scene::KeyConfig);
}

TEST_F(KeyConfigScreen, WhileAPadIsEditedOnlyItsButtonsOneToEightCount) {
  struct Case {
    const char* what;
    std::vector<int> inputs;
    int row;       // G().keyConfig.configRow after the press
    int assigned;  // what row 0 (decide) of pad 1 holds
  };
  const Case cases[] = {
      {"another pad's button", {PadRaw(1, PadButton3)}, 0, PadButton2},
      {"a direction", {PadRaw(0, PadLeft)}, 0, PadButton2},
      {"buttons 9 and 10", {PadRaw(0, PadButton9), PadRaw(0, PadButton10)}, 0, PadButton2},
      {"Z", {KeyZ}, 0, PadButton2},
      {"two at once: the lower index", {PadRaw(0, PadButton5), PadRaw(0, PadButton7)}, 1, PadButton7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetKeyConfig(G().input);
    G().keyConfig.configPad = 0;
    G().keyConfig.configRow = 0;
    Step(c.inputs);
    EXPECT_EQ(G().scene, Scene::KeyConfig);
    EXPECT_EQ(G().keyConfig.configPad, 0);
    EXPECT_EQ(G().keyConfig.configRow, c.row);
    EXPECT_EQ(G().input.keyConfig[0][SlotDecide], c.assigned);
  }
}

TEST_F(KeyConfigScreen, ThePressThatCompletesTheLastRow) {
  struct Case {
    const char* what;
    int lastInput;  // the press for row 3 (recall)
    int pad;        // G().keyConfig.configPad after it
    Scene scene;
  };
  // Rows 0 to 2 become decide 5, cancel 6, map 6; the last press may be one of them.
  const Case cases[] = {
      {"its new decide picks the pad again", PadButton5, 0, Scene::KeyConfig},
      {"its new cancel leaves the screen", PadButton6, NoConfigPad, Scene::Title},
      {"any other button ends the edit", PadButton2, NoConfigPad, Scene::KeyConfig},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    G().scene = Scene::KeyConfig;
    ResetKeyConfig(G().input);
    G().keyConfig.configPad = 0;
    G().keyConfig.configRow = 0;
    for (int input : {PadButton5, PadButton6, PadButton6}) Step({PadRaw(0, input)});
    EXPECT_EQ(Assigned(0)[2], PadButton6) << "one button serves two rows";
    Step({PadRaw(0, c.lastInput)});
    EXPECT_EQ(G().input.keyConfig[0][SlotRecall], c.lastInput);
    EXPECT_EQ(G().keyConfig.configPad, c.pad);
    EXPECT_EQ(G().keyConfig.configRow, 0);
    EXPECT_EQ(G().scene, c.scene);
  }
}

TEST_F(KeyConfigScreen, EscLeavesTheEditForTheNextVisit) {
  Step({PadSlot(1, SlotDecide)});
  Step({PadRaw(1, PadButton8)});
  Step({KeyZ});
  EXPECT_EQ(G().scene, Scene::KeyConfig) << "Z left while a pad was edited";
  Step({KeyEsc});
  ASSERT_EQ(G().scene, Scene::Title);
  EXPECT_EQ(G().snapshots.keyConfigSnapshot, 0) << "Esc took a picture";
  ChooseOnTitle(EntryConfig);
  ASSERT_EQ(G().scene, Scene::KeyConfig);
  EXPECT_EQ(G().keyConfig.configPad, 1);
  EXPECT_EQ(G().keyConfig.configRow, 1);
  Step({PadRaw(1, PadButton8)});
  EXPECT_EQ(G().input.keyConfig[1][SlotCancel], PadButton8);
}

TEST_F(KeyConfigScreen, AnyPadsCancelLeavesWithTheDecideSound) {
  KitClearSoundLog();
  Step({PadSlot(1, SlotCancel)});
  ASSERT_EQ(G().scene, Scene::Title);
  EXPECT_TRUE(Wiped());
  EXPECT_EQ(Starts(A().decideSound), 1);
  EXPECT_NE(G().snapshots.keyConfigSnapshot, 0);
}

// Pads keep their slots: with pad 1 unplugged and pad 2 still in, the first column is
// the dim one, whatever the count of pads says.
TEST_F(KeyConfigScreen, EachColumnIsBrightWhileItsOwnPadIsThere) {
  if (!PicturesLoad()) GTEST_SKIP() << "no pictures";
  auto brightness = [](int pad) {
    const uint32_t p = KitPixel(110 + 125 * pad, 175);  // inside the column's header
    return int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255);
  };
  // Dimmed is a tint of 150 of 255 over a light fill: far below, whatever lies behind.
  auto dimmer = [&](int a, int b) { return brightness(a) + 100 < brightness(b); };
  Frame();
  EXPECT_TRUE(dimmer(2, 0) && dimmer(2, 1)) << "both pads in, pad 3 not";
  Unplug(pads.front());
  Frame();
  Frame();
  EXPECT_EQ(G().input.connectedPads, 1);
  EXPECT_TRUE(dimmer(0, 1)) << "pad 1 is out, pad 2 in";
  EXPECT_FALSE(dimmer(0, 2) || dimmer(2, 0)) << "pad 1's column dims as pad 3's does";
}

}  // namespace
