// What a guest asks the machines on its own network and what a host answers: a query
// broadcast to the game's port, and an answer sent back to the asker alone. Both travel
// on the host's game port beside the session's packets and the coordinator's, so they
// start with bytes neither of those can start with. An answer never carries a code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

// Little-endian FF FF 'K' 'n': like the coordinator's magic, a transport header with
// every flag set, and told apart from the coordinator's by its last byte.
constexpr uint32_t NearbyMagic = 0x6e4bffff;
constexpr uint8_t NearbyVersion = 1;
// A query is padded to this, and no answer is longer: a forged asker gains nothing.
constexpr size_t NearbyQueryBytes = 64;
constexpr size_t NearbyNameBytes = 32;

enum class NearbyType : uint8_t { Query = 1, Answer = 2 };

// host → asker: who hosts (`name`, at most NearbyNameBytes printable characters), the
// seats a machine may still take, whether a match is being played, the game's port and
// the host program's own random number, which tells its answers apart from another's
// when one host is heard at two addresses.
struct NearbyAnswer {
  std::string name;
  uint8_t seats = 0;
  bool underway = false;
  uint16_t port = 0;
  uint32_t instance = 0;
  bool operator==(const NearbyAnswer&) const = default;
};

// Whether a datagram on the game's port is a nearby query or answer.
bool IsNearbyPacket(const uint8_t* data, size_t size);
// A query, NearbyQueryBytes long, written to `out`.
size_t EncodeNearbyQuery(uint8_t* out);
bool IsNearbyQuery(const uint8_t* data, size_t size);
// An answer written to `out` (room for NearbyQueryBytes); 0 for a name too long or
// not printable.
size_t EncodeNearbyAnswer(const NearbyAnswer& a, uint8_t* out);
// Fills `a` only from an answer that is whole, in range and ends where it should.
bool DecodeNearbyAnswer(const uint8_t* data, size_t size, NearbyAnswer& a);
// `text` as a name an answer may carry: only printable ASCII (anything else a '?'),
// at most NearbyNameBytes of it.
std::string NearbyName(const std::string& text);
// This machine's name for the others: login @ host name, as NearbyName makes it.
std::string MachineName();

}  // namespace net
