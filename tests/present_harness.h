// What the match presentation tests share: the kit in test mode with the game's
// pictures and sounds loaded, a clean game in its match scene, and one pass of the
// match scene with what it asks for carried out.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include "game/game.h"
#include "tests/game_instance.h"
#include "game/handover.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "present/match_scene.h"
#include "present/views.h"
#include "shell/music.h"

using namespace shell;
using namespace present;
using game::Game;
using namespace match;
constexpr Participation Absent = Participation::Absent, Human = Participation::Human,
                        Computer = Participation::Computer;


class PresentTest : public ::testing::Test {
 protected:

  // Once per program; what went wrong fails every test (a failure here would only skip them).
  static const char* StartOnce() {
    KitSetTestMode(true);
    if (StartKit() != 0) return KitError();
    if (chdir(KOLBRIN_DATA_DIR) != 0) return "no data folder at " KOLBRIN_DATA_DIR;
    game::LoadResources(A());
    return nullptr;
  }

  void SetUp() override {
    static const char* failure = StartOnce();
    ASSERT_EQ(failure, nullptr) << failure;
    if (G().music.musicState != MusicNone) shell::StopMusic(G().music);
    G() = Game{};
    G().match.eventType = -1;
    G().match.settings = G().settings = {3600, 1, 1};
    G().matchScene.matchCountdown = 0;
    G().scene = Scene::Match;
    for (int key : {KeyA, KeyComma, KeyZ}) KitSetKey(key, false);
    Frame(false);  // let the key releases reach the counters
    KitClearSoundLog();
  }

  static void Seat(Participation p0, Participation p1, Participation p2, Participation p3) {
    const Participation seats[4] = {p0, p1, p2, p3};
    for (int s = 0; s < match::SeatCount; ++s) G().match.players[s].participation = seats[s];
  }

  // One pass of the frame loop: messages, a cleared back buffer, the counters, the
  // scene and what it asked for, and the present that moves the kit's clock on.
  static void Frame(bool scene = true) {
    PumpMessages();
    ClearTarget();
    const RawInput raw = ReadDevices();
    UpdateKeyCounters(G().input, raw);
    UpdatePadCounters(G().input, raw);
    if (scene) {
      Effects out;
      UpdateMatch(G().matchScene, G().match, G().settings, G().input, A(), out);
      DrawMatch(G().matchScene, G().match, A());
      game::CarryOut(G(), A(), out, 0, true);
    }
    PresentFrame();
  }

  // Sound starts (or stops) of one handle that the log shows since the last clear.
  static int Count(int sound, bool start) {
    int n = 0;
    for (const SoundEvent& e : KitSoundLog())
      if (e.sound == sound && e.start == start) ++n;
    return n;
  }

  static Rgb PixelAt(int x, int y) {
    const uint32_t p = KitPixel(x, y);
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
  }
};

namespace present {
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
}  // namespace present
