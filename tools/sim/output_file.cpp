#include "tools/sim/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/write_all.h"

namespace {

constexpr int Interrupts[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(Interrupts)];
// The file an interrupt removes; a plain copy, so the handler reads no std::string.
char* removeOnInterrupt = nullptr;

void OnInterrupt(int signal) {
  if (removeOnInterrupt) unlink(removeOnInterrupt);
  // Then end as the signal would have ended the program.
  for (size_t i = 0; i < std::size(Interrupts); ++i)
    if (Interrupts[i] == signal) sigaction(signal, &previous[i], nullptr);
  raise(signal);
}

void RemoveOnInterrupt(const std::string& path) {
  removeOnInterrupt = strdup(path.c_str());
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int s : Interrupts) sigaddset(&action.sa_mask, s);
  for (size_t i = 0; i < std::size(Interrupts); ++i) {
    sigaction(Interrupts[i], &action, &previous[i]);
    // A signal ignored when the program started (nohup, a shell's background job) stays so.
    if (previous[i].sa_handler == SIG_IGN) sigaction(Interrupts[i], &previous[i], nullptr);
  }
}

void KeepOnInterrupt() {
  if (!removeOnInterrupt) return;
  for (size_t i = 0; i < std::size(Interrupts); ++i) sigaction(Interrupts[i], &previous[i], nullptr);
  std::free(removeOnInterrupt);
  removeOnInterrupt = nullptr;
}

std::string Reason(const std::string& what, const std::string& path, int error) {
  return what + " '" + path + "': " + std::strerror(error);
}

// Closes the file; one the open made goes again. Keeps errno.
void Drop(OutputFile& file) {
  const int saved = errno;
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (file.created) unlink(file.path.c_str());
  if (!file.temp.empty()) unlink(file.temp.c_str());
  file.created = false;
  file.temp.clear();
  KeepOnInterrupt();
  errno = saved;
}

// The file the new content of the existing regular file `st` goes to: beside it, with
// its permissions, owner and group. Nothing when that cannot be: it is then written in
// place, as before.
void MakeReplacement(OutputFile& file, const struct stat& st) {
  if (st.st_nlink != 1) return;  // a rename would part its names
  char* resolved = realpath(file.path.c_str(), nullptr);
  if (!resolved) return;
  const std::string target = resolved;
  std::free(resolved);
  struct stat now {};
  if (stat(target.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) return;
  const size_t slash = target.rfind('/');
  std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
  // An interrupt waits until the handler knows the file it is to remove.
  sigset_t interrupts, before;
  sigemptyset(&interrupts);
  for (int s : Interrupts) sigaddset(&interrupts, s);
  sigprocmask(SIG_BLOCK, &interrupts, &before);
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd >= 0) RemoveOnInterrupt(temp);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) return;  // a folder nobody may write in
  // The owner first: a change of owner clears the set-id bits.
  struct stat made {};
  const bool kept = fstat(fd, &made) == 0 &&
                    ((made.st_uid == st.st_uid && made.st_gid == st.st_gid) || fchown(fd, st.st_uid, st.st_gid) == 0) &&
                    fchmod(fd, st.st_mode & 07777) == 0;
  if (!kept) {
    close(fd);
    unlink(temp.c_str());
    KeepOnInterrupt();
    return;
  }
  close(file.fd);
  file.fd = fd;
  file.temp = temp;
  file.target = target;
}

}  // namespace

bool OpenOutputFile(OutputFile& file, std::string& error) {
  constexpr int Flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  // Opened without truncating: the old content stays until the new one is complete.
  file.fd = open(file.path.c_str(), Flags);
  if (file.fd < 0 && errno == ENOENT) {
    file.fd = open(file.path.c_str(), Flags | O_CREAT | O_EXCL, 0666);
    file.created = file.fd >= 0;
  }
  if (file.fd < 0) {
    error = Reason("cannot write dump file", file.path, errno);
    return false;
  }
  if (file.created) RemoveOnInterrupt(file.path);
  struct stat st {};
  if (fstat(file.fd, &st) != 0) {
    error = Reason("cannot write dump file", file.path, errno);
    Drop(file);
    return false;
  }
  file.regular = S_ISREG(st.st_mode);
  if (file.regular && !file.created && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    error = "cannot write dump file '" + file.path + "': it is read-only";
    Drop(file);
    return false;
  }
  if (file.regular && !file.created) MakeReplacement(file, st);
  return true;
}

bool WriteOutputFile(OutputFile& file, const std::function<void(FILE*)>& write, std::string& error) {
  // Printed into memory first, so the file changes in one short step at the end.
  char* text = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&text, &size);
  if (!memory) {
    error = Reason("writing dump file", file.path, errno);
    Drop(file);
    return false;
  }
  write(memory);
  int cause = 0;
  const bool inPlace = file.temp.empty();
  if (std::fclose(memory) != 0) cause = ENOMEM;
  else if (inPlace && file.regular && ftruncate(file.fd, 0) != 0) cause = errno;
  else if (!WriteAll(file.fd, text, size)) cause = errno;
  else if (!inPlace && fsync(file.fd) != 0) cause = errno;  // on the disk before it replaces the old
  std::free(text);
  // A full disk may only show at the close of a file on a network or in a quota.
  if (close(std::exchange(file.fd, -1)) != 0 && cause == 0) cause = errno;
  if (cause == 0 && !inPlace && rename(file.temp.c_str(), file.target.c_str()) != 0) cause = errno;
  if (cause != 0) {
    error = Reason("writing dump file", file.path, cause);
    Drop(file);
    return false;
  }
  file.created = false;
  file.temp.clear();
  KeepOnInterrupt();
  return true;
}

void AbandonOutputFile(OutputFile& file) { Drop(file); }

bool StreamWritten(FILE* stream, std::string& error) {
  errno = 0;
  const bool flushed = std::fflush(stream) == 0;
  if (flushed && !std::ferror(stream)) return true;
  const int cause = errno;
  error = "writing the output failed";
  if (cause != 0) error += std::string(": ") + std::strerror(cause);
  return false;
}
