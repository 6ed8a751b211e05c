// The one encoder and the one decoder of everything machines send each other. Every
// packet starts with the magic, the protocol version and the message type; the decoder
// checks every length and range and keeps nothing from a packet it refuses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/input.h"

namespace net {

constexpr uint32_t Magic = 0x4e424c4b;  // "KLBN" little-endian
constexpr uint8_t ProtocolVersion = 5;
constexpr int MaxMachines = 4;
constexpr int MaxFramesPerPacket = 32;  // a round trip of 250 ms and some jitter
constexpr int MaxPacketBytes = 1200;  // one datagram on any path
constexpr uint32_t MaxFrame = 1u << 30;
constexpr int CodeLength = 6;
constexpr int StateChunkBytes = 1024;       // of a saved game, in one packet
constexpr uint32_t MaxStateBytes = 1 << 16;  // a saved game is about 25 KB
constexpr int MaxWatchers = 8;
constexpr uint8_t Watcher = 0xff;  // a start's `you` for a machine that only watches

enum class MsgType : uint8_t {
  Hello = 1,   // guest → host: asset set, code, rules, its seat's secret if it has one
  Start,       // host → guest: welcome; it plays from `frame` on, from the game sent it, with its seat's secret
  Refuse,      // host → guest: why not
  Inputs,      // guest → host: that machine's inputs for a range of frames
  Frames,      // host → guest: every machine's input for a range of confirmed frames
  Hash,        // guest → host: the state hash after a confirmed frame
  Desync,      // host → guest: the hashes parted
  Leave,       // either way: this machine leaves
  Ping,
  Pong,
  State,       // either way: a piece of the sender's saved game at a frame (for a desync report)
  Game,        // host → guest: a piece of the game as it stands before the joiner's first frame
};

// 5 refused a join away from the title, before machines could join at any moment.
enum class RefuseReason : uint8_t { WrongCode = 1, Full, Version, AssetSet, Rules = 6, WatchOnly };

// One machine's input for one frame. `left`: the machine is gone and stands for
// nothing but the pad slots it held.
struct MachineInput {
  shell::RawInput raw;
  bool left = false;
  bool operator==(const MachineInput&) const = default;
};

struct Message {
  MsgType type = MsgType::Ping;
  uint8_t version = ProtocolVersion;  // the sender's; only Hello and Refuse cross versions
  uint32_t epoch = 0;
  // Hello
  uint32_t assetSet = 0;
  char code[CodeLength] = {};
  uint32_t rules = 0;  // a fingerprint of the rules this build plays by; from version 3 on
  bool watch = false;  // it only watches; from version 4 on
  // Hello: the secret of the seat it had (0: none), from version 5 on; Start: the one of
  // the seat it is given, which alone takes that seat back.
  uint64_t secret = 0;
  // Start (frame: the first it plays; you: Watcher for a machine that only watches)
  uint32_t seed = 0;
  uint8_t you = 0;
  uint8_t machines = 0;
  // Refuse, Leave
  uint8_t reason = 0;
  // Inputs and Frames: frames [first, first + count); ack: the first frame the sender
  // still waits for from the receiver.
  uint32_t ack = 0;
  uint32_t first = 0;
  uint8_t count = 0;
  MachineInput frames[MaxFramesPerPacket][MaxMachines];  // Inputs: column 0 only
  // Of each column, how many frames from `first` on hold what the receiver already has
  // for frame `first - 1` (the sender's base); those frames cost a byte and are left
  // empty here for the receiver to fill in.
  uint8_t sameAsBase[MaxMachines] = {};
  // Inputs: how far the sender plays ahead of its confirmed frames, in quarter frames;
  // Frames: the least of every machine's.
  uint8_t depth = 0;
  // Frames: the receiver has just joined and its input is not waited for yet; it goes on
  // from a frame far enough ahead.
  bool notWaited = false;
  // Hash, Desync (frame; hash, otherHash; machine), Ping and Pong (frame: sender's ms)
  uint32_t frame = 0;
  uint64_t hash = 0;
  uint64_t otherHash = 0;
  uint8_t machine = 0;
  // State (frame: the frame it was saved after), Game (frame: the first frame played from
  // it): bytes [offset, offset + length) of total
  uint32_t total = 0;
  uint32_t offset = 0;
  uint16_t length = 0;
  uint8_t chunk[StateChunkBytes] = {};
};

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
