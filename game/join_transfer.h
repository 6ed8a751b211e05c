// A game handed from one machine to another as it joins: the host sends the game as it
// stands before the joiner's first frame, once its own confirmed game has got there; the
// joiner plays on from it.
#pragma once

#include <cstdint>
#include <vector>

#include "game/state.h"
#include "net/session.h"
#include "shell/assets.h"

namespace game {

struct JoinTransfer {
  std::vector<net::GameWanted> wanted;  // a machine's latest ask only
};

void Want(JoinTransfer& joins, const net::GameWanted& wanted);
// The game before `frame` goes to each machine that waits for it; asks for frames passed
// by are dropped (their machine has gone again).
void SendGames(JoinTransfer& joins, net::Session& session, uint32_t frame, const Game& before);
// A joining machine's game becomes the one the host sent, with the host's music; false
// when it cannot be read (the session then ends).
bool TakeTheGame(net::Session& session, Game& game, const shell::Assets& assets, const std::vector<uint8_t>& bytes);

}  // namespace game
