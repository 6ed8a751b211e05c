/*
 * Keeps the last few passes in a ring and, after each new one, plays them again from the oldest to
 * the newest, comparing state hashes. For each pass the caller runs NoteSyncPass, then the pass
 * itself, then CheckSync, which relies on the slot the first call filled. The probe before a pass
 * and the replays after it both go through PlayAgain, so they stop at the same points and can be
 * compared.
 */
#include "tools/soak/sync_test.h"

#include <algorithm>
#include <cstdio>
#include <string>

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
      // A countdown of 0 still counts as the match; only a negative one is the tally.
      return static_cast<int>(g.matchScene.matchCountdown < 0 ? Screen::Tally : Screen::Match);
    case Scene::Quit: break;
  }
  return -1;
}

// What a frame asked for less its sounds (starts, stops, volumes): each was heard when
// the frame was first played.
Effects Unheard(const Effects& out) {
  Effects rest;
  for (int i = 0; i < out.count; ++i) {
    const EffectKind k = out.list[i].kind;
    if (k != EffectKind::Sound && k != EffectKind::HaltSound && k != EffectKind::Volume) Add(rest, out.list[i]);
  }
  return rest;
}

// Whether two frames asked for the same things; when not, which request differs.
bool SameAsks(const Effects& x, const Effects& y, std::string& differ) {
  for (int i = 0; i < std::max(x.count, y.count); ++i) {
    const Effect* e = i < x.count ? &x.list[i] : nullptr;
    const Effect* f = i < y.count ? &y.list[i] : nullptr;
    // When one list is shorter, its side is null here and the pair counts as different: with 2
    // requests against 3, request 2 is told as "nothing" against the third.
    if (e && f && e->kind == f->kind && e->a == f->a && e->b == f->b && e->c == f->c) continue;
    auto say = [](const Effect* r) {
      if (!r) return std::string("nothing");
      return "kind " + std::to_string(static_cast<int>(r->kind)) + " (" + std::to_string(r->a) + ", " +
             std::to_string(r->b) + ", " + std::to_string(r->c) + ")";
    };
    differ = "request " + std::to_string(i) + ": " + say(e) + " vs " + say(f);
    return false;
  }
  return true;
}

// A pass played again, as game::FramePass plays it, but only as far as it can be taken
// back; short of Played, `g` is left half played (UpToAsking: as the screen's update
// left it).
Again PlayAgain(Game& g, const Assets& a, const RawInput* read) {
  Again again;
  if (!read) return again;
  again.went = Went::NotAgain;
  // Decided before TakeInput, so a frame that is not played again leaves the game's input as it
  // was.
  if (read->quit || !game::Repeatable(g, *read)) return again;
  TakeInput(g.input, *read);
  // Read before the update, which may move the game to another scene; CarryOut is told where the
  // frame began.
  const bool matchPass = g.scene == Scene::Match;
  game::UpdateScene(g, a, again.asked);
  again.went = Went::UpToAsking;
  if (game::TakesNoBack(again.asked)) return again;
  game::CarryOut(g, a, Unheard(again.asked), 0, matchPass);
  again.went = Went::Played;
  return again;
}

const char* Says(Went w) {
  switch (w) {
    case Went::Swept: return "a sweep's step";
    case Went::NotAgain: return "a frame played only once";
    case Went::UpToAsking: return "a frame asking for what cannot be taken back";
    case Went::Played: return "a frame played whole";
  }
  return "";
}

}  // namespace

void StartSyncTest(SyncTest& s, int back) {
  s.back = back;
  s.kept.assign(static_cast<size_t>(back), SyncTest::Pass{});
  s.count = 0;
}

void NoteSyncPass(SyncTest& s, const Game& g, const Assets& a, long pass, const RawInput* read) {
  // With no frames to go back the ring is empty, and the remainder below would divide by zero.
  if (s.back <= 0) return;
  // The soak changed the game between passes (a new program, the match clock moved):
  // no frame before that can be played again to here.
  if (s.count > 0 && game::GameStateHash(g) != s.lastHash) s.count = 0;
  // Passes must come one after another: with back 3, pass 7 takes slot 1 from pass 4.
  SyncTest::Pass& p = s.kept[static_cast<size_t>(pass % s.back)];
  p.before = g;
  p.read = read != nullptr;
  p.raw = read ? *read : RawInput{};
  KitKeepPicture();
  p.probed = g;
  p.probe = PlayAgain(p.probed, a, read);
  KitPutBackPicture();
  // With back 3, count is 3 after passes 0 to 4, so CheckSync begins at 4 - 3 + 1 = 2. After a
  // reset it is 1, and only the pass just played is replayed.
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
  for (long p = first; p <= pass && failure.empty(); ++p) {
    const SyncTest::Pass& k = at(p);
    const int screen = ScreenOf(replay);
    // The game pass p left is the one p + 1 began with; NoteSyncPass empties the count when the
    // two hash differently. The newest pass has no successor yet, so the live game stands in.
    const Game& firstPlay = p < pass ? at(p + 1).before : g;
    const Again again = PlayAgain(replay, a, k.read ? &k.raw : nullptr);
    std::string differ;
    if (again.went != k.probe.went) {
      differ = std::string("it was ") + Says(again.went) + " where first it was " + Says(k.probe.went);
    } else if (again.went == Went::Played) {
      ++s.framesReplayed;
      if (screen >= 0) ++s.replayedOn[screen];
      if (game::GameStateHash(replay) != k.hashAfter) {
        const std::vector<std::string> fields = game::DifferingFields(firstPlay, replay, 1);
        differ = fields.empty() ? "the hashes differ, yet no field does" : fields[0] + " (first play vs again)";
      }
    } else if (again.went == Went::UpToAsking) {
      ++s.framesUpToAsking;
      // The hash kept after the pass won't do here, as the first play went on to carry its
      // requests out; the probe stopped at the same point as this replay.
      if (game::GameStateHash(replay) != game::GameStateHash(k.probed)) {
        const std::vector<std::string> fields = game::DifferingFields(k.probed, replay, 1);
        differ = "its screen's update: " + (fields.empty() ? std::string("the hashes differ, yet no field does")
                                                            : fields[0] + " (first play vs again)");
      } else if (SameAsks(k.probe.asked, again.asked, differ)) {
        differ.clear();
      } else {
        differ = "it asked for other things, " + differ + " (first play vs again)";
      }
    } else {
      ++s.framesTaken;
    }
    if (!differ.empty()) {
      // The buffer holds only the opening words; the difference is joined on as a string, so a
      // long field name is not cut.
      char line[160];
      std::snprintf(line, sizeof line, "pass %ld on the %s screen, played again after pass %ld, ended elsewhere: ", p,
                    screen >= 0 ? ScreenNames[screen] : "quit", pass);
      failure = line + differ;
    }
    // A replay that stopped short lacks the rest of its frame. With passes 5 to 7 kept and 6
    // stopping at its requests, 7 is replayed from the game it first began with.
    if (again.went != Went::Played) replay = firstPlay;
  }
  KitPutBackPicture();
  // Compared after the picture is put back, so keeping it does not count as a picture more.
  if (failure.empty() && KitLiveImageCount() != pictures)
    failure = "playing frames again left " + std::to_string(KitLiveImageCount() - pictures) + " pictures more";
  return failure;
}

}  // namespace soak
