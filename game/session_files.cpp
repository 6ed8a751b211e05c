#include "game/session_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string_view>
#include <vector>

#include "platform/write_all.h"

namespace game {

namespace {

std::string Stamp() {
  char buf[32];
  const std::time_t t = std::time(nullptr);
  std::tm utc {};
  gmtime_r(&t, &utc);
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
  return buf;
}

void Say(const std::string& line) { std::fprintf(stderr, "kolbrin: %s\n", line.c_str()); }

std::string Reason(const std::string& what, const std::string& path, int error) {
  return what + " '" + path + "': " + std::strerror(error);
}

// A file of ours, new, under `name` in the folder, open for reading and writing and
// locked. Made unnamed and locked first, then given its name, so that no other program
// ever sees it unlocked; the name must be free (a link there counts as taken). Where the
// file system has no unnamed files, made under its name and locked at once (it is then
// the newest of its kind, which pruning keeps anyway). -1 with errno.
int MakeOwnFile(int dir, const std::string& name) {
  int fd = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    flock(fd, LOCK_EX);
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, proc, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
    const int error = errno;
    close(fd);
    // A taken name is taken; anything else (no /proc) falls back.
    if (error == EEXIST) return errno = error, -1;
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return -1;
  }
  fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd >= 0) flock(fd, LOCK_EX);
  return fd;
}

// The first `length` bytes of `from` (whatever its position, and whatever is written
// after them meanwhile) into `to`; fewer only where the file holds fewer.
bool CopyUpTo(int from, int to, off_t length) {
  char buffer[65536];
  for (off_t at = 0; at < length;) {
    const ssize_t n = pread(from, buffer, static_cast<size_t>(std::min<off_t>(sizeof buffer, length - at)), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, buffer, static_cast<size_t>(n))) return false;
    at += n;
  }
  return true;
}

// The folder, open for the *at calls; -1 with one line said.
int OpenDir(const std::string& dir) {
  std::string error;
  if (!MakeStateDir(dir, error)) {
    Say(error);
    return -1;
  }
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Say(Reason("cannot open the state folder", dir, errno));
  return fd;
}

// Pattern pieces: `text` starts with them, and is left with what follows.
bool Literal(std::string_view& text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}
// Exactly `count` digits; 0: one to ten.
bool Digits(std::string_view& text, size_t count) {
  size_t n = 0;
  while (n < text.size() && n < (count ? count : 10) && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0 || (count && n != count) || (!count && n < text.size() && text[n] >= '0' && text[n] <= '9'))
    return false;
  text.remove_prefix(n);
  return true;
}
bool Tag(std::string_view& text) {
  size_t n = 0;
  while (n < text.size() && n < 20 && std::isalnum(static_cast<unsigned char>(text[n]))) ++n;
  if (n == 0) return false;
  text.remove_prefix(n);
  return true;
}
bool Machine(std::string_view& text) {
  if (!Literal(text, "-m") || text.empty() || text[0] < '1' || text[0] > '9') return false;
  text.remove_prefix(1);
  return true;
}

bool ValidTag(const std::string& tag) {
  std::string_view t = tag;
  return Tag(t) && t.empty();
}

}  // namespace

std::string StateDir() {
  if (const char* x = std::getenv("XDG_STATE_HOME"); x && x[0] == '/') return std::string(x) + "/kolbrin";
  if (const char* home = std::getenv("HOME"); home && home[0]) return std::string(home) + "/.local/state/kolbrin";
  return "";
}

bool MakeStateDir(const std::string& dir, std::string& error) {
  if (dir.empty()) {
    error = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  // Each missing folder on the way, 0700, as the XDG base directories ask.
  for (size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
    const std::string part = dir.substr(0, at);
    if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = Reason("cannot make the state folder", part, errno);
      return false;
    }
    if (at == std::string::npos) break;
  }
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "cannot make the state folder '" + dir + "': something else has its name";
    return false;
  }
  return true;
}

bool IsStateFileName(const std::string& name, StateFileKind kind) {
  std::string_view t = name;
  if (kind == StateFileKind::SessionRecording) {
    return Literal(t, "session-") && Digits(t, 8) && Literal(t, "-") && Digits(t, 6) && Literal(t, "-") && Tag(t) &&
           Literal(t, "-e") && Digits(t, 0) && Machine(t) && t == ".replay";
  }
  return Literal(t, "desync-") && Digits(t, 8) && Literal(t, "-") && Digits(t, 6) && Literal(t, "-") && Tag(t) &&
         Machine(t) && Machine(t) && (t == ".replay" || t == ".txt");
}

