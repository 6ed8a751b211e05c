// FNV-1a (64-bit) over 32-bit little-endian words, and the hash of a whole match that
// kolbrin-sim's trace prints, so two runs can be compared frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "match/state.h"

namespace match {

struct Fnv {
  uint64_t hash = 0xcbf29ce484222325ull;

  void Bytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash ^= bytes[i];
      hash *= 0x100000001b3ull;
    }
  }
  // Least significant byte first, whatever the machine's byte order.
  void Word(uint32_t w) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                                    static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
    Bytes(bytes, sizeof bytes);
  }
  void Int(int v) { Word(static_cast<uint32_t>(v)); }
  void Float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Word(bits);
  }
};

// Every value of the match as kolbrin-sim shows it (match/shown.h), in the view's order:
// the clock and event state (the notice's x as NoticeX at the current frame), points,
// seats with their computer state and units, paintGrid, linkGrid. Enumerations count as
// their values; the settings, the search caches and the random generator are left out.
uint64_t MatchStateHash(const Match& m);

}  // namespace match
