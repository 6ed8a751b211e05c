/*
 * Starts the kit, resets the game to a fresh state and runs one pass of the frame loop. FramePass
 * is the hub: it takes input, updates and draws the current scene, carries out the effects that
 * scene listed, then handles Esc and presents. Effects wait until the picture is drawn, so a
 * capture sees the finished frame. When one of them starts a sweep the pass stops there, and
 * WipePass resumes the remaining effects, Esc and the present once the sweep is over.
 */
#include "game/game.h"

#include "game/frame_stats.h"
#include "game/handover.h"
#include "match/random.h"
#include "platform/kit.h"
#include "present/match_scene.h"
#include "present/tally.h"
#include "screens/entry.h"
#include "screens/key_config.h"
#include "screens/options.h"
#include "screens/title.h"
#include "shell/music.h"

namespace game {

using namespace shell;

void LoadResources(Assets& assets) {
  SetFontFace("メイリオ", 0);
  SetTextSize(22);
  SetFontWeight(8);
  LoadImages(assets);
  LoadSounds(assets);
}

int StartUp(Game& g, Assets& assets, int answer, uint32_t seed) {
  if (answer == 0) SetWindowedMode(1);
  SetKitLogEnabled(0);
  // The chain stops at the first nonzero result, so nothing is loaded and no game is set up after
  // a failed step.
  if (StartKit() != 0 || SetDrawTarget(BackBuffer) != 0 || SetWindowTitle(WindowTitle) != 0 ||
      SetWindowResizable(1, 1) != 0)
    return 1;
  LoadResources(assets);
  // Comes after the loading because it starts the title music from these assets.
  RestartGame(g, assets, seed);
  return 0;
}

void RestartGame(Game& g, const Assets& a, uint32_t seed) {
  // The handles are freed while g still holds them; the assignment below would lose them. 0 means
  // no picture is held.
  for (int s : {g.snapshots.titleSnapshot, g.snapshots.entrySnapshot, g.snapshots.keyConfigSnapshot,
                g.snapshots.optionsSnapshot, g.wipe.oldPicture})
    if (s != 0) FreeImage(s);
  StopMusic(g.music);
  g = Game{};
  // Key configuration and seed live inside g, so they are set after the assignment, which would
  // overwrite them.
  ResetKeyConfig(g.input);
  match::SeedRandom(g.match, seed);
  PlayMusic(g.music, a, Track::Title);
}

void ResumeMusic(Game& g, const Assets& a) {
  // Read first, because stopping and starting the music below both work on g.music.
  const int state = g.music.musicState;
  StopMusic(g.music);
  if (state == MusicNone) return;
  // The match's own track plays while it is played, the title's everywhere else.
  const bool inPlay = g.scene == Scene::Match && !match::Finished(g.match);
  PlayMusic(g.music, a, inPlay ? Track::Match : Track::Title);
  // A track that was loaded but not playing is started and then halted, so it ends as MusicLoaded
  // again. If it never reached MusicPlaying, its state is left alone.
  if (state == MusicLoaded && g.music.musicState == MusicPlaying) {
    ::HaltSound(g.music.musicHandle);
    g.music.musicState = MusicLoaded;
  }
}

bool FirstPresent() { return PresentFrame() == 0; }

// A negative step means no sweep; BeginWipe sets 0 and AdvanceWipe counts up from there.
bool ReadsInput(const Game& g) { return g.wipe.step < 0; }

RawInput ReadPassInput() {
  const bool quit = PumpMessages() != 0;
  RawInput raw = ReadDevices();
  raw.quit = quit;
  return raw;
}

namespace {

// The end of a pass once its screen's requests are carried out: Esc, then the present.
bool EndPass(Game& g, const Assets& a, bool matchPass, const std::function<void()>& overlay) {
  // After the scene, so a hand-over made in this frame is what Esc acts on.
  if (g.input.keyCounters[KeyEsc] == 1) {
    if (g.scene == Scene::Title) {
      // Only marked here: this pass still presents, and the next FramePass returns false on seeing
      // it.
      g.scene = Scene::Quit;
    } else {
      Effects out;
      // matchPass tells where the pass began, so this also holds when the match has handed over
      // within this very frame.
      if (matchPass) present::AbandonFinishTally(a, out);
      HandOver(out, Scene::Title);
      StopMusic(out);
      PlayMusic(out, Track::Title);
      CarryOut(g, a, out, 0, matchPass);
    }
  }
  return PresentPass(matchPass, overlay);
}

bool WipePass(Game& g, const Assets& a, const std::function<void()>& overlay) {
  // A shown step is the whole pass. After the last one, the parked effects go on from restAt; if
  // they contain another wipe, CarryOut returns true and EndPass waits again.
  if (AdvanceWipe(g)) return true;
  const WipeState done = FinishWipe(g);
  if (CarryOut(g, a, done.rest, done.restAt, done.matchPass)) return true;
  return EndPass(g, a, done.matchPass, overlay);
}

}  // namespace

bool PresentPass(bool matchPass, const std::function<void()>& overlay) {
  // The default overlay is empty, and calling an empty std::function would throw.
  if (overlay) overlay();
  NoteFrameDrawn();
  const bool presented = PresentFrame() == 0;
  // Noted even when the present failed, so each drawn frame has its counterpart.
  NoteFramePresented(matchPass);
  return presented;
}

// No screen is handed g.scene, so a scene change waits for CarryOut and DrawScene draws the same
// scene that was updated.
void UpdateScene(Game& g, const Assets& a, Effects& out) {
  switch (g.scene) {
    case Scene::Title: screens::UpdateTitle(g.title, g.input, a, out); break;
    case Scene::Match: present::UpdateMatch(g.matchScene, g.match, g.settings, g.input, a, out); break;
    case Scene::Entry: screens::UpdateEntry(g.entry, g.match, g.input, a, out); break;
    case Scene::Options: screens::UpdateOptions(g.options, g.settings, g.input, a, out); break;
    case Scene::KeyConfig: screens::UpdateKeyConfig(g.keyConfig, g.input, a, out); break;
    case Scene::Quit: break;
  }
}

void DrawScene(const Game& g, const Assets& a) {
  switch (g.scene) {
    case Scene::Title: screens::DrawTitle(g.title, g.input, a); break;
    case Scene::Match: present::DrawMatch(g.matchScene, g.match, a); break;
    case Scene::Entry: screens::DrawEntry(g.entry, a); break;
    case Scene::Options: screens::DrawOptions(g.options, g.settings, a); break;
    case Scene::KeyConfig: screens::DrawKeyConfig(g.keyConfig, g.input, a); break;
    case Scene::Quit: break;
  }
}

bool FramePass(Game& g, const Assets& a, const RawInput& raw, const std::function<void()>& overlay) {
  // A sweep ignores raw altogether, quit included.
  if (g.wipe.step >= 0) return WipePass(g, a, overlay);
  if (raw.quit || ClearTarget() != 0) return false;
  TakeInput(g.input, raw);

  if (g.scene == Scene::Quit) return false;
  // Taken before CarryOut can change the scene, so a match frame that hands over still counts as
  // the match's.
  const bool matchPass = g.scene == Scene::Match;
  Effects out;
  UpdateScene(g, a, out);
  DrawScene(g, a);
  // True means a sweep has begun and already presented its first step, so presenting here again
  // would be one too many.
  if (CarryOut(g, a, out, 0, matchPass)) return true;
  return EndPass(g, a, matchPass, overlay);
}

void ShutDown() {
  EndKit();
  ReportFrameStats();
}

}  // namespace game
