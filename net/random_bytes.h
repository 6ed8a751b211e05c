// Secrets from the kernel's random source: session and invite codes, seat secrets,
// nonces, cookie keys. A secret a stranger could guess would be no secret, so a caller
// whose source fails goes no further and says so in one line.
#pragma once

#include <cstddef>

namespace net {

// Fills `data` with `size` random bytes (up to 256); an interrupted call is tried again.
// False, with errno set, when the source fails (no entropy source, a seccomp filter).
bool RandomBytes(void* data, size_t size);

}  // namespace net
