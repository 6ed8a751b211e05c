// The present under a real X server (run it under Xvfb): upload + present time of each
// render path at two window sizes, and the pacing of PresentFrame at 60 frames per second.
//
//   Xvfb :57 -screen 0 1280x1024x24 & DISPLAY=:57 build/bench/present_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {
bool StartWindow(benchmark::State& state, int path, int w, int h, bool paced) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs an X display (DISPLAY), e.g. Xvfb");
    return false;
  }
  KitSetTestMode(false);
  KitSetRenderPath(path);
  KitSetPacing(paced);
  SetWindowedMode(1);
  if (StartKit() != 0) {
    state.SkipWithError(KitError());
    return false;
  }
  KitResizeWindow(w, h);
  for (int i = 0; i < 10; ++i) {  // let the resize land before timing
    PumpMessages();
    PresentFrame();
  }
  state.SetLabel(KitRenderPathName());
  return true;
}

void Present(benchmark::State& state) {
  if (!StartWindow(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                   static_cast<int>(state.range(2)), false))
    return;
  for (auto _ : state) {
    PumpMessages();
    PresentFrame();
  }
  EndKit();
}
BENCHMARK(Present)
    ->ArgNames({"path", "w", "h"})
    ->Args({RenderPathSurface, 640, 480})
    ->Args({RenderPathSurface, 1280, 960})
    ->Args({RenderPathRenderer, 640, 480})
    ->Args({RenderPathRenderer, 1280, 960})
    ->Iterations(600)  // one window per case: the kit starts once
    ->Unit(benchmark::kMillisecond);

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Frame intervals over a few hundred paced frames: their spread, and the CPU the
// process spent meanwhile (a spinning wait would show as 100 %).
void Pacing(benchmark::State& state) {
  if (!StartWindow(state, RenderPathAuto, 640, 480, true)) return;
  constexpr int Frames = 300;
  std::vector<double> ms;
  for (auto _ : state) {
    ms.clear();
    const double cpu0 = CpuSeconds();
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < Frames; ++i) {
      PumpMessages();
      PresentFrame();
      const auto now = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    }
    const double wall = std::accumulate(ms.begin(), ms.end(), 0.0) / 1000;
    state.counters["cpu_%"] = 100 * (CpuSeconds() - cpu0) / wall;
  }
  double mean = 0, var = 0;
  for (double m : ms) mean += m / ms.size();
  for (double m : ms) var += (m - mean) * (m - mean) / ms.size();
  std::sort(ms.begin(), ms.end());
  state.counters["mean_ms"] = mean;
  state.counters["sd_ms"] = std::sqrt(var);
  state.counters["min_ms"] = ms.front();
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  state.counters["max_ms"] = ms.back();
  state.counters["fps"] = 1000 / mean;
  EndKit();
}
BENCHMARK(Pacing)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
