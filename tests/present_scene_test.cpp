/*
 * Drives the match scene one frame at a time and checks its phases: a countdown of 180 frames,
 * play for exactly the time limit, then a finish that waits for decide. One counter carries both
 * ends: matchCountdown falls from 180 to 0, rests there while matchFrame climbs, then goes below
 * zero. Byte snapshots of the match show that nothing ticks outside play. The last tests cover
 * which count image is chosen and where it lands.
 */
#include <cstring>
#include <vector>

#include "tests/present_harness.h"

namespace {

// The parts of the match state that a tick changes.
struct MatchSnapshot {
  PlayerSlot players[SeatCount];
  int paint[SeatCount][GridSize][GridSize];
  uint8_t links[SeatCount][GridSize][GridSize];
  int points[SeatCount];

  // The copy lengths come from the live arrays, so the arrays above must keep the same element
  // types and dimensions or a copy would overrun.
  static MatchSnapshot Take() {
    MatchSnapshot s;
    std::memcpy(s.players, G().match.players, sizeof G().match.players);
    std::memcpy(s.paint, G().match.paintGrid, sizeof G().match.paintGrid);
    std::memcpy(s.links, G().match.linkGrid, sizeof G().match.linkGrid);
    std::memcpy(s.points, G().match.scores, sizeof G().match.scores);
    return s;
  }
  bool operator==(const MatchSnapshot& o) const {
    return std::memcmp(players, o.players, sizeof players) == 0 && std::memcmp(paint, o.paint, sizeof paint) == 0 &&
           std::memcmp(links, o.links, sizeof links) == 0 && std::memcmp(points, o.points, sizeof points) == 0;
  }
};

class MatchSceneFlow : public PresentTest {
 protected:
  // Call Seat first: the next Frame runs the set-up, which gives life by participation, and leaves
  // the countdown at 179.
  void StartMatch(int timeLimit) {
    G().settings.timeLimit = timeLimit;
    G().match.matchFrame = 0;
    G().matchScene.matchCountdown = 180;
  }
};

TEST_F(MatchSceneFlow, CountdownThenExactlyTheTimeLimitOfPlayThenTheTally) {
  Seat(Human, Computer, Absent, Computer);
  for (int& s : G().match.scores) s = -7;  // only a tick's territory pass writes the points
  StartMatch(3600);

  // Read before Frame, because presenting moves the kit's clock on.
  const long firstFrame = KitFrameCount();
  Frame();
  EXPECT_EQ(G().match.players[0].life, 1000) << "set-up runs on the first frame";
  EXPECT_EQ(G().match.players[2].life, -1);
  EXPECT_EQ(G().match.eventType, -1);
  ASSERT_EQ(Count(A().signalSound, true), 1);
  EXPECT_EQ(KitSoundLog().front().frame, firstFrame);
  EXPECT_EQ(KitSoundLog().front().sound, A().signalSound);

  // Taken after the first frame, so what the set-up writes does not count as a change.
  const MatchSnapshot setUp = MatchSnapshot::Take();
  for (int i = 1; i < 180; ++i) {
    EXPECT_EQ(G().matchScene.matchCountdown, 180 - i);
    Frame();
  }
  EXPECT_EQ(G().matchScene.matchCountdown, 0);
  EXPECT_EQ(G().match.matchFrame, 0);
  EXPECT_EQ(G().match.scores[0], -7) << "the tick ran in the countdown";
  EXPECT_TRUE(MatchSnapshot::Take() == setUp) << "the countdown changed the match";

  for (int i = 0; i < 3600; ++i) {
    ASSERT_EQ(G().match.matchFrame, i);
    // The music starts at the start of the frame whose G().match.matchFrame is 60, before its tick.
    if (i <= 60) {
      EXPECT_EQ(G().music.musicState, MusicNone) << "frame " << i;
    }
    Frame();
    if (i == 0) {
      EXPECT_EQ(G().match.scores[0], 10) << "the first play frame ticks";
    }
    // Checked after the pass, so this sees the music that frame 60 itself started.
    if (i == 60) {
      EXPECT_NE(G().music.musicState, MusicNone);
    }
  }
  EXPECT_EQ(G().match.matchFrame, 3600);
  EXPECT_EQ(G().matchScene.matchCountdown, 0);
  EXPECT_EQ(Count(G().music.musicHandle, true), 1) << "the match music starts once";

  const MatchSnapshot last = MatchSnapshot::Take();
  for (int k = 0; k < 400; ++k) {
    Frame();
    ASSERT_EQ(G().matchScene.matchCountdown, -(k + 1));
  }
  EXPECT_EQ(G().match.matchFrame, 3600);
  EXPECT_TRUE(MatchSnapshot::Take() == last) << "the tick ran in the finish";
  EXPECT_EQ(G().scene, Scene::Match) << "nobody pressed decide";
}

TEST_F(MatchSceneFlow, CountShowsThreeTwoOneForSixtyFramesEach) {
  // The value is the countdown after its decrease on that frame.
  const int cases[][2] = {{179, 2}, {120, 2}, {119, 1}, {60, 1}, {59, 0}, {0, 0}};
  // Each image spans sixty values: 179 to 120 give index 2, and 59 to 0 give index 0.
  for (const auto& [countdown, image] : cases) EXPECT_EQ(CountdownImage(countdown), image) << countdown;
}

TEST_F(MatchSceneFlow, CountImageShowsOverTheDimmedViews) {
  Seat(Human, Human, Absent, Absent);
  StartMatch(3600);
  Frame();
  // The picture inside the count image's box differs from a frame drawn without it.
  std::vector<uint32_t> withImage(KitBackBuffer(), KitBackBuffer() + 640 * 480);
  const int saved = A().numberImages[2];
  // A handle of -1 draws nothing, and winding both counters back makes this frame otherwise repeat
  // the first.
  A().numberImages[2] = -1;
  G().matchScene.matchCountdown = 180;
  G().match.matchFrame = 0;
  Frame();
  // Put back before any assertion can leave the test, since the pictures are loaded once for the
  // whole program.
  A().numberImages[2] = saved;
  int w = 0, h = 0;
  ASSERT_EQ(GetImageSize(saved, &w, &h), 0) << "the count image did not load";
  int changed = 0, outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inBox = std::abs(x - 320) <= w / 2 && std::abs(y - 240) <= h / 2;
      const bool differs = withImage[y * 640 + x] != KitPixel(x, y);
      if (differs) ++(inBox ? changed : outside);
    }
  EXPECT_GT(changed, w * h / 10) << "the count image barely shows";
  EXPECT_EQ(outside, 0) << "the count image spills beyond its box at (320, 240)";
}

}  // namespace
