// Desync reports are written off the frame loop: it hands each one over and plays on,
// and a thread of their own writes them (copies the recording, writes the .txt), in the
// order handed over, so what is added to a report's .txt later always finds it written.
// The thread starts with the first report; StopReports (and the record's end) waits for
// every report handed over, so none is lost when the game ends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "game/session_files.h"

namespace game {

// Reports and additions waiting at most; one more is dropped, said in one line.
constexpr size_t QueuedReports = 8;

struct ReportWriter {
  struct Job {
    DesyncReportJob report;  // a report to write, or (report.recording < 0) ...
    std::string addTo;       // ... words to add to the end of this report's .txt
    std::string words;
  };
  std::mutex mutex;
  std::condition_variable wake, idle;
  std::deque<Job> jobs;
  bool busy = false;  // a job taken and being written
  bool stop = false;
  bool held = false;  // a test holds the thread, to see the frame loop's part alone
  std::thread thread;
  std::set<std::string> written;  // the thread's own: .txt files of reports written whole

  ReportWriter() = default;
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;
  ~ReportWriter();
};

// Hands a report over; it owns the job's descriptor from here. False when it cannot be
// written (too many waiting, no thread): said in one line, nothing written.
bool HandOverReport(ReportWriter& writer, DesyncReportJob&& report);
// `words` added to the end of the .txt of a report handed over before (none added to a
// report that could not be written whole).
bool HandOverAddition(ReportWriter& writer, const std::string& txt, std::string words);
// Waits until everything handed over is written; the thread stays for more.
void FinishReports(ReportWriter& writer);
// The same, then the thread ends (a later report starts it again).
void StopReports(ReportWriter& writer);
// Holds the thread before its next job, or lets it go on (for tests).
void HoldReports(ReportWriter& writer, bool held);

}  // namespace game
