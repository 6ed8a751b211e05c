// A game well into a match of four strong computers, every unit out and the links long:
// what the benchmarks of a busy pass start from.
#pragma once

#include <memory>

#include "game/state.h"
#include "match/state.h"
#include "present/match_scene.h"

inline std::unique_ptr<game::Game> BusyMatch() {
  auto g = std::make_unique<game::Game>();
  g->scene = shell::Scene::Match;
  g->matchScene.matchCountdown = 0;
  for (int s = 0; s < match::SeatCount; ++s) {
    g->match.players[s].participation = match::Participation::Computer;
    g->match.comStates[s].level = match::ComLevel::Strong;
  }
  match::StartMatch(g->match, {36000, 1, 1});
  shell::Assets assets;
  shell::Effects out;
  for (int f = 0; f < 3000; ++f) {
    out.count = 0;
    present::PlayFrame(g->match, g->input, assets, out);
  }
  return g;
}
