// The title screen through the frame loop: the intro, the menu and its hand-overs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/scene_harness.h"

namespace {

using Title = SceneTest;

// What opens the menu in the intro: only the first pad's decide or Z, and only once the
// hundredth frame has been shown.
TEST_F(Title, OnlyTheFirstPadOrZOpensTheMenuOnceFrameHundredIsShown) {
  struct Case {
    const char* what;
    int shownFrames;  // G().title.titleFrameCount before the press
    int pad;          // 0..1: the pad that presses decide; -1 Z
    bool opens;
  };
  const Case cases[] = {
      {"Z at 99", 99, -1, false}, {"Z at 100", 100, -1, true},   {"pad 1 at 99", 99, 0, false},
      {"pad 1 at 100", 100, 0, true}, {"pad 2 at 300", 300, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetToProgramStart();
    const int one = Plug(), two = Plug();
    ASSERT_TRUE(RunUntil([&] { return G().title.titleFrameCount == c.shownFrames; }));
    KitClearSoundLog();
    if (c.pad < 0)
      Press(KeyZ);
    else
      PressPad(c.pad == 0 ? one : two, SlotInput(c.pad, SlotDecide));
    EXPECT_EQ(G().title.titlePhase, c.opens ? TitleMenu : TitleIntro);
    EXPECT_EQ(Starts(A().decideSound), c.opens ? 1 : 0);
    Unplug(one);
    Unplug(two);
  }
}

TEST_F(Title, TheFirstPadsSkipJumpsToFrameHundredAndDecideWorksFromTheNext) {
  const int pad = Plug();
  Frames(5);
  KitSetVirtualPadButton(pad, DeviceButtonOf[SlotInput(0, SlotSkip)], true);
  KitSetVirtualPadButton(pad, DeviceButtonOf[SlotInput(0, SlotDecide)], true);
  Frame();
  EXPECT_EQ(G().title.titleFrameCount, 100);
  EXPECT_EQ(G().title.titlePhase, TitleIntro) << "decide in the skipping frame opened the menu";
  KitSetVirtualPadButton(pad, DeviceButtonOf[SlotInput(0, SlotSkip)], false);
  KitSetVirtualPadButton(pad, DeviceButtonOf[SlotInput(0, SlotDecide)], false);
  Frame();
  PressPad(pad, SlotInput(0, SlotDecide));
  EXPECT_EQ(G().title.titlePhase, TitleMenu);
}

TEST_F(Title, CirclesDriftOnlyWhileDrawnAndComeBackBelowTheBottom) {
  Frames(49);  // the white fade alone
  EXPECT_EQ(G().title.titleCircles[0].y, 100.0f);
  Frame();
  EXPECT_FLOAT_EQ(G().title.titleCircles[0].y, 100.0f - 1.8f);
  // Circle 0 (radius 8) rises until it is above -16, then starts again at 496.
  float last = G().title.titleCircles[0].y;
  ASSERT_TRUE(RunUntil([&] {
    const bool wrapped = G().title.titleCircles[0].y > last;
    if (!wrapped) last = G().title.titleCircles[0].y;
    return wrapped;
  }));
  EXPECT_LT(last - 1.8f, -16.0f);
  EXPECT_GE(last, -16.0f);
  EXPECT_EQ(G().title.titleCircles[0].y, 496.0f);
}

TEST_F(Title, EveryPressMovesTheCursorOneStepAndItWraps) {
  struct Case {
    const char* what;
    int from;
    std::vector<int> keys;       // arrow keys pressed together
    std::vector<int> padInputs;  // directions pushed on pads 1 and 2 together; -1 none
    int to;
    int sounds;
  };
  const Case cases[] = {
      {"up from the first", 0, {KeyUp}, {}, 3, 1},
      {"down from the last", 3, {KeyDown}, {}, 0, 1},
      {"down on two pads", 0, {}, {PadDown, PadDown}, 2, 2},
      {"down on a pad and the arrow key", 1, {KeyDown}, {PadDown, -1}, 3, 2},
      {"down on a pad and the up arrow key", 2, {KeyUp}, {-1, PadDown}, 2, 2},
      {"down on one pad, up on the other", 2, {}, {PadDown, PadUp}, 2, 2},
  };
  const int one = Plug(), two = Plug();
  OpenTitleMenu();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    G().title.titleCursor = c.from;
    KitClearSoundLog();
    const int padTokens[2] = {one, two};
    for (size_t p = 0; p < c.padInputs.size(); ++p) {
      if (c.padInputs[p] == PadDown) KitSetVirtualPadAxis(padTokens[p], 1, 32767);
      if (c.padInputs[p] == PadUp) KitSetVirtualPadAxis(padTokens[p], 1, -32768);
    }
    Press(c.keys);
    for (int token : padTokens) KitSetVirtualPadAxis(token, 1, 0);
    Frame();
    EXPECT_EQ(G().title.titleCursor, c.to);
    EXPECT_EQ(Starts(A().cursorSound), c.sounds);
  }
}

TEST_F(Title, ConfigWithoutAPadRefusesWithTheCancelSound) {
  OpenTitleMenu();
  KitClearSoundLog();
  ChooseOnTitle(EntryConfig);
  EXPECT_EQ(G().scene, Scene::Title);
  EXPECT_FALSE(Wiped());
  EXPECT_EQ(Starts(A().cancelSound), 1);
  EXPECT_EQ(Starts(A().decideSound), 0);
  EXPECT_EQ(G().snapshots.titleSnapshot, 0);

  const int pad = Plug();
  Frame();
  Press(KeyZ);
  EXPECT_EQ(G().scene, Scene::KeyConfig);
  Unplug(pad);
}

TEST_F(Title, CancelWithTheDecidingPressStillChangesScreenAndTheTitleComesBackInItsIntro) {
  OpenTitleMenu();
  Press({KeyZ, KeyX});
  EXPECT_EQ(G().scene, Scene::Entry);
  Press(KeyS);  // back to the title
  ASSERT_EQ(G().scene, Scene::Title);
  EXPECT_EQ(G().title.titlePhase, TitleIntro);
  // G().title.titleFrameCount went on: no white fade, decide works at once.
  Press(KeyZ);
  EXPECT_EQ(G().title.titlePhase, TitleMenu);
}

TEST_F(Title, TheCursorAfterTheOptionsScreen) {
  struct Case {
    const char* how;
    int key;
    int cursor;
  };
  // Choosing the options puts the cursor on the first entry; a normal return puts it
  // back on the options entry, Esc leaves it.
  for (const Case c : {Case{"decide", KeyZ, EntryOption}, Case{"Esc", KeyEsc, EntryGameStart}}) {
    SCOPED_TRACE(c.how);
    ResetToProgramStart();
    OpenTitleMenu();
    ChooseOnTitle(EntryOption);
    ASSERT_EQ(G().scene, Scene::Options);
    Press(c.key);
    ASSERT_EQ(G().scene, Scene::Title);
    EXPECT_EQ(G().title.titleCursor, c.cursor);
  }
}

// The prompt blinks from frame 120: each frame is drawn twice from the same state, with
// and without the prompt's picture, and the two differ only where it shows.
TEST_F(Title, ThePromptFirstShowsAtFrameHundredTwenty) {
  if (!PicturesLoad()) GTEST_SKIP() << "pictures do not load: the kit draws nothing yet";
  const int prompt = A().titlePauseImage;
  struct Case {
    int frame;  // n, the frame drawn
    bool shown;
  };
  for (const Case c : {Case{100, false}, Case{119, false}, Case{120, true}, Case{179, true}, Case{180, false}}) {
    SCOPED_TRACE(c.frame);
    ASSERT_TRUE(RunUntil([&] { return G().title.titleFrameCount == c.frame - 1; }));
    TitleCircle circles[TitleCircleCount];
    std::memcpy(circles, G().title.titleCircles, sizeof circles);
    Frame();
    const std::vector<uint32_t> with(KitBackBuffer(), KitBackBuffer() + 640 * 480);
    std::memcpy(G().title.titleCircles, circles, sizeof circles);
    G().title.titleFrameCount = c.frame - 1;
    A().titlePauseImage = -1;
    Frame();
    A().titlePauseImage = prompt;
    EXPECT_EQ(!std::equal(with.begin(), with.end(), KitBackBuffer()), c.shown);
  }
}

}  // namespace
