// The lossy link between sessions in one process, and what a game does for its session
// when machines join, for tests without one.
#pragma once

#include "net/lossy_link.h"

using net::LinkConditions;
using net::Relay;

// The host sends a stand-in for its game at once, a guest takes it when it is whole.
inline void StandInForTheGame(net::Session& s) {
  for (const net::GameWanted& w : s.host.gamesWanted) net::SendGame(s, w, {1, 2, 3});
  s.host.gamesWanted.clear();
  if (s.started && !s.loaded && s.guest.joinGame.complete) s.loaded = true;
}

