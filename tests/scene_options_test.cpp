// The options screen through the frame loop.
#include <vector>

#include "tests/scene_harness.h"

namespace {

// Drives the options screen with scripted keys and two virtual pads through real frame-loop
// passes, checking cursor, settings and sounds. Each test starts from the program-start state,
// walks through the title menu and begins on this screen, so setup has already played sounds and
// the tests that count them clear the log first.
class Options : public SceneTest {
 public:
  void SetUp() override {
    SceneTest::SetUp();
    OpenWithTwoPads(EntryOption);
    ASSERT_EQ(G().scene, Scene::Options);
  }
};

TEST_F(Options, EveryPressChangesOnceAndSoundsEvenAtALimit) {
  struct Case {
    const char* what;
    int cursor, timeLimit, eventsOn, missRate;
    std::vector<int> inputs;
    int toCursor, toTimeLimit, toEventsOn, toMissRate;
    int sounds;
  };
  const int padRight0 = PadSlot(0, SlotRight), padRight1 = PadSlot(1, SlotRight);
  // Time limits are in frames, 3600 to the minute, and stay within 3600 to 36000. Three rights
  // from 32400 reach 36000 on the first, and the other two still sound. The miss rate runs against
  // the shown accuracy: 0 is 100%, so left raises it.
  const Case cases[] = {
      {"right at 10:00", 0, 36000, 1, 1, {KeyRight}, 0, 36000, 1, 1, 1},
      {"left at 1:00", 0, 3600, 1, 1, {KeyLeft}, 0, 3600, 1, 1, 1},
      {"right on two pads adds two minutes", 0, 10800, 1, 1, {padRight0, padRight1}, 0, 18000, 1, 1, 2},
      {"two pads and the key past 10:00", 0, 32400, 1, 1, {padRight0, padRight1, KeyRight}, 0, 36000, 1, 1, 3},
      {"up on the first item", 0, 10800, 1, 1, {KeyUp}, 2, 10800, 1, 1, 1},
      {"down on the third item", 2, 10800, 1, 1, {PadSlot(1, SlotDown)}, 0, 10800, 1, 1, 1},
      {"left on events already off", 1, 10800, 0, 1, {KeyLeft}, 1, 10800, 0, 1, 1},
      {"right turns events on", 1, 10800, 0, 1, {PadSlot(0, SlotRight)}, 1, 10800, 1, 1, 1},
      {"right at 100%", 2, 10800, 1, 0, {KeyRight}, 2, 10800, 1, 0, 1},
      {"left at 0%", 2, 10800, 1, 100, {KeyLeft}, 2, 10800, 1, 100, 1},
      {"left lowers the accuracy", 2, 10800, 1, 1, {KeyLeft}, 2, 10800, 1, 2, 1},
      // Pads before the keys: the pad's move picks the item the key then changes.
      {"pad down, then the right key", 0, 10800, 0, 1, {PadSlot(0, SlotDown), KeyRight}, 1, 10800, 1, 1, 2},
      {"no cancel on this screen", 0, 10800, 1, 1, {KeyX, PadSlot(0, SlotCancel)}, 0, 10800, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // State is written directly, so no case depends on what the one before it left.
    G().options.optionsCursor = c.cursor;
    G().settings = {c.timeLimit, static_cast<uint8_t>(c.eventsOn), c.missRate};
    KitClearSoundLog();
    // Step also runs a pass after the release, so a change made on letting go would show too.
    Step(c.inputs);
    EXPECT_EQ(G().scene, Scene::Options);
    EXPECT_EQ(G().options.optionsCursor, c.toCursor);
    EXPECT_EQ(G().settings.timeLimit, c.toTimeLimit);
    EXPECT_EQ(G().settings.eventsOn, c.toEventsOn);
    EXPECT_EQ(G().settings.missRate, c.toMissRate);
    EXPECT_EQ(Starts(A().cursorSound), c.sounds);
  }
}

TEST_F(Options, HoldingADirectionDoesNotRepeat) {
  Hold(KeyRight);
  Frames(30);
  Release(KeyRight);
  Frame();
  // Thirty held passes add one minute to the default three: 10800 + 3600 = 14400.
  EXPECT_EQ(G().settings.timeLimit, 10800 + 3600);
}

TEST_F(Options, AnyPadsDecideLeavesAndTheSettingsStay) {
  Step({KeyDown});
  Step({KeyDown});
  Step({KeyLeft});
  KitClearSoundLog();
  Step({PadSlot(1, SlotDecide)});
  ASSERT_EQ(G().scene, Scene::Title);
  EXPECT_TRUE(Wiped());
  EXPECT_EQ(Starts(A().decideSound), 1);
  EXPECT_EQ(G().settings.missRate, 2);
  // The title cursor still on this entry is what lets Z alone reopen the screen.
  EXPECT_EQ(G().title.titleCursor, EntryOption);
  // The next visit opens on the item last selected.
  Step({KeyZ});
  ASSERT_EQ(G().scene, Scene::Options);
  EXPECT_EQ(G().options.optionsCursor, OptionAccuracy);
}

}  // namespace
