// Where kolbrin-sim writes: the dump file as the usual tools write a file, and output
// errors that must not pass silently.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_folder.h"
#include "tests/sim_run.h"
#include "tools/sim/sim.h"

namespace {

namespace fs = std::filesystem;

// One minute of play is 3600 frames, which is the matchFrame the dump tests look for at the start
// of the file. The fixed seed makes each of these runs play the same match.
const std::vector<std::string> Short = {"--seats", "weak,weak,none,none", "--minutes", "1", "--seed", "3"};

// Works on a copy, so one test's options don't reach the next. The added words go last:
// ShortWith({"--dump"}) ends in an option that lacks its value.
std::vector<std::string> ShortWith(std::initializer_list<std::string> more) {
  std::vector<std::string> args = Short;
  args.insert(args.end(), more);
  return args;
}

// A file that cannot be opened reads as an empty text rather than an error, so a missing dump
// shows up as a failed comparison.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first newline must also be the last character: "a\n" passes, "a" and "a\nb\n" do not. The
// empty text needs its own test, because size() - 1 would wrap round to npos, which is also what
// find gives there.
bool OneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

// A folder of the test's own, and what is left in it.
struct Folder : TestFolder {
  // A device node like /dev/null or /dev/full, made here so a fault replaces this one.
  fs::path Device(const char* name, int minor) const {
    const fs::path path = dir / name;
    // On Linux, major number 1 with minor 3 is the null device and with minor 7 the full one.
    // Making a node usually takes root, so a refusal gives an empty path, which the caller takes
    // as a reason to skip.
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return {};
    // Making a node can succeed where opening it is refused, so it is opened once as a trial
    // before a test relies on it.
    const int fd = open(path.c_str(), O_WRONLY);  // a folder on a nodev mount
    if (fd < 0) return {};
    close(fd);
    return path;
  }
};

using SimDump = Folder;

// The dump has to reach the file the link points at. Renaming a new file onto the link's own path
// would replace the link and leave "old" in the target.
TEST_F(SimDump, WritesThroughALinkAndLeavesTheLink) {
  const fs::path target = dir / "target.json", link = dir / "link.json";
  std::ofstream(target) << "old";
  fs::create_symlink(target, link);
  const SimRun run = Sim(ShortWith({"--dump", link.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(link));
  const std::string json = Slurp(target);
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(json.rfind("{\n  \"matchFrame\": 3600,", 0), 0u) << json.substr(0, 40);
  EXPECT_EQ(json.back(), '\n');
  // The exact listing also shows that no temporary file stayed in the folder.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"link.json", "target.json"}));
}

TEST_F(SimDump, WritesIntoAFifoForItsReader) {
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The read end open first and polled, so no fault can leave the test hanging.
  const int in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(in, 0);
  // Set once the run has returned; it tells the reader that no more bytes will come.
  std::atomic<bool> done = false;
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      // Sampled before draining, not after. Bytes written just before `done` was set are then
      // still picked up by the drain that follows, and only after that does the thread return.
      const bool last = done;
      // With no writer, read gives 0, and with a writer but no data yet it gives -1. Both end only
      // this drain, so the reader also survives the time before the run opens the pipe.
      ssize_t n;
      while ((n = read(in, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
      if (last) return;
      usleep(1000);
    }
  });
  // The reader must already be running here, since a writer blocks once the pipe is full.
  const SimRun run = Sim(ShortWith({"--dump", fifo.string()}));
  done = true;
  // `received` has no lock, so it may be looked at only after the join.
  reader.join();
  close(in);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(received.rfind("{\n  \"matchFrame\": 3600,", 0), 0u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"pipe"});
}

TEST_F(SimDump, WritesIntoADeviceAndReportsItsErrors) {
  const fs::path null = Device("null", 3), full = Device("full", 7);
  if (null.empty() || full.empty()) GTEST_SKIP() << "no device nodes can be made here";
  const SimRun fine = Sim(ShortWith({"--dump", null.string()}));
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_TRUE(fs::is_character_file(null));

  // The full device can be opened, but writing to it fails for lack of space. That gives status 1,
  // an output error, where a refused command line gives 2.
  const SimRun failed = Sim(ShortWith({"--dump", full.string()}));
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(OneLine(failed.err)) << failed.err;
  EXPECT_NE(failed.err.find("No space left on device"), std::string::npos) << failed.err;
  // A failed write must not remove or replace the node it was aimed at.
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"full", "null"}));
}

TEST_F(SimDump, RefusesAReadOnlyFileAndLeavesIt) {
  // Refused even for root, whom the system would let write it.
  const fs::path kept = dir / "kept.json";
  std::ofstream(kept) << "keep";
  fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const SimRun run = Sim(ShortWith({"--dump", kept.string()}));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(OneLine(run.err)) << run.err;
  EXPECT_NE(run.err.find("read-only"), std::string::npos) << run.err;
  // The file is refused like a bad argument, so no match result has been reported.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Slurp(kept), "keep");
  EXPECT_EQ(Entries(), std::vector<std::string>{"kept.json"});
}

