// The whole game in one record: every value the screens and the rules decide with.
// A value-initialised Game is the program's start (before the seed); copying one is a
// snapshot, assigning one back a restore.
#pragma once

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
};

// FNV-1a over every value of the game that decides what happens next. The kit's
// picture and sound handles are left out: a restored game makes new ones, and one
// that failed to load on one machine changes nothing the game decides.
uint64_t GameStateHash(const Game& game);

}  // namespace game
