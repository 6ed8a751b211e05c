// Whole roads through the game, fed key by key through real passes of the frame loop.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "present/tally.h"
#include "present/views.h"
#include "tests/scene_harness.h"

namespace {

using Roads = SceneTest;

// The timer's digits as "m:ss".
std::string TimerText() {
  const present::TimerReading t = present::ReadTimer(G().settings.timeLimit - G().match.matchFrame);
  return std::to_string(t.minuteUnits) + ":" + std::to_string(t.secondTens) + std::to_string(t.secondUnits);
}

// Plays the countdown, then jumps to the last tick: the road through a whole match is
// walked once above; the roads after it need only its end.
bool ToTheEndOfPlay(SceneTest& t) {
  if (!t.RunUntil([] { return G().matchScene.matchCountdown == 0; }, 200)) return false;
  G().match.matchFrame = G().settings.timeLimit - 1;
  return t.RunUntil([] { return G().match.matchFrame == G().settings.timeLimit; }, 2);
}

bool SoundsQuiet() { return IsSoundPlaying(A().cursorSound) != 1 && IsSoundPlaying(A().fanfareSound) != 1; }

TEST_F(Roads, OptionsThenAOneMinuteMatchThroughTheTallyBackToTheTitle) {
  OpenTitleMenu();
  EXPECT_EQ(Starts(A().decideSound), 1);

  // Options: two minutes off the default three.
  ChooseOnTitle(EntryOption);
  EXPECT_TRUE(Wiped());
  ASSERT_EQ(G().scene, Scene::Options);
  Press(KeyLeft);
  Press(KeyLeft);
  EXPECT_EQ(G().settings.timeLimit, 3600);
  Press(KeyZ);
  EXPECT_TRUE(Wiped());
  ASSERT_EQ(G().scene, Scene::Title);
  EXPECT_EQ(G().title.titleCursor, EntryOption) << "the title comes back on its options entry";

  // Entry: 3P from the keyboard and a weak computer in 1P.
  ChooseOnTitle(EntryGameStart);
  EXPECT_TRUE(Wiped());
  ASSERT_EQ(G().scene, Scene::Entry);
  Press(KeyA);
  Press(KeyQ);
  EXPECT_EQ(G().match.players[2].participation, Participation::Human);
  EXPECT_EQ(G().match.players[0].participation, Participation::Computer);
  EXPECT_EQ(G().match.comStates[0].level, ComLevel::Weak);
  const int titleTrack = G().music.musicHandle;

  // The second A starts the match at once: no wipe, the title music stopped.
  Hold(KeyA);
  Frame();
  EXPECT_EQ(lastPresents, 1);
  ASSERT_EQ(G().scene, Scene::Match);
  EXPECT_EQ(G().match.matchFrame, 0);
  EXPECT_EQ(G().matchScene.matchCountdown, 180);
  EXPECT_EQ(G().music.musicState, MusicNone);
  EXPECT_NE(G().snapshots.entrySnapshot, 0);
  Release(KeyA);
  KitClearSoundLog();

  // The countdown, then exactly one minute of play; the timer's boundaries on the way.
  struct Reading {
    int frame;  // G().match.matchFrame at the start of a play pass
    const char* text;
  };
  const Reading readings[] = {{0, "1:00"}, {59, "1:00"}, {60, "0:59"}, {3540, "0:01"}, {3599, "0:01"}};
  Frame();
  EXPECT_EQ(Starts(A().signalSound), 1);
  EXPECT_EQ(G().match.players[2].life, 1000) << "the first match frame sets up the arena";
  EXPECT_EQ(TimerText(), "1:00") << "the countdown shows the whole limit";
  int countdownPasses = 1;
  while (G().matchScene.matchCountdown > 0) Frame(), ++countdownPasses;
  EXPECT_EQ(countdownPasses, 180);
  for (const Reading& r : readings) {
    ASSERT_TRUE(RunUntil([&] { return G().match.matchFrame == r.frame; }));
    EXPECT_EQ(TimerText(), r.text) << "at play frame " << r.frame;
    if (r.frame == 60) {
      EXPECT_EQ(G().music.musicState, MusicNone) << "the match music waits for play frame 60";
      Frame();
      EXPECT_EQ(G().music.musicState, MusicPlaying);
      EXPECT_EQ(G().music.musicHandle, A().matchMusic) << "the track decoded at start-up, not loaded again";
      EXPECT_NE(G().music.musicHandle, titleTrack);
    }
  }
  ASSERT_TRUE(RunUntil([] { return G().match.matchFrame == 3600; }));
  EXPECT_EQ(TimerText(), "0:00");
  EXPECT_EQ(Starts(A().alarmSound), 1);
  EXPECT_EQ(Starts(A().whistleSound), 1);
  EXPECT_EQ(G().music.musicState, MusicNone) << "the last tick stops the match music";

  // The tally takes a decide only once the counts and the fanfare are over.
  int top = 0;
  for (int s : {0, 2}) top = std::max(top, G().match.scores[s]);
  const int firstTake = 180 + present::TallyFramesPerPoint * top;
  ASSERT_TRUE(RunUntil([&] { return -G().matchScene.matchCountdown > firstTake && SoundsQuiet(); }, 60 * 60));
  EXPECT_EQ(Starts(A().fanfareSound), top > 0 ? 1 : 0);
  Press(KeyA);
  ASSERT_EQ(G().scene, Scene::Title);
  EXPECT_FALSE(Wiped()) << "the end of a match switches at once";
  EXPECT_EQ(G().music.musicState, MusicPlaying) << "the title music plays again";
  EXPECT_EQ(G().title.titlePhase, TitleMenu) << "the title comes back in the phase it was left in";

  // The next visit to the entry screen shows the same line-up, and a new match is set
  // up afresh from it.
  ChooseOnTitle(EntryGameStart);
  ASSERT_EQ(G().scene, Scene::Entry);
  EXPECT_EQ(G().match.players[2].participation, Participation::Human);
  EXPECT_EQ(G().match.players[0].participation, Participation::Computer);
  Press(KeyA);
  ASSERT_EQ(G().scene, Scene::Match);
  EXPECT_EQ(G().matchScene.matchCountdown, 179);
  EXPECT_EQ(G().match.matchFrame, 0);
  EXPECT_EQ(Starts(A().signalSound), 2);

  // Esc from the match, then Esc from the title ends the program on the next pass.
  Press(KeyEsc);
  ASSERT_EQ(G().scene, Scene::Title);
  Hold(KeyEsc);
  EXPECT_TRUE(Frame());
  EXPECT_EQ(G().scene, Scene::Quit);
  EXPECT_FALSE(Frame());
}

TEST_F(Roads, TheTallyCountsTwelveAndSevenOrNothingThenTakesAFreshDecide) {
  struct Case {
    int points[2];
    int ticks;     // tally tick starts
    int fanfares;  // fanfare starts
  };
  for (const Case c : {Case{{12, 7}, 72, 1}, Case{{0, 0}, 0, 0}}) {
    SCOPED_TRACE("top score " + std::to_string(c.points[0]));
    ResetToProgramStart();
    G().scene = Scene::Entry;
    G().match.players[1].participation = Participation::Computer;
    G().settings.timeLimit = 3600;
    const int pad = Plug();
    Frame();
    PressPad(pad, SlotInput(0, SlotDecide));  // 1P joins
    // 1P's second decide starts the match, and its button stays down to the end: held,
    // it is no decide for the tally.
    KitSetVirtualPadButton(pad, DeviceButtonOf[SlotInput(0, SlotDecide)], true);
    Frame();
    ASSERT_EQ(G().scene, Scene::Match);
    ASSERT_TRUE(ToTheEndOfPlay(*this));
    // The points as the last tick left them.
    G().match.scores[0] = c.points[0];
    G().match.scores[1] = c.points[1];
    KitClearSoundLog();

    // Decide is refused until the fanfare is over; the first fresh press after it ends
    // the tally.
    int refused = 0;
    while (G().scene == Scene::Match && refused < 60 * 60) {
      const bool quiet = -G().matchScene.matchCountdown >= 180 + 6 * c.points[0] && SoundsQuiet();
      Hold(KeyComma);
      Frame();
      Release(KeyComma);
      if (G().scene == Scene::Match) {
        EXPECT_FALSE(quiet) << "decide refused after the count at finish frame " << -G().matchScene.matchCountdown;
        ++refused;
        Frame();
      }
    }
    ASSERT_EQ(G().scene, Scene::Title);
    EXPECT_EQ(Starts(A().cursorSound), c.ticks);
    EXPECT_EQ(Starts(A().fanfareSound), c.fanfares);
    if (c.fanfares == 0) {
      EXPECT_EQ(refused, 90) << "all zeros take decide on the first frame after the banner";
    }
    Unplug(pad);
  }
}

// Esc from every screen: the title ends the program on the next pass; everywhere else
// it returns to the title at once, restarting the title track from its beginning.
// An update draws nothing: run again on a copy of what each pass of a road through every
// screen left, its presses still fresh, it leaves the cleared picture black.
TEST_F(Roads, UpdatesDrawNothingOnEveryScreen) {
  std::set<Scene> probed;
  afterPass = [&] {
    if (ended || G().wipe.step >= 0) return;
    probed.insert(G().scene);
    const auto copy = std::make_unique<Game>(G());
    ClearTarget();
    Effects out;
    game::UpdateScene(*copy, A(), out);
    const uint32_t* p = KitBackBuffer();
    EXPECT_EQ(std::count(p, p + 640 * 480, 0u), 640 * 480) << "scene " << static_cast<int>(G().scene);
  };
  OpenWithTwoPads(EntryConfig);
  Step({PadSlot(0, SlotDecide)});
  for (int input : {PadButton4, PadButton1, PadButton5, PadButton3}) Step({PadRaw(0, input)});
  Step({PadRaw(0, PadButton1)});
  ASSERT_EQ(G().scene, Scene::Title);
  ChooseOnTitle(EntryOption);
  Press(KeyLeft);
  Press(KeyZ);
  ASSERT_EQ(G().scene, Scene::Title);
  Press(KeyX);  // back to the intro
  OpenTitleMenu();
  ChooseOnTitle(EntryGameStart);
  Press(KeyA);
  Press(KeyQ);
  Press(KeyA);
  ASSERT_EQ(G().scene, Scene::Match);
  ASSERT_TRUE(ToTheEndOfPlay(*this));
  const int last = 180 + present::TallyFramesPerPoint * 99;
  ASSERT_TRUE(RunUntil([&] { return -G().matchScene.matchCountdown > last && SoundsQuiet(); }, 60 * 60));
  Press(KeyA);
  EXPECT_EQ(G().scene, Scene::Title);
  EXPECT_EQ(probed.size(), 5u);
  afterPass = {};
}

TEST_F(Roads, EscFromEveryScreen) {
  struct Case {
    const char* where;
    std::function<void(SceneTest&)> reach;
    Scene scene;  // where reach lands
  };
  auto toEntry = [](SceneTest& t) {
    t.OpenTitleMenu();
    t.ChooseOnTitle(EntryGameStart);
  };
  auto toMatch = [toEntry](SceneTest& t) {
    G().settings.timeLimit = 3600;
    toEntry(t);
    t.Press(KeyA);
    t.Press(KeyR);
    t.Press(KeyA);
  };
  const Case cases[] = {
      {"title intro", [](SceneTest& t) { t.Frames(10); }, Scene::Title},
      {"title menu", [](SceneTest& t) { t.OpenTitleMenu(); }, Scene::Title},
      {"entry", toEntry, Scene::Entry},
      {"options", [](SceneTest& t) { t.OpenTitleMenu(), t.ChooseOnTitle(EntryOption); }, Scene::Options},
      {"key configuration",
       [](SceneTest& t) {
         t.Plug();
         t.OpenTitleMenu();
         t.ChooseOnTitle(EntryConfig);
       },
       Scene::KeyConfig},
      {"match countdown", toMatch, Scene::Match},
      {"match play (match music on)",
       [toMatch](SceneTest& t) {
         toMatch(t);
         EXPECT_TRUE(t.RunUntil([] { return G().match.matchFrame == 100; }, 400));
       },
       Scene::Match},
      {"finish tally",
       [toMatch](SceneTest& t) {
         toMatch(t);
         EXPECT_TRUE(ToTheEndOfPlay(t));
         EXPECT_TRUE(t.RunUntil([] { return G().matchScene.matchCountdown < -200; }, 300));
       },
       Scene::Match},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ResetToProgramStart();
    c.reach(*this);
    ASSERT_FALSE(ended);
    ASSERT_EQ(G().scene, c.scene);
    const bool quits = c.scene == Scene::Title;
    const int trackBefore = G().music.musicHandle;
    const bool musicBefore = G().music.musicState == MusicPlaying;
    KitClearSoundLog();

    Hold(KeyEsc);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(lastPresents, 1) << "Esc wipes";
    if (quits) {
      EXPECT_EQ(G().scene, Scene::Quit);
      EXPECT_FALSE(Frame()) << "the program goes on after Esc on the title";
    } else {
      EXPECT_EQ(G().scene, Scene::Title);
      ASSERT_EQ(G().music.musicState, MusicPlaying);
      if (musicBefore) {
        // Halted, even when the title track was the one playing.
        bool halted = false;
        for (const SoundEvent& e : KitSoundLog()) halted = halted || (e.sound == trackBefore && !e.start);
        EXPECT_TRUE(halted) << "the music that played goes on";
      }
      EXPECT_EQ(Starts(G().music.musicHandle), 1) << "the title track starts again";
      Frame();  // the title runs, Esc still held: no new press
      EXPECT_EQ(G().scene, Scene::Title);
    }
    Release(KeyEsc);
    ended = false;
  }
}

// Esc reads the scene after it ran, so a hand-over made in the same pass is what it acts
// on: back to the title, or the end of the program when the hand-over was to the title.
TEST_F(Roads, EscInTheSamePassAsAHandOver) {
  struct Case {
    const char* what;
    std::function<void(SceneTest&)> reach;
    int handOverKey;
    bool wipes;
    bool quits;
  };
  const Case cases[] = {
      {"title to entry", [](SceneTest& t) { t.OpenTitleMenu(); }, KeyZ, true, false},
      {"options to title", [](SceneTest& t) { t.OpenTitleMenu(), t.ChooseOnTitle(EntryOption); }, KeyZ, true, true},
      {"entry to match",
       [](SceneTest& t) {
         t.OpenTitleMenu();
         t.ChooseOnTitle(EntryGameStart);
         t.Press(KeyA);
         t.Press(KeyW);
       },
       KeyA, false, false},
      {"entry to title by cancel",
       [](SceneTest& t) { t.OpenTitleMenu(), t.ChooseOnTitle(EntryGameStart); }, KeyS, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetToProgramStart();
    c.reach(*this);
    Press({c.handOverKey, KeyEsc});
    EXPECT_EQ(Wiped(), c.wipes);
    if (c.quits) {
      EXPECT_TRUE(ended) << "the program goes on";
    } else {
      EXPECT_FALSE(ended);
      EXPECT_EQ(G().scene, Scene::Title);
      EXPECT_EQ(G().music.musicState, MusicPlaying);
    }
    ended = false;
  }
}

// Closing the window ends the program at the next pass, from any screen, with no
// question and no wipe; the kit then shuts down and starts again cleanly.
TEST_F(Roads, ClosingTheWindowEndsTheProgramFromAnyScreen) {
  const std::function<void(SceneTest&)> screens[] = {
      [](SceneTest& t) { t.Frames(3); },
      [](SceneTest& t) { t.OpenTitleMenu(), t.ChooseOnTitle(EntryGameStart); },
      [](SceneTest& t) { t.OpenTitleMenu(), t.ChooseOnTitle(EntryOption); },
      [](SceneTest& t) {
        t.OpenTitleMenu(), t.ChooseOnTitle(EntryGameStart);
        t.Press(KeyQ), t.Press(KeyW), t.Press(KeyComma), t.Press(KeyComma);
      },
  };
  for (const auto& reach : screens) {
    ResetToProgramStart();
    reach(*this);
    const Scene scene = G().scene;
    SCOPED_TRACE(int(scene));
    ASSERT_FALSE(ended);
    KitRequestQuit();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(lastPresents, 0);
    EXPECT_EQ(G().scene, scene);
    // The kit remembers the close: start it again for the next screen.
    game::ShutDown();
    ASSERT_EQ(game::StartUp(G(), A(), 0, 12345), 0) << KitError();
    ASSERT_TRUE(game::FirstPresent());
    ended = false;
  }
}

// The loudest sample mixed over the next frames, the music silenced.
int PeakOver(SceneTest& t, int frames) {
  KitClearMixedAudio();
  t.Frames(frames);
  int peak = 0;
  for (int16_t v : KitMixedAudio()) peak = std::max(peak, std::abs(int(v)));
  return peak;
}

// The tally ticks with the cursor sound turned down; a match left by Esc in the middle
// of the count must not leave the menus' cursor sound turned down with it.
TEST_F(Roads, EscDuringTheCountLeavesTheCursorSoundAtFullLevel) {
  OpenTitleMenu();
  shell::StopMusic(G().music);
  Frames(120);  // the decide sound dies away
  Hold(KeyDown);
  const int before = PeakOver(*this, 30);
  Release(KeyDown);
  ASSERT_GT(before, 0) << "the cursor sound is silent";

  G().settings.timeLimit = 3600;
  Press(KeyUp);
  ChooseOnTitle(EntryGameStart);
  Press(KeyA), Press(KeyComma), Press(KeyA);
  ASSERT_EQ(G().scene, Scene::Match);
  ASSERT_TRUE(ToTheEndOfPlay(*this));
  G().match.scores[2] = 30;
  ASSERT_TRUE(RunUntil([] { return G().matchScene.matchCountdown == -200; }));
  ASSERT_EQ(G().scene, Scene::Match);
  Press(KeyEsc);
  ASSERT_EQ(G().scene, Scene::Title);
  shell::StopMusic(G().music);
  Frames(120);  // the last ticks die away

  Hold(KeyDown);
  const int after = PeakOver(*this, 30);
  Release(KeyDown);
  EXPECT_EQ(after, before);
}

}  // namespace
