/*
 * Turns session messages into datagrams and back. Encode writes a header of magic, version and
 * type byte, then std::visit picks the Put overload for the record in the body; Decode reads the
 * same header, makes an empty record of that type and lets the matching Get fill it. A Get has to
 * read its fields in the order and widths its Put wrote them. Running out of bytes shows in the
 * reader's shortRead flag, often tested only after several reads.
 */
#include "net/protocol.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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
  // Sent ahead of the words so the reader knows which pads follow: pads 0 and 2 pressed give 0x05
  // and then two words.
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
  // Seven bits are read though three are written: a stray bit among 3 to 6 makes the count 8 or
  // more, which the range check refuses.
  m.raw.padCount = countAndLeft & 0x7f;
  m.left = (countAndLeft & 0x80) != 0;
  if (bad || (m.raw.keys & ~KeyMask) != 0 || m.raw.padCount > shell::PadSlots || pressed > 0xf) return false;
  for (int p = 0; p < shell::PadSlots; ++p) {
    if (!(pressed >> p & 1)) continue;
    const uint16_t word = r.U16();
    // PutInput leaves a pad with nothing pressed out of the mask, so a zero word here was not
    // written by it.
    if (word == 0 || (word & ~PadMask) != 0) return false;
    m.raw.pads[p] = word;
  }
  return true;
}

// A column of frames as runs of the same input, each a byte (its length; the top bit
// set where a new input follows), so that held input costs next to nothing. The first
// run may instead repeat the receiver's base; every later run brings an input that
// differs from the one before, so a column has exactly one form. A column is every
// `stride`th input from `at`.
constexpr uint8_t NewInput = 0x80;

// `same` is how many leading frames equal the base, as the caller found it. Five frames with
// `same` 2, then A, A, B, become 0x02, 0x82 and A, 0x81 and B. A run's length has seven bits, so
// `count` must not pass 127.
void PutColumn(ByteWriter& w, const MachineInput* at, int stride, int count, int same) {
  int f = same;
  if (f > 0) w.U8(static_cast<uint8_t>(f));
  while (f < count) {
    int n = 1;
    while (f + n < count && at[(f + n) * stride] == at[f * stride]) ++n;
    w.U8(static_cast<uint8_t>(NewInput | n));
    PutInput(w, at[f * stride]);
    f += n;
  }
}

// Frames that repeat the base are only counted in `same`; their places in `at` are left untouched.
// `same` is written only when such a run comes, so it has to be zero on entry.
bool GetColumn(ByteReader& r, MachineInput* at, int stride, int count, uint8_t& same) {
  int f = 0;
  while (f < count) {
    const uint8_t run = r.U8();
    const int n = run & ~NewInput;
    // A run of zero would not advance, and one longer than what is left would write past the
    // column.
    if (r.shortRead || n == 0 || n > count - f) return false;
    if (!(run & NewInput)) {
      if (f > 0) return false;  // only the first run repeats the base
      same = static_cast<uint8_t>(n);
    } else {
      MachineInput in;
      if (!GetInput(r, in)) return false;
      // Right after the base there is no earlier input to compare with, as those places were never
      // filled; the test on `f` also keeps the index from reaching -1 when `same` is 0.
      if (f > same && in == at[(f - 1) * stride]) return false;  // two runs that are one
      for (int i = 0; i < n; ++i) at[(f + i) * stride] = in;
    }
    f += n;
  }
  return true;
}

