#include "game/desync_report.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "game/state_wire.h"

namespace game {

bool ReportDue(ReportTimes& t, int place, uint32_t nowMs) {
  if (place < 0 || place >= net::MaxMachines) return false;
  if (t.wrote[place] && nowMs - t.lastMs[place] < ReportEveryMs) {
    ++t.unreported[place];
    return false;
  }
  t.wrote[place] = true;
  t.lastMs[place] = nowMs;
  t.unreported[place] = 0;
  return true;
}

void ReportParting(Online& o, const net::Desync& d) {
  // The other machine is sent this one's game at that frame, and sends its own back.
  for (const auto& [frame, bytes] : o.checkedStates)
    if (frame == d.frame) net::SendState(o.session, d.machine, frame, bytes);
  if (!ReportDue(o.reportTimes, d.machine, o.now)) {
    std::printf("kolbrin: machine %d parted again within a minute of its last report: no new report (%d partings "
                "since)\n",
                d.machine + 1, o.reportTimes.unreported[d.machine]);
    std::fflush(stdout);
    return;
  }
  // Only what the recording holds now is taken here; the copy is the writer's.
  DesyncReportJob job;
  if (!TakeDesyncReport(o.writer, o.stateDir, o.tag, o.pass, d.frame, d.mine, d.theirs, d.machine + 1,
                        o.began.me + 1, job))
    return;
  const std::string replay = job.Replay(), txt = job.Text();
  if (!HandOverReport(*o.reports, std::move(job))) return;
  o.lastReport = replay;
  o.waitingReports.push_back({d.machine, d.frame, txt});
}

// Once the other machine's saved game is here, the report names the first fields that
// differ between the two games.
void NameTheDifferences(Online& o) {
  std::erase_if(o.waitingReports, [&](const Online::WaitingReport& w) {
    const auto theirs = std::find_if(o.theirGames.begin(), o.theirGames.end(), [&](const net::TheirGame& t) {
      return t.machine == w.machine && t.frame == w.frame;
    });
    if (theirs == o.theirGames.end()) return false;
    const auto mine = std::find_if(o.checkedStates.begin(), o.checkedStates.end(),
                                   [&](const auto& c) { return c.first == w.frame; });
    auto a = std::make_unique<Game>(), b = std::make_unique<Game>();
    std::string error;
    std::ostringstream text;
    if (mine == o.checkedStates.end() || !LoadGameBytes(mine->second.data(), mine->second.size(), *a, error) ||
        !LoadGameBytes(theirs->bytes.data(), theirs->bytes.size(), *b, error)) {
      text << "the two games could not be compared: " << (error.empty() ? "this machine's is gone" : error) << "\n";
    } else {
      text << "the first fields that differ (this machine's value vs machine " << w.machine + 1 << "'s):\n";
      for (const std::string& line : DifferingFields(*a, *b, 20)) text << "  " << line << "\n";
    }
    // Written after the report itself, by the same writer.
    HandOverAddition(*o.reports, w.text, text.str());
    return true;
  });
}

}  // namespace game
