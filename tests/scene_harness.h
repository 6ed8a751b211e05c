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

#include "game/game.h"
#include "tests/game_instance.h"
#include "game/replay.h"
#include "match/random.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "shell/music.h"

using namespace shell;
using namespace screens;
using game::Game;
using match::ComLevel;
using match::Participation;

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
    if (game::StartUp(G(), A(), 0, 12345) != 0) return KitError();
    if (!game::FirstPresent()) return "the first present failed";
    return nullptr;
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

  // The game as the program starts it; the match seed fixed, so a road replays.
  void ResetToProgramStart() {
    Game& g = G();
    for (int s : {g.snapshots.titleSnapshot, g.snapshots.entrySnapshot, g.snapshots.keyConfigSnapshot,
                  g.snapshots.optionsSnapshot})
      if (s != 0) FreeImage(s);
    shell::StopMusic(g.music);
    g = Game{};
    match::SeedRandom(g.match, 12345);
    shell::PlayMusic(g.music, A(), Track::Title);
    PumpMessages();  // key releases of an earlier test
    raw = RawInput{};
    ended = false;
    KitClearSoundLog();
    KitClearMixedAudio();
  }

  // One pass of the frame loop as a player sees it: a pass that starts a sweep runs on
  // through the sweep's passes, which read no input. Remembers whether the program ended.
  bool Frame() {
    EXPECT_FALSE(ended) << "a pass after the program ended";
    const long before = KitFrameCount();
    do {
      const long pass = tape ? static_cast<long>(tape->hashes.size()) : 0;
      if (game::ReadsInput(G())) {
        raw = game::ReadPassInput();
        if (tape) tape->inputs.push_back({pass, raw});
      }
      ended = !game::FramePass(G(), A(), raw);
      if (tape) tape->hashes.push_back(game::GameStateHash(G()));
      if (afterPass) afterPass();
    } while (!ended && G().wipe.step >= 0);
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
  static int SlotInput(int pad, int slot) { return G().input.keyConfig[pad][slot]; }

  // Starts of a sound since the log was last cleared.
  static int Starts(int sound) {
    int n = 0;
    for (const SoundEvent& e : KitSoundLog())
      if (e.sound == sound && e.start) ++n;
    return n;
  }

  // From the start of the program to the title menu: the intro run out, then Z.
  void OpenTitleMenu() {
    ASSERT_TRUE(RunUntil([] { return G().title.titleFrameCount >= 100; }));
    Press(KeyZ);
    ASSERT_EQ(G().title.titlePhase, TitleMenu);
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
    while (G().title.titleCursor != entry) Press(KeyDown);
    Press(KeyZ);
  }

  // Pictures load only once the kit draws; until then pixel checks have nothing to see.
  static bool PicturesLoad() { return A().dotsImage != -1; }

  // When set, every pass's input and the whole-game state hash after it are kept, as
  // a recording keeps them.
  struct Tape {
    std::vector<game::InputChange> inputs;  // every pass that read the devices
    std::vector<uint64_t> hashes;           // one per pass
  };
  Tape* tape = nullptr;
  // Called after every pass, a sweep's included.
  std::function<void()> afterPass;

  RawInput raw;
  bool ended = false;
  long lastPresents = 0;
  long pressPresents = 0;
  std::set<int> held;
  std::vector<int> pads;
};
