#include <vector>

#include "tests/present_harness.h"

namespace {

// The parts of the match state that a tick changes.
struct MatchSnapshot {
  PlayerSlot players[SeatCount];
  int paint[SeatCount][GridSize][GridSize];
  uint8_t links[SeatCount][GridSize][GridSize];
  int points[SeatCount];

  static MatchSnapshot Take() {
    MatchSnapshot s;
    std::memcpy(s.players, Players, sizeof Players);
    std::memcpy(s.paint, PaintGrid, sizeof PaintGrid);
    std::memcpy(s.links, LinkGrid, sizeof LinkGrid);
    std::memcpy(s.points, scores, sizeof scores);
    return s;
  }
  bool operator==(const MatchSnapshot& o) const {
    return std::memcmp(players, o.players, sizeof players) == 0 && std::memcmp(paint, o.paint, sizeof paint) == 0 &&
           std::memcmp(links, o.links, sizeof links) == 0 && std::memcmp(points, o.points, sizeof points) == 0;
  }
};

class MatchScene : public PresentTest {
 protected:
  void StartMatch(int timeLimit) {
    MatchSettings.timeLimit = timeLimit;
    matchFrame = 0;
    matchCountdown = 180;
  }
};

TEST_F(MatchScene, CountdownThenExactlyTheTimeLimitOfPlayThenTheTally) {
  Seat(Human, Computer, Absent, Computer);
  for (int& s : scores) s = -7;  // only a tick's territory pass writes the points
  StartMatch(3600);

  const long firstFrame = KitFrameCount();
  Frame();
  EXPECT_EQ(Players[0].life, 1000) << "set-up runs on the first frame";
  EXPECT_EQ(Players[2].life, -1);
  EXPECT_EQ(eventType, -1);
  ASSERT_EQ(Count(SignalSound, true), 1);
  EXPECT_EQ(KitSoundLog().front().frame, firstFrame);
  EXPECT_EQ(KitSoundLog().front().sound, SignalSound);

  const MatchSnapshot setUp = MatchSnapshot::Take();
  for (int i = 1; i < 180; ++i) {
    EXPECT_EQ(matchCountdown, 180 - i);
    Frame();
  }
  EXPECT_EQ(matchCountdown, 0);
  EXPECT_EQ(matchFrame, 0);
  EXPECT_EQ(scores[0], -7) << "the tick ran in the countdown";
  EXPECT_TRUE(MatchSnapshot::Take() == setUp) << "the countdown changed the match";

  for (int i = 0; i < 3600; ++i) {
    ASSERT_EQ(matchFrame, i);
    // The music starts at the start of the frame whose matchFrame is 60, before its tick.
    if (i <= 60) {
      EXPECT_EQ(MusicState, MusicNone) << "frame " << i;
    }
    Frame();
    if (i == 0) {
      EXPECT_EQ(scores[0], 10) << "the first play frame ticks";
    }
    if (i == 60) {
      EXPECT_NE(MusicState, MusicNone);
    }
  }
  EXPECT_EQ(matchFrame, 3600);
  EXPECT_EQ(matchCountdown, 0);
  EXPECT_EQ(Count(MusicHandle, true), 1) << "the match music starts once";

  const MatchSnapshot last = MatchSnapshot::Take();
  for (int k = 0; k < 400; ++k) {
    Frame();
    ASSERT_EQ(matchCountdown, -(k + 1));
  }
  EXPECT_EQ(matchFrame, 3600);
  EXPECT_TRUE(MatchSnapshot::Take() == last) << "the tick ran in the finish";
  EXPECT_EQ(Scene, SceneMatch) << "nobody pressed decide";
}

TEST_F(MatchScene, CountShowsThreeTwoOneForSixtyFramesEach) {
  // The value is the countdown after its decrease on that frame.
  const int cases[][2] = {{179, 2}, {120, 2}, {119, 1}, {60, 1}, {59, 0}, {0, 0}};
  for (const auto& [countdown, image] : cases) EXPECT_EQ(CountdownImage(countdown), image) << countdown;
}

TEST_F(MatchScene, CountImageShowsOverTheDimmedViews) {
  Seat(Human, Human, Absent, Absent);
  StartMatch(3600);
  Frame();
  // The picture inside the count image's box differs from a frame drawn without it.
  std::vector<uint32_t> withImage(KitBackBuffer(), KitBackBuffer() + 640 * 480);
  const int saved = NumberImages[2];
  NumberImages[2] = -1;
  matchCountdown = 180;
  matchFrame = 0;
  Frame();
  NumberImages[2] = saved;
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
