// What a session tells the game, polled after it has heard and ticked: the game learns
// of the session only through these, the requests and the few questions in session.h.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace net {

enum class Ended : uint8_t { No, Refused, HostGone, Desync, Left };

struct Desync {
  uint32_t frame = 0;
  uint64_t mine = 0, theirs = 0;
  int machine = 0;
};

// The session's game begins: from the start (a host), or from the game this machine
// was sent (a guest, again after each welcome back).
struct Began {
  uint32_t epoch = 0;
  uint32_t seed = 0;
  int me = 0;  // this machine's place; MaxMachines for one that watches
  uint32_t frame = 0;  // the first frame it plays
  bool joined = false;
  bool watching = false;
};
// Who came and went, for the player.
struct Line {
  std::string text;
};
// The session is over, for this reason; the first reason stays the reason.
struct Over {
  Ended why = Ended::No;
  std::string line;
  Desync parted;  // a guest over by Desync: where its game parted from the host's
};
// A machine's game parted from this one's (the host: a guest's; a guest: its own from
// the host's, just before it is over).
struct Parted {
  Desync where;
};
// The host: a machine that joined waits for the game as it stands before `frame`.
struct GameWanted {
  int peer = 0;
  uint32_t frame = 0;
};
// A guest is welcomed, in or back: the game it plays comes next, and nothing plays
// until it has come.
struct Welcomed {};
// A guest: the game it was sent, to load (then GameLoaded or GameUnreadable).
struct GameArrived {
  std::vector<uint8_t> bytes;
};
// After a parting: the other machine's saved game after `frame`.
struct TheirGame {
  int machine = 0;  // a guest: the host, 0
  uint32_t frame = 0;
  std::vector<uint8_t> bytes;
};
// A guest: its seat's secret, as the host gave it; kept to take the seat back.
struct SeatGiven {
  uint64_t secret = 0;
};

using Event = std::variant<Began, Line, Over, Parted, GameWanted, Welcomed, GameArrived, TheirGame, SeatGiven>;

}  // namespace net
