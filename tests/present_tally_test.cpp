#include "present/tally.h"

#include "match/verdicts.h"
#include "tests/present_harness.h"

namespace {

class Tally : public PresentTest {
 protected:
  // The match is over: every frame from here on is a finish frame.
  void EndMatch(std::initializer_list<int> points) {
    int s = 0;
    for (int p : points) {
      G().match.players[s].participation = Human;
      G().match.players[s].life = 1000;
      G().match.scores[s++] = p;
    }
    G().match.matchFrame = G().settings.timeLimit;
    G().matchScene.matchCountdown = 0;
  }
  // Finish frames shown so far.
  static int K() { return -G().matchScene.matchCountdown; }
  // Runs frames until k reaches the given value.
  static void RunTo(int k) {
    while (K() < k) Frame();
  }
  static void Press(int key) {
    KitSetKey(key, true);
    Frame();
    KitSetKey(key, false);
    Frame();
  }
  // The frame (kit clock) of the first start or stop of a sound since the last clear.
  static long FirstAt(int sound, bool start) {
    for (const SoundEvent& e : KitSoundLog())
      if (e.sound == sound && e.start == start) return e.frame;
    return -1;
  }
};

TEST_F(Tally, CountRisesOnePointEverySixFrames) {
  struct Case {
    int t, points, shown;
    bool counting;
  };
  const Case cases[] = {
      {0, 0, 0, false},  {0, 1, 0, true},   {5, 1, 0, true},   {6, 1, 1, false}, {41, 7, 6, true},
      {42, 7, 7, false}, {71, 12, 11, true}, {72, 12, 12, false}, {500, 12, 12, false},
  };
  for (const Case& c : cases) {
    const TallyCount count = CountAt(c.t, c.points);
    EXPECT_EQ(count.shown, c.shown) << "t " << c.t << " points " << c.points;
    EXPECT_EQ(count.counting, c.counting) << "t " << c.t << " points " << c.points;
  }
}

TEST_F(Tally, TheVerdictGoesToEverySeatWithTheTopScore) {
  struct Case {
    int participation[4], points[4];
    bool winner[4];
  };
  const Case cases[] = {
      {{1, 1, 0, 0}, {12, 7, 0, 0}, {true, false, false, false}},
      {{1, 2, 1, 0}, {9, 9, 4, 0}, {true, true, false, false}},
      {{1, 0, 0, 1}, {0, 30, 0, 0}, {true, false, false, true}},  // an absent seat's points do not count
      {{2, 2, 2, 2}, {0, 0, 0, 0}, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    for (int s = 0; s < SeatCount; ++s) {
      G().match.players[s].participation = Participation(c.participation[s]);
      G().match.scores[s] = c.points[s];
    }
    for (int s = 0; s < SeatCount; ++s)  // a seat that takes no part wins nothing
      EXPECT_EQ(match::IsWinner(G().match, s), c.winner[s]) << "seat " << s << " of " << c.points[0];
  }
}

TEST_F(Tally, TwelveAndSevenCountUpThenTheFanfareAndOnlyAFreshDecideEndsIt) {
  EndMatch({12, 7});
  Press(KeyA);  // during the banner
  RunTo(180);
  EXPECT_EQ(Count(A().cursorSound, true), 0) << "the banner ticks";
  Press(KeyComma);  // during the count
  EXPECT_EQ(G().scene, Scene::Match);

  RunTo(180 + 72);  // t 0..71: both, then only the 12, still counting
  EXPECT_EQ(Count(A().cursorSound, true), 72);
  EXPECT_EQ(Count(A().fanfareSound, true), 0);
  const long tickEnd = KitFrameCount();
  Frame();  // t 72: the 12 is complete
  EXPECT_EQ(FirstAt(A().cursorSound, false), tickEnd) << "the tick stops on the frame the count ends";
  EXPECT_EQ(FirstAt(A().fanfareSound, true), tickEnd) << "the fanfare starts on that same frame";
  EXPECT_EQ(Count(A().cursorSound, true), 72);

  // While the fanfare plays, decide does nothing; a key held from then on does nothing
  // either until it is let go and pressed again.
  Press(KeyA);
  KitSetKey(KeyA, true);
  int frames = 0;
  while (IsSoundPlaying(A().fanfareSound) == 1 && frames < 60 * 60) {
    Frame();
    ++frames;
  }
  ASSERT_LT(frames, 60 * 60) << "the fanfare never ended";
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(G().scene, Scene::Match);
  KitSetKey(KeyA, false);
  Frame();
  EXPECT_EQ(G().scene, Scene::Match);
  Press(KeyA);
  EXPECT_EQ(G().scene, Scene::Title);
  EXPECT_EQ(G().music.musicState, MusicPlaying) << "the title music starts";
}

TEST_F(Tally, AllZerosShowTheVerdictsAtOnceAndTakeDecideAtOnce) {
  EndMatch({0, 0, 0});
  RunTo(180);
  KitSetKey(KeyComma, true);
  Frame();  // t 0
  KitSetKey(KeyComma, false);
  EXPECT_EQ(G().scene, Scene::Title);
  EXPECT_EQ(Count(A().cursorSound, true), 0);
  EXPECT_EQ(Count(A().fanfareSound, true), 0);
}

TEST_F(Tally, AnAbsentSeatsQuarterStaysDark) {
  G().match.players[2].participation = Human;
  G().match.scores[2] = 3;
  G().match.matchFrame = G().settings.timeLimit;
  G().matchScene.matchCountdown = -(180 + 100);  // counts done, verdicts up
  Frame();
  // Seat 0's quarter: no sign, character, count or verdict over the dark layer.
  int lit = 0;
  for (int y = 10; y < 230; ++y)
    for (int x = 10; x < 310; ++x) {
      const Rgb p = PixelAt(x, y);
      if (p.r + p.g + p.b > 3 * 100) ++lit;
    }
  EXPECT_EQ(lit, 0);
}

}  // namespace
