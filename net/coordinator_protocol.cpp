/*
 * Writes and reads the packets games and a coordinator exchange: a six-byte header (magic,
 * version, type), then one message's fields. EncodeCoord takes the type byte from the variant's
 * index and lets std::visit pick the matching Put; DecodeCoord goes the other way, using Empty to
 * make a blank record for the type and Get to fill it. The Get overloads report through two flags,
 * the reader's shortRead and `bad`, which DecodeCoord turns into a result at the end. Each Put and
 * its Get must list the same fields in the same order.
 */
#include "net/coordinator_protocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "net/bytes.h"

namespace net {

namespace {

// Copies ten bytes unchecked; letters outside the alphabet are caught only when the packet is
// decoded.
void Invite(ByteWriter& w, const char* s) { w.Bytes(s, InviteIdLength); }
void Peer(ByteWriter& w, const Endpoint& e) { w.U32(e.address), w.U16(e.port); }
// Counts from the packet's start, header included: a Register's header and fields take 6 + 36 = 42
// bytes, so 22 zeros follow.
void PadTo(ByteWriter& w, size_t n) {
  while (w.at < n && !w.full) w.U8(0);
}

// A coordinator packet's fields that must also be in range: `bad` when one is not.
void Invite(ByteReader& r, char* s, bool& bad, bool mayBeNone = false) {
  // All ten are read before any is judged, so the next field starts at its right place even after
  // a wrong letter.
  for (int i = 0; i < InviteIdLength; ++i) s[i] = static_cast<char>(r.U8());
  if (r.shortRead || InAlphabet(s, InviteIdLength)) return;
  // "None" means ten zeros. Some zeros among letters are out of range even where none is allowed.
  if (!mayBeNone || std::any_of(s, s + InviteIdLength, [](char c) { return c != 0; })) bad = true;
}
Endpoint Peer(ByteReader& r, bool& bad) {
  Endpoint e;
  e.address = r.U32();
  e.port = r.U16();
  if (e.address == 0 || e.port == 0) bad = true;
  return e;
}
// `last` is the greatest value allowed: 1 for a side or a yes/no, 0 for a spare byte that must be
// zero.
uint8_t Flag(ByteReader& r, uint8_t last, bool& bad) {
  const uint8_t v = r.U8();
  if (v > last) bad = true;
  return v;
}
// The padding of a request: zeros up to its length, and none past it.
void Padding(ByteReader& r, bool& bad) {
  if (r.shortRead) return;
  // A request with all its fields but fewer than 64 bytes counts as truncated, not as out of
  // range.
  if (r.size < CoordRequestBytes) return void(r.shortRead = true);
  // Moves the reader's position by hand, so that DecodeCoord's check for trailing bytes finds the
  // padding consumed.
  for (; r.at < CoordRequestBytes; ++r.at)
    if (r.data[r.at] != 0) bad = true;
}

// Each type's fields after the header.
using namespace coord;
// The comma operator runs its operands from left to right, so the order written here is the order
// on the wire. As arguments of one call they would have no fixed order.
void Put(ByteWriter& w, const Register& m) {
  w.U64(m.nonce), w.U16(m.port), Invite(w, m.invite), w.U64(m.key), w.U64(m.cookie), PadTo(w, CoordRequestBytes);
}
void Put(ByteWriter& w, const Registered& m) { w.U64(m.nonce), Invite(w, m.invite), w.U64(m.key); }
void Put(ByteWriter& w, const KeepAlive& m) { Invite(w, m.invite), w.U64(m.key); }
void Put(ByteWriter& w, const Unregister& m) { Invite(w, m.invite), w.U64(m.key); }
void Put(ByteWriter& w, const Probe& m) { w.U64(m.nonce), w.U8(m.side); }
void Put(ByteWriter& w, const ProbeSeen& m) { Invite(w, m.invite), w.U64(m.key), w.U8(m.side); }
void Put(ByteWriter& w, const Join& m) {
  w.U64(m.nonce), Invite(w, m.invite), w.U64(m.cookie), PadTo(w, CoordRequestBytes);
}
void Put(ByteWriter& w, const Introduce& m) {
  w.U64(m.nonce), w.U64(m.token), w.U8(static_cast<uint8_t>(m.route)), Peer(w, m.peer);
}
void Put(ByteWriter& w, const Incoming& m) {
  w.U64(m.token), w.U64(m.key), w.U8(static_cast<uint8_t>(m.route)), Peer(w, m.peer);
}
void Put(ByteWriter& w, const Punch& m) { w.U64(m.token), w.U8(m.side); }
void Put(ByteWriter& w, const RelayAsk& m) { w.U64(m.token), PadTo(w, CoordRequestBytes); }
void Put(ByteWriter& w, const RelayOffer& m) { w.U64(m.token), w.U64(m.key), w.U16(m.port); }
void Put(ByteWriter& w, const RelayBind& m) { w.U64(m.key), w.U8(m.side), w.U8(0); }  // as long as its answer
void Put(ByteWriter& w, const RelayBound& m) { w.U64(m.key), w.U8(m.side), w.U8(m.both ? 1 : 0); }
void Put(ByteWriter& w, const Refused& m) { w.U64(m.nonce), w.U8(static_cast<uint8_t>(m.reason)); }
void Put(ByteWriter& w, const Redirect& m) { w.U64(m.nonce), Peer(w, m.peer); }
void Put(ByteWriter& w, const Cookie& m) { w.U64(m.nonce), w.U64(m.cookie); }

// Each type's fields after the header, read; `bad` when one is out of range.
CoordRoute Route(ByteReader& r, bool& bad) {
  // The value is cast even when it names no route; `bad` keeps such a record from leaving
  // DecodeCoord.
  const uint8_t v = r.U8();
  if (v != static_cast<uint8_t>(CoordRoute::Direct) && v != static_cast<uint8_t>(CoordRoute::Punch)) bad = true;
  return static_cast<CoordRoute>(v);
}
// The one message whose invite may be all zeros, for a host that asks for a new one. Its port may
// be 0 too, so it is not checked.
void Get(ByteReader& r, Register& m, bool& bad) {
  m.nonce = r.U64(), m.port = r.U16(), Invite(r, m.invite, bad, true), m.key = r.U64(), m.cookie = r.U64();
  Padding(r, bad);
}
void Get(ByteReader& r, Registered& m, bool& bad) { m.nonce = r.U64(), Invite(r, m.invite, bad), m.key = r.U64(); }
void Get(ByteReader& r, KeepAlive& m, bool& bad) { Invite(r, m.invite, bad), m.key = r.U64(); }
void Get(ByteReader& r, Unregister& m, bool& bad) { Invite(r, m.invite, bad), m.key = r.U64(); }
void Get(ByteReader& r, Probe& m, bool& bad) { m.nonce = r.U64(), m.side = Flag(r, 1, bad); }
void Get(ByteReader& r, ProbeSeen& m, bool& bad) {
  Invite(r, m.invite, bad), m.key = r.U64(), m.side = Flag(r, 1, bad);
}
void Get(ByteReader& r, Join& m, bool& bad) {
  m.nonce = r.U64(), Invite(r, m.invite, bad), m.cookie = r.U64(), Padding(r, bad);
}
void Get(ByteReader& r, Introduce& m, bool& bad) {
  m.nonce = r.U64(), m.token = r.U64(), m.route = Route(r, bad), m.peer = Peer(r, bad);
}
void Get(ByteReader& r, Incoming& m, bool& bad) {
  m.token = r.U64(), m.key = r.U64(), m.route = Route(r, bad), m.peer = Peer(r, bad);
}
void Get(ByteReader& r, Punch& m, bool& bad) { m.token = r.U64(), m.side = Flag(r, 1, bad); }
void Get(ByteReader& r, RelayAsk& m, bool& bad) { m.token = r.U64(), Padding(r, bad); }
void Get(ByteReader& r, RelayOffer& m, bool& bad) {
  m.token = r.U64(), m.key = r.U64(), m.port = r.U16();
  // Unlike a Register's port, 0 has no meaning here.
  if (m.port == 0) bad = true;
}
// The second Flag reads the spare byte that Put adds; it must be 0 and is not kept.
void Get(ByteReader& r, RelayBind& m, bool& bad) { m.key = r.U64(), m.side = Flag(r, 1, bad), Flag(r, 0, bad); }
void Get(ByteReader& r, RelayBound& m, bool& bad) {
  m.key = r.U64(), m.side = Flag(r, 1, bad), m.both = Flag(r, 1, bad) == 1;
}
void Get(ByteReader& r, Refused& m, bool& bad) {
  m.nonce = r.U64();
  const uint8_t reason = r.U8();
  // Reasons start at 1 and end at SlowDown. A new last reason must replace it here, or the decoder
  // refuses it.
  if (reason < 1 || reason > static_cast<uint8_t>(CoordRefusal::SlowDown)) bad = true;
  m.reason = static_cast<CoordRefusal>(reason);
}
void Get(ByteReader& r, Redirect& m, bool& bad) { m.nonce = r.U64(), m.peer = Peer(r, bad); }
void Get(ByteReader& r, Cookie& m, bool&) { m.nonce = r.U64(), m.cookie = r.U64(); }

// The record of a type byte, empty; false for a byte that names no type.
template <size_t I = 0>
bool Empty(uint8_t type, CoordMessage& m) {
  // Tries the variant's alternatives in turn, since emplace needs the index at compile time. Type
  // 7 matches at I = 6 and makes a Join; type 0 or 18 matches nothing and runs off the end to
  // false.
  if constexpr (I < std::variant_size_v<CoordMessage>) {
    if (static_cast<size_t>(type) != I + 1) return Empty<I + 1>(type, m);
    m.emplace<I>();
    return true;
  }
  return false;
}

}  // namespace

bool InAlphabet(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '\0' || !std::strchr(CodeAlphabet, text[i])) return false;
  return true;
}

