#include "match/hash.h"

#include "match/shown.h"

namespace match {

namespace {

// Every value the view shows, as 32-bit words; names and nesting add nothing.
struct ShownHasher {
  Fnv fnv;
  void Open(const char*, bool, bool) {}
  void Close() {}
  void Value(const char*, int v) { fnv.Int(v); }
  void Value(const char*, float v) { fnv.Float(v); }
};

}  // namespace

uint64_t MatchStateHash(const Match& m) {
  ShownHasher h;
  WalkShown(h, m);
  return h.fnv.hash;
}

}  // namespace match
