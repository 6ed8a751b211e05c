// What the scene tests share: the game started as the program starts it (the kit in
// test mode, in the data folder), every screen put back to its program-start state
// before each test, and scripted keys and virtual pads fed through real passes of the
// frame loop.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "shell/assets.h"
#include "game/game.h"
#include "shell/input.h"
#include "shell/music.h"
#include "shell/scene.h"
#include "shell/wipe.h"
#include "match/state.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "present/match_scene.h"
#include "screens/entry.h"
#include "screens/key_config.h"
#include "screens/options.h"
#include "screens/title.h"

// The kit's device buttons, and the one each game input sits on.
enum DeviceButton { West = 0, South = 1, East = 2, North = 3, LeftShoulder = 4, RightShoulder = 5,
                    LeftTrigger = 6, RightTrigger = 7, Back = 8, Start = 9 };
constexpr int DeviceButtonOf[10] = {South, East, North, West, RightTrigger, LeftTrigger, RightShoulder,
                                    LeftShoulder, Back, Start};

class SceneTest : public ::testing::Test {
 public:  // tables of cases drive it through lambdas
  static const char* StartOnce() {
    KitSetTestMode(true);
    if (chdir(KOLBRIN_DATA_DIR) != 0) return "no data folder at " KOLBRIN_DATA_DIR;
    if (StartUp(0) != 0) return KitError();
    if (!FirstPresent()) return "the first present failed";
    std::memcpy(StartCircles(), TitleCircles, sizeof TitleCircles);
    return nullptr;
  }
  static TitleCircle* StartCircles() {
    static TitleCircle circles[TitleCircleCount];
    return circles;
  }

  void SetUp() override {
    static const char* failure = StartOnce();
    ASSERT_EQ(failure, nullptr) << failure;
    ResetToProgramStart();
  }

  void TearDown() override {
    for (int key : held) KitSetKey(key, false);
    held.clear();
    for (int token : pads) KitDetachVirtualPad(token);
    pads.clear();
    PumpMessages();
  }

  // Every screen as the program starts it; the match seed fixed, so a road replays.
  void ResetToProgramStart() {
    Scene = SceneTitle;
    TitlePhase = TitleIntro;
    TitleFrameCount = 0;
    TitleCursor = 0;
    std::memcpy(TitleCircles, StartCircles(), sizeof TitleCircles);
    for (int* s : {&TitleSnapshot, &EntrySnapshot, &KeyConfigSnapshot, &OptionsSnapshot}) {
      if (*s != 0) FreeImage(*s);
      *s = 0;
    }
    EntryAnimCounter = 0;
    OptionsCursor = 0;
    ConfigPad = NoConfigPad;
    ConfigRow = 0;
    MatchSettings = {10800, 1, 1};
    std::memset(Players, 0, sizeof Players);
    std::memset(ComStates, 0, sizeof ComStates);
    ResetKeyConfig();
    PumpMessages();  // key releases of an earlier test
    std::memset(KeyCounters, 0, sizeof KeyCounters);
    std::memset(PadCounters, 0, sizeof PadCounters);
    StopMusic();
    PlayMusic(TitleMusicPath, TitleMusicLoopMs);
    SeedRandom(12345);
    ended = false;
    KitClearSoundLog();
    KitClearMixedAudio();
  }