// Compares the magic byte by byte in wire order, after the size so that a shorter datagram is not
// read past its end. Version and type are left to DecodeCoord.
bool IsCoordPacket(const uint8_t* data, size_t size) {
  return size >= 4 && data[0] == 0xff && data[1] == 0xff && data[2] == 'K' && data[3] == 'c';
}

uint64_t PackInvite(const char* invite) {
  uint64_t v = 0;
  for (int i = 0; i < InviteIdLength; ++i) {
    const char* at = invite[i] ? std::strchr(CodeAlphabet, invite[i]) : nullptr;
    if (!at) return 0;
    // Five bits a letter, the first letter highest: "AAAAAAAAAB" gives 1 before the top bit is
    // set.
    v = v << 5 | static_cast<uint64_t>(at - CodeAlphabet);
  }
  // The top bit tells "AAAAAAAAAA", whose letters are all worth 0, from no invite. A character
  // outside the alphabet also gives 0.
  return v | 1ull << 63;  // never 0, whatever the letters
}

// Writes ten characters and no terminator.
void UnpackInvite(uint64_t v, char* invite) {
  const bool none = v == 0;
  // Goes from the last letter to the first, taking the low five bits each time. The tenth step
  // reads bits 45 to 49, so PackInvite's top bit never reaches a letter.
  for (int i = InviteIdLength - 1; i >= 0; --i, v >>= 5) invite[i] = none ? 0 : CodeAlphabet[v & 31];
}

