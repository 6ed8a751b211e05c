// The wipes between menu screens and the remembered pictures they sweep in.
#include <vector>

#include "tests/scene_harness.h"

namespace {

using Wipes = SceneTest;

// Whether every pixel of the columns from x1 on is black.
bool BlackFrom(int x1) {
  for (int y = 0; y < 480; ++y)
    for (int x = x1; x < 640; ++x)
      if (KitPixel(x, y) != 0) return false;
  return true;
}

TEST_F(Wipes, EveryHandOverCapturesItsScreenAndSweepsInTheOther) {
  OpenTitleMenu();
  // Title to options and back: the first visit sweeps in black.
  ChooseOnTitle(EntryOption);
  EXPECT_TRUE(Wiped());
  EXPECT_NE(G().snapshots.titleSnapshot, 0);
  EXPECT_EQ(G().snapshots.optionsSnapshot, 0);
  const int firstTitle = G().snapshots.titleSnapshot;
  Press(KeyZ);
  EXPECT_TRUE(Wiped());
  EXPECT_NE(G().snapshots.optionsSnapshot, 0);
  EXPECT_EQ(G().snapshots.titleSnapshot, firstTitle) << "going back to the title takes no title picture";

  // Entry left by Esc takes no picture; left by cancel it does.
  ChooseOnTitle(EntryGameStart);
  EXPECT_TRUE(Wiped());
  Press(KeyEsc);
  EXPECT_EQ(G().snapshots.entrySnapshot, 0);
  ChooseOnTitle(EntryGameStart);
  Press(KeyS);
  ASSERT_EQ(G().scene, Scene::Title);
  EXPECT_TRUE(Wiped());
  EXPECT_NE(G().snapshots.entrySnapshot, 0);

  // Key configuration: reached only with a pad, left with Z.
  Plug();
  ChooseOnTitle(EntryConfig);
  ASSERT_EQ(G().scene, Scene::KeyConfig);
  EXPECT_TRUE(Wiped());
  EXPECT_EQ(G().snapshots.keyConfigSnapshot, 0);
  Press(KeyZ);
  ASSERT_EQ(G().scene, Scene::Title);
  EXPECT_TRUE(Wiped());
  EXPECT_NE(G().snapshots.keyConfigSnapshot, 0);

  // "ゲーム終了": black from the left, no sound, no picture; the next pass ends.
  const int title = G().snapshots.titleSnapshot;
  KitClearSoundLog();
  ChooseOnTitle(EntryExit);
  EXPECT_TRUE(Wiped());
  EXPECT_TRUE(ended);
  EXPECT_EQ(G().snapshots.titleSnapshot, title);
  EXPECT_EQ(Starts(A().decideSound) + Starts(A().cancelSound), 0);
}

TEST_F(Wipes, AKeyHeldThroughAWipeGoesOnCounting) {
  OpenTitleMenu();
  Press(KeyDown);
  Press(KeyDown);
  Hold(KeyZ);
  Frame();
  ASSERT_EQ(G().scene, Scene::Options);
  Frame();
  EXPECT_EQ(G().input.keyCounters[KeyZ], 2) << "the wipe's frames do not count";
  EXPECT_EQ(G().scene, Scene::Options) << "the held Z was taken for a new press";
  Release(KeyZ);
  Frame();
  Press(KeyZ);
  EXPECT_EQ(G().scene, Scene::Title);
}

// The last step of a sweep stays in the back buffer until the next pass clears it: from
// the right, the new picture covers every column from 16 on.
TEST_F(Wipes, TheFirstVisitSweepsInBlackLaterOnesTheRememberedPicture) {
  if (!PicturesLoad()) GTEST_SKIP() << "pictures do not load: the kit draws nothing yet";
  OpenTitleMenu();
  for (int visit = 0; visit < 2; ++visit) {
    Hold(KeyZ);
    Frame();
    Release(KeyZ);
    ASSERT_EQ(G().scene, Scene::Entry);
    EXPECT_EQ(BlackFrom(16), visit == 0) << "visit " << visit;
    Frame();
    Press(KeyS);  // back to the title, which remembers the entry screen
    ASSERT_EQ(G().scene, Scene::Title);
  }
}

TEST_F(Wipes, HundredsOfHandOversLeaveTheNumberOfLiveImagesAlone) {
  Plug();
  OpenTitleMenu();
  auto roundTrips = [&](int n) {
    for (int i = 0; i < n; ++i) {
      ChooseOnTitle(EntryOption);
      Press(KeyZ);
      ChooseOnTitle(EntryGameStart);
      Press(KeyS);
      ChooseOnTitle(EntryConfig);
      Press(KeyZ);
    }
  };
  roundTrips(1);  // every snapshot taken once
  const int live = KitLiveImageCount();
  roundTrips(34);  // 204 hand-overs
  ASSERT_EQ(G().scene, Scene::Title);
  EXPECT_EQ(KitLiveImageCount(), live);
}

}  // namespace
