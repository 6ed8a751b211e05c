// Little-endian numbers into and out of a datagram, bounded both ways: what the game's
// packets and the coordinator's are both made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace net {

// Writes up to `capacity` bytes; past that it writes nothing more and says `full`.
struct ByteWriter {
  uint8_t* out;
  size_t capacity;
  size_t at = 0;
  bool full = false;
  void Bytes(const void* p, size_t n) {
    if (full || capacity - at < n) {
      full = true;
      return;
    }
    std::memcpy(out + at, p, n);
    at += n;
  }
  void U8(uint8_t v) { Bytes(&v, 1); }
  void U16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Bytes(b, 2);
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  // Seven bits a byte, least significant first: small numbers take one byte.
  void Varint(uint32_t v) {
    for (; v >= 0x80; v >>= 7) U8(static_cast<uint8_t>(v | 0x80));
    U8(static_cast<uint8_t>(v));
  }
};

// Reads what is there; past the end every read gives 0 and `shortRead` is set.
struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool shortRead = false;
  bool Take(size_t n) {
    if (shortRead || size - at < n) return !(shortRead = true);
    return true;
  }
  uint8_t U8() {
    if (!Take(1)) return 0;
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
  // Only the shortest form of a 32-bit number: anything else sets `bad`.
  uint32_t Varint(bool& bad) {
    uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      const uint8_t b = U8();
      if (shortRead) return 0;
      if ((shift == 28 && b > 0x0f) || (shift > 0 && b == 0)) bad = true;
      v |= static_cast<uint32_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    bad = true;
    return 0;
  }
};

}  // namespace net
