/*
 * Holds the asks of joining machines until the game reaches their frame and sends each the saved
 * bytes; on the joining side, replaces the local game with the bytes received.
 */
#include "game/join_transfer.h"

#include <algorithm>
#include <string>

#include "game/game.h"
#include "game/state_wire.h"

namespace game {

void Want(JoinTransfer& j, const net::GameWanted& w) {
  std::erase_if(j.wanted, [&](const net::GameWanted& had) { return had.peer == w.peer; });
  j.wanted.push_back(w);
}

void SendGames(JoinTransfer& j, net::Session& s, uint32_t frame, const Game& before) {
  std::erase_if(j.wanted, [&](const net::GameWanted& w) {
    // At frame 100, an ask for 90 is dropped unsent, one for 120 stays, and one for 100 is sent
    // and then dropped.
    if (w.frame != frame) return w.frame < frame;
    net::SendGame(s, w, SaveGameBytes(before));
    return true;
  });
}

bool TakeTheGame(net::Session& s, Game& g, const shell::Assets& a, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (!LoadGameBytes(bytes.data(), bytes.size(), g, error)) {
    net::GameUnreadable(s, error);
    return false;
  }
  net::GameLoaded(s);
  ResumeMusic(g, a);
  return true;
}

}  // namespace game
