// The whole game as bytes and as named values, from the records' own descriptions:
// what a machine that joins is sent, and what a desync report compares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/state.h"

namespace game {

// Fixed-width little-endian values in the order the records describe them, after a
// header that names the layout: a build whose records differ reads nothing of it.
// This machine's own values (picture and sound handles) are not in it.
std::vector<uint8_t> SaveGameBytes(const Game& game);
// Puts the saved values into `game`, keeping its own handles; false, with one line in
// `error`, for bytes of another layout or length or with a value out of its range, and
// then `game` is as it was.
bool LoadGameBytes(const uint8_t* data, size_t size, Game& game, std::string& error);

// As LoadGameBytes, also taking the saved game of a recording made before the seating
// moved into the game (`earlier` then says so; the seating stays as it was).
bool LoadRecordedGameBytes(const uint8_t* data, size_t size, Game& game, bool& earlier, std::string& error);

// Names the layout of the saved game: a build whose layout differs cannot read it.
uint32_t GameLayoutId();
// Names the fields the state hash covers: a recording made by a build whose hash covers
// others holds hashes that cannot be compared.
uint32_t HashLayoutId();
// The hash layout of the builds that made recordings before they named it.
constexpr uint32_t UnnamedHashLayout = 0x489898ee;

// The fields whose values differ, first to last, at most `most` of them, as
// "match.players[2].leaderX: 212.5 vs 213"; values kept only to save work, and each
// machine's own, are not compared.
std::vector<std::string> DifferingFields(const Game& a, const Game& b, size_t most);

}  // namespace game
