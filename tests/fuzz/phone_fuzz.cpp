// Whatever a phone or a stranger sends the game's pad server: a message decodes only
// when it is one whole message, and then encodes back to exactly the bytes it came as.
#include <cstdlib>
#include <cstring>

#include "platform/phone_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t again[phones::PhoneMessageMaxBytes];
  phones::FromPhone from;
  if (phones::DecodeFromPhone(data, size, from)) {
    if (phones::EncodeFromPhone(from, again) != size || std::memcmp(again, data, size) != 0) std::abort();
  }
  phones::ToPhone to;
  if (phones::DecodeToPhone(data, size, to)) {
    if (phones::EncodeToPhone(to, again) != size || std::memcmp(again, data, size) != 0) std::abort();
  }
  return 0;
}
