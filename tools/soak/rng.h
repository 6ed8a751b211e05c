// The soak's own random numbers: a seed replays a run, whatever the clock says.
#pragma once

#include <cstdint>

namespace soak {

struct Rng {
  uint64_t state = 0;
};

// SplitMix64: tiny, and every seed (0 too) gives a full-quality stream.
inline uint64_t NextU64(Rng& r) {
  uint64_t z = (r.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// 0..n-1 (n > 0).
inline int Below(Rng& r, int n) { return static_cast<int>(NextU64(r) % static_cast<uint64_t>(n)); }
// True once in `n` calls on average.
inline bool OneIn(Rng& r, int n) { return n > 0 && Below(r, n) == 0; }

}  // namespace soak
