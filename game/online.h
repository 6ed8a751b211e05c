// The frame loop's side of an online session: every pass that reads input carries out
// what the session asks (net/requests.h): frames played ahead on predicted input, back
// to a kept game when a prediction was wrong, and frames that cannot be taken back only
// once confirmed; passes inside a sweep run locally as always. Each machine records what
// it plays, writes a report when the machines' games part, and plays on alone once the
// session is over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/replay.h"
#include "game/seating.h"
#include "game/session_files.h"
#include "game/state.h"
#include "net/merge.h"
#include "net/requests.h"
#include "net/session.h"
#include "shell/assets.h"

namespace game {

// A machine this many confirmed frames behind plays up to this many passes more a pass.
constexpr uint32_t CatchUpBehind = 12;
constexpr int CatchUpPasses = 4;

// Seats handed over before a frame (bit s: seat s + 1).
struct Handovers {
  int toComputer = 0;  // their machine left
  int back = 0;        // a machine took the place of the one that left them
};

// The game kept before a frame played ahead on predicted input, to go back to when the
// prediction turns out wrong, and the seats handed over as it was played.
struct Kept {
  uint32_t frame = 0;
  Game before;
  Seating seating;
  Handovers handovers;
};

struct Online {
  net::Session session;
  bool active = true;  // false once the session is over: the game goes on alone
  bool quit = false;   // this machine's program ends
  Seating seating;
  bool begun = false;      // recording: from the start, or from the game a joining machine was sent
  bool myEscDown = false;  // in the last confirmed frame (a machine that only watches: in the last pass)
  std::string stateDir;  // recordings and reports; empty: none
  std::string tag;       // tells this program's files from another's
  ReplayWriter writer;
  std::string recording;
  long pass = 0;  // passes since the session last started over
  int rejoins = 0;  // times welcomed back after a lost link
  std::string corner;  // the host's port and codes
  // A guest's seat: its secret is kept in the state folder by host and code, and
  // rewritten whenever the host gives it another.
  std::string seatHost, seatCode;  // empty: not kept
  uint64_t keptSecret = 0;
  int seatLock = -1;  // held while this program keeps the seat (see ClaimSeatFile)
  std::string notice;  // who left, why the session ended
  int noticePasses = 0;
  long waits = 0;       // passes that found no confirmed frame
  long longestWait = 0, wait = 0;
  std::string lastReport;  // the desync report written, if any
  // The saved game after each of the last few checked frames, and the reports still
  // waiting for another machine's saved game to name the fields that differ.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> checkedStates;
  struct WaitingReport {
    int machine;
    uint32_t frame;
    std::string text;
  };
  std::vector<WaitingReport> waitingReports;

  net::Ahead ahead;  // what the session plays ahead, and its figures
  std::unique_ptr<Kept[]> kept = std::make_unique<Kept[]>(net::MaxRollback);  // by frame % MaxRollback
  std::unique_ptr<Game> scratch = std::make_unique<Game>();  // a screen's frame that turned out not to be repeatable goes back to it
  std::vector<std::pair<uint32_t, int>> heard;  // (frame, sound) started lately: heard once
  bool trace = false;  // keeps the hash after every confirmed pass
  std::vector<uint64_t> confirmedHashes;
};

// One word for the data files the game plays with: machines that differ are refused.
uint32_t AssetSetId();
// What this build is: its data files and the rules it plays by.
net::Identity BuildIdentity();
// Six characters from the kernel's random source, none that reads like another;
// empty when the source fails.
std::string NewSessionCode();

// One pass. `local`: what this machine's devices said, read when ReadsInput(game).
// False when this program ends.
bool OnlinePass(Online& online, Game& game, const shell::Assets& assets, const shell::RawInput& local,
                uint32_t nowMs);
// Carries out one of the session's requests; for an Advance, whether the frame was
// played (see net::Answer).
bool CarryOut(Online& online, Game& game, const shell::Assets& assets, const net::Request& request);
// Closes the recording.
void EndOnline(Online& online);

}  // namespace game
