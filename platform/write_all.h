// Writes the whole buffer to a file descriptor: a short write goes on from where it
// stopped, and a signal's interruption is tried again. False with errno set (EIO for a
// write that took nothing) when it cannot.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

inline bool WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
