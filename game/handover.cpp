/*
 * Turns the effects a frame listed into changes of the game, in list order, and runs the sweep as
 * a small state machine kept in g.wipe. CarryOut applies entries until it meets a wipe, where
 * BeginWipe parks a copy of the list with the index to resume at. AdvanceWipe then shows a step
 * per pass, and FinishWipe hands the parked list back for another CarryOut. Repeatable and
 * TakesNoBack judge a frame before and after it is played.
 */
#include "game/handover.h"

#include "platform/kit.h"
#include "shell/music.h"
#include "shell/wipe.h"

namespace game {

using namespace shell;

namespace {

void Apply(Game& g, const Assets& assets, const Effect& e) {
  switch (e.kind) {
    case EffectKind::Sound: StartSound(e.a, PlayOnce, 1); break;
    case EffectKind::HaltSound: ::HaltSound(e.a); break;
    // The sound is in e.a as in the two cases above, though this call takes it second.
    case EffectKind::Volume: SetSoundVolume(e.b, e.a); break;
    case EffectKind::PlayMusic: shell::PlayMusic(g.music, assets, static_cast<Track>(e.a)); break;
    case EffectKind::StopMusic: shell::StopMusic(g.music); break;
    case EffectKind::Handover:
      g.scene = static_cast<Scene>(e.a);
      // The match scene sets up its match on its first frame, from this.
      if (g.scene == Scene::Match) {
        g.match.matchFrame = 0;
        g.matchScene = present::MatchScene{};
      }
      // A negative value leaves the title's cursor where it was.
      if (e.b >= 0) g.title.titleCursor = e.b;
      break;
    case EffectKind::Capture: {
      int* slot = SnapshotSlot(g.snapshots, static_cast<Snapshot>(e.a));
      if (slot) CaptureSnapshot(*slot);
      break;
    }
    case EffectKind::Wipe: break;  // CarryOut's
  }
}

}  // namespace

void BeginWipe(Game& g, const Effects& out, int at, bool matchPass, bool capture) {
  const Effect& e = out.list[at];
  WipeState& w = g.wipe;
  // The reset comes before out is read, so out must not be g.wipe.rest itself; WipePass passes the
  // copy from FinishWipe.
  w = WipeState{};
  if (capture) CaptureSnapshot(w.oldPicture);
  w.step = 0;
  w.newPicture = SnapshotPicture(g.snapshots, static_cast<Snapshot>(e.a));
  w.transparent = e.b;
  w.fromRight = e.c;
  w.rest = out;
  // With the wipe at index 2 of 5 entries, restAt is 3, and entries 3 and 4 wait for the end.
  w.restAt = at + 1;
  w.matchPass = matchPass;
}

bool CarryOut(Game& g, const Assets& assets, const Effects& out, int from, bool matchPass) {
  for (int i = from; i < out.count; ++i) {
    const Effect& e = out.list[i];
    if (e.kind != EffectKind::Wipe) {
      Apply(g, assets, e);
      continue;
    }
    BeginWipe(g, out, i, matchPass, true);
    const WipeState& w = g.wipe;
    DrawWipeStep(0, w.oldPicture, w.newPicture, w.transparent, w.fromRight);
    PresentFrame();  // a sweep goes on whatever the present says
    return true;
  }
  return false;
}

bool AdvanceWipe(Game& g) {
  WipeState& w = g.wipe;
  // CarryOut has shown step 0, so this shows 1 to WipeSteps - 1; on reaching WipeSteps it draws
  // nothing.
  if (++w.step >= WipeSteps) return false;
  DrawWipeStep(w.step, w.oldPicture, w.newPicture, w.transparent, w.fromRight);
  PresentFrame();
  return true;
}

WipeState FinishWipe(Game& g) {
  // Copied before the record is cleared. The oldPicture in the returned copy is already freed and
  // must not be used.
  const WipeState done = g.wipe;
  FreeImage(done.oldPicture);
  g.wipe = WipeState{};
  return done;
}

bool Repeatable(const Game& g, const RawInput& input) {
  // Only a new press counts: Esc down with its counter at 0 blocks a repeat, Esc held from earlier
  // frames does not.
  const bool escDown = (input.keys & GameKeyBit(KeyEsc)) != 0 && g.input.keyCounters[KeyEsc] == 0;
  return g.wipe.step < 0 && g.scene != Scene::Quit && !escDown;
}

bool TakesNoBack(const Effects& out) {
  // One such entry is enough; a list of plain sound and volume effects, or an empty one, gives
  // false.
  for (int i = 0; i < out.count; ++i) {
    const EffectKind k = out.list[i].kind;
    if (k == EffectKind::Handover || k == EffectKind::Capture || k == EffectKind::Wipe || k == EffectKind::PlayMusic ||
        k == EffectKind::StopMusic)
      return true;
  }
  return false;
}

}  // namespace game