// Each type's fields after the header, written; false when they are past their bounds.
bool Put(ByteWriter& w, const Message& m, const Hello& h) {
  w.U32(h.assetSet);
  w.Bytes(h.code, CodeLength);
  if (m.version >= 3) w.U32(h.rules);  // earlier builds ended their hello with the code
  // Each newer field goes at the end under the version that brought it: a version 4 hello stops
  // after `watch`. The conditions in the matching Get have to change together with these.
  if (m.version >= 4) w.U8(h.watch ? 1 : 0);
  if (m.version >= 5) w.U64(h.secret);
  if (m.version >= 6) w.U8(h.nearby ? 1 : 0);
  return true;
}
bool Put(ByteWriter& w, const Message& m, const Start& s) {
  w.U32(m.epoch);
  w.U32(s.seed);
  w.U32(s.frame);
  w.U8(s.you);
  w.U8(s.machines);
  w.U64(s.secret);
  return true;
}
bool Put(ByteWriter& w, const Message&, const Refuse& r) { return w.U8(r.reason), true; }
bool Put(ByteWriter& w, const Message&, const Leaving& l) { return w.U8(l.reason), true; }
bool Put(ByteWriter& w, const Message& m, const Inputs& in) {
  // PutColumn trusts both numbers. A `sameAsBase` above the count would write a run longer than
  // the column, which GetColumn refuses.
  if (in.count > MaxFramesPerPacket || in.sameAsBase > in.count) return false;
  w.Varint(m.epoch);
  w.Varint(in.ack);
  w.Varint(in.first);
  w.U8(in.count);
  w.U8(in.depth);
  PutColumn(w, in.frames, 1, in.count, in.sameAsBase);
  return true;
}
bool Put(ByteWriter& w, const Message& m, const Frames& fr) {
  if (fr.count > MaxFramesPerPacket || fr.machines > MaxMachines) return false;
  for (int c = 0; c < fr.machines; ++c)
    if (fr.sameAsBase[c] > fr.count) return false;
  w.Varint(m.epoch);
  w.Varint(fr.ack);
  w.Varint(fr.first);
  w.U8(fr.count);
  w.U8(fr.machines);
  w.U8(fr.depth);
  w.U8(fr.notWaited ? 1 : 0);
  // Inputs of one frame lie side by side, so a machine's next frame is MaxMachines further on,
  // however many take part. With a column each, one machine's held input stays a single run while
  // others change.
  for (int c = 0; c < fr.machines; ++c) PutColumn(w, &fr.frames[0][c], MaxMachines, fr.count, fr.sameAsBase[c]);
  return true;
}
bool Put(ByteWriter& w, const Message& m, const Hash& h) {
  w.U32(m.epoch);
  w.U32(h.frame);
  w.U64(h.hash);
  return true;
}
bool Put(ByteWriter& w, const Message& m, const Desynced& d) {
  w.U32(m.epoch);
  w.U32(d.frame);
  w.U64(d.hash);
  w.U64(d.otherHash);
  w.U8(d.machine);
  return true;
}
bool Put(ByteWriter& w, const Message&, const Ping& p) { return w.U32(p.sentMs), true; }
bool Put(ByteWriter& w, const Message&, const Pong& p) { return w.U32(p.sentMs), true; }
bool Put(ByteWriter& w, const Message& m, const Piece& p) {
  if (p.length > StateChunkBytes) return false;
  w.U32(m.epoch);
  w.U32(p.frame);
  w.U32(p.total);
  w.U32(p.offset);
  w.U16(p.length);
  w.Bytes(p.chunk, p.length);
  return true;
}
bool Put(ByteWriter& w, const Message& m, const State& s) { return Put(w, m, s.piece); }
bool Put(ByteWriter& w, const Message& m, const Game& g) { return Put(w, m, g.piece); }

