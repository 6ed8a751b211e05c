// The online screen, beside the title: host, join or watch a game (one on this network,
// or by invite code, typed, pasted or picked on an on-screen keyboard with a pad; the
// coordinator that invite codes go through),
// the recordings, and back. During a session the same screen is a panel over the game:
// the invite code, who is connected, back to the game or leave. Only this machine
// sees it: nothing it does is part of the game that is played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screens/qr_code.h"
#include "shell/assets.h"
#include "shell/effects.h"
#include "shell/input.h"

namespace screens {

enum class OnlinePage : uint8_t { Main, Find, Code, Coordinator, Connecting, Panel, Phones };
enum OnlineEntry {
  OnlineEntryHost = 0,
  OnlineEntryJoin,
  OnlineEntryWatch,
  OnlineEntryRecordings,
  OnlineEntryPhones,
  OnlineEntryBack
};

// What a pass of the screen asks the game to do.
enum class OnlineChoice : uint8_t {
  None,
  Close,       // back to the title, or (the panel) back to the game
  Host,
  JoinNearby,  // the game `picked` in `nearby`
  JoinCode,    // the invite code in `code`
  SetCoordinator,  // the one typed in `coordinatorTyped` (empty: none)
  Recordings,
  Phones,      // phones as pads: served from now on, their page shown
  StopConnecting,
  Leave,       // the session this machine is in
};

// A game heard on this network, as the list shows it.
struct NearbyRow {
  std::string name;
  int freeSeats = 0;
  bool underway = false;
};

constexpr int CodeKeyColumns = 8;
constexpr int MostNearbyRows = 6;
constexpr size_t MostCodeChars = 24;
constexpr size_t MostCoordinatorChars = 64;
// What a coordinator's name is typed with on the on-screen keyboard.
constexpr const char* CoordinatorKeys = "abcdefghijklmnopqrstuvwxyz0123456789.-:";

struct OnlineMenuState {
  OnlinePage page = OnlinePage::Main;
  int cursor = 0;         // the entry, list row or panel entry under the cursor
  bool watching = false;  // the list and the code are for watching
  std::string alphabet;   // the characters codes are made of
  std::string code;       // typed so far: characters of the alphabet only
  int keyCursor = 0;      // on the on-screen keyboard: the alphabet, then delete and enter
  std::vector<NearbyRow> nearby;
  int picked = 0;         // the row chosen with JoinNearby
  std::string coordinator;       // the one this machine uses, as the list shows it
  std::string coordinatorTyped;  // on the coordinator page
  std::string message;    // a failure or a hint, one line
  // The panel during a session.
  bool hosting = false;
  std::string invite;  // the code friends join with, or empty
  std::vector<std::string> status;  // who is connected, a line each
  int frames = 0;      // passes shown: the cursor's blink
  // The phones' page: where a phone finds its pad page, and how many are there.
  std::string phonesUrl;
  QrCode phonesCode;
  int phonesConnected = 0;
};

// `typed`: the characters typed or pasted this pass, already upper case; `backspace`
// and `enter` their keys pressed this pass.
OnlineChoice UpdateOnlineMenu(OnlineMenuState& menu, const shell::Input& input, const std::string& typed,
                              bool backspace, bool enter, const shell::Assets& assets, shell::Effects& out);
// The whole screen, or the panel over the game's picture.
void DrawOnlineMenu(const OnlineMenuState& menu, const shell::Assets& assets);
// Opens the screen on a page, its cursor at the top.
void OpenOnlinePage(OnlineMenuState& menu, OnlinePage page);

}  // namespace screens
