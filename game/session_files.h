// The files an online session leaves in the state folder: each machine's recording of
// what it plays, and the reports of games that parted. The folder is made 0700; every
// file is made here (never an old file, never through a symbolic link); a recording is
// locked (flock) while it runs, and pruning removes only the older files of this
// program's own names that nothing holds locked, so two games on one machine never
// take each other's running recordings. A failure to write is said on standard error
// in one line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>
#include <utility>

#include "game/replay.h"
#include "match/state.h"

namespace game {

constexpr int KeptRecordings = 8;  // session recordings kept, and as many desync reports

// $XDG_STATE_HOME/kolbrin, else ~/.local/state/kolbrin; empty when neither is set.
std::string StateDir();
// Makes the folder and any missing folder above it, 0700; one that is there keeps its
// permissions. False with one line in `error`.
bool MakeStateDir(const std::string& dir, std::string& error);

// A recording of the session in `dir`, as
//   session-<UTC yyyymmdd-hhmmss>-<tag>-e<epoch>-m<machine>.replay
// (tag: letters and digits, this program's own; machine from 1), written at every state
// hash, locked while it runs; then the newest KeptRecordings of them are kept. Returns
// its path; empty when none could be made (said on standard error).
std::string OpenSessionRecording(ReplayWriter& writer, const std::string& dir, const std::string& tag, uint32_t epoch,
                                 int machine, uint32_t seed, const match::MatchSettings& settings,
                                 const std::vector<uint8_t>& start = {});
// Closes a running recording with its closing line after `passes` passes (a failure is
// said on standard error). Nothing when none runs.
void CloseSessionRecording(ReplayWriter& writer, long passes);

// The report of games that parted, in `dir` beside the recording:
//   desync-<UTC yyyymmdd-hhmmss>-<tag>-m<thisMachine>-m<otherMachine>.replay
// a copy of what the running recording holds (written out first, and left running),
// closed as a whole recording of `passes` passes (those played so far; a recording
// whose writing failed is copied as it is, a cut-off recording that plays up to its
// last state hash), and the .txt of the same name with the frame and both machines'
// hashes. Machines numbered from 1, as the players see them. Then the newest
// KeptRecordings reports are kept.
//
// It is made in two steps, so that the frame loop copies nothing: the first, quick,
// takes what the report needs from the running recording as it stands (written out, its
// length, the line that would close it, a descriptor of its own to read it by later);
// the second, on any thread, writes the report from that while the recording runs on.
struct DesyncReportJob {
  int recording = -1;    // owned; -1: nothing to report
  off_t length = 0;      // what the recording held
  std::string closing;   // closes the copy after the passes played then
  std::string dir, base; // the report is dir/base.replay and dir/base.txt
  std::string facts;     // the .txt
  std::string Replay() const { return dir + "/" + base + ".replay"; }
  std::string Text() const { return dir + "/" + base + ".txt"; }
};
// False when no recording runs (then nothing is owned).
bool TakeDesyncReport(ReplayWriter& writer, const std::string& dir, const std::string& tag, long passes,
                      uint32_t frame, uint64_t mine, uint64_t theirs, int otherMachine, int thisMachine,
                      DesyncReportJob& job);
// Writes the report and lets go of the job's descriptor. Returns the .replay's path;
// empty when it could not be written (said on standard error).
std::string WriteDesyncReport(DesyncReportJob& job);

// What is printed into it is added to the end of a report's .txt when it goes out of
// scope: the file this program made, never through a link, never made anew; a failure
// is said on standard error.
struct DesyncReportAddition : std::ostringstream {
  explicit DesyncReportAddition(std::string txt) : path(std::move(txt)) {}
  ~DesyncReportAddition() override;
  std::string path;
};

// The names this program writes: exactly the patterns above.
enum class StateFileKind { SessionRecording, DesyncReport };
bool IsStateFileName(const std::string& name, StateFileKind kind);
// Keeps the newest `keep` files of a kind in `dir` (a report's two files count as one),
// by their modification time, each read once; of the others it removes those nothing
// holds locked (a running recording of this or another program stays).
void PruneStateDir(const std::string& dir, StateFileKind kind, int keep);

}  // namespace game
