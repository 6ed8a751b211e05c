#include <gtest/gtest.h>

#include "match/random.h"
#include "match/state.h"
#include "match_fixture.h"

TEST(Random, FollowsTheClassicGenerator) {
  struct Case {
    uint32_t seed;
    int first, second;
  } cases[] = {
      {1, 41, 18467},            // state 1 -> 1*214013+2531011 = 2745024 -> >>16 = 41
      {0xFFFFFFFFu, 35, 29739},  // the state wraps at 2^32
      {12345, 7584, 19164},      // state 0x9da03218: the top bit is dropped
  };
  for (const Case& c : cases) {
    Match m;
    SeedRandom(m, c.seed);
    EXPECT_EQ(Random(m), c.first) << c.seed;
    EXPECT_EQ(Random(m), c.second) << c.seed;
  }
}

// The generator's state is part of the match: a snapshot replays the same numbers, and
// a new match goes on with the sequence rather than starting it again.
TEST(Random, TheSequenceTravelsWithTheMatch) {
  Match m = FreshMatch({Computer, Computer, Absent, Absent});
  SeedRandom(m, 99);
  Random(m);
  Match copy = m;
  const int next = Random(m);
  EXPECT_EQ(Random(copy), next);
  StartMatch(copy, MatchSettings{});
  EXPECT_EQ(Random(copy), Random(m));
}