void PruneStateDir(const std::string& dir, StateFileKind kind, int keep) {
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  DIR* listing = fdopendir(dup(dfd));
  if (!listing) {
    close(dfd);
    return;
  }
  struct File {
    std::string name;
    dev_t dev;
    ino_t ino;
  };
  struct Group {
    timespec time {};
    std::string key;
    std::vector<File> files;
  };
  std::map<std::string, Group> groups;  // a report's .replay and .txt are one
  while (const dirent* e = readdir(listing)) {
    const std::string name = e->d_name;
    if (!IsStateFileName(name, kind)) continue;
    struct stat st {};
    // Each file's time read once, and only plain files: never a link or a folder.
    if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::string key = name.substr(0, name.rfind('.'));
    Group& g = groups[key];
    g.key = key;
    const timespec& t = st.st_mtim;
    if (g.files.empty() || t.tv_sec > g.time.tv_sec || (t.tv_sec == g.time.tv_sec && t.tv_nsec > g.time.tv_nsec))
      g.time = t;
    g.files.push_back({name, st.st_dev, st.st_ino});
  }
  closedir(listing);
  std::vector<Group*> order;
  for (auto& [key, g] : groups) order.push_back(&g);
  // Newest first; the name settles a tie, so the order is the same whoever prunes.
  std::sort(order.begin(), order.end(), [](const Group* a, const Group* b) {
    if (a->time.tv_sec != b->time.tv_sec) return a->time.tv_sec > b->time.tv_sec;
    if (a->time.tv_nsec != b->time.tv_nsec) return a->time.tv_nsec > b->time.tv_nsec;
    return a->key > b->key;
  });
  for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < order.size(); ++i) {
    for (const File& f : order[i]->files) {
      const int fd = openat(dfd, f.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) continue;
      struct stat held {}, named {};
      // Locked by a running game: left alone. Else removed while this program holds the
      // lock, if the name still is the file it listed.
      if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && held.st_dev == f.dev && held.st_ino == f.ino &&
          held.st_nlink > 0 && fstatat(dfd, f.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          named.st_dev == f.dev && named.st_ino == f.ino)
        unlinkat(dfd, f.name.c_str(), 0);
      close(fd);
    }
  }
  close(dfd);
}

std::string OpenSessionRecording(ReplayWriter& writer, const std::string& dir, const std::string& tag, uint32_t epoch,
                                 int machine, uint32_t seed, const match::MatchSettings& settings,
                                 const std::vector<uint8_t>& start) {
  if (writer.file || dir.empty() || !ValidTag(tag)) return "";
  const int dfd = OpenDir(dir);
  if (dfd < 0) return "";
  const std::string name =
      "session-" + Stamp() + "-" + tag + "-e" + std::to_string(epoch) + "-m" + std::to_string(machine) + ".replay";
  const std::string path = dir + "/" + name;
  const int fd = MakeOwnFile(dfd, name);
  std::string error;
  if (fd < 0) {
    Say(Reason("cannot make the recording", path, errno));
    close(dfd);
    return "";
  }
  if (!BeginRecordingInto(writer, fd, path, seed, error)) {
    Say(error);
    unlinkat(dfd, name.c_str(), 0);
    close(dfd);
    return "";
  }
  RecordSettings(writer, settings);
  RecordStartState(writer, std::string(start.begin(), start.end()));
  close(dfd);
  PruneStateDir(dir, StateFileKind::SessionRecording, KeptRecordings);
  return path;
}

void CloseSessionRecording(ReplayWriter& writer, long passes) {
  if (!writer.file) return;
  EndRecording(writer, passes);  // says a failure
  writer = ReplayWriter{};
}

bool TakeDesyncReport(ReplayWriter& writer, const std::string& dir, const std::string& tag, long passes,
                      uint32_t frame, uint64_t mine, uint64_t theirs, int otherMachine, int thisMachine,
                      DesyncReportJob& job) {
  job = DesyncReportJob{};
  if (!writer.file || dir.empty() || !ValidTag(tag)) return false;
  FlushRecording(writer);  // a failure was said; what the file holds is still a recording up to its last hash
  struct stat st {};
  const int fd = fcntl(fileno(writer.file), F_DUPFD_CLOEXEC, 0);
  if (fd < 0 || fstat(fd, &st) != 0) {
    Say(Reason("cannot read the recording for the desync report", writer.path, errno));
    if (fd >= 0) close(fd);
    return false;
  }
  job.recording = fd;
  job.length = st.st_size;
  // Closed as the recording would be closed now, when all of it is there to close.
  job.closing = ClosingLine(writer, passes);
  job.dir = dir;
  job.base = "desync-" + Stamp() + "-" + tag + "-m" + std::to_string(thisMachine) + "-m" + std::to_string(otherMachine);
  char line[512];
  std::snprintf(line, sizeof line,
                "desync at confirmed frame %u: this machine (%d) %016" PRIx64 ", machine %d %016" PRIx64
                "\nrecording: %s (kolbrin --replay FILE --headless --trace prints the hash of every pass)\n",
                frame, thisMachine, mine, otherMachine, theirs, job.Replay().c_str());
  job.facts = line;
  return true;
}

std::string WriteDesyncReport(DesyncReportJob& job) {
  if (job.recording < 0) return "";
  const std::string replay = job.Replay(), text = job.Text();
  bool written = false;
  const int dfd = OpenDir(job.dir);
  if (dfd >= 0) {
    const int copy = MakeOwnFile(dfd, job.base + ".replay");
    if (copy < 0) {
      Say(Reason("cannot make the desync report", replay, errno));
    } else {
      if (!CopyUpTo(job.recording, copy, job.length) || !WriteAll(copy, job.closing.data(), job.closing.size()))
        Say(Reason("writing the desync report", replay, errno));
      else
        written = true;
      close(copy);
    }
    const int facts = MakeOwnFile(dfd, job.base + ".txt");
    if (facts < 0) {
      Say(Reason("cannot make the desync report", text, errno));
    } else {
      if (!WriteAll(facts, job.facts.data(), job.facts.size())) Say(Reason("writing the desync report", text, errno));
      close(facts);
    }
    close(dfd);
    PruneStateDir(job.dir, StateFileKind::DesyncReport, KeptRecordings);
  }
  close(job.recording);
  job.recording = -1;
  return written ? replay : "";
}

DesyncReportAddition::~DesyncReportAddition() {
  const std::string text = str();
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 || !WriteAll(fd, text.data(), text.size())) Say(Reason("writing the desync report", path, errno));
  if (fd >= 0) close(fd);
}

}  // namespace game
