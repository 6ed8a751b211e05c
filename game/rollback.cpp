#include "game/rollback.h"

#include <algorithm>

#include "game/game.h"
#include "game/handover.h"
#include "game/session_record.h"
#include "net/merge.h"
#include "platform/kit.h"
#include "present/match_scene.h"

namespace game {

namespace {

// Plain play: the match's own frame, which can be played without drawing.
bool Plain(const Game& g, const shell::RawInput& merged) {
  return Repeatable(g, merged) && g.scene == shell::Scene::Match && present::InPlainPlay(g.matchScene, g.match);
}

// Carries out everything a frame asks for, but each sound only if an earlier play of
// the same frame has not started it.
void CarryOutSoundsOnce(Rollback& r, Game& g, const shell::Assets& a, uint32_t frame, const shell::Effects& out) {
  std::erase_if(r.heard, [&](const auto& h) { return h.first + 4 * net::MaxRollback < frame; });
  shell::Effects fresh;
  for (int i = 0; i < out.count; ++i) {
    const shell::Effect& e = out.list[i];
    if (e.kind == shell::EffectKind::Sound) {
      const std::pair<uint32_t, int> key{frame, e.a};
      if (std::find(r.heard.begin(), r.heard.end(), key) != r.heard.end()) continue;
      r.heard.push_back(key);
    }
    shell::Add(fresh, e);
  }
  CarryOut(g, a, fresh, 0, true);
}

// Whether this machine's Esc went down in a confirmed frame on the title: that ends
// only this machine's program. An Esc still held from the press that left another
// screen does not count, as it would not in a game of one machine.
bool MyEscOnTitle(Online& o, const Game& g, bool myEsc) {
  const bool pressed = myEsc && !o.myEscDown;
  o.myEscDown = myEsc;
  return pressed && g.scene == shell::Scene::Title;
}

// A frame played so that it can be played again, drawn only when it is the one this
// pass shows: false, with the game as it was, when it asks for what cannot be taken
// back. Plain play asks for nothing of the kind but the music's end, which it may.
bool PlayAgainable(Online& o, Game& g, const shell::Assets& a, const net::Request& q, const shell::RawInput& merged,
                   Handovers& seats) {
  const bool plain = Plain(g, merged);
  if (!plain) *o.rollback.scratch = g;
  seats = ApplyDepartures(g, q.input);
  shell::TakeInput(g.input, merged);
  const bool matchPass = g.scene == shell::Scene::Match;
  shell::Effects out;
  UpdateScene(g, a, out);
  if (!plain && TakesNoBack(out)) {
    g = *o.rollback.scratch;
    return false;
  }
  CarryOutSoundsOnce(o.rollback, g, a, q.frame, out);
  if (!q.show) return true;
  ClearTarget();
  DrawScene(g, a);
  PresentPass(matchPass, [&] { DrawOverlay(o.overlay, g, a); });
  return true;
}

// Plays a frame the session asks for. A frame that cannot be played again is played as
// always, and only when it is confirmed and shown.
bool Advance(Online& o, Game& g, const shell::Assets& a, const net::Request& q) {
  bool myEsc = false;
  const shell::RawInput merged =
      net::Merge(q.input, g.seating.deal, o.began.me, g.scene == shell::Scene::Title, myEsc);
  Handovers seats;
  if (!Repeatable(g, merged) || !PlayAgainable(o, g, a, q, merged, seats)) {
    if (!q.confirmed || !q.show) return false;
    const bool leaving = MyEscOnTitle(o, g, myEsc);
    seats = ApplyDepartures(g, q.input);
    if (!PassWithOverlay(g, a, merged, o.overlay) || leaving) o.quit = true;
    DealForTheMatch(g, q.input);
    Confirmed(o, &q.input, &merged, seats, g);
    return true;
  }
  if (!q.confirmed) {
    o.rollback.kept[q.frame % net::MaxRollback].handovers = seats;
    return true;
  }
  // The scene is the one the frame began on: nothing handed over.
  if (MyEscOnTitle(o, g, myEsc)) o.quit = true;
  Confirmed(o, &q.input, &merged, seats, g);
  return true;
}

}  // namespace

bool PlayRequest(Online& o, Game& g, const shell::Assets& a, const net::Request& q) {
  Rollback& r = o.rollback;
  switch (q.ask) {
    case net::Ask::Hold:
      PresentFrame();
      return true;
    case net::Ask::Save: {
      Kept& k = r.kept[q.frame % net::MaxRollback];
      k.frame = q.frame;
      k.before = g;
      return true;
    }
    case net::Ask::Load:
      g = r.kept[q.frame % net::MaxRollback].before;
      r.playedEnd = q.frame;
      return true;
    case net::Ask::Confirm: {
      const Kept& played = r.kept[q.frame % net::MaxRollback];
      const Kept& next = r.kept[(q.frame + 1) % net::MaxRollback];
      bool myEsc = false;
      const shell::RawInput merged = net::Merge(q.input, played.before.seating.deal, o.began.me,
                                                played.before.scene == shell::Scene::Title, myEsc);
      if (MyEscOnTitle(o, played.before, myEsc)) o.quit = true;
      Confirmed(o, &q.input, &merged, played.handovers, q.kept ? next.before : g);
      return true;
    }
    case net::Ask::Advance:
      if (!Advance(o, g, a, q)) return false;
      r.playedEnd = q.frame + 1;
      return true;
  }
  return false;
}

}  // namespace game
