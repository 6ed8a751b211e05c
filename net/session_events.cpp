#include <utility>

#include "net/session.h"
#include "net/session_parts.h"

namespace net {

namespace {

void TellTheirGame(Session& s, StateTransfer& t, int machine) {
  if (!t.complete || t.told) return;
  t.told = true;
  s.events.push_back(TheirGame{machine, t.frame, std::move(t.bytes)});  // told once: the bytes are the game's now
}

// What the session's parts noted since the game last asked, in the order the game
// acts on it: lines, the seat, the game sent, what the host owes or saw part, the end.
void Gather(Session& s) {
  for (std::string& line : s.lines) s.events.push_back(Line{std::move(line)});
  s.lines.clear();
  if (s.role == Role::Guest) {
    if (s.guest.secret != 0 && s.guest.secret != s.secretTold) {
      s.secretTold = s.guest.secret;
      s.events.push_back(SeatGiven{s.guest.secret});
    }
    if (s.started && !s.loaded && !s.welcomeTold) {
      s.welcomeTold = true;
      s.events.push_back(Welcomed{});
    }
    StateTransfer& sent = s.guest.joinGame;
    if (s.ended == Ended::No && s.started && !s.loaded && sent.complete && !sent.told) {
      sent.told = true;
      s.events.push_back(GameArrived{std::move(sent.bytes)});
    }
    TellTheirGame(s, s.guest.hostState, 0);
  } else {
    for (const GameWanted& w : s.host.gamesWanted) s.events.push_back(GameWanted{w.peer, w.frame});
    s.host.gamesWanted.clear();
    for (const Desync& d : s.host.partings) s.events.push_back(Parted{d});
    s.host.partings.clear();
    for (int k = 1; k < MaxMachines; ++k) TellTheirGame(s, s.host.members[k].state, k);
  }
  if (s.ended != Ended::No && !s.endTold) {
    s.endTold = true;
    Over over{s.ended, s.endLine, {}};
    if (s.ended == Ended::Desync && s.role == Role::Guest) over.parted = s.guest.desync;
    s.events.push_back(std::move(over));
  }
}

}  // namespace

bool PollEvent(Session& s, Event& out) {
  if (s.events.empty()) Gather(s);
  if (s.events.empty()) return false;
  out = std::move(s.events.front());
  s.events.pop_front();
  return true;
}

void GameLoaded(Session& s) {
  s.guest.joinGame = StateTransfer{};
  s.loaded = true;
  s.welcomeTold = false;
  s.ahead = Ahead{};  // a machine welcomed back plays ahead afresh
  // Before anything else still to be heard: what follows happens to the game it loaded.
  s.events.emplace_front(std::in_place_type<Began>, Began{s.epoch, s.seed, s.me, s.guest.joinFrame, true, s.guest.watching});
}

void Clock(Session& s, uint32_t now) { s.now = now; }

uint32_t FramesBehind(const Session& s) { return s.recordsEnd - s.nextRun; }

bool HostAnswered(const Session& s) { return s.started || s.ended != Ended::No; }

bool SessionOver(const Session& s) { return s.ended != Ended::No; }

}  // namespace net
