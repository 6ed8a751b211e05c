// The replay file: what a recording writes reads back exactly; a recording cut off (a
// crash, a full disk) plays up to its last state hash; anything else (a foreign file, a
// changed byte, a file that asks for more than a day of passes) is refused at once with
// one line and status 2, in bounded time and memory. And the real program: a recording
// goes to FILE.part and takes FILE's place only when complete, a link is never followed,
// a crash leaves a .part that replays, and SIGINT or SIGTERM end a headless replay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/test_folder.h"
#include "game/replay.h"
#include "game/state_wire.h"
#include "tests/file_text.h"

namespace {

namespace fs = std::filesystem;
using game::Recording;
using game::RecordedPass;
using Clock = std::chrono::steady_clock;

fs::path TempFile(const std::string& name) {
  return fs::temp_directory_path() / ("kolbrin-" + std::to_string(getpid()) + "-" + name);
}

void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool OneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

uint64_t Fnv(const std::string& text) {
  uint64_t sum = 0xcbf29ce484222325ull;
  for (unsigned char c : text) sum = (sum ^ c) * 0x100000001b3ull;
  return sum;
}

// `body` closed as a recording closes, with the right check sum.
std::string Closed(const std::string& body, long passes) {
  char end[64];
  std::snprintf(end, sizeof end, "end %ld %" PRIx64 "\n", passes, Fnv(body));
  return body + end;
}

// Every pass that holds something, read as the playback reads them.
std::vector<std::pair<long, RecordedPass>> Walk(const Recording& rec) {
  std::vector<std::pair<long, RecordedPass>> passes;
  game::RecordingCursor cursor;
  for (long pass = 0; pass < rec.passes; ++pass) {
    const RecordedPass p = game::ReadRecordedPass(rec, cursor, pass);
    if (p.input || p.seats || p.hashed) passes.emplace_back(pass, p);
  }
  return passes;
}

// A short recording: a pad plugged in, keys and buttons going down and up, a machine
// leaving, the window closed at the end.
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
  game::RecordHash(w, 59, 0x0123456789abcdefull);
  raw.keys = 1u << 13;
  raw.pads[0] = 0x20 | 0x8;
  game::RecordInput(w, 70, raw);
  game::RecordSeats(w, 70, 0x6, 0);
  game::RecordHash(w, 119, 0xfedcba9876543210ull);
  raw.keys = 0;
  raw.pads[3] = 0x3FFF;
  raw.quit = true;
  game::RecordInput(w, 121, raw);
  EXPECT_TRUE(game::EndRecording(w, 122));
  EXPECT_FALSE(fs::exists(path.string() + ".part"));
  const std::string text = ReadAll(path);
  fs::remove(path);
  return text;
}

TEST(ReplayFile, WhatIsRecordedReadsBack) {
  Recording rec;
  std::string error;
  const std::string made = MakeRecording();
  EXPECT_NE(made.find("\nseed 4294967295\nsettings 18000 0 5\n"), std::string::npos) << "the line old readers know";
  ASSERT_TRUE(game::ParseRecording(made, rec, error)) << error;
  EXPECT_EQ(rec.seed, 4294967295u);
  EXPECT_EQ(rec.passes, 122);
  EXPECT_FALSE(rec.cutOff);
  EXPECT_EQ(rec.settings.timeLimit, 18000);
  EXPECT_EQ(rec.settings.eventsOn, 0);
  EXPECT_EQ(rec.settings.missRate, 5);
  const auto passes = Walk(rec);
  ASSERT_EQ(passes.size(), 6u);
  EXPECT_EQ(passes[0].first, 0);
  EXPECT_TRUE(passes[0].second.input);
  EXPECT_EQ(passes[1].first, 3);
  EXPECT_EQ(passes[1].second.raw.padCount, 1);
  EXPECT_EQ(passes[2].first, 59);
  EXPECT_TRUE(passes[2].second.hashed);
  EXPECT_FALSE(passes[2].second.input);
  EXPECT_EQ(passes[2].second.hash, 0x0123456789abcdefull);
  EXPECT_EQ(passes[3].first, 70);
  EXPECT_EQ(passes[3].second.raw.keys, 1u << 13);
  EXPECT_EQ(passes[3].second.raw.pads[0], 0x28);
  EXPECT_EQ(passes[3].second.raw.padCount, 1) << "a field that did not change carries over";
  EXPECT_FALSE(passes[3].second.raw.quit);
  EXPECT_EQ(passes[3].second.seats, 0x6);
  EXPECT_EQ(passes[4].first, 119);
  EXPECT_EQ(passes[4].second.hash, 0xfedcba9876543210ull);
  EXPECT_EQ(passes[5].first, 121);
  EXPECT_TRUE(passes[5].second.raw.quit);
  EXPECT_EQ(passes[5].second.raw.pads[3], 0x3FFF);
  EXPECT_EQ(passes[5].second.raw.pads[0], 0x28);
}

