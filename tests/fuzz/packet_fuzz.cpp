// Any bytes through the packet decoder. What it accepts is whole and in range: it
// encodes again, within one datagram, to a packet that decodes to the very same
// message, and encoding that gives the same bytes once more.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/protocol.h"

namespace {

using net::Message;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "packet_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Message m;
  if (net::Decode(data, size, m) != net::Decoded::Ok) return 0;
  if (size > net::MaxPacketBytes) Fail("a packet longer than a datagram was accepted");
  uint8_t bytes[net::MaxPacketBytes];
  const size_t n = net::Encode(m, bytes);
  if (n == 0 || n > net::MaxPacketBytes) Fail("an accepted message does not encode into one datagram");
  Message again;
  if (net::Decode(bytes, n, again) != net::Decoded::Ok) Fail("an accepted message encodes to a refused packet");
  if (m != again) Fail("an accepted message comes back changed from encoding and decoding");
  uint8_t twice[net::MaxPacketBytes];
  if (net::Encode(again, twice) != n || std::memcmp(bytes, twice, n) != 0) Fail("one message encodes two ways");
  return 0;
}
