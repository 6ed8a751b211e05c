// The shared random sequence: the classic linear congruential generator,
// state = state * 214013 + 2531011 (mod 2^32), each number (state >> 16) & 0x7FFF.
// Its state lives in the match record, so a snapshot of the match carries it.
#pragma once

#include <cstdint>

#include "match/state.h"

namespace match {

inline void SeedRandom(Match& m, uint32_t seed) { m.random = seed; }

inline int Random(Match& m) {
  m.random = m.random * 214013u + 2531011u;
  return static_cast<int>((m.random >> 16) & 0x7FFF);
}

}  // namespace match