TEST(ReplayFile, AnythingButAPlayableRecordingIsRefused) {
  const std::string good = MakeRecording();
  std::string flipped = good;
  flipped[good.find(" k") + 2] = '3';  // a key that was never pressed
  const std::string head = "kolbrin replay 1\nseed 1\n";
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "not a replay file"},
      {"foreign", "P6\n640 480\n255\n", "not a replay file"},
      {"a newer version", "kolbrin replay 2\n" + good.substr(good.find('\n') + 1), "not a replay file"},
      {"cut before its first state hash", good.substr(0, good.find("\nh ") + 1), "truncated"},
      {"only the first line", "kolbrin replay 1\n", "truncated"},
      {"a changed byte", flipped, "damaged"},
      {"more after the end", good + "3 k1\n", "damaged"},
      {"no seed", "kolbrin replay 1\n0 k0\nh 0 0\nend 1 0\n", "damaged"},
      {"a field out of range", Closed(head + "0 7:ffff\nh 0 0\n", 1), "damaged"},
      {"a field twice", Closed(head + "0 k1 k2\nh 0 0\n", 1), "damaged"},
      {"two spaces", Closed(head + "0  k1\nh 0 0\n", 1), "damaged"},
      {"a space at the end", Closed(head + "0 k1 \nh 0 0\n", 1), "damaged"},
      {"a number too long", Closed(head + "99999999999999999999 k0\nh 0 0\n", 1), "damaged"},
      {"settings out of range", Closed(head + "settings 0 1 1\nh 0 0\n", 1), "damaged"},
      {"settings past a byte", Closed(head + "settings 3600 257 1\nh 0 0\n", 1), "damaged"},
      {"settings short of a value", Closed(head + "settings 3600 1\nh 0 0\n", 1), "damaged"},
      {"settings with one too many", Closed(head + "settings 3600 1 1 1\nh 0 0\n", 1), "damaged"},
      {"settings after the input", Closed(head + "0 k0\nsettings 3600 1 1\nh 0 0\n", 1), "damaged"},
      {"a seat the game has no", Closed(head + "c 3 100\nh 3 0\n", 4), "damaged"},
      {"no seat handed over", Closed(head + "c 3 0\nh 3 0\n", 4), "damaged"},
      {"two changes at one pass", Closed(head + "0 k1\n0 k2\nh 0 0\n", 1), "damaged"},
      {"state hashes out of order", Closed(head + "0 k1\nh 59 0\nh 59 1\n", 60), "damaged"},
      {"hand-overs out of order", Closed(head + "0 k1\nc 9 1\nc 8 2\nh 59 0\n", 60), "damaged"},
      {"a change past the end", Closed(head + "0 k1\nh 59 0\n70 k0\n", 61), "damaged"},
      {"a hash past the end", Closed(head + "0 k1\nh 59 0\n", 59), "damaged"},
      {"a line far too long", head + "0 k1" + std::string(300, 'k') + "\nh 0 0\n", "damaged"},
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

