#include "game/state.h"
#include "match/describe.h"
#include "match/hash.h"

namespace game {

namespace {

// Every value the game's future depends on, as 32-bit words: what two machines compare
// and a recording carries. Kept-for-speed and this machine's own values are left out.
struct Hasher {
  static constexpr bool Writes = false;
  match::Fnv fnv;
  bool Wants(match::FieldKind kind) const { return kind == match::FieldKind::State; }
  void Enter(const char*) {}
  void Index(size_t) {}
  void Leave() {}
  void Value(int v) { fnv.Int(v); }
  void Value(uint32_t v) { fnv.Word(v); }
  void Value(uint8_t v) { fnv.Word(v); }
  void Value(bool v) { fnv.Word(v); }
  void Value(float v) { fnv.Float(v); }
};

}  // namespace

uint64_t GameStateHash(const Game& g) {
  Hasher h;
  match::Walk(h, const_cast<Game&>(g));  // nothing is written through it
  return h.fnv.hash;
}

}  // namespace game
