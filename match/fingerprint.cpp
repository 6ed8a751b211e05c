/*
 * Plays one fixed match among four computer seats and folds the hash of its last state, together
 * with the rules' version, into 32 bits. The first call plays the match and later calls return the
 * stored number.
 */
#include "match/fingerprint.h"

#include <memory>

#include "match/hash.h"
#include "match/random.h"
#include "match/tick.h"

namespace match {

namespace {

// Past the first forecast and its event, with every computer strength seeking.
constexpr int ProbeFrames = FramesPerMinute + 120;

uint32_t Probe() {
  auto m = std::make_unique<Match>();
  const ComLevel levels[SeatCount] = {ComLevel::Strong, ComLevel::Normal, ComLevel::Weak, ComLevel::Strong};
  for (int s = 0; s < SeatCount; ++s) {
    m->players[s].participation = Participation::Computer;
    m->comStates[s].level = levels[s];
  }
  SeedRandom(*m, 20261216u);
  // Participation must be set by now, since SetUpMatch gives life and units only to seats that
  // take part.
  StartMatch(*m, {2 * FramesPerMinute, 1, 1});
  const SeatCommands idle = {};
  while (m->matchFrame < ProbeFrames) PlayMatchFrame(*m, idle);
  Fnv h;
  h.Word(RulesVersion);
  const uint64_t played = MatchStateHash(*m);
  h.Word(static_cast<uint32_t>(played));
  h.Word(static_cast<uint32_t>(played >> 32));
  return static_cast<uint32_t>(h.hash ^ h.hash >> 32);
}

}  // namespace

uint32_t RulesFingerprint() {
  static const uint32_t fingerprint = Probe();
  return fingerprint;
}

}  // namespace match
