#include "game/playback.h"

#include "game/game.h"

namespace game {

void SeatsToComputer(Game& g, int seats) {
  for (int s = 0; s < match::SeatCount; ++s) {
    if ((seats >> s & 1) == 0) continue;
    g.match.players[s].participation = match::Participation::Computer;
    g.match.comStates[s].level = match::ComLevel::Normal;
  }
}

bool TakeRecordedPass(Game& g, const Recording& rec, Playback& p, long pass) {
  p.due = ReadRecordedPass(rec, p.cursor, pass);
  if (!p.due.input && p.due.seats == 0) return true;
  if (!ReadsInput(g)) return false;
  if (p.due.input) p.raw = p.due.raw;
  SeatsToComputer(g, p.due.seats);
  return true;
}

}  // namespace game