  // One pass of the frame loop. Remembers whether the program has ended.
  bool Frame() {
    EXPECT_FALSE(ended) << "a pass after the program ended";
    const long before = KitFrameCount();
    ended = !FramePass();
    lastPresents = KitFrameCount() - before;
    return !ended;
  }
  void Frames(int n) {
    for (int i = 0; i < n && !ended; ++i) Frame();
  }
  // Runs passes until `done` holds (checked before each pass); false at the limit.
  bool RunUntil(const std::function<bool()>& done, int limit = 100000) {
    for (int i = 0; i < limit && !ended; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  // Whether the pass in which the last Press or Step went down ran a screen wipe (a wipe
  // presents 56 frames of its own).
  bool Wiped() const { return pressPresents == 1 + WipeSteps; }

  void Hold(int key) {
    KitSetKey(key, true);
    held.insert(key);
  }
  void Release(int key) {
    KitSetKey(key, false);
    held.erase(key);
  }
  // The keys go down together for one pass and are let go in the next.
  void Press(const std::vector<int>& keys) {
    for (int key : keys) Hold(key);
    Frame();
    pressPresents = lastPresents;
    for (int key : keys) Release(key);
    if (!ended) Frame();
  }
  void Press(int key) { Press(std::vector<int>{key}); }

  // One pass with several inputs going down together, let go in the next pass. Keys by
  // scan code; a pad's command by PadSlot(pad, slot) and a pad's own input by
  // PadRaw(pad, PadInput), directions on its stick.
  static constexpr int PadCode = 1000, RawCode = 2000;
  static constexpr int PadSlot(int pad, int slot) { return PadCode + 10 * pad + slot; }
  static constexpr int PadRaw(int pad, int input) { return RawCode + 100 * pad + input; }
  void Step(std::vector<int> inputs) {
    // Commands resolved once: the press itself may reassign them.
    for (int& in : inputs)
      if (in >= PadCode && in < RawCode) in = PadRaw((in - PadCode) / 10, SlotInput((in - PadCode) / 10, (in - PadCode) % 10));
    for (int in : inputs) SetInput(in, true);
    Frame();
    pressPresents = lastPresents;
    for (int in : inputs) SetInput(in, false);
    if (!ended) Frame();
  }
  // A key, or a pad's own input.
  void SetInput(int in, bool down) {
    if (in < PadCode) {
      if (down) Hold(in);
      else Release(in);
      return;
    }
    const int pad = (in - RawCode) / 100, input = (in - RawCode) % 100;
    const int token = pads.at(pad);
    switch (input) {
      case PadLeft: KitSetVirtualPadAxis(token, 0, down ? -32768 : 0); break;
      case PadRight: KitSetVirtualPadAxis(token, 0, down ? 32767 : 0); break;
      case PadUp: KitSetVirtualPadAxis(token, 1, down ? -32768 : 0); break;
      case PadDown: KitSetVirtualPadAxis(token, 1, down ? 32767 : 0); break;
      default: KitSetVirtualPadButton(token, DeviceButtonOf[input], down);
    }
  }

  // A virtual pad in the next free slot, seen from the next pass on.
  int Plug() {
    const int token = KitAttachVirtualPad();
    EXPECT_GE(token, 0) << "no virtual pad";
    pads.push_back(token);
    return token;
  }
  void Unplug(int token) {
    KitDetachVirtualPad(token);
    std::erase(pads, token);
  }
  // Game inputs (PadInput 0..9) of several pads go down together for one pass.
  void PressPads(std::initializer_list<std::pair<int, int>> padInputs) {
    for (auto [token, input] : padInputs) KitSetVirtualPadButton(token, DeviceButtonOf[input], true);
    Frame();
    pressPresents = lastPresents;
    for (auto [token, input] : padInputs) KitSetVirtualPadButton(token, DeviceButtonOf[input], false);
    if (!ended) Frame();
  }
  void PressPad(int token, int input) { PressPads({{token, input}}); }
  // The pad input a slot of pad p (0..3) is assigned to.
  static int SlotInput(int pad, int slot) { return KeyConfig[pad][slot]; }

  // Starts of a sound since the log was last cleared.
  static int Starts(int sound) {
    int n = 0;
    for (const SoundEvent& e : KitSoundLog())
      if (e.sound == sound && e.start) ++n;
    return n;
  }

  // From the start of the program to the title menu: the intro run out, then Z.
  void OpenTitleMenu() {
    ASSERT_TRUE(RunUntil([] { return TitleFrameCount >= 100; }));
    Press(KeyZ);
    ASSERT_EQ(TitlePhase, TitleMenu);
  }
  // Two pads plugged in, then the title menu's entry chosen: the screen it opens.
  void OpenWithTwoPads(int entry) {
    Plug();
    Plug();
    OpenTitleMenu();
    ChooseOnTitle(entry);
  }
  // Moves the title menu's cursor with the arrow keys and decides with Z.
  void ChooseOnTitle(int entry) {
    while (TitleCursor != entry) Press(KeyDown);
    Press(KeyZ);
  }

  // Pictures load only once the kit draws; until then pixel checks have nothing to see.
  static bool PicturesLoad() { return DotsImage != -1; }

  bool ended = false;
  long lastPresents = 0;
  long pressPresents = 0;
  std::set<int> held;
  std::vector<int> pads;
};
