// What the match presentation tests share: the kit in test mode with the game's
// pictures and sounds loaded, a clean match state, and one pass of the frame loop.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "shell/assets.h"
#include "game/game.h"
#include "shell/input.h"
#include "shell/music.h"
#include "shell/scene.h"
#include "match/state.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "present/match_scene.h"
#include "present/views.h"

class PresentTest : public ::testing::Test {
 protected:
  // Once per program; what went wrong fails every test (a failure here would only skip them).
  static const char* StartOnce() {
    KitSetTestMode(true);
    if (StartKit() != 0) return KitError();
    if (chdir(KOLBRIN_DATA_DIR) != 0) return "no data folder at " KOLBRIN_DATA_DIR;
    LoadResources();
    return nullptr;
  }

  void SetUp() override {
    static const char* failure = StartOnce();
    ASSERT_EQ(failure, nullptr) << failure;
    std::memset(PaintGrid, 0, sizeof PaintGrid);
    std::memset(LinkGrid, 0, sizeof LinkGrid);
    std::memset(Players, 0, sizeof Players);
    std::memset(ComStates, 0, sizeof ComStates);
    for (int& s : scores) s = 0;
    matchFrame = 0;
    matchCountdown = 0;
    eventType = -1;
    rushTimer = 0;
    leaderClaimTimer = 0;
    noticeX = 1280;
    noticeIndex = -1;
    MatchSettings = {3600, 1, 1};
    Scene = SceneMatch;
    if (MusicState != MusicNone) StopMusic();
    for (int key : {KeyA, KeyComma, KeyZ}) KitSetKey(key, false);
    Frame(false);  // let the key releases reach the counters
    KitClearSoundLog();
  }

  // Seats by participation: 0 absent, 1 human, 2 computer.
  static void Seat(int p0, int p1, int p2, int p3) {
    const int seats[4] = {p0, p1, p2, p3};
    for (int s = 0; s < SeatCount; ++s) Players[s].participation = seats[s];
  }

  // One pass of the frame loop: messages, a cleared back buffer, the counters, the
  // scene, and the present that moves the kit's clock on.
  static void Frame(bool scene = true) {
    PumpMessages();
    ClearTarget();
    UpdateKeyCounters();
    UpdatePadCounters();
    if (scene) UpdateMatch();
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

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
