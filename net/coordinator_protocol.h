// The one encoder and the one decoder of what games and a coordinator send each other:
// registering a host, introducing a guest, hole punching and binding to a relay. The
// packets travel on the game's own UDP port beside the session's, so they start with
// bytes no session packet can start with; the decoder checks every length and range.
// A request that would make the coordinator keep anything or make a host send anything
// carries a cookie the coordinator gave the sender's address: forged sources get only
// the cookie, which is smaller than what they sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

namespace net {

constexpr uint16_t DefaultCoordinatorPort = 7778;
// Little-endian FF FF 'K' 'c': a transport header with every flag set, which the
// transport drops, so neither side can take one for the other's.
constexpr uint32_t CoordMagic = 0x634bffff;
constexpr uint8_t CoordVersion = 2;
// The coordinator's part of an invite code: 50 random bits, and the coordinator answers
// only so many guesses a second from one address.
constexpr int InviteIdLength = 10;
constexpr char CodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // 32: no I, O, 0, 1
// Requests are at least as long as any answer: a forged sender gains nothing by them.
constexpr size_t CoordRequestBytes = 64;
constexpr size_t CoordMaxBytes = 64;

enum class CoordType : uint8_t {
  Register = 1,
  Registered,
  KeepAlive,
  Unregister,
  Probe,
  ProbeSeen,
  Join,
  Introduce,
  Incoming,
  Punch,
  RelayAsk,
  RelayOffer,
  RelayBind,
  RelayBound,
  Refused,
  Redirect,
  Cookie,
};

enum class CoordRoute : uint8_t { Direct = 1, Punch = 2 };
enum class CoordRefusal : uint8_t { UnknownInvite = 1, Full, SlowDown };

// An IPv4 address and port, both in host order.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

// Each type's own fields, bounded as the decoder checks them: an invite is InviteIdLength
// letters of CodeAlphabet, a side 0 or 1, an address and a port never 0. In the
// coordinator namespace, beside the functions that are named for what they do with them.
namespace coord {

// host → coordinator: `port` a mapped port to try (0 none); `invite` and `key` the host's
// own, to take back after the coordinator forgot them (all zeros and 0: a new one);
// `cookie`; padded to CoordRequestBytes.
struct Register {
  uint64_t nonce = 0;
  uint16_t port = 0;
  char invite[InviteIdLength] = {};
  uint64_t key = 0;
  uint64_t cookie = 0;
  bool operator==(const Register&) const = default;
};
// coordinator → host: its invite, and its key for what follows.
struct Registered {
  uint64_t nonce = 0;
  char invite[InviteIdLength] = {};
  uint64_t key = 0;
  bool operator==(const Registered&) const = default;
};
// host → coordinator.
struct KeepAlive {
  char invite[InviteIdLength] = {};
  uint64_t key = 0;
  bool operator==(const KeepAlive&) const = default;
};
// host → coordinator.
struct Unregister {
  char invite[InviteIdLength] = {};
  uint64_t key = 0;
  bool operator==(const Unregister&) const = default;
};
// The coordinator's other port → host: `side` 0 the seen port, 1 the mapped port.
struct Probe {
  uint64_t nonce = 0;
  uint8_t side = 0;
  bool operator==(const Probe&) const = default;
};
// host → coordinator: a probe of that side reached it.
struct ProbeSeen {
  char invite[InviteIdLength] = {};
  uint64_t key = 0;
  uint8_t side = 0;
  bool operator==(const ProbeSeen&) const = default;
};
// guest → coordinator; padded to CoordRequestBytes.
struct Join {
  uint64_t nonce = 0;
  char invite[InviteIdLength] = {};
  uint64_t cookie = 0;
  bool operator==(const Join&) const = default;
};
// coordinator → guest: the pair's token, and the host (`peer`) and how to reach it.
struct Introduce {
  uint64_t nonce = 0;
  uint64_t token = 0;
  CoordRoute route = CoordRoute::Direct;
  Endpoint peer;
  bool operator==(const Introduce&) const = default;
};
// coordinator → host: the pair's token, the host's key, and the guest (`peer`).
struct Incoming {
  uint64_t token = 0;
  uint64_t key = 0;
  CoordRoute route = CoordRoute::Direct;
  Endpoint peer;
  bool operator==(const Incoming&) const = default;
};
// host ↔ guest: `side` 0 the host, 1 the guest.
struct Punch {
  uint64_t token = 0;
  uint8_t side = 0;
  bool operator==(const Punch&) const = default;
};
// guest → coordinator; padded to CoordRequestBytes.
struct RelayAsk {
  uint64_t token = 0;
  bool operator==(const RelayAsk&) const = default;
};
// coordinator → host and guest: the relay's key and port.
struct RelayOffer {
  uint64_t token = 0;
  uint64_t key = 0;
  uint16_t port = 0;
  bool operator==(const RelayOffer&) const = default;
};
// host or guest → relay; padded to its answer's length.
struct RelayBind {
  uint64_t key = 0;
  uint8_t side = 0;
  bool operator==(const RelayBind&) const = default;
};
// relay → host or guest: `both` the other side is bound too.
struct RelayBound {
  uint64_t key = 0;
  uint8_t side = 0;
  bool both = false;
  bool operator==(const RelayBound&) const = default;
};
// coordinator → a request's sender: its nonce (or the pair's token), and why.
struct Refused {
  uint64_t nonce = 0;
  CoordRefusal reason = CoordRefusal::UnknownInvite;
  bool operator==(const Refused&) const = default;
};
// coordinator → guest: `peer` the coordinator of the group that holds the session.
struct Redirect {
  uint64_t nonce = 0;
  Endpoint peer;
  bool operator==(const Redirect&) const = default;
};
// coordinator → a request's sender: the request's nonce (a keep-alive's key: this
// coordinator does not know that session), and the cookie to send again with it.
struct Cookie {
  uint64_t nonce = 0;
  uint64_t cookie = 0;
  bool operator==(const Cookie&) const = default;
};

}  // namespace coord

// In CoordType's order: a message's type is its index plus one.
using CoordMessage = std::variant<coord::Register, coord::Registered, coord::KeepAlive, coord::Unregister, coord::Probe,
                                  coord::ProbeSeen, coord::Join, coord::Introduce, coord::Incoming, coord::Punch,
                                  coord::RelayAsk, coord::RelayOffer, coord::RelayBind, coord::RelayBound,
                                  coord::Refused, coord::Redirect, coord::Cookie>;

CoordType TypeOf(const CoordMessage& m);

enum class CoordDecoded { Ok, BadMagic, OtherVersion, Truncated, Oversized, BadType, OutOfRange, TrailingBytes };

// Whether a datagram on the game's port is one of these rather than the session's.
bool IsCoordPacket(const uint8_t* data, size_t size);
// Bytes written to `out` (room for CoordMaxBytes).
size_t EncodeCoord(const CoordMessage& message, uint8_t* out);
// Fills `message` only from a packet that is whole and in range.
CoordDecoded DecodeCoord(const uint8_t* data, size_t size, CoordMessage& message);
// Whether every character is one of CodeAlphabet.
bool InAlphabet(const char* text, size_t length);
// An invite id as 50 bits, and back; a Register's "none" (all zeros) is 0.
uint64_t PackInvite(const char* invite);
void UnpackInvite(uint64_t packed, char* invite);
// "a.b.c.d" or "a.b.c.d:port".
const char* AddressText(uint32_t address, char (&out)[16]);

}  // namespace net
