// The player-entry screen through the frame loop: joining, leaving, computer seats and
// the two ways out.
#include <array>
#include <vector>

#include "tests/scene_harness.h"

namespace {

// Drives the entry screen with key and pad presses and checks the line-up and the scene that
// result. Setup reaches the screen through the title menu. The first test then writes each case's
// line-up straight into the game state, while the second builds its own by key presses and goes on
// to the match, back to the title and into the screen again, so its steps depend on their order.
class Entry : public SceneTest {
 public:
  void SetUp() override {
    SceneTest::SetUp();
    // A pad in every slot, because the cases press decide on pads 0 to 3.
    for (int p = 0; p < PadSlots; ++p) Plug();
    OpenTitleMenu();
    ChooseOnTitle(EntryGameStart);
    // A fatal failure here keeps the test body from running on the wrong scene.
    ASSERT_EQ(G().scene, Scene::Entry);
  }
  // Pads count from 0: PadDecide(2) acts on seat 3P.
  static constexpr int PadDecide(int pad) { return PadSlot(pad, SlotDecide); }
  static constexpr int PadCancel(int pad) { return PadSlot(pad, SlotCancel); }
};

TEST_F(Entry, PressesEditTheLineUpAndStartTheMatch) {
  using Seats = std::array<int, 4>;
  struct Case {
    const char* what;
    // Index 0 is 1P. A seat is 0 absent, 1 human, 2 computer; a level is 0 weak, 1 normal, 2
    // strong. A level outlives its computer, so an absent or human seat can hold one.
    Seats from, fromLevels;
    // Each inner list is pressed in one pass, so {{KeyQ, KeyA}} and {{KeyQ}, {KeyA}} are different
    // cases.
    std::vector<std::vector<int>> steps;
    Seats to, toLevels;
    Scene scene;
  };
  const Seats none = {0, 0, 0, 0};
  const Case cases[] = {
      {"A joins 3P, a lone human's decide starts nothing", none, none, {{KeyA}, {KeyA}}, {0, 0, 1, 0}, none,
       Scene::Entry},
      {"comma and period join and leave 4P", none, none, {{KeyComma}, {KeyPeriod}}, none, none, Scene::Entry},
      {"pads 1 to 4 join their seats", none, none,
       {{PadDecide(0), PadDecide(1), PadDecide(2), PadDecide(3)}}, {1, 1, 1, 1}, none, Scene::Entry},
      {"pad 3 cancel and S both leave 3P", {0, 0, 1, 1}, none, {{PadCancel(2)}, {KeyA}, {KeyS}}, {0, 0, 0, 1},
       none, Scene::Entry},
      {"Q four times: weak, normal, strong, absent", none, none, {{KeyQ}, {KeyQ}, {KeyQ}}, {2, 0, 0, 0},
       {2, 0, 0, 0}, Scene::Entry},
      {"... and the fourth", none, none, {{KeyQ}, {KeyQ}, {KeyQ}, {KeyQ}}, none, none, Scene::Entry},
      {"a computer taken over by its pad keeps its strength", {0, 2, 0, 0}, {0, 1, 0, 0},
       {{PadDecide(1)}}, {0, 1, 0, 0}, {0, 1, 0, 0}, Scene::Entry},
      {"a human seat handed to the computer", {0, 0, 0, 1}, {0, 0, 0, 2}, {{KeyR}}, {0, 0, 0, 2},
       {0, 0, 0, 2}, Scene::Entry},
      {"cancel removes a computer and keeps its strength", {0, 0, 2, 0}, {0, 0, 1, 0}, {{KeyS}}, none,
       {0, 0, 1, 0}, Scene::Entry},
      {"a human and a computer start", {0, 0, 1, 0}, none, {{KeyR}, {KeyA}}, {0, 0, 1, 2}, none, Scene::Match},
      {"joining and starting in one pass takes two presses", none, none, {{KeyA, KeyComma}, {KeyA}},
       {0, 0, 1, 1}, none, Scene::Match},
      {"a computer added in the pass of the decide does not count yet", {0, 0, 1, 0}, none, {{KeyQ, KeyA}},
       {2, 0, 1, 0}, none, Scene::Entry},
      {"cancel on an absent seat goes back to the title", {1, 1, 0, 0}, none, {{KeyPeriod}}, {1, 1, 0, 0}, none,
       Scene::Title},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have ended in the match or on the title.
    G().scene = Scene::Entry;
    for (int s = 0; s < match::SeatCount; ++s) {
      G().match.players[s].participation = Participation(c.from[s]);
      G().match.comStates[s].level = ComLevel(c.fromLevels[s]);
    }
    for (const auto& step : c.steps) Step(step);
    Seats seats, levels;
    for (int s = 0; s < match::SeatCount; ++s)
      seats[s] = int(G().match.players[s].participation), levels[s] = int(G().match.comStates[s].level);
    EXPECT_EQ(seats, c.to);
    EXPECT_EQ(levels, c.toLevels);
    EXPECT_EQ(G().scene, c.scene);
  }
}

TEST_F(Entry, TheWayOutToTheMatchAndToTheTitle) {
  // To the match: no wipe, no sound, the title music stopped, the screen remembered.
  Step({KeyA});
  Step({KeyR});
  // Sounds from the two joins must not count below.
  KitClearSoundLog();
  // One frame by hand, so that lastPresents covers just the pass of the decide; a wipe would
  // present more than once.
  Hold(KeyA);
  Frame();
  Release(KeyA);
  EXPECT_EQ(lastPresents, 1);
  EXPECT_EQ(G().scene, Scene::Match);
  EXPECT_EQ(G().match.matchFrame, 0);
  EXPECT_EQ(G().matchScene.matchCountdown, 180);
  EXPECT_EQ(G().music.musicState, MusicNone);
  EXPECT_EQ(Starts(A().cancelSound) + Starts(A().decideSound), 0);
  EXPECT_NE(G().snapshots.entrySnapshot, 0);

  // Back from the match by Esc; cancel on an absent seat then goes to the title with
  // the cancel sound and the wipe.
  Step({KeyEsc});
  ChooseOnTitle(EntryGameStart);
  ASSERT_EQ(G().scene, Scene::Entry);
  EXPECT_EQ(G().match.players[2].participation, Participation::Human) << "the line-up is kept";
  KitClearSoundLog();
  // Only 3P and 4P are taken, so pad 0 cancels on an absent seat.
  Step({PadCancel(0)});
  EXPECT_EQ(G().scene, Scene::Title);
  EXPECT_TRUE(Wiped());
  EXPECT_EQ(Starts(A().cancelSound), 1);
  EXPECT_EQ(G().music.musicState, MusicPlaying);
}

}  // namespace
