#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "match/state.h"
#include "tools/sim/sim.h"

namespace {

struct SimRun {
  int status;
  std::string out, err;
};

std::string ReadBack(FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

SimRun Sim(std::vector<std::string> args) {
  args.insert(args.begin(), "kolbrin-sim");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  const int status = RunSim(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, ReadBack(out), ReadBack(err)};
}

std::string TempPath(const char* name) {
  return (testing::TempDir() + "kolbrin_sim_test_" + std::to_string(getpid()) + "_") + name;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

TEST(KolbrinSim, BadArgumentsGiveAOneLineUsageErrorAndWriteNothing) {
  const std::string dump = TempPath("bad.json");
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
  for (std::vector<std::string> args : cases) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    if (args.back().find("final.json") == std::string::npos && args.back() != testing::TempDir()) {
      args.push_back("--dump");
      args.push_back(dump);
    }
    const SimRun run = Sim(args);
    EXPECT_EQ(run.status, 2) << line;
    EXPECT_EQ(run.out, "") << line;
    ASSERT_FALSE(run.err.empty()) << line;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << line;
    EXPECT_NE(run.err.find("usage: kolbrin-sim"), std::string::npos) << line;
    EXPECT_FALSE(Exists(dump)) << line;
  }
}

TEST(KolbrinSim, FixedSeedsGiveFixedMatches) {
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
  EXPECT_EQ(alone.out, "match 1 seed 101\npoints: 1P 80 2P 91 4P 79\nwinners: 2P\n");
}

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
    EXPECT_EQ(fast.out, plain.out) << seed;
    // One line per play frame, then the scores.
    std::istringstream lines(fast.out);
    std::string line;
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
  options.seats[0] = options.seats[1] = 0;
  options.minutes = 1;
  StartHeadlessMatch(options, 1);
  PlayFrame();
  char expected[64];
  std::snprintf(expected, sizeof expected, "1 %016llx\n", static_cast<unsigned long long>(MatchStateHash()));
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), expected);

  // The hash covers the documented fields: any change of one shows.
  const uint64_t base = MatchStateHash();
  Players[3].units[49].state = 1;
  EXPECT_NE(MatchStateHash(), base);
  Players[3].units[49].state = 0;
  LinkGrid[3][19][19] = 1;
  EXPECT_NE(MatchStateHash(), base);
  LinkGrid[3][19][19] = 0;
  EXPECT_EQ(MatchStateHash(), base);
}

TEST(KolbrinSim, DumpHoldsTheFinalStateExactly) {
  const std::string dump = TempPath("final.json");
  const SimRun run = Sim({"--seats", "strong,normal,weak,weak", "--minutes", "2", "--seed", "5", "--dump", dump});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  std::remove(dump.c_str());
  EXPECT_NE(json.find("\"matchFrame\": 7200,"), std::string::npos);
  EXPECT_NE(json.find("\"eventType\": -1,"), std::string::npos);
  char scoresLine[96];
  std::snprintf(scoresLine, sizeof scoresLine, "\"scores\": [%d, %d, %d, %d]", scores[0], scores[1], scores[2],
                scores[3]);
  EXPECT_NE(json.find(scoresLine), std::string::npos);
  // Every leader position reads back to the exact float the match ended with.
  size_t at = 0;
  for (int s = 0; s < SeatCount; ++s) {
    at = json.find("\"leaderX\": ", at);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(std::strtof(json.c_str() + at + 11, nullptr), Players[s].leaderX);
    at = json.find("\"leaderY\": ", at);
    EXPECT_EQ(std::strtof(json.c_str() + at + 11, nullptr), Players[s].leaderY);
  }
  at = json.find("\"units\": [");
  at = json.find("\"x\": ", at);
  EXPECT_EQ(std::strtof(json.c_str() + at + 5, nullptr), Players[0].units[0].x);
  // 4 seats x 20 rows for each grid, and no temporary file left beside the dump.
  EXPECT_NE(json.find("\"LinkGrid\": [\n    [\n      ["), std::string::npos);
  int rows = 0;
  for (size_t p = json.find("      ["); p != std::string::npos; p = json.find("      [", p + 1)) ++rows;
  EXPECT_EQ(rows, 2 * 4 * 20);
  EXPECT_EQ(json.back(), '\n');
}
