// What an online session keeps on this machine beside its game: how the session began,
// what it records and reports, what it shows over the game, and the games kept to go
// back to. One plain record; the files of the online game each act on their part of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/frame_loop.h"
#include "game/join_transfer.h"
#include "game/overlay.h"
#include "game/replay.h"
#include "game/report_writer.h"
#include "game/seat_secret.h"
#include "game/seat_handover.h"
#include "game/state.h"
#include "net/session.h"

namespace game {

constexpr uint32_t ReportEveryMs = 60000;

// The reports written, by machine place.
struct ReportTimes {
  bool wrote[net::MaxMachines] = {};
  uint32_t lastMs[net::MaxMachines] = {};  // when the place's last report was written
  int unreported[net::MaxMachines] = {};   // its partings since, that wrote nothing
};

// The game kept before a frame played ahead, and the seats handed over as it was played.
struct Kept {
  uint32_t frame = 0;
  Game before;
  Handovers handovers;
};

struct Rollback {
  std::unique_ptr<Kept[]> kept = std::make_unique<Kept[]>(net::MaxRollback);  // by frame % MaxRollback
  std::unique_ptr<Game> scratch = std::make_unique<Game>();  // a screen's frame that turned out not to be repeatable goes back to it
  std::vector<std::pair<uint32_t, int>> heard;  // (frame, sound) started lately: heard once
  uint32_t confirmedEnd = 0;  // frames [.., confirmedEnd) played on confirmed input
  uint32_t playedEnd = 0;     // frames [.., playedEnd) played, predicted or not
};

// The game as it stands before the first frame not yet confirmed.
inline const Game& ConfirmedGame(const Rollback& r, const Game& game) {
  return r.playedEnd > r.confirmedEnd ? r.kept[r.confirmedEnd % net::MaxRollback].before : game;
}

// A machine this many confirmed frames behind plays up to this many passes more a pass.
constexpr uint32_t CatchUpBehind = 12;
constexpr int CatchUpPasses = 4;

struct Online {
  net::Session session;
  bool active = true;  // false once the session is over: the game goes on alone
  bool quit = false;   // this machine's program ends
  net::Ended endedBy = net::Ended::No;
  net::Began began;        // how the session's game began, last
  bool begun = false;      // recording: from the start, or from the game a joining machine was sent
  bool myEscDown = false;  // in the last confirmed frame (a machine that only watches: in the last pass)
  uint32_t now = 0;        // the session's clock, this pass
  std::string route;       // a guest's way to its host, said once the host first answers
  std::string stateDir;  // recordings and reports; empty: none
  std::string tag;       // tells this program's files from another's
  ReplayWriter writer;
  std::string recording;
  long pass = 0;  // passes since the session last started over
  int rejoins = 0;  // times welcomed back after a lost link
  Overlay overlay;
  // A guest's seat: its secret is kept in the state folder by host and code, and
  // rewritten whenever the host gives it another.
  std::string seatHost, seatCode;  // empty: another program here holds this session's kept seat
  SeatHold seatHold;
  uint64_t keptSecret = 0;
  long waits = 0;       // passes that found no confirmed frame
  long longestWait = 0, wait = 0;
  std::string lastReport;  // the desync report handed to the writer last, if any
  ReportTimes reportTimes;
  // The saved game after each of the last few checked frames, the reports still
  // waiting for another machine's saved game to name the fields that differ, and the
  // other machines' saved games come for them.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> checkedStates;
  struct WaitingReport {
    int machine;
    uint32_t frame;
    std::string text;
  };
  std::vector<WaitingReport> waitingReports;
  std::vector<net::TheirGame> theirGames;
  std::unique_ptr<ReportWriter> reports = std::make_unique<ReportWriter>();

  JoinTransfer joins;
  Rollback rollback;
  // Fed each confirmed frame (its pass, the game after it, its merged input), as a game
  // of one machine feeds its observers each pass: the recorder first.
  std::vector<FrameObserver> observers{Recorder(writer)};
  std::vector<uint64_t> confirmedHashes;  // kept by a HashTrace that a test or tool adds

  Online() { overlay.session = &session; }
  Online(const Online&) = delete;  // the recorder holds on to this one's writer
  Online& operator=(const Online&) = delete;
};

}  // namespace game
