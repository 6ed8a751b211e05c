#include "net/coordinator_protocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/bytes.h"

namespace net {

namespace {

void Invite(ByteWriter& w, const char* s) { w.Bytes(s, InviteIdLength); }
void Peer(ByteWriter& w, const Endpoint& e) { w.U32(e.address), w.U16(e.port); }
void PadTo(ByteWriter& w, size_t n) {
  while (w.at < n && !w.full) w.U8(0);
}

// A coordinator packet's fields that must also be in range: `bad` when one is not.
void Invite(ByteReader& r, char* s, bool& bad, bool mayBeNone = false) {
  for (int i = 0; i < InviteIdLength; ++i) s[i] = static_cast<char>(r.U8());
  if (r.shortRead || InAlphabet(s, InviteIdLength)) return;
  if (!mayBeNone || std::any_of(s, s + InviteIdLength, [](char c) { return c != 0; })) bad = true;
}
Endpoint Peer(ByteReader& r, bool& bad) {
  Endpoint e;
  e.address = r.U32();
  e.port = r.U16();
  if (e.address == 0 || e.port == 0) bad = true;
  return e;
}
uint8_t Flag(ByteReader& r, uint8_t last, bool& bad) {
  const uint8_t v = r.U8();
  if (v > last) bad = true;
  return v;
}
// The padding of a request: zeros up to its length, and none past it.
void Padding(ByteReader& r, bool& bad) {
  if (r.shortRead) return;
  if (r.size < CoordRequestBytes) return void(r.shortRead = true);
  for (; r.at < CoordRequestBytes; ++r.at)
    if (r.data[r.at] != 0) bad = true;
}

}  // namespace

bool InAlphabet(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '\0' || !std::strchr(CodeAlphabet, text[i])) return false;
  return true;
}

bool IsCoordPacket(const uint8_t* data, size_t size) {
  return size >= 4 && data[0] == 0xff && data[1] == 0xff && data[2] == 'K' && data[3] == 'c';
}

uint64_t PackInvite(const char* invite) {
  uint64_t v = 0;
  for (int i = 0; i < InviteIdLength; ++i) {
    const char* at = invite[i] ? std::strchr(CodeAlphabet, invite[i]) : nullptr;
    if (!at) return 0;
    v = v << 5 | static_cast<uint64_t>(at - CodeAlphabet);
  }
  return v | 1ull << 63;  // never 0, whatever the letters
}

void UnpackInvite(uint64_t v, char* invite) {
  const bool none = v == 0;
  for (int i = InviteIdLength - 1; i >= 0; --i, v >>= 5) invite[i] = none ? 0 : CodeAlphabet[v & 31];
}

const char* AddressText(uint32_t address, char (&out)[16]) {
  std::snprintf(out, sizeof out, "%u.%u.%u.%u", address >> 24, address >> 16 & 255, address >> 8 & 255, address & 255);
  return out;
}

size_t EncodeCoord(const CoordMessage& m, uint8_t* out) {
  ByteWriter w{out, CoordMaxBytes};
  w.U32(CoordMagic);
  w.U8(CoordVersion);
  w.U8(static_cast<uint8_t>(m.type));
  switch (m.type) {
    case CoordType::Register:
      w.U64(m.nonce), w.U16(m.port), Invite(w, m.invite), w.U64(m.key), w.U64(m.cookie), PadTo(w, CoordRequestBytes);
      break;
    case CoordType::Registered: w.U64(m.nonce), Invite(w, m.invite), w.U64(m.key); break;
    case CoordType::KeepAlive:
    case CoordType::Unregister: Invite(w, m.invite), w.U64(m.key); break;
    case CoordType::Probe: w.U64(m.nonce), w.U8(m.side); break;
    case CoordType::ProbeSeen: Invite(w, m.invite), w.U64(m.key), w.U8(m.side); break;
    case CoordType::Join: w.U64(m.nonce), Invite(w, m.invite), w.U64(m.cookie), PadTo(w, CoordRequestBytes); break;
    case CoordType::Introduce: w.U64(m.nonce), w.U64(m.token), w.U8(m.route), Peer(w, m.peer); break;
    case CoordType::Incoming: w.U64(m.token), w.U64(m.key), w.U8(m.route), Peer(w, m.peer); break;
    case CoordType::Punch: w.U64(m.token), w.U8(m.side); break;
    case CoordType::RelayAsk: w.U64(m.token), PadTo(w, CoordRequestBytes); break;
    case CoordType::RelayOffer: w.U64(m.token), w.U64(m.key), w.U16(m.port); break;
    case CoordType::RelayBind: w.U64(m.key), w.U8(m.side), w.U8(0); break;  // as long as its answer
    case CoordType::RelayBound: w.U64(m.key), w.U8(m.side), w.U8(m.both); break;
    case CoordType::Refused: w.U64(m.nonce), w.U8(m.reason); break;
    case CoordType::Redirect: w.U64(m.nonce), Peer(w, m.peer); break;
    case CoordType::Cookie: w.U64(m.nonce), w.U64(m.cookie); break;
  }
  return w.at;
}