const char* AddressText(uint32_t address, char (&out)[16]) {
  std::snprintf(out, sizeof out, "%u.%u.%u.%u", address >> 24, address >> 16 & 255, address >> 8 & 255, address & 255);
  return out;
}

// The type byte is worked out from the index, so the variant and CoordType must stay in step: 17
// alternatives for Cookie = 17, and Refused, type 15, at index 14.
static_assert(std::variant_size_v<CoordMessage> == static_cast<size_t>(CoordType::Cookie) &&
              std::is_same_v<std::variant_alternative_t<static_cast<size_t>(CoordType::Refused) - 1, CoordMessage>,
                             coord::Refused>);
CoordType TypeOf(const CoordMessage& m) { return static_cast<CoordType>(m.index() + 1); }

// Checks no ranges: a field the decoder would refuse is written as it stands.
size_t EncodeCoord(const CoordMessage& m, uint8_t* out) {
  ByteWriter w{out, CoordMaxBytes};
  w.U32(CoordMagic);
  w.U8(CoordVersion);
  w.U8(static_cast<uint8_t>(TypeOf(m)));
  std::visit([&](const auto& body) { Put(w, body); }, m);
  return w.at;
}

CoordDecoded DecodeCoord(const uint8_t* data, size_t size, CoordMessage& out) {
  if (size > CoordMaxBytes) return CoordDecoded::Oversized;
  ByteReader r{data, size};
  bool bad = false;
  // Fewer than four bytes cannot show a wrong magic, so they count as truncated.
  if (r.U32() != CoordMagic) return r.shortRead ? CoordDecoded::Truncated : CoordDecoded::BadMagic;
  const uint8_t version = r.U8();
  const uint8_t type = r.U8();
  if (r.shortRead) return CoordDecoded::Truncated;
  // Comes before the type is looked at, as another version may number its types differently.
  if (version != CoordVersion) return CoordDecoded::OtherVersion;
  CoordMessage m;
  if (!Empty(type, m)) return CoordDecoded::BadType;
  std::visit([&](auto& body) { Get(r, body, bad); }, m);
  // Comes before `bad`, because a field read past the end says nothing about its range.
  if (r.shortRead) return CoordDecoded::Truncated;
  if (bad) return CoordDecoded::OutOfRange;
  if (r.at != size) return CoordDecoded::TrailingBytes;
  // The only write to `out`: after any failure the caller's message is as it was.
  out = m;
  return CoordDecoded::Ok;
}

}  // namespace net