// What a crash or a full disk leaves: no closing line. It plays up to its last state
// hash, the last pass it can be checked at; what comes after is not played.
TEST(ReplayFile, ACutOffRecordingPlaysUpToItsLastStateHash) {
  const std::string good = MakeRecording();
  const size_t second = good.find("\nh 119 ") + 1, end = good.rfind("end ");
  struct Case {
    const char* what;
    std::string text;
    long passes;
  };
  const Case cases[] = {
      {"cut before its closing line", good.substr(0, end), 120},
      {"cut inside the closing line", good.substr(0, good.size() - 3), 120},
      {"cut inside the line after the last hash", good.substr(0, end - 4), 120},
      {"cut inside a hash line", good.substr(0, second + 5), 60},
      {"cut right after the first hash line", good.substr(0, second), 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording rec;
    std::string error;
    ASSERT_TRUE(game::ParseRecording(c.text, rec, error)) << error;
    EXPECT_TRUE(rec.cutOff);
    EXPECT_EQ(rec.passes, c.passes);
    const auto passes = Walk(rec);
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.back().first, c.passes - 1);
    EXPECT_TRUE(passes.back().second.hashed);
    EXPECT_EQ(std::count_if(passes.begin(), passes.end(), [](const auto& p) { return p.second.input; }),
              c.passes == 120 ? 3 : 2)
        << "the change at pass 121 is past the cut";
  }
}

// What the writer writes goes out at every hash line: a copy taken then (or a crash)
// holds the session up to there.
TEST(ReplayFile, EveryStateHashIsWrittenOutAtOnce) {
  const fs::path path = TempFile("flushed.replay"), part = path.string() + ".part";
  game::ReplayWriter w;
  std::string error;
  ASSERT_TRUE(game::BeginRecording(w, path.string(), 7, error)) << error;
  shell::RawInput raw;
  for (long pass = 0; pass < 300; ++pass) {
    raw.keys = static_cast<uint32_t>(pass / 7 % 2);
    game::RecordInput(w, pass, raw);
    if ((pass + 1) % game::ReplayHashInterval == 0) {
      game::RecordHash(w, pass, static_cast<uint64_t>(pass) * 977);
      Recording rec;
      ASSERT_TRUE(game::ParseRecording(ReadAll(part), rec, error)) << error;
      EXPECT_TRUE(rec.cutOff);
      EXPECT_EQ(rec.passes, pass + 1);
    }
  }
  EXPECT_FALSE(fs::exists(path));
  ASSERT_TRUE(game::EndRecording(w, 300));
  EXPECT_FALSE(fs::exists(part));
  Recording rec;
  ASSERT_TRUE(game::ReadRecording(path.string(), rec, error)) << error;
  EXPECT_FALSE(rec.cutOff);
  EXPECT_EQ(rec.passes, 300);
  fs::remove(path);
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
  Recording rec;
  ASSERT_TRUE(game::ReadRecording(path.string(), rec, error)) << error;
  EXPECT_EQ(Walk(rec).size(), static_cast<size_t>(passes / 10 * 4 + passes / 60));
  fs::remove(path);
}

// ---------------------------------------------------------------- the real program

// The program started with `args` in the game's data folder, on SDL's offscreen video
// driver (no display needed; the start-up question cannot be shown, so it is not asked)
// and without a sound device. Its output goes to files; `gone` is its end.
struct Program {
  pid_t pid = -1;
  int status = 0;
  rusage usage {};
  double seconds = 0;
  Clock::time_point started;

