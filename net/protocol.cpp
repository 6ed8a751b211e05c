#include "net/protocol.h"

#include <algorithm>
#include <cstring>

#include "net/bytes.h"

namespace net {

namespace {

constexpr uint32_t KeyMask = (1u << shell::GameKeyCount) - 1;
constexpr uint32_t PadMask = 0x3fff;  // every bit a pad input has

// A raw input in 3 to 13 bytes: keys, pad count and left flag, which pads are
// pressed, then only those pads' words.
void PutInput(ByteWriter& w, const MachineInput& m) {
  w.Varint(m.raw.keys & KeyMask);
  w.U8(static_cast<uint8_t>((m.raw.padCount & 7) | (m.left ? 0x80 : 0)));
  uint8_t pressed = 0;
  for (int p = 0; p < shell::PadSlots; ++p)
    if ((m.raw.pads[p] & PadMask) != 0) pressed |= static_cast<uint8_t>(1 << p);
  w.U8(pressed);
  for (int p = 0; p < shell::PadSlots; ++p)
    if (pressed >> p & 1) w.U16(static_cast<uint16_t>(m.raw.pads[p] & PadMask));
}

bool GetInput(ByteReader& r, MachineInput& m) {
  m = MachineInput{};
  bool bad = false;
  m.raw.keys = r.Varint(bad);
  const uint8_t countAndLeft = r.U8();
  const uint8_t pressed = r.U8();
  m.raw.padCount = countAndLeft & 0x7f;
  m.left = (countAndLeft & 0x80) != 0;
  if (bad || (m.raw.keys & ~KeyMask) != 0 || m.raw.padCount > shell::PadSlots || pressed > 0xf) return false;
  for (int p = 0; p < shell::PadSlots; ++p) {
    if (!(pressed >> p & 1)) continue;
    const uint16_t word = r.U16();
    if (word == 0 || (word & ~PadMask) != 0) return false;
    m.raw.pads[p] = word;
  }
  return true;
}

// A column of frames as runs of the same input, each a byte (its length; the top bit
// set where a new input follows), so that held input costs next to nothing. The first
// run may instead repeat the receiver's base; every later run brings an input that
// differs from the one before, so a column has exactly one form.
constexpr uint8_t NewInput = 0x80;

void PutColumn(ByteWriter& w, const Message& m, int c) {
  int f = m.sameAsBase[c];
  if (f > 0) w.U8(static_cast<uint8_t>(f));
  while (f < m.count) {
    int n = 1;
    while (f + n < m.count && m.frames[f + n][c] == m.frames[f][c]) ++n;
    w.U8(static_cast<uint8_t>(NewInput | n));
    PutInput(w, m.frames[f][c]);
    f += n;
  }
}

bool GetColumn(ByteReader& r, Message& m, int c) {
  int f = 0;
  while (f < m.count) {
    const uint8_t run = r.U8();
    const int n = run & ~NewInput;
    if (r.shortRead || n == 0 || n > m.count - f) return false;
    if (!(run & NewInput)) {
      if (f > 0) return false;  // only the first run repeats the base
      m.sameAsBase[c] = static_cast<uint8_t>(n);
    } else {
      MachineInput in;
      if (!GetInput(r, in)) return false;
      if (f > m.sameAsBase[c] && in == m.frames[f - 1][c]) return false;  // two runs that are one
      for (int i = 0; i < n; ++i) m.frames[f + i][c] = in;
    }
    f += n;
  }
  return true;
}

}  // namespace

shell::RawInput OnWire(const shell::RawInput& raw) {
  shell::RawInput out;
  out.keys = raw.keys & KeyMask;
  out.padCount = std::clamp(raw.padCount, 0, shell::PadSlots);
  for (int p = 0; p < shell::PadSlots; ++p) out.pads[p] = raw.pads[p] & static_cast<int>(PadMask);
  return out;
}

size_t Encode(const Message& m, uint8_t* out) {
  ByteWriter w{out, static_cast<size_t>(MaxPacketBytes)};
  w.U32(Magic);
  w.U8(m.version);
  w.U8(static_cast<uint8_t>(m.type));
  switch (m.type) {
    case MsgType::Hello:
      w.U32(m.assetSet);
      w.Bytes(m.code, CodeLength);
      if (m.version >= 3) w.U32(m.rules);  // earlier builds ended their hello with the code
      if (m.version >= 4) w.U8(m.watch ? 1 : 0);
      if (m.version >= 5) w.U64(m.secret);
      break;
    case MsgType::Refuse:
    case MsgType::Leave: w.U8(m.reason); break;
    case MsgType::Start:
      w.U32(m.epoch);
      w.U32(m.seed);
      w.U32(m.frame);
      w.U8(m.you);
      w.U8(m.machines);
      w.U64(m.secret);
      break;
    case MsgType::Inputs:
    case MsgType::Frames: {
      const bool frames = m.type == MsgType::Frames;
      const int columns = frames ? m.machines : 1;
      if (m.count > MaxFramesPerPacket || (frames && m.machines > MaxMachines)) return 0;
      for (int c = 0; c < columns; ++c)
        if (m.sameAsBase[c] > m.count) return 0;
      w.Varint(m.epoch);
      w.Varint(m.ack);
      w.Varint(m.first);
      w.U8(m.count);
      if (frames) w.U8(m.machines);
      w.U8(m.depth);
      if (frames) w.U8(m.notWaited ? 1 : 0);
      for (int c = 0; c < columns; ++c) PutColumn(w, m, c);
      break;
    }
    case MsgType::Hash:
    case MsgType::Desync:
      w.U32(m.epoch);
      w.U32(m.frame);
      w.U64(m.hash);
      if (m.type == MsgType::Desync) {
        w.U64(m.otherHash);
        w.U8(m.machine);
      }
      break;
    case MsgType::Ping:
    case MsgType::Pong: w.U32(m.frame); break;
    case MsgType::State:
    case MsgType::Game:
      if (m.length > StateChunkBytes) return 0;
      w.U32(m.epoch);
      w.U32(m.frame);
      w.U32(m.total);
      w.U32(m.offset);
      w.U16(m.length);
      w.Bytes(m.chunk, m.length);
      break;
  }
  return w.full ? 0 : w.at;
}

Decoded Decode(const uint8_t* data, size_t size, Message& out) {
  if (size > static_cast<size_t>(MaxPacketBytes)) return Decoded::Oversized;
  ByteReader r{data, size};
  if (r.U32() != Magic) return r.shortRead ? Decoded::Truncated : Decoded::BadMagic;
  Message m;
  m.version = r.U8();
  const uint8_t type = r.U8();
  if (r.shortRead) return Decoded::Truncated;
  if (type < static_cast<uint8_t>(MsgType::Hello) || type > static_cast<uint8_t>(MsgType::Game)) return Decoded::BadType;
  m.type = static_cast<MsgType>(type);
  // Hello and Refuse keep their layout in every version, so a build that differs is told so.
  if (m.version != ProtocolVersion && m.type != MsgType::Hello && m.type != MsgType::Refuse)
    return Decoded::OtherVersion;
  switch (m.type) {
    case MsgType::Hello:
      m.assetSet = r.U32();
      for (char& c : m.code) c = static_cast<char>(r.U8());
      if (m.version >= 3) m.rules = r.U32();
      if (m.version >= 4) {
        const uint8_t watch = r.U8();
        if (!r.shortRead && watch > 1) return Decoded::OutOfRange;
        m.watch = watch == 1;
      }
      if (m.version >= 5) m.secret = r.U64();
      break;
    case MsgType::Refuse:
    case MsgType::Leave: m.reason = r.U8(); break;
    case MsgType::Start:
      m.epoch = r.U32();
      m.seed = r.U32();
      m.frame = r.U32();
      m.you = r.U8();
      m.machines = r.U8();
      m.secret = r.U64();
      if (!r.shortRead && (m.machines < 2 || m.machines > MaxMachines || (m.you >= m.machines && m.you != Watcher) || m.frame > MaxFrame))
        return Decoded::OutOfRange;
      break;
    case MsgType::Inputs:
    case MsgType::Frames: {
      const bool frames = m.type == MsgType::Frames;
      bool bad = false;
      m.epoch = r.Varint(bad);
      m.ack = r.Varint(bad);
      m.first = r.Varint(bad);
      m.count = r.U8();
      m.machines = frames ? r.U8() : 1;
      m.depth = r.U8();
      const uint8_t notWaited = frames ? r.U8() : 0;
      m.notWaited = notWaited == 1;
      if (r.shortRead) return Decoded::Truncated;
      if (bad || notWaited > 1 || m.count > MaxFramesPerPacket || m.machines < 1 || m.machines > MaxMachines || m.ack > MaxFrame ||
          m.first > MaxFrame - MaxFramesPerPacket)
        return Decoded::OutOfRange;
      for (int c = 0; c < m.machines; ++c)
        if (!GetColumn(r, m, c)) return r.shortRead ? Decoded::Truncated : Decoded::OutOfRange;
      if (!frames) m.machines = 0;
      break;
    }
    case MsgType::Hash:
    case MsgType::Desync:
      m.epoch = r.U32();
      m.frame = r.U32();
      m.hash = r.U64();
      if (m.type == MsgType::Desync) {
        m.otherHash = r.U64();
        m.machine = r.U8();
        if (m.machine >= MaxMachines) return r.shortRead ? Decoded::Truncated : Decoded::OutOfRange;
      }
      if (m.frame > MaxFrame) return r.shortRead ? Decoded::Truncated : Decoded::OutOfRange;
      break;
    case MsgType::Ping:
    case MsgType::Pong: m.frame = r.U32(); break;
    case MsgType::State:
    case MsgType::Game:
      m.epoch = r.U32();
      m.frame = r.U32();
      m.total = r.U32();
      m.offset = r.U32();
      m.length = r.U16();
      if (r.shortRead) return Decoded::Truncated;
      if (m.frame > MaxFrame || m.total > MaxStateBytes || m.length == 0 || m.length > StateChunkBytes ||
          m.offset % StateChunkBytes != 0 || m.offset >= m.total || m.length > m.total - m.offset)
        return Decoded::OutOfRange;
      if (!r.Take(m.length)) return Decoded::Truncated;
      std::memcpy(m.chunk, data + r.at, m.length);
      r.at += m.length;
      break;
  }
  if (r.shortRead) return Decoded::Truncated;
  if (r.at != size) return Decoded::TrailingBytes;
  out = m;
  return Decoded::Ok;
}

}  // namespace net
