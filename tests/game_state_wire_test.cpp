// The whole game from its records' descriptions: every byte of the record is described,
// the bytes sent to a joining machine put back the same game, bytes of another build or
// damaged ones are refused whole, and a comparison names the fields that differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "game/state_wire.h"
#include "match/describe.h"

namespace {

using game::Game;

// A game with values set across many of its records. The music handle and the title snapshot stand
// for what belongs to one machine, and targets.fresh for a cache; the tests below rely on their
// being treated differently from the rest. Calls give equal games, so two of them differ only in
// what a test changes.
std::unique_ptr<Game> Busy() {
  auto g = std::make_unique<Game>();
  g->scene = shell::Scene::Match;
  g->match.players[2].leaderX = 212.5f;
  g->match.players[1].units[7].state = match::UnitState::SeekCell;
  g->match.paintGrid[3][19][19] = -1000;
  g->match.random = 0xdeadbeef;
  g->match.targets.fresh[1] = true;
  g->input.keyCounters[0xC8] = 17;
  g->title.titleCircles[7].speed = 2.25f;
  g->wipe.rest.list[3] = {shell::EffectKind::Wipe, 2, 1, 1};
  g->music.musicHandle = 4;  // this machine's own
  g->snapshots.titleSnapshot = 9;
  return g;
}

// Zeroes every value the description names, whatever its kind, and the padding the
// compiler puts before a value to align it (any gap narrower than an int: our records
// hold nothing wider). So only a byte field forgotten in such a gap goes unseen.
struct Zero {
  [[maybe_unused]] static constexpr bool Writes = true;  // Clang sees no use in what only templates read
  // One past the end of the furthest value zeroed so far; null until the first value is visited.
  unsigned char* last = nullptr;
  bool Wants(match::FieldKind) const { return true; }
  void Enter(const char*) {}
  void Index(size_t) {}
  void Leave() {}
  template <class T>
  void Value(T& v) {
    auto* at = reinterpret_cast<unsigned char*>(&v);
    // A gap of one to three bytes is cleared as padding. After a byte field ending at offset 5, an
    // int at offset 8 leaves a gap of 3, which is zeroed; a gap of 4 keeps its bytes and makes the
    // test fail.
    if (last && at > last && at - last < static_cast<long>(sizeof(int))) std::memset(last, 0, at - last);
    v = T{};
    // The maximum keeps the mark from moving back when a description visits fields out of their
    // order in memory. Such a value lies before the mark, so no gap is cleared for it.
    last = std::max(last, at + sizeof v);
  }
};

// A field added to a record but not to its description keeps its bytes here.
TEST(GameStateWire, EveryByteOfTheRecordIsDescribed) {
  auto g = std::make_unique<Game>();
  // With no byte zero to begin with, a byte that the walk never reaches still reads 0xff at the
  // end.
  std::memset(static_cast<void*>(g.get()), 0xff, sizeof(Game));
  Zero zero;
  match::Walk(zero, *g);
  auto* end = reinterpret_cast<unsigned char*>(g.get()) + sizeof(Game);
  // Padding after the last value has no following value to trigger its clearing in Zero, so it is
  // cleared here under the same limit.
  if (end - zero.last < static_cast<long>(sizeof(int))) std::memset(zero.last, 0, end - zero.last);
  const auto* bytes = reinterpret_cast<const unsigned char*>(g.get());
  // ASSERT stops at the first byte left over; its offset is enough to find the field, and the
  // bytes after it would only repeat the failure.
  for (size_t i = 0; i < sizeof(Game); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i << " of the game is in no description";
}

// Loads one game's bytes into another whose own handle differs, then checks both what arrived and
// what stayed.
TEST(GameStateWire, TheBytesPutBackTheSameGameAndKeepThisMachinesOwnValues) {
  const auto sent = Busy();
  const std::vector<uint8_t> bytes = game::SaveGameBytes(*sent);
  auto here = std::make_unique<Game>();
  here->music.musicHandle = 2;
  std::string error;
  ASSERT_TRUE(game::LoadGameBytes(bytes.data(), bytes.size(), *here, error)) << error;
  EXPECT_EQ(game::GameStateHash(*here), game::GameStateHash(*sent));
  // Saving again must give identical bytes. This covers the caches, which the hash leaves out, and
  // it shows that the handle is not among the bytes, since it is 2 here and 4 in the sender.
  EXPECT_EQ(game::SaveGameBytes(*here), bytes);
  EXPECT_TRUE(here->match.targets.fresh[1]) << "the search caches travel too";
  EXPECT_EQ(here->music.musicHandle, 2);
  // The sender held 9; the receiver keeps its initial 0.
  EXPECT_EQ(here->snapshots.titleSnapshot, 0);
  EXPECT_TRUE(game::DifferingFields(*here, *sent, 10).empty());
}

TEST(GameStateWire, BytesOfAnotherBuildOrDamagedAreRefusedWhole) {
  const std::vector<uint8_t> good = game::SaveGameBytes(*Busy());
  const struct {
    const char* what;
    size_t at;  // the byte changed, or the new length
    int change;
  } cases[] = {
      {"another magic", 0, 1},
      {"another layout", 5, 1},
      {"one byte short", good.size() - 1, -1},
      {"one byte more", good.size() + 1, -1},
      {"only the header", 8, -1},
      {"nothing", 0, -1},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    // A negative change means a new length: the good bytes are cut to it, or grown by a zero byte
    // in the case of one byte more. Otherwise the change is added to the byte at that place.
    if (c.change < 0) bytes.resize(c.at);
    else bytes[c.at] = static_cast<uint8_t>(bytes[c.at] + c.change);
    auto g = std::make_unique<Game>();
    // Taken before the load, so that a load which wrote some fields and then failed would show as
    // a changed hash.
    const uint64_t before = game::GameStateHash(*g);
    std::string error;
    EXPECT_FALSE(game::LoadGameBytes(bytes.data(), bytes.size(), *g, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(game::GameStateHash(*g), before) << c.what << ": the game is as it was";
  }
  // A truth value that is neither 0 nor 1.
  auto shown = Busy();
  // Flipping one truth value and comparing with the good bytes finds where it is stored, without
  // the test knowing the layout.
  shown->match.noticeShown = !shown->match.noticeShown;
  std::vector<uint8_t> bytes = game::SaveGameBytes(*shown);
  size_t differ = 0, at = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] != good[i]) ++differ, at = i;
  // The place found is meaningful only if a single byte changed; with more, it would be just the
  // last of them.
  ASSERT_EQ(differ, 1u);
  bytes[at] = 2;
  auto g = std::make_unique<Game>();
  std::string error;
  EXPECT_FALSE(game::LoadGameBytes(bytes.data(), bytes.size(), *g, error));
  EXPECT_EQ(error, "a saved game with a value out of its range");
}

// Seats 1 and 3 in a match as its first frame sets it up.
void SetUpMatch(Game& g) {
  g.match.players[0].participation = match::Participation::Human;
  g.match.players[2].participation = match::Participation::Computer;
  // Cases that need a match under way call this first and then break one value, so the rest of the
  // match stays as StartMatch left it.
  match::StartMatch(g.match, g.settings);
}

// A value no game of ours holds, or one at its bound, in a game otherwise well formed.
TEST(GameStateWire, AValueOutOfItsRangeIsRefusedAndOneAtItsBoundTaken) {
  using match::Match;
  // Each case changes a fresh Busy game and says whether the result must load. Cases at a bound
  // stand beside cases just past it, so a check that is too strict fails as well as one that is
  // too loose.
  const struct {
    const char* what;
    void (*change)(Game&);
    bool taken;
  } cases[] = {
      {"a scene past the last", [](Game& g) { g.scene = static_cast<shell::Scene>(5); }, false},
      {"the quit scene", [](Game& g) { g.scene = shell::Scene::Quit; }, false},
      {"the last scene", [](Game& g) { g.scene = shell::Scene::KeyConfig; }, true},
      {"a unit owned by a fifth seat", [](Game& g) { g.match.players[1].units[3].owner = 4; }, false},
      {"a unit state past the last", [](Game& g) { g.match.players[0].units[0].state = match::UnitState(8); }, false},
      {"a pad input past the last", [](Game& g) { g.input.keyConfig[0][2] = shell::PadInputCount; }, false},
      {"more effects than there is room for", [](Game& g) { g.wipe.rest.count = shell::Effects::Capacity + 1; }, false},
      {"a full list of effects", [](Game& g) { g.wipe.rest.count = shell::Effects::Capacity; }, true},
      {"a sweep resumed past its effects", [](Game& g) { g.wipe.restAt = g.wipe.rest.count + 1; }, false},
      {"a hand-over to no screen",
       [](Game& g) { g.wipe.rest.list[0] = {shell::EffectKind::Handover, 50, -1, 0}; }, false},
      {"a sweep's effect with a flag of 2", [](Game& g) { g.wipe.rest.list[1] = {shell::EffectKind::Wipe, 1, 2, 0}; }, false},
      {"a sound's effect with the same values", [](Game& g) { g.wipe.rest.list[1] = {shell::EffectKind::Sound, 1, 2, 0}; }, true},
      {"a sweep step past the last", [](Game& g) { g.wipe.step = shell::WipeSteps + 1; }, false},
      {"a countdown longer than the match scene's",
       [](Game& g) { g.matchScene.matchCountdown = present::CountdownFrames + 1; }, false},
      {"an animation frame before the first", [](Game& g) { g.entry.entryAnimCounter = -1; }, false},
      {"a level above a base's", [](Game& g) { g.match.paintGrid[0][0][0] = match::BaseLevel + 1; }, false},
      {"a notice of no event", [](Game& g) { g.match.noticeIndex = 6; }, false},
      {"a leader at no number", [](Game& g) { g.match.players[2].leaderX = std::nanf(""); }, false},
      {"a title circle gone to infinity", [](Game& g) { g.title.titleCircles[0].y = INFINITY; }, false},
      {"a match set up", [](Game& g) { SetUpMatch(g); }, true},
      {"a leader with life outside the arena",
       [](Game& g) {
         SetUpMatch(g);
         g.match.players[2].leaderX = 10;
       },
       false},
      {"a leader with life on the arena's last pixel",
       [](Game& g) {
         // The bounds are inclusive: a leader exactly at both maxima is taken, while an x of 10 in
         // the case before is refused.
         SetUpMatch(g);
         g.match.players[2].leaderX = match::ArenaMaxX;
         g.match.players[2].leaderY = match::ArenaMaxY;
       },
       true},
      {"a unit on the field with a stroke of another power",
       [](Game& g) {
         SetUpMatch(g);
         g.match.players[0].units[0].power = 1;
       },
       false},
      {"a level no stroke of paint makes",
       [](Game& g) {
         SetUpMatch(g);
         g.match.paintGrid[1][5][5] = match::FreshLevel + 1;
       },
       false},
      {"a level 0 once a match is set up",
       [](Game& g) {
         SetUpMatch(g);
         g.match.paintGrid[1][5][5] = 0;
       },
       false},
      {"no cell left for a new base",
       [](Game& g) {
         // Fills the whole of layer 0, leaving no cell below a base's level. SetUpMatch is not
         // called, so the rule holds even for a game whose match was not set up.
         for (auto& row : g.match.paintGrid[0])
           for (int& level : row) level = match::BaseLevel;
       },
       false},
  };
  const std::vector<uint8_t> good = game::SaveGameBytes(*Busy());
  for (const auto& c : cases) {
    auto sent = Busy();
    c.change(*sent);
    const std::vector<uint8_t> bytes = game::SaveGameBytes(*sent);
    // Makes sure the change reached the bytes; otherwise the load would be judging an unchanged
    // Busy game and the case would prove nothing.
    ASSERT_NE(bytes, good) << c.what;
    auto g = std::make_unique<Game>();
    const uint64_t before = game::GameStateHash(*g);
    std::string error;
    EXPECT_EQ(game::LoadGameBytes(bytes.data(), bytes.size(), *g, error), c.taken) << c.what;
    // A game that was taken has no error to compare, and its hash is expected to change.
    if (c.taken) continue;
    EXPECT_EQ(error, "a saved game with a value out of its range") << c.what;
    EXPECT_EQ(game::GameStateHash(*g), before) << c.what << ": the game is as it was";
  }
  // Who plays which seat, sent with the game to a joining machine.
  auto seated = Busy();
  // Machines are numbered from 0, so MaxMachines is the first number past the last machine.
  seated->seating.deal.owner[1] = net::MaxMachines;
  const std::vector<uint8_t> join = game::SaveGameBytes(*seated);
  auto g = std::make_unique<Game>();
  std::string error;
  EXPECT_FALSE(game::LoadGameBytes(join.data(), join.size(), *g, error)) << "a pad slot of a fifth machine";
  EXPECT_EQ(error, "a saved game with a value out of its range");
}

// Four fields are changed in a copy, but only the two that belong to the shared game may be
// reported or alter the hash.
TEST(GameStateWire, TheComparisonNamesTheFieldsThatDiffer) {
  const auto a = Busy();
  auto b = std::make_unique<Game>(*a);
  b->match.players[2].leaderX = 213.0f;
  b->input.keyCounters[0xC8] = 18;
  b->music.musicHandle = 7;          // this machine's own: not compared
  b->match.targets.fresh[2] = true;  // kept to save work: not compared
  const std::vector<std::string> lines = game::DifferingFields(*a, *b, 10);
  ASSERT_EQ(lines.size(), 2u);
  // The input line comes first although the test changed the leader first, so the order does not
  // follow the order of the changes. The index 0xC8 is printed in decimal, as 200.
  EXPECT_EQ(lines[0], "input.keyCounters[200]: 17 vs 18");
  EXPECT_EQ(lines[1], "match.players[2].leaderX: 212.5 vs 213");
  // The last argument caps the list: two fields differ, and one line comes back.
  EXPECT_EQ(game::DifferingFields(*a, *b, 1).size(), 1u);
  EXPECT_NE(game::GameStateHash(*a), game::GameStateHash(*b));
  // Only the two compared fields are put back. The handle is still 7 against 4 and fresh[2] still
  // differs, yet the hashes must agree.
  b->match.players[2].leaderX = 212.5f;
  b->input.keyCounters[0xC8] = 17;
  EXPECT_EQ(game::GameStateHash(*a), game::GameStateHash(*b)) << "handles and caches are not in the hash";
}

}  // namespace
