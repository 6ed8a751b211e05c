#include "net/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace net {

bool RandomBytes(void* data, size_t size) {
  if (size > 256) return errno = EINVAL, false;  // past 256 bytes a read may come back short
  for (;;) {
    const ssize_t n = getrandom(data, size, 0);
    if (n == static_cast<ssize_t>(size)) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n >= 0) errno = EIO;
    return false;
  }
}

}  // namespace net