  void Start(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    std::fflush(nullptr);
    started = Clock::now();
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid != 0) return;
    if (chdir(KOLBRIN_DATA_DIR) != 0) _exit(126);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    for (int s : {SIGINT, SIGTERM}) signal(s, SIG_DFL);  // as from an interactive shell
    std::vector<const char*> argv = {KOLBRIN_BINARY};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execv(KOLBRIN_BINARY, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  // Waits for the end, at most `limit` seconds; false (and the program killed) when it
  // did not end by then.
  bool End(double limit) {
    for (;;) {
      const pid_t done = wait4(pid, &status, WNOHANG, &usage);
      if (done == pid) break;
      if (std::chrono::duration<double>(Clock::now() - started).count() > limit) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        seconds = std::chrono::duration<double>(Clock::now() - started).count();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return true;
  }
  int Exit() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  long PeakKB() const { return usage.ru_maxrss; }
};

struct Folder : TestFolder {
  // The program, run to its end (at most `limit` seconds).
  Program Run(const std::vector<std::string>& args, double limit = 120) {
    Program p;
    p.Start(args, dir / "out", dir / "err");
    EXPECT_TRUE(p.End(limit)) << "still running after " << limit << " s";
    return p;
  }
  std::string Err() const { return ReadAll(dir / "err"); }
};

// Waits until `path` holds at least `hashes` hash lines.
bool WaitForHashes(const fs::path& path, int hashes, pid_t pid) {
  for (int i = 0; i < 1200; ++i) {  // a minute: the sanitizer build starts slowly
    const std::string text = ReadAll(path);
    int n = 0;
    for (size_t at = text.find("\nh "); at != std::string::npos; at = text.find("\nh ", at + 1)) ++n;
    if (n >= hashes) return true;
    if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

long LastHashPass(const std::string& text) {
  const size_t at = text.rfind("\nh ");
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + 3);
}

using Record = Folder;

TEST_F(Record, ACrashLeavesAPartThatReplaysUpToItsLastStateHash) {
  const fs::path file = dir / "session.replay", part = dir / "session.replay.part";
  WriteAll(file, "an older recording");
  Program game;
  game.Start({"--record", file.string()}, dir / "out", dir / "err");
  ASSERT_TRUE(WaitForHashes(part, 2, game.pid)) << Err();
  kill(game.pid, SIGKILL);
  game.End(10);
  ASSERT_TRUE(WIFSIGNALED(game.status));
  EXPECT_EQ(ReadAll(file), "an older recording") << "the old file stays until a new recording is complete";
  const std::string left = ReadAll(part);
  const long last = LastHashPass(left);
  ASSERT_GE(last, 119);
  EXPECT_EQ(left.find("\nend "), std::string::npos);

  const Program replay = Run({"--replay", part.string(), "--headless", "--trace"});
  EXPECT_EQ(replay.Exit(), 0) << Err();
  const std::string said = Err();
  EXPECT_TRUE(OneLine(said)) << said;
  EXPECT_NE(said.find("cut off"), std::string::npos) << said;
  EXPECT_NE(said.find("after pass " + std::to_string(last) + ","), std::string::npos) << said;
  const std::string trace = ReadAll(dir / "out");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), last + 1) << "one line per pass up to the last hash";
}

TEST_F(Record, AnOldFileStaysUntilTheNewRecordingIsComplete) {
  const fs::path file = dir / "session.replay", part = dir / "session.replay.part";
  WriteAll(file, "an older recording");
  Program game;
  game.Start({"--record", file.string()}, dir / "out", dir / "err");
  ASSERT_TRUE(WaitForHashes(part, 1, game.pid)) << Err();
  EXPECT_EQ(ReadAll(file), "an older recording");
  // SIGTERM is a quit in a window, so the game ends as usual and closes the recording.
  kill(game.pid, SIGTERM);
  ASSERT_TRUE(game.End(30));
  EXPECT_EQ(game.Exit(), 0) << Err();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"err", "out", "session.replay"}));
  Recording rec;
  std::string error;
  ASSERT_TRUE(game::ReadRecording(file.string(), rec, error)) << error;
  EXPECT_FALSE(rec.cutOff);
  const Program replay = Run({"--replay", file.string(), "--headless"});
  EXPECT_EQ(replay.Exit(), 0) << Err();
  EXPECT_EQ(Err(), "");
}

