// The recordings and desync reports in the state folder, as the recordings screen lists
// them: newest first, each summed up (length, seats, who won) by playing it once without
// pictures on a worker thread, kept for the program's run by file, size and time.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/assets.h"

namespace game {

constexpr int MaxListedRecordings = 200;

// What playing a recording through tells of it.
struct RecordingSummary {
  bool readable = false;
  std::string problem;  // one line: why it cannot be played, or where it parts from its hashes
  long passes = 0;
  bool cutOff = false;  // a recording that stopped without its closing line
  int seats = 0;        // bit s: seat s + 1 took part in a match
  int computers = 0;    // bit s: ... played by the computer
  int winners = 0;      // bit s: seat s + 1 won the last match that finished
  int matches = 0;      // matches that finished
};

struct RecordingEntry {
  std::string path;
  std::string name;
  bool report = false;  // a desync report's recording
  int64_t started = 0;  // seconds since 1970, UTC, from the name
  int64_t size = 0;
  int64_t modified = 0;  // nanoseconds since 1970
  bool summed = false;   // `summary` is known
  RecordingSummary summary;
};

// The recordings in `dir`, newest first (by the start in their names, then the file's
// time, then the name), at most MaxListedRecordings; none summed yet. An unreadable
// folder lists nothing.
std::vector<RecordingEntry> ListRecordings(const std::string& dir);

// Plays the recording at `path` through, without pictures and without the kit: safe on
// any thread. `stop` ends it early (the summary then says nothing).
RecordingSummary SummarizeRecording(const std::string& path, const shell::Assets& assets,
                                    const std::atomic<bool>* stop = nullptr);

// Sums up a list's entries one after another on a thread of its own; the screen takes
// what is done each frame. Entries summed before (same file, size and time) come from
// the program's own memory at once.
struct SummaryWorker {
  std::thread thread;
  std::mutex mutex;
  std::vector<std::pair<size_t, RecordingSummary>> done;  // (entry, summary) not yet taken
  std::atomic<bool> stop{false};
  SummaryWorker() = default;
  SummaryWorker(const SummaryWorker&) = delete;
  SummaryWorker& operator=(const SummaryWorker&) = delete;
  ~SummaryWorker();
};
// Entries summed already are passed over.
void StartSummaries(SummaryWorker& worker, const std::vector<RecordingEntry>& entries, const shell::Assets& assets);
// Moves the summaries finished so far into `entries`; true when any came.
bool TakeSummaries(SummaryWorker& worker, std::vector<RecordingEntry>& entries);
// Waits for every summary (tests, and a list that is left).
void StopSummaries(SummaryWorker& worker, bool finish);

// The summaries of a folder's recordings, kept beside them in one file between runs, for
// the rules and the game's layout of this build: an entry whose file has the same name,
// size and time takes its summary from it. A file of another build, or one that cannot
// be read, gives nothing; a line that cannot be read is passed over.
constexpr const char* SummaryFileName = "recordings.summaries";
void ReadSummaryFile(const std::string& dir, std::vector<RecordingEntry>& entries);
// Writes the summaries known of `entries` (made anew, then put in place of the old file);
// false, with one line in `error`, when it cannot.
bool WriteSummaryFile(const std::string& dir, const std::vector<RecordingEntry>& entries, std::string& error);

// "mm:ss" of a number of passes at 60 a second (hours go into the minutes).
std::string PassesAsTime(long passes);
// "yyyy-mm-dd hh:mm" in local time.
std::string LocalDate(int64_t utcSeconds);

}  // namespace game