// Each type's fields after the header, read and checked: Ok or why not. What is read
// goes into a record of the decoder's own, which the caller gets only whole.
Decoded Get(ByteReader& r, Message& m, Hello& h) {
  h.assetSet = r.U32();
  for (char& c : h.code) c = static_cast<char>(r.U8());
  if (m.version >= 3) h.rules = r.U32();
  if (m.version >= 4) {
    const uint8_t watch = r.U8();
    if (!r.shortRead && watch > 1) return Decoded::OutOfRange;
    h.watch = watch == 1;
  }
  if (m.version >= 5) h.secret = r.U64();
  if (m.version >= 6) {
    const uint8_t nearby = r.U8();
    if (!r.shortRead && nearby > 1) return Decoded::OutOfRange;
    h.nearby = nearby == 1;
  }
  return Decoded::Ok;
}
Decoded Get(ByteReader& r, Message& m, Start& s) {
  m.epoch = r.U32();
  s.seed = r.U32();
  s.frame = r.U32();
  s.you = r.U8();
  s.machines = r.U8();
  s.secret = r.U64();
  // A seat must be below the machine count unless it is Watcher: with 2 machines, 0, 1 or Watcher.
  if (!r.shortRead && (s.machines < 2 || s.machines > MaxMachines || (s.you >= s.machines && s.you != Watcher) ||
                       s.frame > MaxFrame))
    return Decoded::OutOfRange;
  return Decoded::Ok;
}
Decoded Get(ByteReader& r, Message&, Refuse& x) { return x.reason = r.U8(), Decoded::Ok; }
Decoded Get(ByteReader& r, Message&, Leaving& x) { return x.reason = r.U8(), Decoded::Ok; }
// Inputs and Frames share their head: epoch, ack and first as varints, count, the
// columns (Frames only), depth, and whether the receiver is waited for (Frames only).
Decoded GetRange(ByteReader& r, Message& m, uint32_t& ack, uint32_t& first, uint8_t& count, uint8_t* machines,
                 uint8_t& depth, bool* notWaited) {
  bool bad = false;
  m.epoch = r.Varint(bad);
  ack = r.Varint(bad);
  first = r.Varint(bad);
  count = r.U8();
  if (machines) *machines = r.U8();
  const uint8_t columns = machines ? *machines : 1;
  depth = r.U8();
  const uint8_t waited = notWaited ? r.U8() : 0;
  if (notWaited) *notWaited = waited == 1;
  if (r.shortRead) return Decoded::Truncated;
  // Holding `first` this far below MaxFrame means `first` plus a full packet's count cannot pass
  // it. The column bound matters too, as Frames uses it to index its arrays.
  if (bad || waited > 1 || count > MaxFramesPerPacket || columns < 1 || columns > MaxMachines || ack > MaxFrame ||
      first > MaxFrame - MaxFramesPerPacket)
    return Decoded::OutOfRange;
  return Decoded::Ok;
}
Decoded Get(ByteReader& r, Message& m, Inputs& in) {
  if (const Decoded d = GetRange(r, m, in.ack, in.first, in.count, nullptr, in.depth, nullptr); d != Decoded::Ok)
    return d;
  if (!GetColumn(r, in.frames, 1, in.count, in.sameAsBase))
    return r.shortRead ? Decoded::Truncated : Decoded::OutOfRange;
  return Decoded::Ok;
}
Decoded Get(ByteReader& r, Message& m, Frames& fr) {
  if (const Decoded d = GetRange(r, m, fr.ack, fr.first, fr.count, &fr.machines, fr.depth, &fr.notWaited);
      d != Decoded::Ok)
    return d;
  for (int c = 0; c < fr.machines; ++c)
    if (!GetColumn(r, &fr.frames[0][c], MaxMachines, fr.count, fr.sameAsBase[c]))
      return r.shortRead ? Decoded::Truncated : Decoded::OutOfRange;
  return Decoded::Ok;
}
Decoded Get(ByteReader& r, Message& m, Hash& h) {
  m.epoch = r.U32();
  h.frame = r.U32();
  h.hash = r.U64();
  // A bad frame in a cut-off record counts as Truncated; a cut that leaves the frame in range is
  // caught by Decode's own shortRead test.
  if (h.frame > MaxFrame) return r.shortRead ? Decoded::Truncated : Decoded::OutOfRange;
  return Decoded::Ok;
}
Decoded Get(ByteReader& r, Message& m, Desynced& d) {
  m.epoch = r.U32();
  d.frame = r.U32();
  d.hash = r.U64();
  d.otherHash = r.U64();
  d.machine = r.U8();
  if (d.machine >= MaxMachines || d.frame > MaxFrame) return r.shortRead ? Decoded::Truncated : Decoded::OutOfRange;
  return Decoded::Ok;
}
Decoded Get(ByteReader& r, Message&, Ping& p) { return p.sentMs = r.U32(), Decoded::Ok; }
Decoded Get(ByteReader& r, Message&, Pong& p) { return p.sentMs = r.U32(), Decoded::Ok; }
Decoded Get(ByteReader& r, Message& m, Piece& p) {
  m.epoch = r.U32();
  p.frame = r.U32();
  p.total = r.U32();
  p.offset = r.U32();
  p.length = r.U16();
  if (r.shortRead) return Decoded::Truncated;
  // `offset` is known to be below `total` before the subtraction, so it cannot wrap. The last
  // piece may be short: with 10 bytes left after `offset`, a length of 11 is refused.
  if (p.frame > MaxFrame || p.total > MaxStateBytes || p.length == 0 || p.length > StateChunkBytes ||
      p.offset % StateChunkBytes != 0 || p.offset >= p.total || p.length > p.total - p.offset)
    return Decoded::OutOfRange;
  if (!r.Take(p.length)) return Decoded::Truncated;
  std::memcpy(p.chunk, r.data + r.at, p.length);
  r.at += p.length;
  return Decoded::Ok;
}
Decoded Get(ByteReader& r, Message& m, State& s) { return Get(r, m, s.piece); }
Decoded Get(ByteReader& r, Message& m, Game& g) { return Get(r, m, g.piece); }

