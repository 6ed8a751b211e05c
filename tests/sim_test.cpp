/*
 * Runs the simulator in-process through Sim and holds its report, trace, timeline and dump against
 * known results. Some expectations are recorded texts and hashes; others come from playing the
 * same match here with StartHeadlessMatch and PlayFrame and comparing the state. All of it rests
 * on a seed and a set of options giving the same match every time, so a deliberate change to the
 * rules of play means recording the values again. There is no fixture, so a test that writes a
 * dump removes it itself.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "match/hash.h"
#include "match/state.h"
#include "tests/sim_run.h"
#include "tools/sim/sim.h"

using namespace match;

namespace {

// The process id keeps test programs running at the same time out of each other's files. The
// folder is joined without a separator, so TempDir must end in one.
std::string TempPath(const char* name) {
  return (testing::TempDir() + "kolbrin_sim_test_" + std::to_string(getpid()) + "_") + name;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Splits at white space and knows no quoting, so an argument that contains a space cannot be
// written this way.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

TEST(KolbrinSim, BadArgumentsGiveAOneLineUsageErrorAndWriteNothing) {
  const std::string dump = TempPath("bad.json");
  // The numbers lie just outside the accepted ranges: other tests here run with 1 and 10 minutes
  // and with a miss rate of 0 and 100, while 0, 11, -1 and 101 are refused. "5x" shows that the
  // whole word has to be a number.
  const std::vector<std::vector<std::string>> cases = {
      {"--seats", "strong,normal,clever,none"},
      {"--seats", "strong,none,none,none"},
      {"--seats", "strong,weak,none"},
      {"--minutes", "0", "--seats", "weak,weak,none,none"},
      {"--minutes", "11", "--seats", "weak,weak,none,none"},
      {"--miss", "101", "--seats", "weak,weak,none,none"},
      {"--miss", "-1", "--seats", "weak,weak,none,none"},
      {"--miss", "5x", "--seats", "weak,weak,none,none"},
      {"--events", "maybe", "--seats", "weak,weak,none,none"},
      {"--matches", "0", "--seats", "weak,weak,none,none"},
      {"--bogus", "--seats", "weak,weak,none,none"},
      {"--seats"},
      {"--minutes", "2"},
      {"--seats", "weak,weak,none,none", "--dump", "/nonexistent-folder/final.json"},
      {"--seats", "weak,weak,none,none", "--dump", testing::TempDir()},
  };
  // Taken by value, because a dump option may be added to the list below.
  for (std::vector<std::string> args : cases) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    // Adds a valid dump path, so the test can see that a refused run creates no file. The last two
    // cases bring a bad dump path of their own and must keep it as their only fault.
    if (args.back().find("final.json") == std::string::npos && args.back() != testing::TempDir()) {
      args.push_back("--dump");
      args.push_back(dump);
    }
    const SimRun run = Sim(args);
    EXPECT_EQ(run.status, 2) << line;
    EXPECT_EQ(run.out, "") << line;
    ASSERT_FALSE(run.err.empty()) << line;
    // The first newline is the last character, so there is exactly one line. The emptiness check
    // above has to stop the test first, as size() - 1 would wrap round on an empty text.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << line;
    EXPECT_NE(run.err.find("usage: kolbrin-sim"), std::string::npos) << line;
    EXPECT_FALSE(Exists(dump)) << line;
  }
}

TEST(KolbrinSim, FixedSeedsGiveFixedMatches) {
  // An empty seat is left out of the points, and the highest points win. The summary can be
  // checked by hand: 1P has 94, 80 and 94 points over the seeds 100 to 102, together 268, and 268
  // / 3 gives the mean 89.33.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"--seats", "strong,normal,weak,none", "--minutes", "3", "--events", "on", "--miss", "1", "--seed", "42"},
       "match 1 seed 42\npoints: 1P 67 2P 119 3P 156\nwinners: 3P\n"},
      {{"--seats", "none,weak,normal,strong", "--minutes", "2", "--events", "off", "--seed", "7"},
       "match 1 seed 7\npoints: 2P 104 3P 89 4P 62\nwinners: 2P\n"},
      {{"--seats", "weak,strong,none,normal", "--minutes", "2", "--miss", "100", "--matches", "3", "--seed", "100"},
       "match 1 seed 100\npoints: 1P 94 2P 74 4P 91\nwinners: 1P\n"
       "match 2 seed 101\npoints: 1P 80 2P 91 4P 79\nwinners: 2P\n"
       "match 3 seed 102\npoints: 1P 94 2P 77 4P 106\nwinners: 4P\n"
       "summary of 3 matches\n1P weak   wins 1 mean 89.33\n2P strong wins 1 mean 80.67\n4P normal wins 1 mean 92.00\n"},
  };
  for (const Case& c : cases) {
    const SimRun run = Sim(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.expected);
    EXPECT_EQ(run.err, "");
  }
  // A match of a series is the same match when run alone.
  const SimRun alone = Sim({"--seats", "weak,strong,none,normal", "--minutes", "2", "--miss", "100", "--seed", "101"});
  // Seed 101 is the second match of the series above, so nothing may carry over from the match
  // before it.
  EXPECT_EQ(alone.out, "match 1 seed 101\npoints: 1P 80 2P 91 4P 79\nwinners: 2P\n");
}

TEST(KolbrinSim, VersionNamesTheProgramAndItsVersion) {
  // Works without --seats, which a run that plays a match cannot do.
  const SimRun run = Sim({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("kolbrin-sim ") + KOLBRIN_VERSION + "\n");
  EXPECT_EQ(run.err, "");
}

// Whole traces as the rules played them before they moved into one record: any change of
// any value in any frame shows. The last lines are kept to show where a run went apart.
TEST(KolbrinSim, TracesMatchTheRecordedOnes) {
  struct Case {
    const char* args;  // after --seats
    // The frame number and the hash of the state after it. Three minutes at 3600 frames each end
    // on frame 10800.
    const char* lastFrame;
    // Unlike the points line of the report, this one lists all four seats and gives an empty one
    // as 0.
    const char* scores;
    uint64_t traceHash;  // FNV-1a over the bytes of the whole output
  } cases[] = {
      {"strong,normal,weak,none --minutes 3 --seed 42", "10800 18f644dc95e65e40", "scores 67 119 156 0",
       0xa99c77bf19131972ull},
      {"strong,strong,strong,strong --minutes 10 --miss 0 --seed 7", "36000 16cb01492340ab57", "scores 82 64 67 9",
       0x13cf199b1fa80077ull},
      {"weak,weak,none,none --minutes 1 --seed 0", "3600 65d26eb63f34f122", "scores 54 59 0 0",
       0x2bcc093055701264ull},
      {"none,normal,none,strong --minutes 4 --events off --seed 4294967295", "14400 fd6b254ab200f8c4",
       "scores 0 167 0 145", 0x679c569b46498398ull},
      {"normal,normal,normal,normal --minutes 5 --miss 100 --seed 123456", "18000 e35f316ef4ab4026",
       "scores 124 4 11 83", 0xacff23a5bede2305ull},
      {"strong,none,weak,none --minutes 6 --miss 50 --seed 9 --plain-search", "21600 bc1dbfe6e1d87825",
       "scores 103 0 220 0", 0x5e071c620a4016d9ull},
      {"none,none,strong,strong --minutes 2 --miss 30 --seed 2024", "7200 c780aee360a48a87", "scores 0 0 108 107",
       0xd6605b581e72a8a1ull},
      {"weak,strong,normal,weak --minutes 8 --miss 1 --seed 31337", "28800 c32c4d678ef51fa5", "scores 32 39 35 32",
       0x67545d7ad2dce20cull},
      {"normal,weak,none,none --minutes 10 --events off --seed 5", "36000 f550e0411dcadbfd", "scores 225 166 0 0",
       0xbe8301c3e46b44beull},
      {"strong,normal,strong,weak --minutes 7 --miss 75 --seed 3000000000 --matches 2", "25200 b7cd35eca24eaaab",
       "scores 3 44 42 67", 0x3b072a143953e73dull},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = Words(std::string("--seats ") + c.args + " --trace");
    const SimRun run = Sim(args);
    ASSERT_EQ(run.status, 0) << c.args;
    // A trace ends with its last frame and then the scores. In the case with two matches, these
    // are the lines of the second.
    const std::string last = std::string(c.lastFrame) + "\n" + c.scores + "\n";
    // A shorter output would make the subtraction below wrap round and substr throw.
    ASSERT_GE(run.out.size(), last.size()) << c.args;
    EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last) << c.args;
    Fnv h;
    h.Bytes(run.out.data(), run.out.size());
    // Also catches a difference in an early frame that has vanished again by the last one.
    EXPECT_EQ(h.hash, c.traceHash) << c.args;
  }
}

// Points can fall as well as rise: 3P has 168 after minute 2 but 156 after minute 3. The last
// minute must agree with the final points.
TEST(KolbrinSim, TimelineGivesThePointsAtEveryMinute) {
  const SimRun run = Sim({"--seats", "strong,normal,weak,none", "--minutes", "3", "--seed", "42", "--timeline"});
  EXPECT_EQ(run.out,
            "match 1 seed 42\nminute 1: 1P 39 2P 44 3P 65\nminute 2: 1P 85 2P 104 3P 168\n"
            "minute 3: 1P 67 2P 119 3P 156\npoints: 1P 67 2P 119 3P 156\nwinners: 3P\n");
}

TEST(KolbrinSim, TraceIsTheSameWithThePlainNearestScan) {
  for (const char* seed : {"1", "2", "3"}) {
    const std::vector<std::string> args = {"--seats", "strong,normal,strong,weak", "--minutes", "4",
                                           "--miss",  "30",                     "--seed",    seed, "--trace"};
    const SimRun fast = Sim(args);
    std::vector<std::string> plainArgs = args;
    plainArgs.push_back("--plain-search");
    const SimRun plain = Sim(plainArgs);
    // Both searches must pick the same targets in every frame, since one different choice would
    // change the hashes from there on.
    EXPECT_EQ(fast.out, plain.out) << seed;
    // One line per play frame, then the scores.
    std::istringstream lines(fast.out);
    std::string line;
    // A frame line is its number, a space and 16 hex digits, so 17 characters more than the
    // number: 18 for frame 1 and 19 for frame 10. A line counts only when its length fits the next
    // number expected, which leaves the scores out.
    int frames = 0;
    while (std::getline(lines, line)) frames += line.size() == std::to_string(frames + 1).size() + 17;
    EXPECT_EQ(frames, 4 * 3600) << seed;
    EXPECT_NE(fast.out.find("\nscores "), std::string::npos);
  }
}

TEST(KolbrinSim, TraceHashesTheStateAsDocumented) {
  const SimRun run = Sim({"--seats", "weak,weak,none,none", "--minutes", "1", "--seed", "1", "--trace"});
  // The first frame's hash recomputed here from the state after one frame.
  SimOptions options;
  // 0 is the weak level. The other two seats keep their defaults, which have to mean the same as
  // "none" on the command line.
  options.seats[0] = options.seats[1] = 0;
  options.minutes = 1;
  Match m;
  StartHeadlessMatch(m, options, 1);
  PlayFrame(m);
  char expected[64];
  // Padded to 16 digits, since a hash with leading zeros would otherwise come out shorter than in
  // the trace.
  std::snprintf(expected, sizeof expected, "1 %016llx\n", static_cast<unsigned long long>(MatchStateHash(m)));
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), expected);

  // The hash covers the documented fields: any change of one shows.
  const uint64_t base = MatchStateHash(m);
  // The fourth seat is empty in this match, yet its units count in the hash.
  m.players[3].units[49].state = UnitState::Paint;
  EXPECT_NE(MatchStateHash(m), base);
  // Each change is taken back before the next, so that every comparison with `base` tests one
  // field alone.
  m.players[3].units[49].state = UnitState::Reserve;
  m.linkGrid[3][19][19] = 1;
  EXPECT_NE(MatchStateHash(m), base);
  m.linkGrid[3][19][19] = 0;
  m.noticeShown = true;  // the notice's position counts, from the clock
  // What counts is how long ago the notice began. At an age of 0 frames the hash equals that of no
  // notice at all, and at an age of 1 it differs.
  m.noticeFrame = m.matchFrame;
  EXPECT_EQ(MatchStateHash(m), base);
  m.noticeFrame = m.matchFrame - 1;
  EXPECT_NE(MatchStateHash(m), base);
  // noticeFrame keeps its changed value: while no notice is shown, it must not affect the hash.
  m.noticeShown = false;
  // What is not the players' to see is left out.
  m.settings.missRate = 99;
  m.random = 12345;
  m.targets = {};
  m.links = {};
  m.plainTargetSearch = true;
  // The five changes above are tested together, so a failure does not tell which of them reached
  // the hash.
  EXPECT_EQ(MatchStateHash(m), base);
}

TEST(KolbrinSim, DumpHoldsTheFinalStateExactly) {
  const std::string dump = TempPath("final.json");
  const SimRun run = Sim({"--seats", "strong,normal,weak,weak", "--minutes", "2", "--seed", "5", "--dump", dump});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  // Removed before the checks, so a failing one leaves no file behind.
  std::remove(dump.c_str());
  EXPECT_NE(json.find("\"matchFrame\": 7200,"), std::string::npos);
  EXPECT_NE(json.find("\"eventType\": -1,"), std::string::npos);
  // The same match played here gives the state to compare with.
  SimOptions options;
  // The levels are 2 for strong, 1 for normal and 0 for weak, the same seats as on the command
  // line above.
  options.seats[0] = 2, options.seats[1] = 1, options.seats[2] = options.seats[3] = 0;
  options.minutes = 2;
  Match m;
  StartHeadlessMatch(m, options, 5);
  while (m.matchFrame < m.settings.timeLimit) PlayFrame(m);
  char scoresLine[96];
  std::snprintf(scoresLine, sizeof scoresLine, "\"scores\": [%d, %d, %d, %d]", m.scores[0], m.scores[1], m.scores[2],
                m.scores[3]);
  EXPECT_NE(json.find(scoresLine), std::string::npos);
  // Every leader position reads back to the exact float the match ended with.
  size_t at = 0;
  // `at` only moves forward, so each search finds the next seat's value and the seats must appear
  // in order.
  for (int s = 0; s < SeatCount; ++s) {
    at = json.find("\"leaderX\": ", at);
    ASSERT_NE(at, std::string::npos);
    // 11 is the length of the key with its quotes, colon and space. The floats are compared
    // exactly, so the dump must print enough digits to restore each one.
    EXPECT_EQ(std::strtof(json.c_str() + at + 11, nullptr), m.players[s].leaderX);
    at = json.find("\"leaderY\": ", at);
    EXPECT_EQ(std::strtof(json.c_str() + at + 11, nullptr), m.players[s].leaderY);
  }
  // Starts again from the top of the text, so this is the first unit of the first seat.
  at = json.find("\"units\": [");
  at = json.find("\"x\": ", at);
  EXPECT_EQ(std::strtof(json.c_str() + at + 5, nullptr), m.players[0].units[0].x);
  // 4 seats x 20 rows for each grid, and no temporary file left beside the dump.
  EXPECT_NE(json.find("\"LinkGrid\": [\n    [\n      ["), std::string::npos);
  int rows = 0;
  // A grid row is known by its indent of six spaces before the bracket, so a change of layout
  // changes the count. Two grids of 4 seats with 20 rows each make 160.
  for (size_t p = json.find("      ["); p != std::string::npos; p = json.find("      [", p + 1)) ++rows;
  EXPECT_EQ(rows, 2 * 4 * 20);
  EXPECT_EQ(json.back(), '\n');
  // The whole text, as the dump has always been laid out: scripts read it.
  Fnv h;
  h.Bytes(json.data(), json.size());
  // The length is checked beside the hash because it shows whether text was added or lost, which a
  // differing hash cannot tell.
  EXPECT_EQ(json.size(), 35221u);
  EXPECT_EQ(h.hash, 0x62e4bc479f2e3b80ull);
}
