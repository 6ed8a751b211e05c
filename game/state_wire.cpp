/*
 * Turns a game into bytes and back, names the layout of those bytes, and lists where two games
 * differ. Small visitors go through a record by match::Walk, each choosing the kinds of field it
 * wants. Layout, Writer and Reader share Travels, so the id and length worked out by the first
 * describe what the second puts out and the third takes in. Saved bytes are the magic word, the
 * layout's id, then the values.
 */
#include "game/state_wire.h"

#include <cstring>
#include <memory>

#include "match/describe.h"
#include "match/hash.h"

namespace game {

namespace {

using match::FieldKind;

constexpr uint32_t WireMagic = 0x53424c4b;  // "KLBS" little-endian

bool Travels(FieldKind kind) { return kind != FieldKind::Local; }

// The layout: every field's name and width in order, hashed. Two builds read each
// other's bytes only when this agrees.
struct Layout {
  [[maybe_unused]] static constexpr bool Writes = false;  // Clang sees no use in what only templates read
  match::Fnv fnv;
  size_t bytes = 0;
  bool hashedOnly = false;  // the fields the state hash covers, not all that travel
  bool Wants(FieldKind kind) const { return hashedOnly ? kind == FieldKind::State : Travels(kind); }
  // The closing zero is hashed too, so the names "ab", "c" and "a", "bc" do not run together.
  void Enter(const char* name) { fnv.Bytes(name, std::strlen(name) + 1); }
  void Index(size_t) {}
  void Leave() {}
  template <class T>
  void Value(T&) {
    fnv.Word(sizeof(T));
    // Save and Load rely on this sum, so sizeof(T) must equal what Writer puts out: 4 for int,
    // uint32_t and float, 1 for uint8_t and bool.
    bytes += sizeof(T);
  }
};

struct Writer {
  static constexpr bool Writes = false;
  std::vector<uint8_t> out;
  bool Wants(FieldKind kind) const { return Travels(kind); }
  void Enter(const char*) {}
  void Index(size_t) {}
  void Leave() {}
  void Word(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Value(int v) { Word(static_cast<uint32_t>(v)); }
  void Value(uint32_t v) { Word(v); }
  void Value(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Word(bits);
  }
  void Value(uint8_t v) { out.push_back(v); }
  void Value(bool v) { out.push_back(v ? 1 : 0); }
};

// A read past the end sets `bad` and yields 0 without stopping the walk, so the record means
// nothing until Load has looked at the flag.
struct Reader {
  static constexpr bool Writes = true;
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool bad = false;
  bool Wants(FieldKind kind) const { return Travels(kind); }
  void Enter(const char*) {}
  void Index(size_t) {}
  void Leave() {}
  uint32_t Word() {
    if (size - at < 4) {
      bad = true;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    at += 4;
    return v;
  }
  uint8_t Byte() {
    if (at >= size) {
      bad = true;
      return 0;
    }
    return data[at++];
  }
  void Value(int& v) { v = static_cast<int>(Word()); }
  void Value(uint32_t& v) { v = Word(); }
  void Value(float& v) {
    const uint32_t bits = Word();
    std::memcpy(&v, &bits, sizeof v);
  }
  void Value(uint8_t& v) { v = Byte(); }
  void Value(bool& v) {
    const uint8_t b = Byte();
    // Writer makes only 0 or 1 of a bool; a 2 reads as false and fails the load.
    bad |= b > 1;
    v = b == 1;
  }
  void OutOfRange() { bad = true; }
};

// What the bounds of single fields cannot say.
bool HoldsTogether(const Game& g) {
  // A Handover's `a` is a scene kept as a plain number, so it is checked here, before the sweep's
  // rest can be carried out.
  for (const shell::Effect& e : g.wipe.rest.list)
    if (e.kind == shell::EffectKind::Handover && !shell::IsScene(e.a)) return false;
  return match::HoldsTogether(g.match);
}
bool HoldsTogether(const GameBeforeSeating& e) { return HoldsTogether(e.game); }

struct LayoutId {
  uint32_t id;
  size_t bytes;
};

template <class T>
LayoutId TheLayout() {
  // Worked out once for each T, on first use. Load accepts a single length, so the walk must visit
  // as many values in any game as in this fresh one.
  static const LayoutId layout = [] {
    Layout l;
    auto probe = std::make_unique<T>();
    match::Walk(l, *probe);
    // The shift binds first: the high half is folded into the low, so 0x1111111122222222 gives
    // 0x33333333.
    return LayoutId{static_cast<uint32_t>(l.fnv.hash ^ l.fnv.hash >> 32), l.bytes};
  }();
  return layout;
}

template <class T>
void Save(const T& record, std::vector<uint8_t>& out) {
  const LayoutId layout = TheLayout<T>();
  Writer w;
  // What `out` already holds stays in front; the saved game is added after it.
  w.out = std::move(out);
  w.out.reserve(w.out.size() + 8 + layout.bytes);
  w.Word(WireMagic);
  w.Word(layout.id);
  match::Walk(w, const_cast<T&>(record));  // nothing is written through it
  out = std::move(w.out);
}

template <class T>
size_t SavedSize() {
  return 8 + TheLayout<T>().bytes;
}

// Exactly `size` bytes of a saved T; `record` keeps its own values.
template <class T>
bool Load(const uint8_t* data, size_t size, T& record, std::string& error) {
  const LayoutId layout = TheLayout<T>();
  Reader r{data, size};
  // The magic is read first, then the id; data too short for the magic gives 0 here and is
  // refused.
  if (r.Word() != WireMagic || r.Word() != layout.id) {
    error = "not a saved game of this build";
    return false;
  }
  if (size != 8 + layout.bytes) {
    error = "a saved game of the wrong length";
    return false;
  }
  // Starts as a copy of `record`, not a blank one: the Local fields that Reader passes over keep
  // this machine's values, and a failed load has touched only the copy.
  auto loaded = std::make_unique<T>(record);
  match::Walk(r, *loaded);
  if (r.bad || !HoldsTogether(*loaded)) {
    error = "a saved game with a value out of its range";
    return false;
  }
  record = *loaded;
  return true;
}

// Every compared value with its path, as text.
struct Flat {
  [[maybe_unused]] static constexpr bool Writes = false;
  std::vector<std::string> path;
  std::vector<std::pair<std::string, std::string>> values;
  bool Wants(FieldKind kind) const { return kind == FieldKind::State; }
  // Each entry holds the whole path so far, so Leave drops just one: "match", "match.players",
  // then "match.players[2]" from Index.
  void Enter(const char* name) { path.push_back(path.empty() ? name : path.back() + "." + name); }
  void Index(size_t i) { path.push_back(path.back() + "[" + std::to_string(i) + "]"); }
  void Leave() { path.pop_back(); }
  template <class T>
  void Value(T v) {
    std::string text;
    if constexpr (std::is_same_v<T, float>) {
      char buffer[32];
      // Nine significant digits tell any two different finite floats apart.
      std::snprintf(buffer, sizeof buffer, "%.9g", v);
      text = buffer;
    } else if constexpr (std::is_enum_v<T>) {
      text = std::to_string(static_cast<long long>(v));
    } else {
      text = std::to_string(+v);
    }
    values.emplace_back(path.empty() ? "" : path.back(), std::move(text));
  }
};

}  // namespace

std::vector<uint8_t> SaveGameBytes(const Game& g) {
  std::vector<uint8_t> out;
  Save(g, out);
  return out;
}

bool LoadGameBytes(const uint8_t* data, size_t size, Game& g, std::string& error) {
  return Load(data, size, g, error);
}

bool LoadRecordedGameBytes(const uint8_t* data, size_t size, Game& g, bool& earlier, std::string& error) {
  // The size is compared first, so the id in bytes 4 to 7 is read only when it is there. The magic
  // is left to Load.
  earlier = size == SavedSize<GameBeforeSeating>() && size >= 8 &&
            (data[4] | data[5] << 8 | data[6] << 16 | static_cast<uint32_t>(data[7]) << 24) ==
                TheLayout<GameBeforeSeating>().id;
  if (!earlier) return Load(data, size, g, error);
  auto before = std::make_unique<GameBeforeSeating>();
  // The earlier layout has no seating, so the copy must start from `g` for its seating to survive
  // the assignment back.
  before->game = g;
  if (!Load(data, size, *before, error)) return false;
  g = before->game;
  return true;
}

uint32_t GameLayoutId() { return TheLayout<Game>().id; }

uint32_t HashLayoutId() {
  static const uint32_t id = [] {
    Layout l;
    // Leaves out what travels without being hashed, such as the seating, so a change there keeps
    // this id.
    l.hashedOnly = true;
    auto probe = std::make_unique<Game>();
    match::Walk(l, *probe);
    return static_cast<uint32_t>(l.fnv.hash ^ l.fnv.hash >> 32);
  }();
  return id;
}

std::vector<std::string> DifferingFields(const Game& a, const Game& b, size_t most) {
  Flat fa, fb;
  match::Walk(fa, const_cast<Game&>(a));
  match::Walk(fb, const_cast<Game&>(b));
  std::vector<std::string> lines;
  // Both walks must give the same fields in the same order, since one index serves both lists. The
  // texts are compared, not the values.
  for (size_t i = 0; i < fa.values.size() && lines.size() < most; ++i)
    if (fa.values[i].second != fb.values[i].second)
      lines.push_back(fa.values[i].first + ": " + fa.values[i].second + " vs " + fb.values[i].second);
  return lines;
}

}  // namespace game
