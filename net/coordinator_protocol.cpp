#include "net/coordinator_protocol.h"

#include <cstdio>
#include <cstring>

namespace net {

namespace {

struct Writer {
  uint8_t* out;
  size_t at = 0;
  void U8(uint8_t v) { out[at++] = v; }
  void U16(uint16_t v) { U8(static_cast<uint8_t>(v)), U8(static_cast<uint8_t>(v >> 8)); }
  void U32(uint32_t v) { U16(static_cast<uint16_t>(v)), U16(static_cast<uint16_t>(v >> 16)); }
  void U64(uint64_t v) { U32(static_cast<uint32_t>(v)), U32(static_cast<uint32_t>(v >> 32)); }
  void Invite(const char* s) {
    std::memcpy(out + at, s, InviteIdLength);
    at += InviteIdLength;
  }
  void Peer(const Endpoint& e) { U32(e.address), U16(e.port); }
  void PadTo(size_t n) {
    while (at < n) U8(0);
  }
};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool shortRead = false;
  bool bad = false;
  uint8_t U8() {
    if (shortRead || at >= size) return shortRead = true, 0;
    return data[at++];
  }
  uint16_t U16() {
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | U8() << 8);
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | static_cast<uint32_t>(U16()) << 16;
  }
  uint64_t U64() {
    const uint64_t lo = U32();
    return lo | static_cast<uint64_t>(U32()) << 32;
  }
  void Invite(char* s) {
    for (int i = 0; i < InviteIdLength; ++i) s[i] = static_cast<char>(U8());
    if (!shortRead && !InAlphabet(s, InviteIdLength)) bad = true;
  }
  Endpoint Peer() {
    Endpoint e;
    e.address = U32();
    e.port = U16();
    if (e.address == 0 || e.port == 0) bad = true;
    return e;
  }
  uint8_t Flag(uint8_t last) {
    const uint8_t v = U8();
    if (v > last) bad = true;
    return v;
  }
  // The padding of a request: zeros up to its length, and none past it.
  void Padding() {
    if (shortRead) return;
    if (size < CoordRequestBytes) return void(shortRead = true);
    for (; at < CoordRequestBytes; ++at)
      if (data[at] != 0) bad = true;
  }
};

}  // namespace

bool InAlphabet(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '\0' || !std::strchr(CodeAlphabet, text[i])) return false;
  return true;
}

bool IsCoordPacket(const uint8_t* data, size_t size) {
  return size >= 4 && data[0] == 0xff && data[1] == 0xff && data[2] == 'K' && data[3] == 'c';
}

const char* AddressText(uint32_t address, char (&out)[16]) {
  std::snprintf(out, sizeof out, "%u.%u.%u.%u", address >> 24, address >> 16 & 255, address >> 8 & 255, address & 255);
  return out;
}

size_t EncodeCoord(const CoordMessage& m, uint8_t* out) {
  Writer w{out};
  w.U32(CoordMagic);
  w.U8(CoordVersion);
  w.U8(static_cast<uint8_t>(m.type));
  switch (m.type) {
    case CoordType::Register: w.U64(m.nonce), w.U16(m.port), w.PadTo(CoordRequestBytes); break;
    case CoordType::Registered: w.U64(m.nonce), w.Invite(m.invite), w.U64(m.key); break;
    case CoordType::KeepAlive:
    case CoordType::Unregister: w.Invite(m.invite), w.U64(m.key); break;
    case CoordType::Probe: w.U64(m.nonce), w.U8(m.side); break;
    case CoordType::ProbeSeen: w.Invite(m.invite), w.U64(m.key), w.U8(m.side); break;
    case CoordType::Join: w.U64(m.nonce), w.Invite(m.invite), w.PadTo(CoordRequestBytes); break;
    case CoordType::Introduce: w.U64(m.nonce), w.U64(m.token), w.U8(m.route), w.Peer(m.peer); break;
    case CoordType::Incoming: w.U64(m.token), w.U64(m.key), w.U8(m.route), w.Peer(m.peer); break;
    case CoordType::Punch: w.U64(m.token), w.U8(m.side); break;
    case CoordType::RelayAsk: w.U64(m.token), w.PadTo(CoordRequestBytes); break;
    case CoordType::RelayOffer: w.U64(m.token), w.U64(m.key), w.U16(m.port); break;
    case CoordType::RelayBind: w.U64(m.key), w.U8(m.side); break;
    case CoordType::RelayBound: w.U64(m.key), w.U8(m.side), w.U8(m.both); break;
    case CoordType::Refused: w.U64(m.nonce), w.U8(m.reason); break;
    case CoordType::Redirect: w.U64(m.nonce), w.Peer(m.peer); break;
  }
  return w.at;
}

