// Desync reports on the host: one per machine place a minute, however often a guest
// parts, and written by the report writer's thread, never by the frame loop, which
// only hands the report over; the fields that differ are added once it is written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/desync_report.h"
#include "game/online.h"
#include "game/replay.h"
#include "game/session_files.h"
#include "game/state_wire.h"
#include "tests/file_text.h"

namespace {

namespace fs = std::filesystem;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A host's online record with a session recording running, `passes` passes in.
struct HostReports : ::testing::Test {
  fs::path root;
  std::unique_ptr<game::Online> o = std::make_unique<game::Online>();

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("kolbrin-reports-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(root);
    o->stateDir = (root / "kolbrin").string();
    o->tag = "42";
    ASSERT_FALSE(game::OpenSessionRecording(o->writer, o->stateDir, o->tag, 1, 1, 77, {}).empty());
    Play(0, 120);
  }
  void TearDown() override {
    game::EndOnline(*o);
    fs::remove_all(root);
  }
  void Play(long from, long to) {
    shell::RawInput raw;
    for (long pass = from; pass < to; ++pass) {
      raw.keys = static_cast<uint32_t>(pass / 10 % 2);
      game::RecordInput(o->writer, pass, raw);
      if ((pass + 1) % game::ReplayHashInterval == 0) game::RecordHash(o->writer, pass, static_cast<uint64_t>(pass) * 31);
    }
    o->pass = to;
  }
  int Reports() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(o->stateDir))
      n += e.path().extension() == ".replay" && e.path().filename().string().rfind("desync-", 0) == 0;
    return n;
  }
};

// A guest that parts, is dropped, joins again at once and parts again, for a minute.
TEST_F(HostReports, AMachinePartingEverySecondGetsOneReportAMinute) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (uint32_t second = 0; second < 60; ++second) {
    o->session.now = 5000 + second * 1000;
    game::ReportParting(*o, {119, 1, 2, 1});
    if (second == 30) game::ReportParting(*o, {119, 1, 3, 2});  // another place: its own report
  }
  game::FinishReports(*o->reports);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing failed to be written";
  EXPECT_EQ(o->waitingReports.size(), 2u) << "a report handed over for each place, once";
  EXPECT_EQ(Reports(), 2);
  // Each later parting is said, and counted.
  EXPECT_EQ(Count(said, "kolbrin: machine 2 parted again within a minute of its last report: no new report"), 59)
      << said;
  EXPECT_NE(said.find("(59 partings since)"), std::string::npos) << said;
  EXPECT_EQ(Count(said, "machine 3"), 0) << said;
}

TEST(ReportTimes, OneReportPerPlaceAMinute) {
  game::ReportTimes t;
  struct Step {
    int place;
    uint32_t ms;
    bool due;
  };
  const Step steps[] = {
      {1, 0, true},          {1, 59999, false},     {2, 30000, true},  {1, 60000, true},
      {1, 60001, false},     {3, 4294967000u, true}, {3, 100, false},   // the clock's wrap
      {3, 59800, true},      {0, 10, true},         {4, 0, false},     {-1, 0, false},  // no such place
  };
  for (const Step& s : steps) EXPECT_EQ(game::ReportDue(t, s.place, s.ms), s.due) << s.place << " at " << s.ms;
  EXPECT_EQ(t.unreported[1], 1);
  EXPECT_EQ(t.unreported[2], 0);
}

// The frame loop's call returns with nothing written (the writer is held here); the
// recording runs on meanwhile, and the report, once written, holds it as it was then,
// with the fields that differ after it.
TEST_F(HostReports, TheWriterWritesTheReportTheFrameLoopHandsOver) {
  game::HoldReports(*o->reports, true);
  auto mine = std::make_unique<game::Game>(), theirs = std::make_unique<game::Game>();
  theirs->title.titleFrameCount = 5;
  o->checkedStates.emplace_back(119, game::SaveGameBytes(*mine));
  game::ReportParting(*o, {119, 0xabcdef, 0x123456, 1});
  const std::string replay = o->lastReport;
  ASSERT_FALSE(replay.empty());
  const std::string txt = replay.substr(0, replay.size() - 7) + ".txt";
  EXPECT_FALSE(fs::exists(replay)) << "the frame loop copied the recording itself";
  EXPECT_FALSE(fs::exists(txt));
  Play(120, 300);  // the game plays on
  o->theirGames.push_back({1, 119, game::SaveGameBytes(*theirs)});  // as the session hands it over
  game::NameTheDifferences(*o);
  EXPECT_TRUE(o->waitingReports.empty());
  EXPECT_FALSE(fs::exists(txt));

  game::FinishReports(*o->reports);
  game::Recording rec;
  std::string error;
  ASSERT_TRUE(game::ReadRecording(replay, rec, error)) << error;
  EXPECT_FALSE(rec.cutOff);
  EXPECT_EQ(rec.passes, 120) << "the recording as it stood when the games parted";
  const std::string facts = ReadAll(txt);
  EXPECT_NE(facts.find("frame 119: this machine (1) 0000000000abcdef, machine 2 0000000000123456"), std::string::npos)
      << facts;
  EXPECT_NE(facts.find("the first fields that differ (this machine's value vs machine 2's):\n  title.titleFrameCount: "),
            std::string::npos)
      << facts;
}

// The game's end waits for the reports still waiting: none is lost.
TEST_F(HostReports, TheGamesEndWaitsForTheReports) {
  game::HoldReports(*o->reports, true);
  game::ReportParting(*o, {59, 1, 2, 3});
  const std::string replay = o->lastReport;
  EXPECT_FALSE(fs::exists(replay));
  game::EndOnline(*o);
  EXPECT_TRUE(fs::exists(replay));
  EXPECT_TRUE(fs::exists(replay.substr(0, replay.size() - 7) + ".txt"));
}

}  // namespace
