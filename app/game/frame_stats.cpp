#include "app/game/frame_stats.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>

namespace {
using Clock = std::chrono::steady_clock;
constexpr double FrameMs = 1000.0 / 60.0;
// A frame shown a quarter of a frame late has missed its display refresh.
constexpr double LateMs = FrameMs * 1.25;

Clock::time_point answered;
double firstFrameMs = -1;  // from the answer to the first pass's present
bool chained = false;
Clock::time_point last;
long frames = 0;
long late = 0;
double longestMs = 0;
Clock::time_point drawn;
double longestWorkMs = 0;  // from one present to the next frame drawn: the game's own time
// The same in CPU time of the loop's thread: far below the wall time, the pass was
// waiting for the machine, not working.
double lastCpuMs = 0, drawnCpuMs = 0, longestWorkCpuMs = 0;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}
double totalMs = 0;
}  // namespace

void NoteQuestionAnswered() { answered = Clock::now(); }

void NoteFrameDrawn() {
  drawn = Clock::now();
  drawnCpuMs = ThreadCpuMs();
}

void NoteFramePresented(bool matchPass) {
  const Clock::time_point now = Clock::now();
  if (matchPass && chained) {
    longestWorkMs = std::max(longestWorkMs, std::chrono::duration<double, std::milli>(drawn - last).count());
    longestWorkCpuMs = std::max(longestWorkCpuMs, drawnCpuMs - lastCpuMs);
  }
  lastCpuMs = ThreadCpuMs();
  if (firstFrameMs < 0) firstFrameMs = std::chrono::duration<double, std::milli>(now - answered).count();
  if (matchPass && chained) {
    const double ms = std::chrono::duration<double, std::milli>(now - last).count();
    ++frames;
    totalMs += ms;
    if (ms > LateMs) ++late;
    if (ms > longestMs) longestMs = ms;
  }
  chained = matchPass;
  last = now;
}

void ReportFrameStats() {
  if (!std::getenv("KOLBRIN_FRAME_STATS")) return;
  std::fprintf(stderr, "first frame %.1f ms after the answer; ", firstFrameMs);
  std::fprintf(stderr, "match frames %ld, late (over %.1f ms) %ld, longest %.1f ms, mean %.2f ms; ", frames, LateMs,
               late, longestMs, frames ? totalMs / frames : 0.0);
  std::fprintf(stderr, "longest work of a match pass %.2f ms (%.2f ms of CPU)\n", longestWorkMs, longestWorkCpuMs);
}
