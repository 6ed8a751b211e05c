#include "match/hash.h"

#include "match/tick.h"

namespace match {

uint64_t MatchStateHash(const Match& m) {
  Fnv h;
  for (int v : {m.matchFrame, m.eventType, m.rushTimer, m.leaderClaimTimer, NoticeX(m, m.matchFrame), m.noticeIndex})
    h.Int(v);
  for (int v : m.scores) h.Int(v);
  for (int s = 0; s < SeatCount; ++s) {
    const PlayerSlot& p = m.players[s];
    const ComState& c = m.comStates[s];
    h.Float(p.leaderX);
    h.Float(p.leaderY);
    h.Int(static_cast<int>(p.participation));
    h.Int(p.life);
    h.Word(p.mapShown);
    h.Word(c.deployRequest);
    h.Word(c.gatherRequest);
    h.Word(c.recallRequest);
    h.Int(c.deployCooldown);
    h.Int(static_cast<int>(c.level));
    for (const Unit& u : p.units) {
      h.Float(u.x);
      h.Float(u.y);
      for (int v : {u.hp, u.power, u.owner, u.cooldown, static_cast<int>(u.state)}) h.Int(v);
    }
  }
  for (const auto& layer : m.paintGrid)
    for (const auto& row : layer)
      for (int level : row) h.Int(level);
  for (const auto& layer : m.linkGrid)
    for (const auto& row : layer)
      for (uint8_t linked : row) h.Word(linked);
  return h.hash;
}

}  // namespace match
