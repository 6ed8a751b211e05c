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
  const bool input = p.change < rec.changes.size() && rec.changes[p.change].pass == pass;
  const bool handover = p.handover < rec.handovers.size() && rec.handovers[p.handover].pass == pass;
  if (!input && !handover) return true;
  if (!ReadsInput(g)) return false;
  if (input) p.raw = rec.changes[p.change++].raw;
  if (handover) SeatsToComputer(g, rec.handovers[p.handover++].seats);
  return true;
}

}  // namespace game
