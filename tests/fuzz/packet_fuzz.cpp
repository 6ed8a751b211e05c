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

// Both come from Decode into a fresh message, so even the fields a type leaves
// unused must agree.
bool Same(const Message& a, const Message& b) {
  if (a.type != b.type || a.version != b.version || a.epoch != b.epoch || a.assetSet != b.assetSet ||
      std::memcmp(a.code, b.code, sizeof a.code) != 0 || a.seed != b.seed || a.you != b.you ||
      a.machines != b.machines || a.notWaited != b.notWaited || a.watch != b.watch || a.reason != b.reason ||
      a.ack != b.ack || a.first != b.first || a.count != b.count || a.depth != b.depth || a.frame != b.frame ||
      a.hash != b.hash || a.otherHash != b.otherHash || a.machine != b.machine ||
      std::memcmp(a.sameAsBase, b.sameAsBase, sizeof a.sameAsBase) != 0 || a.total != b.total ||
      a.offset != b.offset || a.length != b.length || std::memcmp(a.chunk, b.chunk, sizeof a.chunk) != 0)
    return false;
  for (int f = 0; f < net::MaxFramesPerPacket; ++f)
    for (int c = 0; c < net::MaxMachines; ++c)
      if (!(a.frames[f][c] == b.frames[f][c])) return false;
  return true;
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
  if (!Same(m, again)) Fail("an accepted message comes back changed from encoding and decoding");
  uint8_t twice[net::MaxPacketBytes];
  if (net::Encode(again, twice) != n || std::memcmp(bytes, twice, n) != 0) Fail("one message encodes two ways");
  return 0;
}