CoordDecoded DecodeCoord(const uint8_t* data, size_t size, CoordMessage& out) {
  if (size > CoordMaxBytes) return CoordDecoded::Oversized;
  ByteReader r{data, size};
  bool bad = false;
  if (r.U32() != CoordMagic) return r.shortRead ? CoordDecoded::Truncated : CoordDecoded::BadMagic;
  const uint8_t version = r.U8();
  const uint8_t type = r.U8();
  if (r.shortRead) return CoordDecoded::Truncated;
  if (version != CoordVersion) return CoordDecoded::OtherVersion;
  if (type < static_cast<uint8_t>(CoordType::Register) || type > static_cast<uint8_t>(CoordType::Cookie))
    return CoordDecoded::BadType;
  CoordMessage m;
  m.type = static_cast<CoordType>(type);
  switch (m.type) {
    case CoordType::Register:
      m.nonce = r.U64(), m.port = r.U16(), Invite(r, m.invite, bad, true), m.key = r.U64(), m.cookie = r.U64();
      Padding(r, bad);
      break;
    case CoordType::Registered: m.nonce = r.U64(), Invite(r, m.invite, bad), m.key = r.U64(); break;
    case CoordType::KeepAlive:
    case CoordType::Unregister: Invite(r, m.invite, bad), m.key = r.U64(); break;
    case CoordType::Probe: m.nonce = r.U64(), m.side = Flag(r, 1, bad); break;
    case CoordType::ProbeSeen: Invite(r, m.invite, bad), m.key = r.U64(), m.side = Flag(r, 1, bad); break;
    case CoordType::Join: m.nonce = r.U64(), Invite(r, m.invite, bad), m.cookie = r.U64(), Padding(r, bad); break;
    case CoordType::Introduce:
    case CoordType::Incoming:
      if (m.type == CoordType::Introduce) m.nonce = r.U64();
      m.token = r.U64();
      if (m.type == CoordType::Incoming) m.key = r.U64();
      m.route = r.U8();
      if (m.route != static_cast<uint8_t>(CoordRoute::Direct) && m.route != static_cast<uint8_t>(CoordRoute::Punch))
        bad = true;
      m.peer = Peer(r, bad);
      break;
    case CoordType::Punch: m.token = r.U64(), m.side = Flag(r, 1, bad); break;
    case CoordType::RelayAsk: m.token = r.U64(), Padding(r, bad); break;
    case CoordType::RelayOffer:
      m.token = r.U64(), m.key = r.U64(), m.port = r.U16();
      if (m.port == 0) bad = true;
      break;
    case CoordType::RelayBind: m.key = r.U64(), m.side = Flag(r, 1, bad), Flag(r, 0, bad); break;
    case CoordType::RelayBound: m.key = r.U64(), m.side = Flag(r, 1, bad), m.both = Flag(r, 1, bad); break;
    case CoordType::Refused:
      m.nonce = r.U64(), m.reason = r.U8();
      if (m.reason < 1 || m.reason > static_cast<uint8_t>(CoordRefusal::SlowDown)) bad = true;
      break;
    case CoordType::Redirect: m.nonce = r.U64(), m.peer = Peer(r, bad); break;
    case CoordType::Cookie: m.nonce = r.U64(), m.cookie = r.U64(); break;
  }
  if (r.shortRead) return CoordDecoded::Truncated;
  if (bad) return CoordDecoded::OutOfRange;
  if (r.at != size) return CoordDecoded::TrailingBytes;
  out = m;
  return CoordDecoded::Ok;
}

}  // namespace net
