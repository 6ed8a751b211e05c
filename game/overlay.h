// What an online session shows over the game: the host's port and codes on the title,
// who is connected on the title and the entry, and the last notice for a few seconds.
#pragma once

#include <string>

#include "game/phone_card.h"
#include "game/state.h"
#include "net/session.h"
#include "screens/online_menu.h"
#include "shell/assets.h"
#include "shell/input.h"

namespace game {

constexpr int NoticePasses = 300;

struct Overlay {
  bool shown = true;   // false once the session is over: only the notice stays
  std::string corner;  // the host's port and codes
  const net::Session* session = nullptr;  // who is connected, their round trips: asked for as drawn
  std::string notice;  // who left, why the session ended
  int noticePasses = 0;
  bool hint = false;  // the line on the title that names the online screen's key
  const screens::OnlineMenuState* panel = nullptr;  // the online screen over the game, while it is open
  const PhoneCard* phones = nullptr;  // where phones find their pad page, while they are served
};

// One line at the top of the screen, on a dark band so that it reads over any picture.
void OverlayLine(int line, unsigned colour, const std::string& text);

// The title's line that leads to the online screen, at the bottom of the picture.
void DrawOnlineHint(const shell::Assets& assets);

// A line for the player: on standard output at once (a failure: on standard error), and
// over the game a while.
void Notice(Overlay& overlay, const std::string& line, bool failure = false);
// One pass less for the notice.
void AgeNotice(Overlay& overlay);
void DrawOverlay(const Overlay& overlay, const Game& game, const shell::Assets& assets);
// A pass played as a game of one machine plays it, the overlay drawn over it.
bool PassWithOverlay(Game& game, const shell::Assets& assets, const shell::RawInput& raw, const Overlay& overlay);

}  // namespace game
