// The files an online session leaves in the state folder: the folder made 0700, each
// file made new and never through a link, a recording locked while it runs, a desync
// report that copies the recording so far, closed, and leaves it running, and pruning
// that removes only the older files of the game's own names that no running game holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/replay.h"
#include "game/session_files.h"
#include "tests/file_text.h"

namespace {

namespace fs = std::filesystem;
using game::StateFileKind;

// Both steps of a report at once, as the game's writer thread ends up doing.
std::string WriteDesyncFiles(game::ReplayWriter& writer, const std::string& dir, const std::string& tag, long passes,
                             uint32_t frame, uint64_t mine, uint64_t theirs, int otherMachine, int thisMachine) {
  game::DesyncReportJob job;
  if (!game::TakeDesyncReport(writer, dir, tag, passes, frame, mine, theirs, otherMachine, thisMachine, job)) return "";
  return game::WriteDesyncReport(job);
}

void Touch(const fs::path& path, time_t when, const std::string& text = "x") {
  std::ofstream(path, std::ios::binary) << text;
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void SetTime(const fs::path& path, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

unsigned Mode(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The stamp the files are named with, `delta` seconds from now.
std::string Stamp(int delta) {
  const time_t t = std::time(nullptr) + delta;
  std::tm utc {};
  gmtime_r(&t, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
  return buf;
}

// Passes as a session records them: input every pass, a state hash every second.
void Play(game::ReplayWriter& w, long from, long to) {
  shell::RawInput raw;
  for (long pass = from; pass < to; ++pass) {
    raw.keys = static_cast<uint32_t>(pass / 10 % 2);
    game::RecordInput(w, pass, raw);
    if ((pass + 1) % game::ReplayHashInterval == 0) game::RecordHash(w, pass, static_cast<uint64_t>(pass) * 31);
  }
}

bool LockedElsewhere(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

struct StateFiles : ::testing::Test {
  fs::path root, dir;
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("kolbrin-state-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(root);
    fs::create_directories(root);
    dir = root / "kolbrin";
  }
  void TearDown() override { fs::remove_all(root); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(StateFiles, TheFolderIsMade0700AndAnOldOneKeepsItsPermissions) {
  const fs::path deep = root / "state" / "deeper" / "kolbrin";
  std::string error;
  ASSERT_TRUE(game::MakeStateDir(deep.string(), error)) << error;
  for (const fs::path& p : {root / "state", root / "state" / "deeper", deep}) EXPECT_EQ(Mode(p), 0700u) << p;
  ASSERT_EQ(chmod(deep.c_str(), 0750), 0);
  ASSERT_TRUE(game::MakeStateDir(deep.string(), error)) << error;
  EXPECT_EQ(Mode(deep), 0750u) << "a folder that is there is the player's";
  std::ofstream(root / "file") << "x";
  EXPECT_FALSE(game::MakeStateDir((root / "file").string(), error));
  EXPECT_EQ(error.find('\n'), std::string::npos);

  // A session's recording makes it too.
  game::ReplayWriter w;
  const std::string path = game::OpenSessionRecording(w, dir.string(), "123", 1, 1, 9, {});
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(Mode(dir), 0700u);
  EXPECT_EQ(Mode(path), 0600u);
  game::CloseSessionRecording(w, 0);

  setenv("XDG_STATE_HOME", "/x/state", 1);
  EXPECT_EQ(game::StateDir(), "/x/state/kolbrin");
  setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(game::StateDir(), "/home/p/.local/state/kolbrin");
}

TEST_F(StateFiles, ARecordingIsMadeNewLockedWhileItRunsAndNeverThroughALink) {
  game::ReplayWriter w;
  const std::string path = game::OpenSessionRecording(w, dir.string(), "4242", 3, 2, 77, {18000, 1, 5});
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(game::IsStateFileName(fs::path(path).filename().string(), StateFileKind::SessionRecording)) << path;
  EXPECT_NE(path.find("-4242-e3-m2.replay"), std::string::npos) << path;
  Play(w, 0, 150);
  EXPECT_TRUE(LockedElsewhere(path));
  game::Recording rec;
  std::string error;
  ASSERT_TRUE(game::ReadRecording(path, rec, error)) << error;  // written out at its last hash
  EXPECT_TRUE(rec.cutOff);
  EXPECT_EQ(rec.passes, 120);
  game::CloseSessionRecording(w, 150);
  EXPECT_EQ(w.file, nullptr);
  EXPECT_FALSE(LockedElsewhere(path));
  ASSERT_TRUE(game::ReadRecording(path, rec, error)) << error;
  EXPECT_FALSE(rec.cutOff);
  EXPECT_EQ(rec.passes, 150);
  EXPECT_EQ(rec.seed, 77u);
  EXPECT_EQ(rec.settings.timeLimit, 18000);

  // A link (or anything) under the name it would take: nothing made, the link's target
  // untouched, one line said.
  const fs::path victim = root / "victim";
  std::ofstream(victim) << "keep";
  for (int d = -1; d <= 3; ++d)
    fs::create_symlink(victim, dir / ("session-" + Stamp(d) + "-4242-e4-m2.replay"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(game::OpenSessionRecording(w, dir.string(), "4242", 4, 2, 77, {}), "");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("File exists"), std::string::npos) << said;
  EXPECT_EQ(w.file, nullptr);
  EXPECT_EQ(ReadAll(victim), "keep");
}

TEST_F(StateFiles, PruningLeavesOtherFilesAndAnotherGamesRunningRecordingAlone) {
  fs::create_directories(dir);
  // Another game, running: its recording is locked for as long as it runs.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  std::fflush(nullptr);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    game::ReplayWriter w;
    const std::string path = game::OpenSessionRecording(w, dir.string(), "777", 1, 1, 5, {});
    Play(w, 0, 100);
    const std::string line = path + "\n";
    if (write(ready[1], line.data(), line.size()) < 0) _exit(2);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(2);
    Play(w, 100, 200);  // it plays on after the other game pruned
    game::CloseSessionRecording(w, 200);
    _exit(w.failed ? 1 : 0);
  }
  char buffer[512] = {};
  ASSERT_GT(read(ready[0], buffer, sizeof buffer - 1), 0);
  const fs::path running = std::string(buffer, std::strchr(buffer, '\n'));
  ASSERT_TRUE(fs::exists(running));
  SetTime(running, 1000000000);  // the oldest of all

  // Twelve old recordings of finished games, and things that are not the game's.
  std::vector<fs::path> old;
  for (int i = 0; i < 12; ++i) {
    old.push_back(dir / ("session-20200101-0000" + std::to_string(10 + i) + "-" + std::to_string(100 + i) + "-e1-m1.replay"));
    Touch(old.back(), 1500000000 + i * 60);
  }
  const std::vector<std::string> others = {
      "session-notes.txt",
      "session-20200101-000000-1-e1-m1.replay.bak",
      "xsession-20200101-000000-1-e1-m1.replay",
      "session-2020-01-01.replay",
      "session-20200101-000000-1-e1-m1.replay~",
      "session-20200101-000000-a.b-e1-m1.replay",
      "desync-20200101-000000-1-m1-m2.replay",
  };
  for (const std::string& name : others) Touch(dir / name, 1000000000);
  // Named like a recording, but a folder and a link: never the game's files.
  fs::create_directory(dir / "session-20200101-000000-5-e1-m1.replay");
  SetTime(dir / "session-20200101-000000-5-e1-m1.replay", 1000000000);
  const fs::path victim = root / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, dir / "session-20200101-000000-6-e1-m1.replay");

  game::ReplayWriter w;
  const std::string mine = game::OpenSessionRecording(w, dir.string(), "888", 1, 1, 6, {});
  ASSERT_FALSE(mine.empty());
  // Kept: this game's new recording and the seven newest old ones; the other game's
  // running recording, though the oldest; everything that is not a recording of the game.
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(running)) << "another game's running recording";
  for (int i = 0; i < 12; ++i) EXPECT_EQ(fs::exists(old[i]), i >= 5) << old[i];
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::is_directory(dir / "session-20200101-000000-5-e1-m1.replay"));
  EXPECT_TRUE(fs::is_symlink(dir / "session-20200101-000000-6-e1-m1.replay"));
  EXPECT_EQ(ReadAll(victim), "keep");

  // The other game plays on and closes a whole recording.
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  waitpid(other, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  game::Recording rec;
  std::string error;
  ASSERT_TRUE(game::ReadRecording(running.string(), rec, error)) << error;
  EXPECT_FALSE(rec.cutOff);
  EXPECT_EQ(rec.passes, 200);
  game::CloseSessionRecording(w, 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

TEST_F(StateFiles, ADesyncReportCopiesTheRecordingSoFarAndLeavesItRunning) {
  fs::create_directories(dir);
  // Ten old reports, two files each.
  std::vector<std::string> old;
  for (int i = 0; i < 10; ++i) {
    old.push_back("desync-20200101-0000" + std::to_string(10 + i) + "-55-m1-m2");
    Touch(dir / (old.back() + ".replay"), 1500000000 + i * 60);
    Touch(dir / (old.back() + ".txt"), 1500000000 + i * 60 + 1);
  }
  game::ReplayWriter w;
  const std::string recording = game::OpenSessionRecording(w, dir.string(), "99", 2, 1, 1234, {});
  ASSERT_FALSE(recording.empty());
  Play(w, 0, 130);
  const std::string report =
      WriteDesyncFiles(w, dir.string(), "99", 130, 119, 0xabcdefull, 0x123456ull, 2, 1);
  ASSERT_FALSE(report.empty());
  EXPECT_NE(report.find("-99-m1-m2.replay"), std::string::npos) << report;
  EXPECT_TRUE(game::IsStateFileName(fs::path(report).filename().string(), StateFileKind::DesyncReport));
  EXPECT_EQ(Mode(report), 0600u);
  EXPECT_FALSE(LockedElsewhere(report)) << "written and closed";
  ASSERT_NE(w.file, nullptr) << "the recording runs on";
  EXPECT_TRUE(LockedElsewhere(recording));

  // The copy: the recording so far, closed on the passes played.
  game::Recording rec;
  std::string error;
  ASSERT_TRUE(game::ReadRecording(report, rec, error)) << error;
  EXPECT_FALSE(rec.cutOff);
  EXPECT_EQ(rec.passes, 130);
  EXPECT_EQ(rec.seed, 1234u);
  std::string txt = report;
  txt.replace(txt.size() - 7, 7, ".txt");
  const std::string facts = ReadAll(txt);
  EXPECT_NE(facts.find("frame 119: this machine (1) 0000000000abcdef, machine 2 0000000000123456"), std::string::npos)
      << facts;
  EXPECT_NE(facts.find(report), std::string::npos) << facts;
  EXPECT_EQ(Mode(txt), 0600u);
  // What the comparison of the two games finds later is added to its end.
  {
    game::DesyncReportAddition more(txt);
    more << "the first fields that differ\n";
  }
  EXPECT_EQ(ReadAll(txt), facts + "the first fields that differ\n");
  // ... but never through a link, nor into a file made anew.
  const fs::path victim = root / "victim", gone = root / "gone.txt", linked = root / "linked.txt";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, linked);
  for (const fs::path& p : {gone, linked}) {
    testing::internal::CaptureStderr();
    {
      game::DesyncReportAddition more(p.string());
      more << "x\n";
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  EXPECT_EQ(ReadAll(victim), "keep");
  EXPECT_FALSE(fs::exists(gone));

  // A count that does not close what is written (a line names a later pass): the copy is
  // left cut off, and plays up to its last state hash.
  const std::string cut = WriteDesyncFiles(w, dir.string(), "99", 100, 119, 1, 2, 3, 1);
  ASSERT_FALSE(cut.empty());
  ASSERT_TRUE(game::ReadRecording(cut, rec, error)) << error;
  EXPECT_TRUE(rec.cutOff);
  EXPECT_EQ(rec.passes, 120);

  // The running recording goes on to its end; the copy stays as it was.
  const std::string copy = ReadAll(report);
  Play(w, 130, 300);
  game::CloseSessionRecording(w, 300);
  ASSERT_TRUE(game::ReadRecording(recording, rec, error)) << error;
  EXPECT_FALSE(rec.cutOff);
  EXPECT_EQ(rec.passes, 300);
  EXPECT_EQ(ReadAll(report), copy);

  // The newest eight reports are kept, both files of each.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(fs::exists(dir / (old[i] + ".replay")), i >= 4) << old[i];
    EXPECT_EQ(fs::exists(dir / (old[i] + ".txt")), i >= 4) << old[i];
  }

  // With no recording running there is nothing to report.
  EXPECT_EQ(WriteDesyncFiles(w, dir.string(), "99", 300, 119, 1, 2, 2, 1), "");
}

TEST_F(StateFiles, AReportIsNeverWrittenThroughALink) {
  fs::create_directories(dir);
  game::ReplayWriter w;
  ASSERT_FALSE(game::OpenSessionRecording(w, dir.string(), "31", 1, 3, 1, {}).empty());
  Play(w, 0, 70);
  const fs::path victim = root / "victim";
  std::ofstream(victim) << "keep";
  for (int d = -1; d <= 3; ++d) {
    fs::create_symlink(victim, dir / ("desync-" + Stamp(d) + "-31-m3-m1.replay"));
    fs::create_symlink(victim, dir / ("desync-" + Stamp(d) + "-31-m3-m1.txt"));
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(WriteDesyncFiles(w, dir.string(), "31", 70, 59, 1, 2, 1, 3), "");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << "one line for each file: " << said;
  EXPECT_EQ(ReadAll(victim), "keep");
  EXPECT_NE(w.file, nullptr);
  game::CloseSessionRecording(w, 70);
}

// A full disk while a session records: said in one line when it happens; the file
// holds the session up to its last state hash.
TEST_F(StateFiles, AFailedWriteIsSaidOnce) {
  fs::create_directories(dir);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int e = open((root / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(e, 2);
    game::ReplayWriter w;
    if (game::OpenSessionRecording(w, dir.string(), "5", 1, 1, 1, {}).empty()) _exit(3);
    Play(w, 0, 20000);
    game::CloseSessionRecording(w, 20000);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string said = ReadAll(root / "err");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("File too large"), std::string::npos) << said;
  const std::vector<std::string> names = Entries();
  ASSERT_EQ(names.size(), 1u);
  game::Recording rec;
  std::string error;
  ASSERT_TRUE(game::ReadRecording((dir / names[0]).string(), rec, error)) << error;
  EXPECT_TRUE(rec.cutOff);
  EXPECT_NE(said.find("plays up to pass " + std::to_string(rec.passes - 1)), std::string::npos) << said;
}

TEST(StateFileNames, OnlyThePatternsTheGameWrites) {
  for (const char* name : {"session-20250101-120000-1234-e0-m1.replay", "session-20250101-120000-t0-e12-m4.replay"})
    EXPECT_TRUE(game::IsStateFileName(name, StateFileKind::SessionRecording)) << name;
  for (const char* name : {"session-20250101-120000-1234-e0-m1.replay.part", "session-2025010-120000-1234-e0-m1.replay",
                           "session-20250101-120000--e0-m1.replay", "session-20250101-120000-1234-e-m1.replay",
                           "session-20250101-120000-1234-e0-m.replay", "session-20250101-120000-1234-e0-m12.replay",
                           "Session-20250101-120000-1234-e0-m1.replay", "session-20250101-120000-1234-e0-m1.txt",
                           "desync-20250101-120000-1234-m1-m2.replay", "session-20250101-120000-1/4-e0-m1.replay"})
    EXPECT_FALSE(game::IsStateFileName(name, StateFileKind::SessionRecording)) << name;
  for (const char* name : {"desync-20250101-120000-1234-m1-m2.replay", "desync-20250101-120000-1234-m4-m1.txt"})
    EXPECT_TRUE(game::IsStateFileName(name, StateFileKind::DesyncReport)) << name;
  for (const char* name : {"desync-20250101-120000-1234-m1.replay", "desync-20250101-120000-1234-m1-m2.replay.txt",
                           "desync-20250101-120000-1234-m1-m2.json", "session-20250101-120000-1234-e0-m1.replay"})
    EXPECT_FALSE(game::IsStateFileName(name, StateFileKind::DesyncReport)) << name;
}

}  // namespace
