#include "game/frame_stats.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
using Clock = std::chrono::steady_clock;
constexpr double FrameMs = 1000.0 / 60.0;
// A frame shown a quarter of a frame late has missed its display refresh.
constexpr double LateMs = FrameMs * 1.25;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Read once: the loop pays for no clocks unless the figures were asked for.
const bool enabled = std::getenv("KOLBRIN_FRAME_STATS") != nullptr;

Clock::time_point answered;
double firstFrameMs = -1;  // from the answer to the first pass's present
bool chained = false;      // the previous pass ran the match scene too
Clock::time_point last;    // its present
long frames = 0;
long late = 0;
double longestMs = 0;
double totalMs = 0;

// The work of a pass: from the previous present to this frame drawn, in wall time and
// in CPU time of the loop's thread (far below the wall time, the pass was waiting for
// the machine, not working).
Clock::time_point drawn;
double lastCpuMs = 0, drawnCpuMs = 0;
double longestWorkMs = 0, longestWorkCpuMs = 0;
long longestWorkAt = 0;  // which match frame, counted from the countdown's first
}  // namespace

void NoteQuestionAnswered() { answered = Clock::now(); }

void NoteFrameDrawn() {
  if (!enabled) return;
  drawn = Clock::now();
  drawnCpuMs = ThreadCpuMs();
}

void NoteFramePresented(bool matchPass) {
  if (!enabled) return;
  const Clock::time_point now = Clock::now();
  if (firstFrameMs < 0) firstFrameMs = Ms(now - answered);
  if (matchPass && chained) {
    const double ms = Ms(now - last);
    ++frames;
    totalMs += ms;
    if (ms > LateMs) ++late;
    if (ms > longestMs) longestMs = ms;
    if (drawnCpuMs - lastCpuMs > longestWorkCpuMs) {
      longestWorkCpuMs = drawnCpuMs - lastCpuMs;
      longestWorkMs = Ms(drawn - last);
      longestWorkAt = frames;
    }
  }
  chained = matchPass;
  last = now;
  lastCpuMs = ThreadCpuMs();
}

void ReportFrameStats() {
  if (!enabled) return;
  std::fprintf(stderr, "first frame %.1f ms after the answer; ", firstFrameMs);
  std::fprintf(stderr, "match frames %ld, late (over %.1f ms) %ld, longest %.1f ms, mean %.2f ms; ", frames, LateMs,
               late, longestMs, frames ? totalMs / frames : 0.0);
  std::fprintf(stderr, "the most work in a match pass: %.2f ms of CPU (%.2f ms) in match frame %ld\n",
               longestWorkCpuMs, longestWorkMs, longestWorkAt);
}