// The record of a type byte, empty; false for a byte that names no type.
template <size_t I = 0>
bool Empty(uint8_t type, Body& body) {
  if constexpr (I < std::variant_size_v<Body>) {
    if (static_cast<size_t>(type) != I + 1) return Empty<I + 1>(type, body);
    body.emplace<I>();
    return true;
  }
  return false;
}

}  // namespace

// The first wording speaks of the guest, the second to it. Get accepts any reason byte from a
// packet, so one that names no reason yields empty words here.
RefusalWords WordsFor(uint8_t reason) {
  switch (static_cast<RefuseReason>(reason)) {
    case RefuseReason::WrongCode: return {"a wrong session code", "the session code is wrong"};
    case RefuseReason::Full: return {"the session is full", "the session is full"};
    case RefuseReason::Version: return {"a different protocol version", "the host runs a different protocol version"};
    case RefuseReason::AssetSet: return {"a different asset set", "the host has a different asset set"};
    case RefuseReason::Rules: return {"another version of the game", "another version of the game"};
    case RefuseReason::WatchOnly:
      return {"it asked to play with the watch code",
              "that is the watch code, which only lets a machine watch (use it with --watch)"};
  }
  return {};
}

// TypeOf and Empty tie a variant index to a type byte by adding 1, so Body's alternatives must
// stand in MsgType's order. This checks the count and Desync's place; two others swapped would
// still compile.
static_assert(std::variant_size_v<Body> == static_cast<size_t>(MsgType::Game) &&
              std::is_same_v<std::variant_alternative_t<static_cast<size_t>(MsgType::Desync) - 1, Body>, Desynced>);
MsgType TypeOf(const Message& m) { return static_cast<MsgType>(m.body.index() + 1); }

Body RecordOf(MsgType type) {
  Body body;
  Empty(static_cast<uint8_t>(type), body);
  return body;
}

// Cuts an input down to what PutInput can carry, so a sender can use the values its receivers
// decode. The count is clamped first because PutInput keeps just three bits of it and would send 9
// as 1.
shell::RawInput OnWire(const shell::RawInput& raw) {
  shell::RawInput out;
  out.keys = raw.keys & KeyMask;
  out.padCount = std::clamp(raw.padCount, 0, shell::PadSlots);
  for (int p = 0; p < shell::PadSlots; ++p) out.pads[p] = raw.pads[p] & static_cast<int>(PadMask);
  return out;
}

// `out` needs room for MaxPacketBytes. On a return of 0 part of a packet may already be in it, so
// those bytes are not to be sent.
size_t Encode(const Message& m, uint8_t* out) {
  ByteWriter w{out, static_cast<size_t>(MaxPacketBytes)};
  w.U32(Magic);
  w.U8(m.version);
  w.U8(static_cast<uint8_t>(TypeOf(m)));
  const bool inBounds = std::visit([&](const auto& body) { return Put(w, m, body); }, m.body);
  return !inBounds || w.full ? 0 : w.at;
}

Decoded Decode(const uint8_t* data, size_t size, Message& out) {
  if (size > static_cast<size_t>(MaxPacketBytes)) return Decoded::Oversized;
  ByteReader r{data, size};
  if (r.U32() != Magic) return r.shortRead ? Decoded::Truncated : Decoded::BadMagic;
  Message m;
  m.version = r.U8();
  const uint8_t type = r.U8();
  if (r.shortRead) return Decoded::Truncated;
  if (!Empty(type, m.body)) return Decoded::BadType;
  // Hello and Refuse keep their layout in every version, so a build that differs is told so.
  if (m.version != ProtocolVersion && TypeOf(m) != MsgType::Hello && TypeOf(m) != MsgType::Refuse)
    return Decoded::OtherVersion;
  // A Get may return Ok after running out of bytes, so shortRead is tested again before the end
  // position. `out` is replaced only once all of these have passed.
  if (const Decoded d = std::visit([&](auto& body) { return Get(r, m, body); }, m.body); d != Decoded::Ok) return d;
  if (r.shortRead) return Decoded::Truncated;
  if (r.at != size) return Decoded::TrailingBytes;
  out = std::move(m);
  return Decoded::Ok;
}

}  // namespace net
