#include "game/session_record.h"

#include "game/frame_loop.h"
#include "game/join_transfer.h"
#include "game/session_files.h"
#include "game/state_wire.h"

namespace game {

void CloseRecording(Online& o) { CloseSessionRecording(o.writer, o.pass); }

void BeginSessionRecording(Online& o, const Game& g) {
  CloseRecording(o);
  // A machine welcomed back starts a recording of its own, named apart from the last.
  const std::string tag = o.rejoins > 0 ? o.tag + "r" + std::to_string(o.rejoins) : o.tag;
  o.recording = OpenSessionRecording(o.writer, o.stateDir, tag, o.began.epoch, o.began.me + 1, o.began.seed,
                                     g.settings, o.began.joined ? SaveGameBytes(g) : std::vector<uint8_t>{});
}

void Confirmed(Online& o, const net::FrameRecord* r, const shell::RawInput* merged, Handovers h, const Game& after) {
  if (o.writer.file && (h.toComputer | h.back) != 0) RecordSeats(o.writer, o.pass, h.toComputer, h.back);
  for (const FrameObserver& observe : o.observers) observe(o.pass, after, merged, true);
  ++o.pass;
  if (r) o.rollback.confirmedEnd = r->frame + 1;
  if (r && !o.joins.wanted.empty()) SendGames(o.joins, o.session, r->frame + 1, after);
  if (!r || (r->frame + 1) % net::HashInterval != 0) return;
  net::ReportHash(o.session, r->frame, GameStateHash(after));
  // As far back as a hash can come in: what a desync report compares.
  o.checkedStates.emplace_back(r->frame, SaveGameBytes(after));
  if (o.checkedStates.size() > net::HashSlots / 2) o.checkedStates.erase(o.checkedStates.begin());
}

}  // namespace game