TEST_F(SimDump, AnInterruptedRunLeavesNothingBehind) {
  struct Case {
    int signal;
    const char* before;  // what the file held before the run; nullptr: no file
  } cases[] = {{SIGTERM, nullptr}, {SIGINT, nullptr}, {SIGTERM, "old"}, {SIGHUP, "old"}};
  for (const Case& c : cases) {
    const fs::path dump = dir / "final.json";
    if (c.before) std::ofstream(dump) << c.before;
    // A thousand matches of ten minutes, so that the run is still going when the signal arrives.
    std::vector<std::string> args = {"--seats",   "strong,strong,strong,strong", "--minutes", "10",
                                     "--matches", "1000",                        "--dump",    dump.string()};
    const std::vector<const char*> argv = Argv(args);
    // The child inherits a copy of the unwritten stdio buffers and could print them a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);  // a shell's background job ignores SIGINT
      FILE* quiet = std::fopen("/dev/null", "w");
      // _exit ends the child without running the test program's own exit handlers.
      _exit(RunSim(static_cast<int>(argv.size()), argv.data(), quiet, quiet));
    }
    usleep(300 * 1000);  // well into the first match
    kill(child, c.signal);
    int status = 0;
    // Waits at most 200 times 50 ms, about ten seconds, and stops as soon as waitpid has collected
    // the child.
    for (int wait = 0; wait < 200 && waitpid(child, &status, WNOHANG) == 0; ++wait) usleep(50 * 1000);
    // Once the child has been collected its process id is gone, so kill fails and the second wait
    // is skipped. Otherwise `status` reports SIGKILL and the next check fails.
    if (kill(child, SIGKILL) == 0) waitpid(child, &status, 0);  // the signal did not end it
    // The run must die of the signal itself; cleaning up and then exiting with a status would not
    // pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "signal " << c.signal;
    if (c.before) {
      EXPECT_EQ(Entries(), std::vector<std::string>{"final.json"}) << "signal " << c.signal;
      EXPECT_EQ(Slurp(dump), c.before);
    } else {
      EXPECT_EQ(Entries(), std::vector<std::string>{}) << "signal " << c.signal;
    }
    // Each case starts from an empty folder. Removing a file that is not there is no error.
    fs::remove(dump);
  }
}

// The run in a child process that `prepare` sets up first (a file size limit, another
// user); its status and what it said.
SimRun SimInChild(std::vector<std::string> args, void (*prepare)()) {
  // Argv puts the program's name into `args` and returns pointers into it. `args` is this
  // function's own copy, so they stay valid in the child too.
  const std::vector<const char*> argv = Argv(args);
  int said[2];
  if (pipe(said) != 0) return {-1, "", "no pipe"};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(said[0]);
    prepare();
    FILE* quiet = std::fopen("/dev/null", "w");
    FILE* err = fdopen(said[1], "w");
    const int status = RunSim(static_cast<int>(argv.size()), argv.data(), quiet, err);
    // _exit does not flush stdio, so without this the error text would be lost.
    std::fflush(err);
    _exit(status);
  }
  // The parent has to drop its own write end, or the loop below would never see the end of the
  // pipe.
  close(said[1]);
  std::string err;
  char buffer[4096];
  ssize_t n;
  while ((n = read(said[0], buffer, sizeof buffer)) > 0) err.append(buffer, static_cast<size_t>(n));
  // The pipe is read to its end before waiting, so a child with much to say cannot block on a full
  // pipe while the parent waits for it.
  close(said[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Status -1 means the child was ended by a signal. The report went to /dev/null, so `out` is
  // always empty here.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", err};
}

// Past 16 KB a write fails (EFBIG), as it would on a full disk; the dump is 33 KB.
void SmallFiles() {
  // By default this signal ends the process at the limit; ignored, it lets the write return an
  // error the program can report.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{16384, 16384};
  // The limit holds for the whole process, which is why it is set only in a child. It does not
  // apply to pipes, so the error line still gets through.
  setrlimit(RLIMIT_FSIZE, &limit);
}

// `struct` is needed because the function stat hides the type of the same name. A failed call
// leaves the result all zero.
struct stat Stat(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

TEST_F(SimDump, AFailedWriteKeepsTheOldContent) {
  // The file itself, and a link to a file in another folder.
  const fs::path there = dir / "there", kept = dir / "kept.json", target = there / "target.json",
                 link = dir / "link.json";
  fs::create_directory(there);
  std::ofstream(kept) << "old";
  std::ofstream(target) << "old there";
  fs::create_symlink(target, link);
  for (const fs::path& dump : {kept, link}) {
    SCOPED_TRACE(dump);
    const SimRun run = SimInChild(ShortWith({"--dump", dump.string()}), SmallFiles);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(OneLine(run.err)) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Slurp(kept), "old");
  EXPECT_EQ(Slurp(target), "old there");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"kept.json", "link.json", "there"}));
  // For the link, a temporary file would belong beside the target, in a folder whose contents
  // Entries does not show.
  std::vector<std::string> inThere;
  for (const auto& e : fs::directory_iterator(there)) inThere.push_back(e.path().filename().string());
  EXPECT_EQ(inThere, std::vector<std::string>{"target.json"}) << "nothing left beside the file either";
}

