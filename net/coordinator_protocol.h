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
  Register = 1,  // host → coordinator: nonce, port (a mapped port to try, 0 none), invite and key
                 // (the host's own, to take back after the coordinator forgot them; none: a new
                 // one), cookie; padded
  Registered,    // coordinator → host: nonce, invite, key (the host's, for what follows)
  KeepAlive,     // host → coordinator: invite, key
  Unregister,    // host → coordinator: invite, key
  Probe,         // coordinator's other port → host: nonce, side (0 seen port, 1 mapped port)
  ProbeSeen,     // host → coordinator: invite, key, side
  Join,          // guest → coordinator: nonce, invite, cookie; padded
  Introduce,     // coordinator → guest: nonce, token (the pair's), route, peer (the host)
  Incoming,      // coordinator → host: token, key (the host's), route, peer (the guest)
  Punch,         // host ↔ guest: token, side (0 host, 1 guest)
  RelayAsk,      // guest → coordinator: token; padded
  RelayOffer,    // coordinator → host and guest: token, key (the relay's), port (the relay's)
  RelayBind,     // host or guest → relay: key, side; padded to its answer's length
  RelayBound,    // relay → host or guest: key, side, both (the other side is bound too)
  Refused,       // coordinator → a request's sender: nonce (or token), reason
  Redirect,      // coordinator → guest: nonce, peer (the coordinator of the group that holds the session)
  Cookie,        // coordinator → a request's sender: nonce (the request's; a keep-alive's key:
                 // this coordinator does not know that session), cookie (to send again with it)
};

enum class CoordRoute : uint8_t { Direct = 1, Punch = 2 };
enum class CoordRefusal : uint8_t { UnknownInvite = 1, Full, SlowDown };

// An IPv4 address and port, both in host order.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

struct CoordMessage {
  CoordType type = CoordType::KeepAlive;
  uint64_t nonce = 0;
  char invite[InviteIdLength] = {};  // a Register's may be all zeros: none
  uint64_t cookie = 0;
  uint64_t key = 0;
  uint64_t token = 0;
  Endpoint peer;
  uint16_t port = 0;
  uint8_t route = 0;
  uint8_t side = 0;
  uint8_t both = 0;
  uint8_t reason = 0;
};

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
