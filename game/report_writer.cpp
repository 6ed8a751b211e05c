/*
 * Queues desync reports and additions to them, and writes them one at a time on a worker thread.
 * HandOver pushes each job under the mutex, starting the thread if none is joinable; Work takes
 * jobs from the front and writes them with the mutex released. `wake` signals the worker, `idle`
 * those waiting for it.
 */
#include "game/report_writer.h"

#include <unistd.h>

#include <cstdio>
#include <system_error>
#include <utility>

namespace game {

namespace {

void Say(const std::string& line) { std::fprintf(stderr, "kolbrin: %s\n", line.c_str()); }

void Write(ReportWriter& w, ReportWriter::Job& job) {
  if (job.report.recording >= 0) {
    const std::string txt = job.report.Text();
    if (!WriteDesyncReport(job.report).empty()) w.written.insert(txt);
  } else if (w.written.count(job.addTo) != 0) {
    DesyncReportAddition addition(job.addTo);
    addition << job.words;
  }
}

void Work(ReportWriter& w) {
  std::unique_lock lock(w.mutex);
  for (;;) {
    w.wake.wait(lock, [&] { return (!w.jobs.empty() && !w.held) || (w.stop && w.jobs.empty()); });
    if (w.jobs.empty()) return;
    ReportWriter::Job job = std::move(w.jobs.front());
    w.jobs.pop_front();
    // Covers the job that has left the queue, so FinishReports does not take an empty queue for
    // finished work.
    w.busy = true;
    lock.unlock();
    Write(w, job);
    lock.lock();
    w.busy = false;
    w.idle.notify_all();
  }
}

bool HandOver(ReportWriter& w, ReportWriter::Job&& job, const std::string& what) {
  {
    std::lock_guard lock(w.mutex);
    // The job being written is not counted: with 8 waiting and one in hand, a tenth is refused.
    if (w.jobs.size() >= QueuedReports) {
      Say("too many desync reports at once: " + what + " is not written");
      if (job.report.recording >= 0) close(job.report.recording);
      return false;
    }
    if (!w.thread.joinable()) {
      // StopReports leaves this set; a new thread would then end once the queue ran empty.
      w.stop = false;
      try {
        w.thread = std::thread(Work, std::ref(w));
      } catch (const std::system_error&) {
        Say("cannot start writing desync reports: " + what + " is not written");
        if (job.report.recording >= 0) close(job.report.recording);
        return false;
      }
    }
    w.jobs.push_back(std::move(job));
  }
  w.wake.notify_all();
  return true;
}

}  // namespace

bool HandOverReport(ReportWriter& writer, DesyncReportJob&& report) {
  // Read before the report is moved from.
  const std::string what = report.Replay();
  return HandOver(writer, {std::move(report), "", ""}, what);
}

bool HandOverAddition(ReportWriter& writer, const std::string& txt, std::string words) {
  return HandOver(writer, {DesyncReportJob{}, txt, std::move(words)}, "the end of " + txt);
}

void FinishReports(ReportWriter& w) {
  std::unique_lock lock(w.mutex);
  w.held = false;
  w.wake.notify_all();
  w.idle.wait(lock, [&] { return !w.thread.joinable() || (w.jobs.empty() && !w.busy); });
}

void StopReports(ReportWriter& w) {
  {
    std::lock_guard lock(w.mutex);
    // A held thread with jobs waiting would sleep through `stop`, and the join would never return.
    w.held = false;
    w.stop = true;
  }
  w.wake.notify_all();
  if (w.thread.joinable()) w.thread.join();
}

void HoldReports(ReportWriter& w, bool held) {
  {
    std::lock_guard lock(w.mutex);
    w.held = held;
  }
  w.wake.notify_all();
}

ReportWriter::~ReportWriter() { StopReports(*this); }

}  // namespace game
