// The one encoder and the one decoder of everything machines send each other. Every
// packet starts with the magic, the protocol version and the message type; the decoder
// checks every length and range and keeps nothing from a packet it refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

#include "shell/input.h"

namespace net {

constexpr uint32_t Magic = 0x4e424c4b;  // "KLBN" little-endian
constexpr uint8_t ProtocolVersion = 6;
constexpr int MaxMachines = 4;
constexpr int MaxFramesPerPacket = 32;  // a round trip of 250 ms and some jitter
constexpr int MaxPacketBytes = 1200;  // one datagram on any path
constexpr uint32_t MaxFrame = 1u << 30;
constexpr int CodeLength = 6;
constexpr int StateChunkBytes = 1024;       // of a saved game, in one packet
constexpr uint32_t MaxStateBytes = 1 << 16;  // a saved game is about 25 KB
constexpr int MaxWatchers = 8;
constexpr uint8_t Watcher = 0xff;  // a start's `you` for a machine that only watches

enum class MsgType : uint8_t { Hello = 1, Start, Refuse, Inputs, Frames, Hash, Desync, Leave, Ping, Pong, State, Game };

// 5 refused a join away from the title, before machines could join at any moment.
enum class RefuseReason : uint8_t { WrongCode = 1, Full, Version, AssetSet, Rules = 6, WatchOnly };

// The words for each reason, the one table of them: what the host's line says of the
// machine it turned away, and what the machine turned away is told. A reason this build
// has no words for (a later version's) gives nullptr for both.
struct RefusalWords {
  const char* host = nullptr;
  const char* guest = nullptr;
};
RefusalWords WordsFor(uint8_t reason);

// One machine's input for one frame. `left`: the machine is gone and stands for
// nothing but the pad slots it held.
struct MachineInput {
  shell::RawInput raw;
  bool left = false;
  bool operator==(const MachineInput&) const = default;
};

// Each message type's own fields, as they go on the wire, with their bounds: the
// decoder accepts nothing outside them.

// guest → host: the asset set, code, rules it plays by and its seat's secret if it has one;
// `nearby`: it found the host on its own network and has no code.
// Its layout grew with the versions and each version's is still read, so that a build
// that differs is told so.
struct Hello {
  uint32_t assetSet = 0;
  char code[CodeLength] = {};
  uint32_t rules = 0;   // a fingerprint of the rules this build plays by; from version 3 on
  bool watch = false;   // it only watches; from version 4 on
  uint64_t secret = 0;  // the secret of the seat it had (0: none); from version 5 on
  bool nearby = false;  // from version 6 on
  bool operator==(const Hello&) const = default;
};

// host → guest: welcome; it plays from `frame` (at most MaxFrame) on, from the game sent
// it. `machines` 2 to MaxMachines; `you` below it, or Watcher for a machine that only
// watches; `secret`: the one of the seat it is given, which alone takes that seat back.
struct Start {
  uint32_t seed = 0;
  uint32_t frame = 0;
  uint8_t you = 0;
  uint8_t machines = 0;
  uint64_t secret = 0;
  bool operator==(const Start&) const = default;
};

// host → guest: why not (a RefuseReason; any byte, a later version may have more).
struct Refuse {
  uint8_t reason = 0;
  bool operator==(const Refuse&) const = default;
};

// guest → host: that machine's inputs for frames [first, first + count), count at most
// MaxFramesPerPacket and first at most MaxFrame - MaxFramesPerPacket; ack (at most
// MaxFrame): the first frame the sender still waits for from the receiver. `sameAsBase`
// of the frames from `first` on hold what the receiver already has for frame
// `first - 1` (the sender's base): they cost a byte and are left empty here for the
// receiver to fill in. `depth`: how far the sender plays ahead of its confirmed frames,
// in quarter frames.
struct Inputs {
  uint32_t ack = 0;
  uint32_t first = 0;
  uint8_t count = 0;
  uint8_t depth = 0;
  uint8_t sameAsBase = 0;
  MachineInput frames[MaxFramesPerPacket] = {};
  bool operator==(const Inputs&) const = default;
};

// host → guest: every machine's input (1 to MaxMachines columns) for a range of confirmed
// frames, bounded as Inputs' are, a column's frames holding the base counted for each;
// `depth`: the least of every machine's. `notWaited`: the receiver has just joined and
// its input is not waited for yet; it goes on from a frame far enough ahead.
struct Frames {
  uint32_t ack = 0;
  uint32_t first = 0;
  uint8_t count = 0;
  uint8_t machines = 0;
  uint8_t depth = 0;
  bool notWaited = false;
  uint8_t sameAsBase[MaxMachines] = {};
  MachineInput frames[MaxFramesPerPacket][MaxMachines] = {};
  bool operator==(const Frames&) const = default;
};

// guest → host: the state hash after a confirmed frame (at most MaxFrame).
struct Hash {
  uint32_t frame = 0;
  uint64_t hash = 0;
  bool operator==(const Hash&) const = default;
};

// host → guest: the hashes parted at `frame` (at most MaxFrame): the host's `hash`, and
// `otherHash` of `machine` (below MaxMachines). (Desynced, beside the session's record
// of a parting.)
struct Desynced {
  uint32_t frame = 0;
  uint64_t hash = 0;
  uint64_t otherHash = 0;
  uint8_t machine = 0;
  bool operator==(const Desynced&) const = default;
};

// Either way: this machine leaves (Leaving, beside the session's Leave that sends it).
struct Leaving {
  uint8_t reason = 0;
  bool operator==(const Leaving&) const = default;
};

// Either way: the sender's clock, answered by a pong with the same.
struct Ping {
  uint32_t sentMs = 0;
  bool operator==(const Ping&) const = default;
};
struct Pong {
  uint32_t sentMs = 0;
  bool operator==(const Pong&) const = default;
};

// Bytes [offset, offset + length) of a saved game of `total` bytes (at most
// MaxStateBytes): `length` 1 to StateChunkBytes, `offset` a whole number of pieces.
struct Piece {
  uint32_t frame = 0;
  uint32_t total = 0;
  uint32_t offset = 0;
  uint16_t length = 0;
  uint8_t chunk[StateChunkBytes] = {};
  bool operator==(const Piece&) const = default;
};

// Either way: a piece of the sender's saved game at the frame it was saved after (for a
// desync report).
struct State {
  Piece piece;
  bool operator==(const State&) const = default;
};

// host → guest: a piece of the game as it stands before the joiner's first frame
// (`frame`: the first played from it).
struct Game {
  Piece piece;
  bool operator==(const Game&) const = default;
};

// In MsgType's order: a message's type is its index plus one.
using Body = std::variant<Hello, Start, Refuse, Inputs, Frames, Hash, Desynced, Leaving, Ping, Pong, State, Game>;

// Every packet starts with the magic, the protocol version and the type; every type but
// Hello, Refuse, Leave, Ping and Pong carries the session's epoch next.
struct Message {
  uint8_t version = ProtocolVersion;  // the sender's; only Hello and Refuse cross versions
  uint32_t epoch = 0;
  Body body;
  bool operator==(const Message&) const = default;
};

MsgType TypeOf(const Message& m);
// The record of a type, empty.
Body RecordOf(MsgType type);

enum class Decoded {
  Ok,
  BadMagic,
  OtherVersion,  // a message of another version that is no Hello or Refuse
  Truncated,
  Oversized,
  BadType,
  OutOfRange,  // a field past its bounds: frame, count, machine, key or pad bits
  TrailingBytes,
};

// What a packet carries of an input: a prediction compared with a confirmed frame must
// not differ in what never went over the wire.
shell::RawInput OnWire(const shell::RawInput& raw);

// Bytes written to `out` (at most MaxPacketBytes), or 0 when the message does not fit.
size_t Encode(const Message& message, uint8_t* out);
// Fills `message` only from a packet that is whole and in range.
Decoded Decode(const uint8_t* data, size_t size, Message& message);

}  // namespace net
