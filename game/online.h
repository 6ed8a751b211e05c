// The frame loop's side of an online session. The session (net/) decides; the game
// hears it only through its events and carries out its requests (game/rollback.h):
// frames played ahead on predicted input, back to a kept game when a prediction was
// wrong, and frames that cannot be taken back only once confirmed and shown; passes
// inside a sweep run locally as always. Each machine records what it plays, writes a
// report when the machines' games part, and plays on alone once the session is over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/desync_report.h"
#include "game/join_transfer.h"
#include "game/overlay.h"
#include "game/replay.h"
#include "game/report_writer.h"
#include "game/rollback.h"
#include "game/seat_secret.h"
#include "game/state.h"
#include "net/session.h"
#include "shell/assets.h"

namespace game {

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
  bool trace = false;  // keeps the hash after every confirmed pass
  std::vector<uint64_t> confirmedHashes;
};

// One pass. `local`: what this machine's devices said, read when ReadsInput(game).
// False when this program ends.
bool OnlinePass(Online& online, Game& game, const shell::Assets& assets, const shell::RawInput& local,
                uint32_t nowMs);
// A pass run as a game of one machine's, with the overlay drawn over it.
bool LocalPass(Online& online, Game& game, const shell::Assets& assets, const shell::RawInput& raw);
// A pass of the session's game whose input is confirmed: recorded, hashed, checked.
// `h`: the seats handed over before the pass; `after`: the game as the pass left it.
void Confirmed(Online& online, const net::FrameRecord* frame, const shell::RawInput* merged, Handovers h,
               const Game& after);
// Closes the recording, and waits for the desync reports to be written.
void EndOnline(Online& online);

}  // namespace game