TEST_F(Record, ALinkInPlaceOfTheRecordingIsReplacedNotFollowed) {
  const fs::path file = dir / "session.replay", victim = dir / "victim";
  WriteAll(victim, "not to be written");
  fs::create_symlink(victim, file);
  Program game;
  game.Start({"--record", file.string()}, dir / "out", dir / "err");
  ASSERT_TRUE(WaitForHashes(dir / "session.replay.part", 1, game.pid)) << Err();
  kill(game.pid, SIGTERM);
  ASSERT_TRUE(game.End(30));
  EXPECT_EQ(game.Exit(), 0) << Err();
  EXPECT_EQ(ReadAll(victim), "not to be written");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(ReadAll(file).rfind(game::ReplayMagic, 0), 0u);
}

TEST_F(Record, WhatStandsInPlaceOfThePartIsLeftAlone) {
  const fs::path file = dir / "session.replay", part = dir / "session.replay.part", victim = dir / "victim";
  WriteAll(victim, "not to be written");
  struct Case {
    const char* what;
    void (*make)(const fs::path& part, const fs::path& victim);
    const char* says;
  } cases[] = {
      {"a link", [](const fs::path& p, const fs::path& v) { fs::create_symlink(v, p); }, "is there already"},
      {"a dangling link", [](const fs::path& p, const fs::path& v) { fs::create_symlink(v.string() + "-none", p); },
       "is there already"},
      {"a cut-off recording", [](const fs::path& p, const fs::path&) { WriteAll(p, "kolbrin replay 1\n"); },
       "is there already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(part, victim);
    const std::string before = fs::is_symlink(part) ? fs::read_symlink(part).string() : ReadAll(part);
    const Program game = Run({"--record", file.string()}, 60);
    EXPECT_EQ(game.Exit(), 1);
    EXPECT_TRUE(OneLine(Err())) << Err();
    EXPECT_NE(Err().find(c.says), std::string::npos) << Err();
    EXPECT_EQ(ReadAll(victim), "not to be written");
    EXPECT_FALSE(fs::exists(victim.string() + "-none"));
    EXPECT_EQ(fs::is_symlink(part) ? fs::read_symlink(part).string() : ReadAll(part), before);
    EXPECT_FALSE(fs::exists(file));
    fs::remove(part);
  }
  // What stands in place of the recording itself: a folder, a file kept read-only.
  WriteAll(file, "kept");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Program game = Run({"--record", file.string()}, 60);
  EXPECT_EQ(game.Exit(), 1);
  EXPECT_TRUE(OneLine(Err())) << Err();
  EXPECT_NE(Err().find("it is read-only"), std::string::npos) << Err();
  EXPECT_EQ(ReadAll(file), "kept");
  fs::remove(file);
  fs::create_directory(file);
  game = Run({"--record", file.string()}, 60);
  EXPECT_EQ(game.Exit(), 1);
  EXPECT_NE(Err().find("it is a folder"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(part));
}

// A full disk halfway: said in one line when it happens; the .part is the session up to
// its last state hash, and the old file stays.
TEST_F(Record, AFailedWriteKeepsTheOldFileAndACutOffPart) {
  const fs::path file = dir / "session.replay", part = dir / "session.replay.part";
  WriteAll(file, "an older recording");
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Past 4 KB a write fails with EFBIG, as it would on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int e = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(e, 2);
    game::ReplayWriter w;
    std::string error;
    if (!game::BeginRecording(w, file.string(), 5, error)) _exit(3);
    shell::RawInput raw;
    for (long pass = 0; pass < 100000; ++pass) {
      raw.pads[0] = static_cast<int>(pass % 16);
      game::RecordInput(w, pass, raw);
      if ((pass + 1) % game::ReplayHashInterval == 0) game::RecordHash(w, pass, static_cast<uint64_t>(pass));
    }
    _exit(game::EndRecording(w, 100000) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = Err();
  EXPECT_TRUE(OneLine(said)) << said;
  EXPECT_NE(said.find("File too large"), std::string::npos) << said;
  EXPECT_EQ(ReadAll(file), "an older recording");
  Recording rec;
  std::string error;
  ASSERT_TRUE(game::ReadRecording(part.string(), rec, error)) << error;
  EXPECT_TRUE(rec.cutOff);
  EXPECT_NE(said.find("plays up to pass " + std::to_string(rec.passes - 1) + ","), std::string::npos) << said;
  EXPECT_LE(fs::file_size(part), 4096u);
  EXPECT_GT(rec.passes, 100);
}

using Replay = Folder;

// Through the program: one line on standard error and status 2, before any window.
TEST_F(Replay, TheProgramRefusesABadFileWithStatusTwo) {
  const fs::path bad = dir / "bad.replay", cut = dir / "cut.replay";
  std::string good = MakeRecording();
  WriteAll(cut, good.substr(0, good.find("\nh ")));
  good[good.find(" k") + 2] = '3';
  WriteAll(bad, good);
  for (const fs::path& target : {bad, cut, dir / "missing.replay", dir}) {
    const Program p = Run({"--replay", target.string(), "--headless"});
    EXPECT_EQ(p.Exit(), 2) << target;
    const std::string said = Err();
    EXPECT_TRUE(OneLine(said)) << said;
    EXPECT_EQ(said.rfind("kolbrin: ", 0), 0u) << said;
  }
}

// A recording whose state hashes cover other fields than this build's plays to its end,
// its hashes unchecked, with one line that says so; one of this build's is checked.
TEST_F(Replay, ARecordingOfAnotherLayoutPlaysWithItsHashesUnchecked) {
  const std::string made = MakeRecording();  // its hashes are made up: no game plays to them
  const std::string body = made.substr(0, made.rfind("end "));
  const size_t afterSeed = body.find('\n', body.find("\nseed ") + 1) + 1;
  auto naming = [&](const std::string& layout) {
    return Closed(body.substr(0, afterSeed) + "layout " + layout + "\n" + body.substr(afterSeed), 122);
  };
  char mine[16];
  std::snprintf(mine, sizeof mine, "%08" PRIx32, game::HashLayoutId());
  struct Case {
    const char* what;
    std::string text;
    int exit;
    bool unchecked;
  };
  const Case cases[] = {
      {"naming none, as every build before wrote", made, 3, false},
      {"naming this build's layout", naming(mine), 3, false},
      {"naming another layout", naming("00000001"), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir / "layout.replay";
    WriteAll(file, c.text);
    const Program p = Run({"--replay", file.string(), "--headless"});
    EXPECT_EQ(p.Exit(), c.exit);
    const std::string said = Err();
    EXPECT_EQ(said.find("earlier layout of the game and go unchecked") != std::string::npos, c.unchecked) << said;
    if (c.unchecked) {
      EXPECT_TRUE(OneLine(said)) << said;
    }
  }
}

// Files made to cost time or memory: each refused at once, status 2, one line, in
// bounded memory whatever the file holds.
TEST_F(Replay, HostileRecordingsAreRefusedAtOnce) {
  const std::string head = "kolbrin replay 1\nseed 1\n0 k0\n";
  auto keys = [&] {  // a change every pass, past a day of passes
    std::string text = head;
    while (text.size() < (60u << 20)) text += "1 k1\n1 k0\n";
    return text;
  };
  struct Case {
    const char* what;
    std::function<std::string()> text;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a closing line claiming 9999999999 passes", [&] { return Closed(head + "h 59 0\n", 9999999999L); },
       "out of bounds"},
      {"a closing line one pass past a day", [&] { return Closed(head + "h 59 0\n", game::MaxReplayPasses + 1); },
       "out of bounds"},
      {"a change past a day", [&] { return Closed(head + "h 59 0\n5184000 k1\n", 5184002); }, "out of bounds"},
      {"a state hash past a day", [&] { return Closed(head + "h 5184000 0\n", 5184001); }, "out of bounds"},
      {"a hand-over past a day", [&] { return Closed(head + "h 59 0\nc 5184000 1\n", 5184001); }, "out of bounds"},
      {"changes beyond its closing line", [&] { return Closed(head + "h 59 0\n100 k1\n", 60); }, "damaged"},
      {"60 MB of key changes", keys, "out of bounds"},
      {"60 MB in one line", [&] { return head + "1 k1" + std::string(60u << 20, 'k'); }, "too long"},
      {"65 MB", [&] { return keys().append(5u << 20, '\n'); }, "far too large"},
  };
  const fs::path file = dir / "hostile.replay";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t size = 0;
    {
      std::string text = c.text();
      size = text.size();
      WriteAll(file, text);
      Recording rec;
      std::string error;
      const auto start = Clock::now();
      EXPECT_FALSE(game::ParseRecording(std::move(text), rec, error));
      EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10) << "read, not played";
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }  // freed before the program starts, so its peak is its own
    const Program p = Run({"--replay", file.string(), "--headless"}, 60);
    EXPECT_EQ(p.Exit(), 2);
    EXPECT_TRUE(OneLine(Err())) << Err();
    EXPECT_NE(Err().find(c.says), std::string::npos) << Err();
    std::printf("%s: %zu bytes refused in %.2f s, peak %ld MB\n", c.what, size, p.seconds, p.PeakKB() / 1024);
#ifndef KOLBRIN_SANITIZED
    EXPECT_LT(p.PeakKB(), 512 * 1024) << "bounded memory";
    EXPECT_LT(p.seconds, 10);
#endif
  }
}

// A day of passes, a change in every one, in 60 MB: accepted, and read in passing as the
// passes are played, in no more memory than the file.
TEST_F(Replay, ADayOfChangesIsReadInPassing) {
  std::string text = "kolbrin replay 1\nseed 1\n0 k0 0:0 1:0 2:0 3:0 n0 s0\n";
  text.reserve(64u << 20);
  for (long pass = 1; pass < game::MaxReplayPasses; ++pass) text += pass % 2 ? "1 k1 0:1 n1\n" : "1 k0 0:0 n0\n";
  text += "h 5183999 0\n";
  text = Closed(text, game::MaxReplayPasses);
  EXPECT_GT(text.size(), 60'000'000u);
  Recording rec;
  std::string error;
  ASSERT_TRUE(game::ParseRecording(std::move(text), rec, error)) << error;
  EXPECT_EQ(rec.passes, game::MaxReplayPasses);
  game::RecordingCursor cursor;
  long changes = 0, hashes = 0;
  for (long pass = 0; pass < rec.passes; ++pass) {
    const RecordedPass p = game::ReadRecordedPass(rec, cursor, pass);
    changes += p.input;
    hashes += p.hashed;
    if (p.input && p.raw.keys != static_cast<uint32_t>(pass % 2)) FAIL() << "pass " << pass;
  }
  EXPECT_EQ(changes, game::MaxReplayPasses);
  EXPECT_EQ(hashes, 1);
}

// Ctrl-C and kill end a headless replay at once, as they end any command-line program:
// by the signal itself, which a shell shows as status 130 and 143.
TEST_F(Replay, SigintAndSigtermEndAHeadlessReplay) {
  const fs::path file = dir / "long.replay";
  // A hundred thousand passes of the title: many seconds of replay.
  WriteAll(file, Closed("kolbrin replay 1\nseed 1\n0 k0 0:0 1:0 2:0 3:0 n0 s0\n", 100000));
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    Program p;
    p.Start({"--replay", file.string(), "--headless", "--trace"}, dir / "out", dir / "err");
    // Under way once the trace shows: the kit is up, its signal handling in place.
    auto size = [&] {
      std::error_code ec;
      const auto n = fs::file_size(dir / "out", ec);
      return ec ? 0 : n;
    };
    for (int i = 0; i < 1200 && size() == 0 && waitpid(p.pid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (size() == 0) {
      p.End(0);
      FAIL() << "the replay never got under way: " << Err();
    }
    const auto sent = Clock::now();
    kill(p.pid, sig);
    ASSERT_TRUE(p.End(std::chrono::duration<double>(sent - p.started).count() + 5)) << "the signal did not end it";
    ASSERT_TRUE(WIFSIGNALED(p.status)) << "exit " << p.Exit();
    EXPECT_EQ(WTERMSIG(p.status), sig);
    EXPECT_EQ(128 + WTERMSIG(p.status), sig == SIGINT ? 130 : 143);
  }
}

}  // namespace
