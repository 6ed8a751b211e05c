// The whole game in one record: every value the screens and the rules decide with.
// A value-initialised Game is the program's start (before the seed); copying one is a
// snapshot, assigning one back a restore.
#pragma once

#include "game/seating.h"
#include "match/state.h"
#include "present/match_scene.h"
#include "screens/entry.h"
#include "screens/key_config.h"
#include "screens/options.h"
#include "screens/title.h"
#include "shell/effects.h"
#include "shell/input.h"
#include "shell/music.h"
#include "shell/wipe.h"

namespace game {

// A sweep in progress, run one step per pass, and the rest of the pass that started it:
// what that screen's frame still asked for, carried out once the sweep is over.
struct WipeState {
  int step = -1;  // -1: no sweep; 0..55 the steps shown; 56 the pass's own end
  int oldPicture = 0;
  int newPicture = 0;
  int transparent = 0;
  int fromRight = 0;
  shell::Effects rest;
  int restAt = 0;
  bool matchPass = false;
};

struct Game {
  shell::Scene scene = shell::Scene::Title;
  shell::Input input;
  match::MatchSettings settings;
  match::Match match;
  screens::TitleState title;
  screens::EntryState entry;
  screens::OptionsState options;
  screens::KeyConfigState keyConfig;
  present::MatchScene matchScene;
  shell::Music music;
  shell::Snapshots snapshots;
  WipeState wipe;
  Seating seating;  // an online session's; a game of one machine leaves it as it starts
};

// FNV-1a over every value of the game that decides what happens next, as the records
// describe them. The kit's picture and sound handles are this machine's own and left
// out, so a file that failed to load on one machine does not look like a desync.
uint64_t GameStateHash(const Game& game);

// The fields, for match/describe.h: the wipe's pictures are this machine's own.
template <class V>
void Describe(V& v, WipeState& w) {
  v("step", w.step, -1, shell::WipeSteps);
  v.Local("oldPicture", w.oldPicture);
  v.Local("newPicture", w.newPicture);
  v("transparent", w.transparent, 0, 1);
  v("fromRight", w.fromRight, 0, 1);
  v("rest", w.rest);
  v("restAt", w.restAt, 0, w.rest.count);
  v("matchPass", w.matchPass);
}
// `seating`: false for the game as recordings made before it moved into the game hold it.
template <class V>
void DescribeGame(V& v, Game& g, bool seating) {
  v("scene", g.scene, shell::Scene::Title, shell::Scene::KeyConfig);  // a game that quits is sent nowhere
  v("input", g.input);
  v("settings", g.settings);
  v("match", g.match);
  v("title", g.title);
  v("entry", g.entry);
  v("options", g.options);
  v("keyConfig", g.keyConfig);
  v("matchScene", g.matchScene);
  v("music", g.music);
  v("snapshots", g.snapshots);
  v("wipe", g.wipe);
  // It rolls back and travels with the game, but a recording holds the input it merged,
  // not the machines it merged it from: a replay cannot have it, so it is not hashed.
  if (seating) v.Derived("seating", g.seating);
}
template <class V>
void Describe(V& v, Game& g) {
  DescribeGame(v, g, true);
}

// A game as an earlier build saved it, without the seating: what the saved games in
// its recordings hold.
struct GameBeforeSeating {
  Game game;
};
template <class V>
void Describe(V& v, GameBeforeSeating& e) {
  DescribeGame(v, e.game, false);
}

}  // namespace game
