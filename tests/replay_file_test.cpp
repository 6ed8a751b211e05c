// The replay file: what a recording writes reads back exactly, and anything else (a
// foreign file, a cut-off one, a changed byte) is refused with one line and status 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/replay.h"

namespace {

namespace fs = std::filesystem;
using game::Recording;

fs::path TempFile(const std::string& name) {
  return fs::temp_directory_path() / ("kolbrin-" + std::to_string(getpid()) + "-" + name);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A short recording: a pad plugged in, keys and buttons going down and up, the window
// closed at the end.
std::string MakeRecording() {
  const fs::path path = TempFile("made.replay");
  game::ReplayWriter w;
  std::string error;
  EXPECT_TRUE(game::BeginRecording(w, path.string(), 4294967295u, error)) << error;
  game::RecordSettings(w, {18000, 0, 5});
  shell::RawInput raw;
  game::RecordInput(w, 0, raw);
  raw.padCount = 1;
  game::RecordInput(w, 3, raw);
  game::RecordInput(w, 4, raw);  // unchanged: not written
  raw.keys = 1u << 13;
  raw.pads[0] = 0x20 | 0x8;
  game::RecordInput(w, 70, raw);
  game::RecordHash(w, 59, 0x0123456789abcdefull);
  game::RecordSeatsToComputer(w, 70, 0x6);
  raw.keys = 0;
  raw.pads[3] = 0x3FFF;
  raw.quit = true;
  game::RecordInput(w, 71, raw);
  EXPECT_TRUE(game::EndRecording(w, 72));
  const std::string text = ReadAll(path);
  fs::remove(path);
  return text;
}

TEST(ReplayFile, WhatIsRecordedReadsBack) {
  Recording rec;
  std::string error;
  ASSERT_TRUE(game::ParseRecording(MakeRecording(), rec, error)) << error;
  EXPECT_EQ(rec.seed, 4294967295u);
  EXPECT_EQ(rec.passes, 72);
  EXPECT_EQ(rec.settings.timeLimit, 18000);
  EXPECT_EQ(rec.settings.eventsOn, 0);
  EXPECT_EQ(rec.settings.missRate, 5);
  ASSERT_EQ(rec.changes.size(), 4u);
  EXPECT_EQ(rec.changes[1].pass, 3);
  EXPECT_EQ(rec.changes[1].raw.padCount, 1);
  EXPECT_EQ(rec.changes[2].pass, 70);
  EXPECT_EQ(rec.changes[2].raw.keys, 1u << 13);
  EXPECT_EQ(rec.changes[2].raw.pads[0], 0x28);
  EXPECT_EQ(rec.changes[2].raw.padCount, 1) << "a field that did not change carries over";
  EXPECT_FALSE(rec.changes[2].raw.quit);
  EXPECT_TRUE(rec.changes[3].raw.quit);
  EXPECT_EQ(rec.changes[3].raw.pads[3], 0x3FFF);
  ASSERT_EQ(rec.hashes.size(), 1u);
  EXPECT_EQ(rec.hashes[0].hash, 0x0123456789abcdefull);
  ASSERT_EQ(rec.handovers.size(), 1u);
  EXPECT_EQ(rec.handovers[0].pass, 70);
  EXPECT_EQ(rec.handovers[0].seats, 0x6);
}

TEST(ReplayFile, AnythingButAnIntactRecordingIsRefused) {
  const std::string good = MakeRecording();
  const size_t endLine = good.rfind("end ");
  std::string flipped = good;
  flipped[good.find(" k") + 2] = '3';  // a key that was never pressed
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "not a replay file"},
      {"foreign", "P6\n640 480\n255\n", "not a replay file"},
      {"a newer version", "kolbrin replay 2\n" + good.substr(good.find('\n') + 1), "not a replay file"},
      {"cut before its closing line", good.substr(0, endLine), "truncated"},
      {"cut inside a line", good.substr(0, endLine - 5), "truncated"},
      {"cut inside the closing line", good.substr(0, good.size() - 3), "truncated"},
      {"a changed byte", flipped, "damaged"},
      {"more after the end", good + "3 k1\n", "damaged"},
      {"no seed", "kolbrin replay 1\n0 k0\nend 1 0\n", "damaged"},
      {"a field out of range", "kolbrin replay 1\nseed 1\n0 7:ffff\nend 1 0\n", "damaged"},
      {"a number too long", "kolbrin replay 1\nseed 1\n99999999999999999999 k0\nend 1 0\n", "damaged"},
      {"settings out of range", "kolbrin replay 1\nseed 1\nsettings 0 1 1\nend 0 0\n", "damaged"},
      {"settings after the input", "kolbrin replay 1\nseed 1\n0 k0\nsettings 3600 1 1\nend 1 0\n", "damaged"},
      {"a seat the game has no", "kolbrin replay 1\nseed 1\nc 3 10\nend 4 0\n", "damaged"},
      {"no seat handed over", "kolbrin replay 1\nseed 1\nc 3 0\nend 4 0\n", "damaged"},
      {"binary noise", std::string("kolbrin replay 1\n\0\xff\x01\n", 21), "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording rec;
    std::string error;
    EXPECT_FALSE(game::ParseRecording(c.text, rec, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  }
}

// Ten minutes of four players, each changing what they hold six times a second, with a
// hash every second: the file stays small.
TEST(ReplayFile, TenMinutesOfFourBusyPlayersStayUnder200KB) {
  const fs::path path = TempFile("busy.replay");
  game::ReplayWriter w;
  std::string error;
  ASSERT_TRUE(game::BeginRecording(w, path.string(), 1, error)) << error;
  shell::RawInput raw;
  raw.padCount = 4;
  uint32_t lcg = 1;
  const long passes = 10 * 3600 + 360;
  for (long pass = 0; pass < passes; ++pass) {
    for (int p = 0; p < shell::PadSlots; ++p)
      if ((pass + 3 * p) % 10 == 0) {
        lcg = lcg * 214013u + 2531011u;
        raw.pads[p] = static_cast<int>(lcg >> 16) & 0x3FFF;
      }
    game::RecordInput(w, pass, raw);
    if ((pass + 1) % game::ReplayHashInterval == 0) game::RecordHash(w, pass, lcg * 0x9E3779B97F4A7C15ull);
  }
  ASSERT_TRUE(game::EndRecording(w, passes));
  const auto size = fs::file_size(path);
  std::printf("ten busy minutes: %ju bytes\n", static_cast<uintmax_t>(size));
  EXPECT_LT(size, 200u * 1024);
  fs::remove(path);
}

// Through the program: one line on standard error and status 2, before any window.
TEST(ReplayFile, TheProgramRefusesABadFileWithStatusTwo) {
  const fs::path path = TempFile("cut.replay");
  const std::string good = MakeRecording();
  std::ofstream(path, std::ios::binary) << good.substr(0, good.size() / 2);
  const fs::path err = TempFile("stderr");
  for (const std::string& target : {path.string(), TempFile("missing.replay").string()}) {
    const std::string command = "'" KOLBRIN_BINARY "' --replay '" + target + "' --headless 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << target;
    const std::string said = ReadAll(err);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("kolbrin: ", 0), 0u) << said;
  }
  fs::remove(path);
  fs::remove(err);
}

}  // namespace
