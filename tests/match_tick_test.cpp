/*
 * Checks the timetable of a match (forecast, event, notice, sounds, reinforcements) and the effect
 * of the single events. Some tests play frames with PlayMatchFrame, which advances matchFrame;
 * others set the frame and the pending event by hand and call MatchTick once, or call RunEvent
 * directly. Randomness is pinned by seeding the match after FreshMatch, and the number of draws is
 * checked by comparing the next random number with one from a separate generator. Most line-ups
 * use computer seats, so that empty commands are enough to keep a match going.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "match/hash.h"
#include "match/random.h"
#include "match/state.h"
#include "match/tick.h"
#include "match_fixture.h"

namespace {

// Frame numbers in the order they were seen, so that a whole match can be compared with an
// expected list in one check.
struct Schedule {
  std::vector<int> forecasts, events, noticeGone;
  std::vector<int> noticeSounds, alarms, finishes, crystals;  // frames of each MatchEvents flag
};

// A whole match of weak computers as the match scene runs it, noting when forecasts
// are made, events fire, notices end and sounds are asked for.
Schedule RunWholeMatch(Match& m, int minutes, bool eventsOn) {
  m = FreshMatch({Computer, Computer, Absent, Absent});
  // Replaces the default settings FreshMatch started with; a minute is 3600 frames. The miss rate
  // of 0 makes every announced event happen.
  m.settings = {minutes * 3600, static_cast<uint8_t>(eventsOn), 0};
  SeedRandom(m, 5);
  Schedule seen;
  while (m.matchFrame < m.settings.timeLimit) {
    // Frame, pending event and notice are read before the call because PlayMatchFrame changes all
    // three; the comparisons below detect a change by its move to or from -1.
    const int f = m.matchFrame;
    const int pending = m.eventType;
    const int notice = m.noticeIndex;
    const MatchEvents events = PlayMatchFrame(m, NoCommands);
    if (pending == -1 && m.eventType != -1) seen.forecasts.push_back(f);
    if (pending != -1 && m.eventType == -1) seen.events.push_back(f);
    // The notice is cleared while frame f is played, so the first frame without it is f + 1: the
    // call for frame 4959 gives 4960.
    if (notice != -1 && m.noticeIndex == -1) seen.noticeGone.push_back(f + 1);
    for (auto [flag, frames] : {std::pair{events.notice, &seen.noticeSounds},
                                {events.alarm, &seen.alarms},
                                {events.finish, &seen.finishes},
                                {events.crystal, &seen.crystals}})
      if (flag) frames->push_back(f);
  }
  return seen;
}

// The expected timetable, one entry a minute: Every3600(2400, 2) is {2400, 6000}, and a count of 0
// gives an empty list.
std::vector<int> Every3600(int first, int count) {
  std::vector<int> frames;
  for (int k = 0; k < count; ++k) frames.push_back(first + 3600 * k);
  return frames;
}

// The tick at frame f with the given forecast pending; returns the next random number,
// which shows how many draws the tick made.
int TickAt(Match& m, int f, int pending) {
  // Jumps straight to the frame without playing the ones before it, so timers and units are as the
  // test left them.
  m.matchFrame = f;
  m.eventType = pending;
  MatchTick(m, NoCommands);
  return Random(m);
}

// Counts from 1. If TickAt returns NthRandom(seed, 2) for a match seeded alike, the tick made
// exactly one draw.
int NthRandom(uint32_t seed, int n) {
  Match generator;
  SeedRandom(generator, seed);
  int r = 0;
  for (int i = 0; i < n; ++i) r = Random(generator);
  return r;
}

}  // namespace

TEST(MatchTick, ForecastsEventsAndSoundsFollowTheMinutes) {
  struct Case {
    int minutes;
    // One less than the minutes, as the last minute has none: in a 3-minute match the next event
    // would fall on frame 10800, where the match is already over, so frame 9600 makes no forecast.
    int count;  // forecasts, events and notices
  } cases[] = {{1, 0}, {3, 2}, {10, 9}};
  Match m;
  for (const Case& c : cases) {
    const Schedule seen = RunWholeMatch(m, c.minutes, true);
    const int end = c.minutes * 3600;
    EXPECT_EQ(seen.forecasts, Every3600(2400, c.count)) << c.minutes;
    EXPECT_EQ(seen.events, Every3600(3600, c.count)) << c.minutes;
    EXPECT_EQ(seen.noticeGone, Every3600(4960, c.count)) << c.minutes;
    EXPECT_EQ(seen.noticeSounds, Every3600(2580, c.count)) << c.minutes;  // at x = 1100
    EXPECT_EQ(seen.alarms, std::vector<int>{end - 310}) << c.minutes;
    EXPECT_EQ(seen.finishes, std::vector<int>{end - 1}) << c.minutes;
    // The last event strikes a full 3600 frames before the end, long enough for a rush of 600 or a
    // leader claim of 180 to run out.
    EXPECT_EQ(m.rushTimer, 0);
    EXPECT_EQ(m.leaderClaimTimer, 0);
  }
  // Switching events off silences forecasts and notices but not the alarm, which belongs to the
  // match clock.
  const Schedule off = RunWholeMatch(m, 3, false);
  EXPECT_TRUE(off.forecasts.empty());
  EXPECT_TRUE(off.events.empty());
  EXPECT_TRUE(off.noticeSounds.empty());
  EXPECT_EQ(off.alarms, std::vector<int>{3 * 3600 - 310});
}

TEST(MatchTick, TheNoticeSlidesOnePixelAFrameAndEndsOffScreen) {
  Match m = FreshMatch({Computer, Computer, Absent, Absent});
  m.settings.missRate = 0;
  EXPECT_EQ(NoticeX(m, 0), 1280);
  while (m.matchFrame <= 2400) PlayMatchFrame(m, NoCommands);
  ASSERT_NE(m.noticeIndex, -1);
  EXPECT_EQ(m.noticeFrame, 2400);
  struct Case {
    int frame, x;
  } cases[] = {{2400, 1280}, {2401, 1279}, {2580, 1100}, {4960, -1280}, {6000, -1280}};
  for (const Case& c : cases) EXPECT_EQ(NoticeX(m, c.frame), c.x) << c.frame;
  // Still showing on the frame before it reaches the end.
  while (m.matchFrame < 4959) PlayMatchFrame(m, NoCommands);
  EXPECT_NE(m.noticeIndex, -1);
  PlayMatchFrame(m, NoCommands);
  // matchFrame is now 4960. The position stays at the left end after the notice is cleared, unlike
  // the 1280 reported before any notice has been made.
  EXPECT_EQ(m.noticeIndex, -1);
  EXPECT_EQ(NoticeX(m, m.matchFrame), -1280);
}

TEST(MatchTick, ForecastDrawsOneNumberAndStartsTheNotice) {
  Match m = FreshMatch({Computer, Computer, Absent, Absent});
  // The forecast is the first number drawn modulo 6, hence a value from 0 to 5, which cannot be
  // confused with -1 for nothing pending.
  const int announced = NthRandom(11, 1) % 6;
  const int next = NthRandom(11, 2);
  SeedRandom(m, 11);
  EXPECT_EQ(TickAt(m, 2400, -1), next);
  EXPECT_EQ(m.eventType, announced);
  EXPECT_EQ(m.noticeIndex, announced);
  EXPECT_EQ(NoticeX(m, 2400), 1280);
}

TEST(MatchTick, MissRateDecidesWhetherTheAnnouncedEventHappens) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    // Rate 0: the announced rush always comes, after a single draw.
    Match m = FreshMatch({Computer, Computer, Absent, Absent});
    m.settings.missRate = 0;
    const int next = NthRandom(seed, 2);
    SeedRandom(m, seed);
    EXPECT_EQ(TickAt(m, 3600, Rush), next) << seed;
    EXPECT_EQ(m.rushTimer, 600);
    // The pending event is used up whether or not it strikes, which leaves the slot free for the
    // next forecast.
    EXPECT_EQ(m.eventType, -1);

    // Rate 100: something other than the announced rush, possibly nothing.
    m = FreshMatch({Computer, Computer, Absent, Absent});
    m.settings.missRate = 100;
    SeedRandom(m, seed);
    TickAt(m, 3600, Rush);
    EXPECT_EQ(m.rushTimer, 0) << seed;
    EXPECT_EQ(m.eventType, -1);
  }
  // An announced "nothing" with rate 0 changes nothing.
  Match m = FreshMatch({Computer, Computer, Absent, Absent});
  m.settings.missRate = 0;
  std::array<float, 4> xs;
  // Leader positions are compared as well as the timers, since a leader swap would show only
  // there.
  for (int s = 0; s < 4; ++s) xs[s] = m.players[s].leaderX;
  TickAt(m, 3600, NoEvent);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(m.players[s].leaderX, xs[s]);
  EXPECT_EQ(m.rushTimer, 0);
  EXPECT_EQ(m.leaderClaimTimer, 0);
}

TEST(MatchTick, TheLeaderClaimStrikingAsksForItsSound) {
  Match m = FreshMatch({Computer, Computer, Absent, Absent});
  m.settings.missRate = 0;
  m.eventType = LeaderClaim;
  m.matchFrame = 3600;
  EXPECT_TRUE(MatchTick(m, NoCommands).crystal);
  // The full 180 is still there when the tick returns, so nothing counts the timer down after the
  // event strikes within that tick.
  EXPECT_EQ(m.leaderClaimTimer, 180);
  // Any other event strikes silently.
  m = FreshMatch({Computer, Computer, Absent, Absent});
  m.settings.missRate = 0;
  m.eventType = Rush;
  m.matchFrame = 3600;
  EXPECT_FALSE(MatchTick(m, NoCommands).crystal);
}

TEST(MatchTick, ReinforcementsEveryThreeHundredFramesFromThreeHundred) {
  Match m = FreshMatch({Computer, Computer, Absent, Absent});
  // Keeps both computers from deploying during the test, so that reserve records change only
  // through reinforcements.
  m.comStates[0].deployCooldown = m.comStates[1].deployCooldown = 100000;
  m.players[0].units[5].hp = 0;  // out of play: the first record to give out again
  // Fills all of seat 1's records with live units at x = 400, away from its leader; a record given
  // out again would jump to the leader's position.
  for (Unit& u : m.players[1].units) u = {400.0f, 400.0f, 50, 2, 1, 0, Reserve};
  TickAt(m, 0, -1);
  EXPECT_EQ(m.players[0].units[5].hp, 0);
  TickAt(m, 300, -1);
  const Unit& given = m.players[0].units[5];
  EXPECT_EQ(given.hp, 50);
  EXPECT_EQ(given.owner, 0);
  EXPECT_EQ(given.state, Reserve);
  EXPECT_EQ(given.x, m.players[0].leaderX);
  // One unit per reinforcement: record 5 was free and came first, so record 20, the first one
  // set-up leaves out of play, has to wait for frame 600.
  EXPECT_EQ(m.players[0].units[20].hp, -1);
  TickAt(m, 600, -1);
  EXPECT_EQ(m.players[0].units[20].hp, 50);
  EXPECT_EQ(m.players[0].units[21].hp, -1);
  for (const Unit& u : m.players[1].units) EXPECT_EQ(u.x, 400.0f);  // all fifty in play: none
  EXPECT_EQ(m.players[2].units[0].hp, -1);  // empty seats get nothing
}

// Everything a match needs lives in its record: a copy plays on exactly as the original,
// and two matches played in turns do not disturb each other.
TEST(PlayMatchFrame, AMatchIsItsRecordAlone) {
  auto start = [](uint32_t seed) {
    Match m = FreshMatch({Computer, Computer, Computer, Computer}, {Strong, Normal, Strong, Weak});
    // Two minutes with events on and a miss rate of 30, so the 4500 frames played below include
    // the event on frame 3600 and the draws that decide it.
    m.settings = {2 * 3600, 1, 30};
    SeedRandom(m, seed);
    return m;
  };
  auto play = [](Match& m, int frames) {
    for (int i = 0; i < frames; ++i) PlayMatchFrame(m, NoCommands);
    return MatchStateHash(m);
  };
  Match a = start(1);
  play(a, 3000);  // a forecast is showing and the search caches are warm
  // Taken at frame 3000, between the forecast and its event, so the copy has to carry the pending
  // event, the notice and the random state.
  const Match snapshot = a;
  const uint64_t straight = play(a, 1500);
  a = snapshot;
  EXPECT_EQ(play(a, 1500), straight);

  Match alone = start(2);
  const uint64_t aloneHash = play(alone, 4500);
  Match first = start(1), second = start(2);
  // Switching every 500 frames would let anything kept outside the records leak from one match
  // into the other.
  for (int i = 0; i < 4500; i += 500) {
    play(first, 500);
    play(second, 500);
  }
  // Both hashes are taken at frame 4500: 3000 + 1500 frames for the first match, nine turns of 500
  // here.
  EXPECT_EQ(MatchStateHash(first), straight);
  EXPECT_EQ(MatchStateHash(second), aloneHash);
}

TEST(RunEvent, ShuffleMovesTheFourLevelsOfACellTogether) {
  Match m = FreshMatch({Human, Human, Human, Human});
  // A half-painted level found nowhere else on the grid; it must arrive together with the other
  // three levels of its cell.
  m.paintGrid[1][7][3] = -5;
  auto columnsOfLevels = [&m] {
    std::vector<std::array<int, 4>> cells;
    for (int r = 0; r < GridSize; ++r)
      for (int c = 0; c < GridSize; ++c)
        cells.push_back({m.paintGrid[0][r][c], m.paintGrid[1][r][c], m.paintGrid[2][r][c], m.paintGrid[3][r][c]});
    return cells;
  };
  std::vector<std::array<int, 4>> before = columnsOfLevels();
  // 20 × 20 cells with two draws each make 800 draws, so the number after the shuffle must be the
  // 801st.
  const int next = NthRandom(3, 801);  // two draws per cell
  SeedRandom(m, 3);
  m.eventType = Shuffle;
  EXPECT_FALSE(RunEvent(m));
  EXPECT_EQ(Random(m), next);
  std::vector<std::array<int, 4>> after = columnsOfLevels();
  EXPECT_NE(before, after);
  // The unsorted lists show that cells have moved; sorted, they must be equal, which proves that
  // no cell's set of four levels was lost, doubled or mixed with another.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);
}

TEST(RunEvent, NewBasesLandOnlyWhereNoBaseIs) {
  Match m = FreshMatch({Human, Human, Absent, Absent});
  // Seat 3's bases everywhere but three cells.
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r) SetBase(m, 3, c, r);
  const Cell free[] = {{4, 4}, {12, 7}, {18, 2}};
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    // Resets all four layers of the three cells, removing the bases of the previous seed. It also
    // shows that a cell somebody owns can receive a base.
    for (Cell f : free) SetOwner(m, 1, f.column, f.row);
    SeedRandom(m, seed);
    m.eventType = NewBases;
    RunEvent(m);
    int bases[2] = {};
    for (Cell f : free)
      for (int s : {0, 1})
        if (m.paintGrid[s][f.row][f.column] == BaseLevel) {
          ++bases[s];
          for (int other = 0; other < SeatCount; ++other) {
            EXPECT_TRUE(other == s || m.paintGrid[other][f.row][f.column] == BarredLevel);
          }
        }
    // One base for each seat in play. As a base bars its cell for the other seats, the two must
    // also have landed on different cells.
    EXPECT_EQ(bases[0], 1) << seed;
    EXPECT_EQ(bases[1], 1) << seed;
  }
}

TEST(RunEvent, RushAndLeaderClaimStartTheirTimers) {
  Match m = FreshMatch({Human, Human, Absent, Absent});
  m.eventType = Rush;
  EXPECT_FALSE(RunEvent(m));
  EXPECT_EQ(m.rushTimer, 600);
  m.eventType = LeaderClaim;
  // Of the events tried here only the leader claim returns true, in step with the crystal flag
  // MatchTick reports for it.
  EXPECT_TRUE(RunEvent(m));
  EXPECT_EQ(m.leaderClaimTimer, 180);
}

TEST(RunEvent, LeaderSwapLeavesNoLeaderInPlace) {
  // Two, three and four seats in play. Many seeds are tried because a plain random permutation
  // would sometimes leave a leader where it was.
  const std::array<Participation, 4> lineUps[] = {
      {Human, Absent, Absent, Computer}, {Computer, Human, Absent, Human}, {Human, Human, Human, Human}};
  for (const auto& lineUp : lineUps)
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      Match m = FreshMatch({lineUp[0], lineUp[1], lineUp[2], lineUp[3]});
      std::array<Point, 4> before;
      for (int s = 0; s < 4; ++s) before[s] = {m.players[s].leaderX, m.players[s].leaderY};
      SeedRandom(m, seed);
      m.eventType = LeaderSwap;
      RunEvent(m);
      std::vector<float> xsBefore, xsAfter;
      for (int s = 0; s < 4; ++s) {
        const bool moved = m.players[s].leaderX != before[s].x || m.players[s].leaderY != before[s].y;
        // Works both ways: each seat in play must have moved, and an absent seat's leader must
        // stay put.
        EXPECT_EQ(moved, lineUp[s] != Absent) << "seat " << s << " seed " << seed;
        // Packs a position into one sortable number: (193, 153) becomes 193153, small enough for a
        // float to hold exactly.
        xsBefore.push_back(before[s].x * 1000 + before[s].y);
        xsAfter.push_back(m.players[s].leaderX * 1000 + m.players[s].leaderY);
      }
      std::sort(xsBefore.begin(), xsBefore.end());
      std::sort(xsAfter.begin(), xsAfter.end());
      EXPECT_EQ(xsBefore, xsAfter);  // a permutation of the old positions
    }
  // A lone seat has no one to swap with: nothing happens, and nothing hangs.
  Match m = FreshMatch({Absent, Human, Absent, Absent});
  m.eventType = LeaderSwap;
  RunEvent(m);
  EXPECT_EQ(m.players[1].leaderX, 623.0f);
}