TEST_F(SimDump, ReplacesAnOldFileWholeKeepingItsPermissions) {
  const fs::path dump = dir / "final.json";
  std::ofstream(dump) << "old";
  // chmod is not subject to the umask, so the mode is exactly 0640 whatever the environment.
  ASSERT_EQ(chmod(dump.c_str(), 0640), 0);
  const ino_t before = Stat(dump).st_ino;
  const SimRun run = Sim(ShortWith({"--dump", dump.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp(dump).rfind("{\n  \"matchFrame\": 3600,", 0), 0u);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(Stat(dump).st_mode & 07777, 0640u);
  EXPECT_NE(Stat(dump).st_ino, before) << "a new file took the old one's place";
  EXPECT_EQ(Entries(), std::vector<std::string>{"final.json"});
}

TEST_F(SimDump, AFileWithOtherNamesIsWrittenInPlace) {
  // A rename would part the names; written in place, every name shows the new dump.
  const fs::path dump = dir / "final.json", other = dir / "other.json";
  std::ofstream(dump) << "old";
  fs::create_hard_link(dump, other);
  const SimRun run = Sim(ShortWith({"--dump", dump.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  // Read by the other name: had final.json been replaced, this one would still hold "old".
  EXPECT_EQ(Slurp(other).rfind("{\n  \"matchFrame\": 3600,", 0), 0u);
  EXPECT_EQ(Stat(dump).st_ino, Stat(other).st_ino);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"final.json", "other.json"}));
}

TEST_F(SimDump, AFileInAFolderNobodyMayWriteInIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  // A file the user may write, in a folder they may not: no file can be made beside it.
  const fs::path dump = dir / "final.json";
  std::ofstream(dump) << "old";
  ASSERT_EQ(chown(dump.c_str(), 65534, 65534), 0);
  // The folder stays root's, and others may enter it but not create files in it.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(chmod(dump.c_str(), 0644), 0);
  const SimRun run = SimInChild(ShortWith({"--dump", dump.string()}), [] {
    // The group goes first, because after setuid the process may no longer change it. Status 99
    // marks a failed setup.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
  });
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp(dump).rfind("{\n  \"matchFrame\": 3600,", 0), 0u);
  EXPECT_EQ(Stat(dump).st_uid, 65534u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"final.json"});
}

TEST(SimOutput, ALostReportIsAnError) {
  for (const char* extra : {"--trace", "--timeline"}) {
    // The stream is buffered, so the few lines of --timeline can fail as late as the flush, while
    // the 3600 frames of --trace overflow the buffer during the run. Sim closes the stream.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    const SimRun run = Sim(ShortWith({extra}), full);
    EXPECT_EQ(run.status, 1) << extra;
    EXPECT_TRUE(OneLine(run.err)) << extra << ": " << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << extra << ": " << run.err;
  }
}

// A series takes consecutive seeds, and the last must still fit in 32 bits. Two matches from
// 4294967294 end exactly on 4294967295 and run; two from 4294967295 would need one more and are
// refused.
TEST(SimOutput, UnknownOptionsAndSeedsPastTheEndAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;
  } cases[] = {
      {ShortWith({"--bogus"}), 2, "unknown option '--bogus'"},
      {ShortWith({"--bogus", "1"}), 2, "unknown option '--bogus'"},
      {ShortWith({"stray"}), 2, "unexpected argument 'stray'"},
      {ShortWith({"--dump"}), 2, "--dump needs a value"},
      {{"--seats", "weak,weak,none,none", "--minutes", "1", "--seed", "4294967295", "--matches", "2"}, 2,
       "4294967295"},
      {{"--seats", "weak,weak,none,none", "--minutes", "1", "--seed", "4294967295"}, 0,
       "match 1 seed 4294967295\n"},
      {{"--seats", "weak,weak,none,none", "--minutes", "1", "--seed", "4294967294", "--matches", "2"}, 0,
       "match 2 seed 4294967295\n"},
  };
  for (const Case& c : cases) {
    const SimRun run = Sim(c.args);
    EXPECT_EQ(run.status, c.status) << c.said;
    if (c.status == 0) {
      EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    } else {
      EXPECT_TRUE(OneLine(run.err)) << run.err;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
      // The series with too high a seed prints nothing either, although its first match alone
      // would be valid.
      EXPECT_EQ(run.out, "");
    }
  }
}

}  // namespace
