/*
 * Keeps one 64-bit secret for each pair of host and code as a small text file in the given folder.
 * The file name is a hash of the pair, so reading, replacing and locking all arrive at the same
 * name. The lock is a separate file, which reading and replacing do not look at.
 */
#include "game/seat_secret.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "game/session_files.h"
#include "platform/write_all.h"

namespace game {

std::string SeatSecretName(const std::string& host, const std::string& code) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a: a name, not a lock
  // The newline keeps pairs apart: "ab" with "c" and "a" with "bc" are different texts to hash.
  for (unsigned char c : host + '\n' + code) h = (h ^ c) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "seat-%016" PRIx64, h);
  return name;
}

SeatHold::~SeatHold() {
  if (fd >= 0) close(fd);
}

bool HoldSeat(SeatHold& hold, const std::string& dir, const std::string& host, const std::string& code) {
  std::string error;
  if (dir.empty() || !MakeStateDir(dir, error)) return false;
  const std::string path = dir + "/" + SeatSecretName(host, code) + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  // The old lock goes only once the new one is held, so a failed call leaves the hold as it was.
  if (hold.fd >= 0) close(hold.fd);
  hold.fd = fd;
  return true;
}

uint64_t ReadSeatSecret(const std::string& dir, const std::string& host, const std::string& code) {
  if (dir.empty()) return 0;
  const std::string path = dir + "/" + SeatSecretName(host, code);
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  char text[17] = {};
  struct stat st {};
  // Checked on the open descriptor, not the path, so the file checked is the file read.
  const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
  const ssize_t n = plain ? read(fd, text, 16) : -1;
  close(fd);
  uint64_t secret = 0;
  // Fewer than 16 bytes count as no secret, and so does a stored zero.
  if (n != 16 || std::sscanf(text, "%16" SCNx64, &secret) != 1) return 0;
  return secret;
}

bool KeepSeatSecret(const std::string& dir, const std::string& host, const std::string& code, uint64_t secret,
                    std::string& error) {
  if (!MakeStateDir(dir, error)) return false;
  const std::string name = SeatSecretName(host, code);
  const std::string temp = name + ".new" + std::to_string(getpid());
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return error = "cannot open the state folder '" + dir + "': " + std::strerror(errno), false;
  unlinkat(dfd, temp.c_str(), 0);  // one this program left when it was killed
  const int fd = openat(dfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  char text[18];
  std::snprintf(text, sizeof text, "%016" PRIx64 "\n", secret);
  // The new file takes the old one's name only once it is whole on the disk.
  const bool ok = fd >= 0 && WriteAll(fd, text, 17) && fsync(fd) == 0;
  // Saved before close, which may change errno; a failed rename below sets its own.
  const int why = errno;
  if (fd >= 0) close(fd);
  const bool placed = ok && renameat(dfd, temp.c_str(), dfd, name.c_str()) == 0;
  if (!placed) {
    error = "cannot keep this machine's seat in '" + dir + "': " + std::strerror(ok ? errno : why);
    unlinkat(dfd, temp.c_str(), 0);
  }
  close(dfd);
  return placed;
}

}  // namespace game
