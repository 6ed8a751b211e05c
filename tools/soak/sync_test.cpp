#include "tools/soak/sync_test.h"

#include <cstdio>

#include "game/game.h"
#include "game/handover.h"
#include "game/state_wire.h"
#include "platform/kit_test.h"

namespace soak {

using game::Game;
using namespace shell;

const char* const ScreenNames[ScreenCount] = {"title", "entry", "options", "key config", "match", "tally"};

namespace {

// -1 for the quit scene.
int ScreenOf(const Game& g) {
  switch (g.scene) {
    case Scene::Title: return static_cast<int>(Screen::Title);
    case Scene::Entry: return static_cast<int>(Screen::Entry);
    case Scene::Options: return static_cast<int>(Screen::Options);
    case Scene::KeyConfig: return static_cast<int>(Screen::KeyConfig);
    case Scene::Match:
      return static_cast<int>(g.matchScene.matchCountdown < 0 ? Screen::Tally : Screen::Match);
    case Scene::Quit: break;
  }
  return -1;
}

// What a frame asked for less its sounds: each was heard when the frame was first played.
Effects Unheard(const Effects& out) {
  Effects rest;
  for (int i = 0; i < out.count; ++i) {
    const EffectKind k = out.list[i].kind;
    if (k != EffectKind::Sound && k != EffectKind::HaltSound && k != EffectKind::Volume) Add(rest, out.list[i]);
  }
  return rest;
}

// A pass played again, as game::FramePass plays it, but only as far as it can be taken
// back. False when it cannot be (the game then is half played and goes unused).
bool PlayAgain(Game& g, const Assets& a, const RawInput* read) {
  if (!read || read->quit || !game::Repeatable(g, *read)) return false;
  TakeInput(g.input, *read);
  const bool matchPass = g.scene == Scene::Match;
  Effects out;
  game::UpdateScene(g, a, out);
  if (game::TakesNoBack(out)) return false;
  game::CarryOut(g, a, Unheard(out), 0, matchPass);
  return true;
}

}  // namespace

void StartSyncTest(SyncTest& s, int back) {
  s.back = back;
  s.kept.assign(static_cast<size_t>(back), SyncTest::Pass{});
  s.count = 0;
}

void NoteSyncPass(SyncTest& s, const Game& g, long pass, const RawInput* read) {
  if (s.back <= 0) return;
  // The soak changed the game between passes (a new program, the match clock moved):
  // no frame before that can be played again to here.
  if (s.count > 0 && game::GameStateHash(g) != s.lastHash) s.count = 0;
  SyncTest::Pass& p = s.kept[static_cast<size_t>(pass % s.back)];
  p.before = g;
  p.read = read != nullptr;
  p.raw = read ? *read : RawInput{};
  if (s.count < s.back) ++s.count;
}

std::string CheckSync(SyncTest& s, const Game& g, const Assets& a, long pass, bool goesOn) {
  if (s.back <= 0) return {};
  s.lastHash = game::GameStateHash(g);
  if (!goesOn) {
    s.count = 0;  // what follows is another program
    return {};
  }
  auto at = [&](long p) -> SyncTest::Pass& { return s.kept[static_cast<size_t>(p % s.back)]; };
  at(pass).hashAfter = s.lastHash;
  const long first = pass - s.count + 1;
  const int pictures = KitLiveImageCount();
  KitKeepPicture();
  Game& replay = *s.replay;
  replay = at(first).before;
  std::string failure;
  for (long p = first; p <= pass; ++p) {
    const SyncTest::Pass& k = at(p);
    const int screen = ScreenOf(replay);
    if (!PlayAgain(replay, a, k.read ? &k.raw : nullptr)) {
      replay = p < pass ? at(p + 1).before : g;
      ++s.framesTaken;
      continue;
    }
    ++s.framesReplayed;
    if (screen >= 0) ++s.replayedOn[screen];
    if (game::GameStateHash(replay) == k.hashAfter) continue;
    const Game& firstPlay = p < pass ? at(p + 1).before : g;
    const std::vector<std::string> fields = game::DifferingFields(firstPlay, replay, 1);
    char line[160];
    std::snprintf(line, sizeof line, "pass %ld on the %s screen, played again after pass %ld, reached another state: ", p,
                  screen >= 0 ? ScreenNames[screen] : "quit", pass);
    failure = line + (fields.empty() ? std::string("the hashes differ, yet no field does")
                                     : fields[0] + " (first play vs again)");
    break;
  }
  KitPutBackPicture();
  if (failure.empty() && KitLiveImageCount() != pictures)
    failure = "playing frames again left " + std::to_string(KitLiveImageCount() - pictures) + " pictures more";
  return failure;
}

}  // namespace soak
