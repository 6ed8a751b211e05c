// The whole-game hash that machines compare and recordings carry: a picture or sound
// that failed to load on one machine must not look like a desync; what the game
// decides must.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "game/state.h"

namespace {

using game::Game;

struct Case {
  const char* what;
  std::function<void(Game&)> change;
};

// A game in the middle of a sweep, music playing, every screen captured.
std::unique_ptr<Game> Playing() {
  auto g = std::make_unique<Game>();
  g->music.musicState = shell::MusicPlaying;
  g->music.musicHandle = 12;
  g->snapshots = {31, 32, 33, 34};
  g->wipe.step = 20;
  g->wipe.oldPicture = 35;
  g->wipe.newPicture = 31;
  return g;
}

TEST(GameStateHash, LeavesOutWhetherPicturesAndSoundsLoaded) {
  const Case cases[] = {
      {"no music track", [](Game& g) { g.music.musicHandle = -1; }},
      {"another music handle", [](Game& g) { g.music.musicHandle = 3; }},
      {"no title capture", [](Game& g) { g.snapshots.titleSnapshot = 0; }},
      {"no entry capture", [](Game& g) { g.snapshots.entrySnapshot = 0; }},
      {"no key configuration capture", [](Game& g) { g.snapshots.keyConfigSnapshot = 0; }},
      {"no options capture", [](Game& g) { g.snapshots.optionsSnapshot = 0; }},
      {"the sweep's old picture missing", [](Game& g) { g.wipe.oldPicture = 0; }},
      {"the sweep's new picture missing", [](Game& g) { g.wipe.newPicture = 0; }},
  };
  const uint64_t base = game::GameStateHash(*Playing());
  for (const Case& c : cases) {
    auto g = Playing();
    c.change(*g);
    EXPECT_EQ(game::GameStateHash(*g), base) << c.what;
  }
}

TEST(GameStateHash, CountsWhatTheGameDecides) {
  const Case cases[] = {
      {"the music stopped", [](Game& g) { g.music.musicState = shell::MusicLoaded; }},
      {"the sweep a step on", [](Game& g) { ++g.wipe.step; }},
      {"the sweep from the other side", [](Game& g) { g.wipe.fromRight = 1; }},
      {"the sweep see-through", [](Game& g) { g.wipe.transparent = 1; }},
      {"another scene", [](Game& g) { g.scene = shell::Scene::Entry; }},
  };
  const uint64_t base = game::GameStateHash(*Playing());
  for (const Case& c : cases) {
    auto g = Playing();
    c.change(*g);
    EXPECT_NE(game::GameStateHash(*g), base) << c.what;
  }
}

}  // namespace