CoordDecoded DecodeCoord(const uint8_t* data, size_t size, CoordMessage& out) {
  if (size > CoordMaxBytes) return CoordDecoded::Oversized;
  Reader r{data, size};
  if (r.U32() != CoordMagic) return r.shortRead ? CoordDecoded::Truncated : CoordDecoded::BadMagic;
  const uint8_t version = r.U8();
  const uint8_t type = r.U8();
  if (r.shortRead) return CoordDecoded::Truncated;
  if (version != CoordVersion) return CoordDecoded::OtherVersion;
  if (type < static_cast<uint8_t>(CoordType::Register) || type > static_cast<uint8_t>(CoordType::Redirect))
    return CoordDecoded::BadType;
  CoordMessage m;
  m.type = static_cast<CoordType>(type);
  switch (m.type) {
    case CoordType::Register: m.nonce = r.U64(), m.port = r.U16(), r.Padding(); break;
    case CoordType::Registered: m.nonce = r.U64(), r.Invite(m.invite), m.key = r.U64(); break;
    case CoordType::KeepAlive:
    case CoordType::Unregister: r.Invite(m.invite), m.key = r.U64(); break;
    case CoordType::Probe: m.nonce = r.U64(), m.side = r.Flag(1); break;
    case CoordType::ProbeSeen: r.Invite(m.invite), m.key = r.U64(), m.side = r.Flag(1); break;
    case CoordType::Join: m.nonce = r.U64(), r.Invite(m.invite), r.Padding(); break;
    case CoordType::Introduce:
    case CoordType::Incoming:
      if (m.type == CoordType::Introduce) m.nonce = r.U64();
      m.token = r.U64();
      if (m.type == CoordType::Incoming) m.key = r.U64();
      m.route = r.U8();
      if (m.route != static_cast<uint8_t>(CoordRoute::Direct) && m.route != static_cast<uint8_t>(CoordRoute::Punch))
        r.bad = true;
      m.peer = r.Peer();
      break;
    case CoordType::Punch: m.token = r.U64(), m.side = r.Flag(1); break;
    case CoordType::RelayAsk: m.token = r.U64(), r.Padding(); break;
    case CoordType::RelayOffer:
      m.token = r.U64(), m.key = r.U64(), m.port = r.U16();
      if (m.port == 0) r.bad = true;
      break;
    case CoordType::RelayBind: m.key = r.U64(), m.side = r.Flag(1); break;
    case CoordType::RelayBound: m.key = r.U64(), m.side = r.Flag(1), m.both = r.Flag(1); break;
    case CoordType::Refused:
      m.nonce = r.U64(), m.reason = r.U8();
      if (m.reason < 1 || m.reason > static_cast<uint8_t>(CoordRefusal::SlowDown)) r.bad = true;
      break;
    case CoordType::Redirect: m.nonce = r.U64(), m.peer = r.Peer(); break;
  }
  if (r.shortRead) return CoordDecoded::Truncated;
  if (r.bad) return CoordDecoded::OutOfRange;
  if (r.at != size) return CoordDecoded::TrailingBytes;
  out = m;
  return CoordDecoded::Ok;
}

}  // namespace net
