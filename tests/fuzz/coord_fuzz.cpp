// Any bytes through the coordinator's decoder, and through the coordinator itself.
// What the decoder accepts has one form only: encoding it again gives the very bytes.
// The input is also read as a stream of datagrams from four senders to the main port or
// the last relay opened, with the clock moving between them: whatever they say, every
// answer decodes, no table grows past its bound, and a relay forwards only between the
// two sides bound to it.
//
// Stream: [selector][length][length bytes]..., selector bits 0-1 the sender, bit 2 to
// the relay, bits 3-7 the clock's step in tenths of a second.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/coordinator_protocol.h"
#include "tools/coordinator/coordinator.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "coord_fuzz: %s\n", what);
  std::abort();
}

void CheckDecoder(const uint8_t* data, size_t size) {
  net::CoordMessage m;
  if (net::DecodeCoord(data, size, m) != net::CoordDecoded::Ok) return;
  uint8_t again[net::CoordMaxBytes];
  const size_t n = net::EncodeCoord(m, again);
  if (n != size || std::memcmp(again, data, size) != 0) Fail("an accepted packet has another form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckDecoder(data, size);

  coordinator::Coordinator c;
  uint64_t counter = 1000;
  uint16_t nextPort = 40000, lastPort = 0;
  c.random = [&] { return counter++ * 0x9e3779b97f4a7c15ull; };
  c.openRelay = [&]() -> uint16_t { return lastPort = nextPort++; };
  c.closeRelay = [](uint16_t) {};
  const net::Endpoint senders[4] = {{0x0a000001, 7777}, {0x0a000002, 5555}, {0x0a000002, 5556}, {0x0b000003, 1}};
  uint32_t now = 1000;
  for (size_t at = 0; at + 2 <= size;) {
    const uint8_t selector = data[at];
    const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
    const uint8_t* datagram = data + at + 2;
    at += 2 + length;
    now += (selector >> 3) * 100u;
    const net::Endpoint& from = senders[selector & 3];
    if (selector & 4) {
      net::Endpoint to;
      if (coordinator::HandleRelay(c, lastPort, from, datagram, length, now, to)) {
        const coordinator::Relay& r = c.relays.at(lastPort);
        const bool between = (r.side[0] == from && r.side[1] == to) || (r.side[1] == from && r.side[0] == to);
        if (!between || !r.bound[0] || !r.bound[1]) Fail("a relay forwarded outside its bound pair");
      }
    } else {
      coordinator::HandleMain(c, from, datagram, length, now);
    }
    coordinator::Expire(c, now);
    for (const coordinator::Send& s : c.out) {
      net::CoordMessage m;
      if (s.size > net::CoordMaxBytes || net::DecodeCoord(s.bytes, s.size, m) != net::CoordDecoded::Ok)
        Fail("an answer does not decode");
    }
    c.out.clear();
    if (c.registrations.size() > coordinator::MaxRegistrations || c.relays.size() > coordinator::MaxRelays ||
        c.buckets.size() > coordinator::MaxBuckets)
      Fail("a table grew past its bound");
    for (const auto& [invite, r] : c.registrations)
      if (r.pairs > coordinator::PairsPerRegistration || r.relays > coordinator::RelaysPerRegistration)
        Fail("a session holds more than its share");
  }
  return 0;
}
