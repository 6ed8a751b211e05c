// The match simulation's hot paths: the heaviest tick we can build, a whole 10-minute
// match as kolbrin-sim runs it, and taking and restoring a snapshot of a match. Argument
// 0 uses the nearest-target search of the game, 1 the plain scan over all 400 cells, for
// comparison.
#include <benchmark/benchmark.h>

#include "match/command.h"
#include "match/state.h"
#include "match/territory.h"
#include "match/tick.h"
#include "tools/sim/sim.h"

using namespace match;

namespace {

// Four computers (three strong, one normal), each owning its quarter of the arena but
// for a few cells nobody holds; all 200 units out and seeking from inside their own
// quarter; a leader claim running with every leader on a cell of another seat, so the
// claims change hands and the links are traced again on every tick.
Match WorstCase(bool plainSearch) {
  Match m;
  const ComLevel levels[SeatCount] = {ComLevel::Strong, ComLevel::Strong, ComLevel::Strong, ComLevel::Normal};
  for (int s = 0; s < SeatCount; ++s) {
    m.players[s].participation = Participation::Computer;
    m.comStates[s].level = levels[s];
  }
  m.plainTargetSearch = plainSearch;
  SetUpMatch(m, {36000, 1, 1});
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r) {
      const int owner = (c < 10 ? 0 : 1) + (r < 10 ? 0 : 2);
      if (m.paintGrid[owner][r][c] == BaseLevel) continue;
      const bool open = (c * 7 + r * 3) % 29 == 0;
      for (int s = 0; s < SeatCount; ++s) m.paintGrid[s][r][c] = s == owner && !open ? OwnedLevel : FreshLevel;
    }
  for (int s = 0; s < SeatCount; ++s) {
    const float left = s % 2 == 0 ? 160.0f : 410.0f;
    const float top = s < 2 ? 120.0f : 370.0f;
    for (int i = 0; i < UnitsPerSeat; ++i)
      m.players[s].units[i] = {left + 12.0f + 33.0f * (i % 7), top + 10.0f + 33.0f * (i / 7), 50, 2, s, 0,
                               UnitState::SeekCell};
    // Each leader stands in the next seat's quarter.
    const int next = (s + 1) % SeatCount;
    m.players[s].leaderX = (next % 2 == 0 ? 160.0f : 410.0f) + 130.0f;
    m.players[s].leaderY = (next < 2 ? 120.0f : 370.0f) + 60.0f;
  }
  RebuildLinks(m);
  m.eventType = -1;
  m.leaderClaimTimer = 180;
  m.matchFrame = 1001;
  return m;
}

void BM_WorstCaseTick(benchmark::State& state) {
  const Match start = WorstCase(state.range(0) == 1);
  const SeatCommands idle = {};
  Match m;
  for (auto _ : state) {
    state.PauseTiming();
    m = start;
    state.ResumeTiming();
    MatchTick(m, idle);
  }
  benchmark::DoNotOptimize(m.scores);
}
BENCHMARK(BM_WorstCaseTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TenMinuteMatch(benchmark::State& state) {
  SimOptions options;
  for (int& seat : options.seats) seat = 2;
  options.minutes = 10;
  options.plainSearch = state.range(0) == 1;
  Match m;
  for (auto _ : state) {
    StartHeadlessMatch(m, options, 42);
    while (!Finished(m)) PlayFrame(m);
    benchmark::DoNotOptimize(m.scores);
  }
}
BENCHMARK(BM_TenMinuteMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A snapshot taken, then the match put back to it: what a replay or rollback pays.
void BM_SnapshotAndRestore(benchmark::State& state) {
  Match m = WorstCase(false);
  Match snapshot;
  for (auto _ : state) {
    snapshot = m;
    benchmark::DoNotOptimize(snapshot);
    m = snapshot;
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(sizeof(Match)));
  state.counters["bytes"] = sizeof(Match);
}
BENCHMARK(BM_SnapshotAndRestore)->Unit(benchmark::kNanosecond);

}  // namespace
