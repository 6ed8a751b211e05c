// Any bytes through the coordinator's decoder, and through the coordinator itself.
// What the decoder accepts has one form only: encoding it again gives the very bytes.
// The input is also read as a stream of datagrams from four senders to the main port or
// the last relay opened, with the clock moving between them: whatever they say, every
// answer decodes, no table grows past its bound, and a relay forwards only between the
// two sides bound to it.
//
// Stream: [selector][length][length bytes]..., selector bits 0-1 the sender, bit 2 to
// the relay, bits 3-7 the clock's step in tenths of a second. A register or join whose
// cookie's lowest bit is set goes with the last cookie its sender was given instead, a
// join naming AAAAAAAAAA names the last invite handed out, and a relay ask for token 1
// the last token its sender was introduced with, so that what a proven sender can do is
// reached too; a reply is never larger than the request that caused it.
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
  uint64_t cookies[4] = {}, tokens[4] = {};
  char lastInvite[net::InviteIdLength] = {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'};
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
      for (const coordinator::Send& s : c.out)
        if (s.size > length) Fail("a relay's answer larger than its request");
    } else {
      net::CoordMessage m;
      uint8_t stamped[net::CoordMaxBytes];
      if (net::DecodeCoord(datagram, length, m) == net::CoordDecoded::Ok) {
        bool stamp = false;
        if (auto* reg = std::get_if<net::coord::Register>(&m); reg && (reg->cookie & 1))
          reg->cookie = cookies[selector & 3], stamp = true;
        if (auto* join = std::get_if<net::coord::Join>(&m)) {
          if (join->cookie & 1) join->cookie = cookies[selector & 3], stamp = true;
          if (std::memcmp(join->invite, "AAAAAAAAAA", net::InviteIdLength) == 0)
            std::memcpy(join->invite, lastInvite, net::InviteIdLength), stamp = true;
        }
        if (auto* ask = std::get_if<net::coord::RelayAsk>(&m); ask && ask->token == 1)
          ask->token = tokens[selector & 3], stamp = true;
        if (stamp) {
          net::EncodeCoord(m, stamped);
          datagram = stamped;
        }
      }
      coordinator::HandleMain(c, from, datagram, length, now);
      for (const coordinator::Send& s : c.out) {
        net::CoordMessage a;
        if (s.to == from && s.size > length && s.socket == coordinator::From::Main) Fail("an answer larger than its request");
        if (net::DecodeCoord(s.bytes, s.size, a) != net::CoordDecoded::Ok) continue;
        if (const auto* reg = std::get_if<net::coord::Registered>(&a))
          std::memcpy(lastInvite, reg->invite, net::InviteIdLength);
        for (int k = 0; k < 4; ++k) {
          if (senders[k] != s.to) continue;
          if (const auto* cookie = std::get_if<net::coord::Cookie>(&a)) cookies[k] = cookie->cookie;
          if (const auto* intro = std::get_if<net::coord::Introduce>(&a)) tokens[k] = intro->token;
        }
      }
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
      if (r.tokens.size() > coordinator::PairsPerRegistration || r.relays > coordinator::RelaysPerRegistration)
        Fail("a session holds more than its share");
    if (c.pairs.size() > coordinator::MaxPairs) Fail("a table grew past its bound");
  }
  return 0;
}
