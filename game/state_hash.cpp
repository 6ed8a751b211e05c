#include "match/hash.h"
#include "game/state.h"

namespace game {

uint64_t GameStateHash(const Game& g) {
  match::Fnv h;
  const uint64_t matchHash = match::MatchStateHash(g.match);
  h.Word(static_cast<uint32_t>(matchHash));
  h.Word(static_cast<uint32_t>(matchHash >> 32));
  h.Word(g.match.random);
  h.Int(g.match.noticeFrame);
  h.Int(g.match.noticeShown);
  for (int v : {g.match.settings.timeLimit, int(g.match.settings.eventsOn), g.match.settings.missRate}) h.Int(v);
  for (int v : {g.settings.timeLimit, int(g.settings.eventsOn), g.settings.missRate}) h.Int(v);

  h.Int(static_cast<int>(g.scene));
  for (int c : g.input.keyCounters) h.Int(c);
  for (const auto& pad : g.input.padCounters)
    for (int c : pad) h.Int(c);
  for (const auto& pad : g.input.keyConfig)
    for (int slot : pad) h.Int(slot);
  h.Int(g.input.connectedPads);
  h.Int(g.input.padSlotsUsed);

  h.Int(g.title.titlePhase);
  h.Int(g.title.titleFrameCount);
  h.Int(g.title.titleCursor);
  for (const screens::TitleCircle& c : g.title.titleCircles) {
    h.Float(c.x);
    h.Float(c.y);
  }
  h.Int(g.entry.entryAnimCounter);
  h.Int(g.options.optionsCursor);
  h.Int(g.keyConfig.configPad);
  h.Int(g.keyConfig.configRow);
  h.Int(g.matchScene.matchCountdown);
  h.Int(g.matchScene.tally.cursorEndsAt);
  h.Int(g.matchScene.tally.fanfareEndsAt);

  // Picture and sound handles stay out: whether one loaded is this machine's own
  // affair, and a file missing on one machine must not read as the games parting.
  h.Int(g.music.musicState);

  const WipeState& w = g.wipe;
  for (int v : {w.step, w.transparent, w.fromRight, w.restAt, int(w.matchPass)}) h.Int(v);
  if (w.step >= 0) {
    h.Int(w.rest.count);
    for (int i = 0; i < w.rest.count; ++i)
      for (int v : {static_cast<int>(w.rest.list[i].kind), w.rest.list[i].a, w.rest.list[i].b, w.rest.list[i].c})
        h.Int(v);
  }
  return h.hash;
}

}  // namespace game
