/*
 * Runs one pass of the game without presenting it, with PassMode deciding what is drawn and heard.
 * A normal pass takes the input, updates the scene, draws if needed, carries out the effects and
 * then looks at Esc. A Wipe effect cuts that short: the rest waits in g.wipe while SweepPass runs
 * one step a pass, and is carried out when the sweep ends.
 */
#include "game/unpresented_pass.h"

#include "game/game.h"
#include "game/handover.h"
#include "game/playback.h"
#include "match/random.h"
#include "platform/kit.h"
#include "present/tally.h"
#include "shell/music.h"
#include "shell/wipe.h"

namespace game {

using namespace shell;

namespace {

// The music's record as shell::PlayMusic leaves it, without the sound.
void MusicOn(Music& m, const Assets& a, Track track) {
  // A track is chosen only from MusicNone; otherwise the old handle stays, whatever `track` says.
  // A handle of -1 never gets from loaded to playing.
  if (m.musicState == MusicNone) {
    m.musicHandle = track == Track::Match ? a.matchMusic : a.titleMusic;
    m.musicState = MusicLoaded;
  }
  if (m.musicHandle != -1 && m.musicState == MusicLoaded) m.musicState = MusicPlaying;
}

bool AsksForPicture(const Effects& out) {
  for (int i = 0; i < out.count; ++i)
    if (out.list[i].kind == EffectKind::Capture || out.list[i].kind == EffectKind::Wipe) return true;
  return false;
}

// CarryOut, but the sweep's first step is drawn only when shown and never presented,
// and what is not shown is not heard; true when a sweep started.
bool CarryOutUnpresented(Game& g, const Assets& a, const Effects& out, int from, bool matchPass, PassMode mode) {
  for (int i = from; i < out.count; ++i) {
    const Effect& e = out.list[i];
    // CarryOut takes a list, so each effect gets one of its own and can be left out alone.
    Effects one;
    Add(one, e);
    switch (e.kind) {
      case EffectKind::Sound:
      case EffectKind::HaltSound:
      case EffectKind::Volume:
        if (mode == PassMode::Shown) CarryOut(g, a, one, 0, matchPass);
        break;
      case EffectKind::PlayMusic:
        if (mode == PassMode::Shown) CarryOut(g, a, one, 0, matchPass);
        else MusicOn(g.music, a, static_cast<Track>(e.a));
        break;
      case EffectKind::StopMusic:
        if (mode == PassMode::Shown) CarryOut(g, a, one, 0, matchPass);
        else g.music.musicState = MusicNone;
        break;
      case EffectKind::Handover: CarryOut(g, a, one, 0, matchPass); break;  // no kit call
      case EffectKind::Capture:
        if (mode != PassMode::Unseen) CarryOut(g, a, one, 0, matchPass);
        break;
      case EffectKind::Wipe: {
        BeginWipe(g, out, i, matchPass, mode != PassMode::Unseen);
        const WipeState& w = g.wipe;
        if (mode == PassMode::Shown) DrawWipeStep(0, w.oldPicture, w.newPicture, w.transparent, w.fromRight);
        return true;
      }
    }
  }
  return false;
}

// FramePass's end of a pass: Esc.
void EndUnpresented(Game& g, const Assets& a, bool matchPass, PassMode mode) {
  // Only a counter of exactly 1 acts, so a higher count does not quit or hand over again.
  if (g.input.keyCounters[KeyEsc] != 1) return;
  if (g.scene == Scene::Title) {
    g.scene = Scene::Quit;
    return;
  }
  Effects out;
  if (matchPass) present::AbandonFinishTally(a, out);
  HandOver(out, Scene::Title);
  // Must come before PlayMusic: MusicOn would otherwise keep the match's handle.
  StopMusic(out);
  PlayMusic(out, Track::Title);
  CarryOutUnpresented(g, a, out, 0, matchPass, mode);
}

bool SweepPass(Game& g, const Assets& a, PassMode mode) {
  WipeState& w = g.wipe;
  // Step 0 belongs to the pass that began the sweep, so this counts from 1; steps 1 to 55 return
  // here and 56 ends the sweep.
  if (++w.step < WipeSteps) {
    if (mode == PassMode::Shown) DrawWipeStep(w.step, w.oldPicture, w.newPicture, w.transparent, w.fromRight);
    return true;
  }
  // The sweep's end shows its last step again: FramePass presents the picture it left.
  if (mode == PassMode::Shown) DrawWipeStep(WipeSteps - 1, w.oldPicture, w.newPicture, w.transparent, w.fromRight);
  // Copied and cleared before the rest is carried out, since the rest may begin another sweep in
  // the same g.wipe.
  const WipeState done = w;
  if (mode != PassMode::Unseen && done.oldPicture != 0) FreeImage(done.oldPicture);
  w = WipeState{};
  // If another sweep began, Esc waits for its end. No input is taken during a sweep, so the
  // counter is still that of the pass that started it.
  if (!CarryOutUnpresented(g, a, done.rest, done.restAt, done.matchPass, mode))
    EndUnpresented(g, a, done.matchPass, mode);
  return true;
}

}  // namespace

bool UnpresentedPass(Game& g, const Assets& a, const RawInput& raw, PassMode mode) {
  if (g.wipe.step >= 0) return SweepPass(g, a, mode);
  if (raw.quit) return false;
  TakeInput(g.input, raw);
  if (g.scene == Scene::Quit) return false;
  // Read before the update and the effects, which may change the scene; it tells what kind of pass
  // this was.
  const bool matchPass = g.scene == Scene::Match;
  Effects out;
  UpdateScene(g, a, out);
  // Drawing comes before the effects because a capture or a sweep keeps the picture just drawn.
  if (mode == PassMode::Shown || (mode == PassMode::Pictured && AsksForPicture(out))) {
    ClearTarget();
    DrawScene(g, a);
  }
  if (!CarryOutUnpresented(g, a, out, 0, matchPass, mode)) EndUnpresented(g, a, matchPass, mode);
  return true;
}

// The old game is gone even when this fails. The recorded start is loaded last, over the seeded
// fresh game.
bool StartUnseenPlayback(Game& g, const Assets& a, const Recording& rec, std::string& error) {
  g = Game{};
  ResetKeyConfig(g.input);
  match::SeedRandom(g.match, rec.seed);
  MusicOn(g.music, a, Track::Title);
  return LoadRecordedStart(g, rec, error);
}

}  // namespace game
