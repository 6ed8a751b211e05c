// The match simulation's hot paths: the heaviest tick we can build, and a whole
// 10-minute match as kolbrin-sim runs it. Argument 0 uses the nearest-target search of
// the game, 1 the plain scan over all 400 cells, for comparison.
#include <benchmark/benchmark.h>

#include <cstring>

#include "match/nearest.h"
#include "match/state.h"
#include "match/territory.h"
#include "match/tick.h"
#include "tools/sim/sim.h"

namespace {

struct Snapshot {
  int paint[SeatCount][GridSize][GridSize];
  uint8_t links[SeatCount][GridSize][GridSize];
  int points[SeatCount];
  PlayerSlot players[SeatCount];
  ComState com[SeatCount];
  int frame, event, rush, claim, nx, ni;

  void Take() {
    std::memcpy(paint, PaintGrid, sizeof paint);
    std::memcpy(links, LinkGrid, sizeof links);
    std::memcpy(points, scores, sizeof points);
    std::memcpy(players, Players, sizeof players);
    std::memcpy(com, ComStates, sizeof com);
    frame = matchFrame, event = eventType, rush = rushTimer, claim = leaderClaimTimer, nx = noticeX, ni = noticeIndex;
  }
  void Restore() const {
    std::memcpy(PaintGrid, paint, sizeof paint);
    std::memcpy(LinkGrid, links, sizeof links);
    std::memcpy(scores, points, sizeof points);
    std::memcpy(Players, players, sizeof players);
    std::memcpy(ComStates, com, sizeof com);
    matchFrame = frame, eventType = event, rushTimer = rush, leaderClaimTimer = claim, noticeX = nx, noticeIndex = ni;
  }
};

// Four computers (three strong, one normal), each owning its quarter of the arena but
// for a few cells nobody holds; all 200 units out and seeking from inside their own
// quarter; a leader claim running with every leader on a cell of another seat, so the
// claims change hands and the links are traced again on every tick.
void BuildWorstCase() {
  ResetMatchState();
  const int levels[SeatCount] = {2, 2, 2, 1};
  for (int s = 0; s < SeatCount; ++s) {
    Players[s].participation = Computer;
    ComStates[s].level = levels[s];
  }
  MatchSettings = {36000, 1, 1};
  SetUpMatch();
  for (int c = 0; c < GridSize; ++c)
    for (int r = 0; r < GridSize; ++r) {
      const int owner = (c < 10 ? 0 : 1) + (r < 10 ? 0 : 2);
      if (PaintGrid[owner][r][c] == BaseLevel) continue;
      const bool open = (c * 7 + r * 3) % 29 == 0;
      for (int s = 0; s < SeatCount; ++s) PaintGrid[s][r][c] = s == owner && !open ? OwnedLevel : FreshLevel;
    }
  for (int s = 0; s < SeatCount; ++s) {
    const float left = s % 2 == 0 ? 160.0f : 410.0f;
    const float top = s < 2 ? 120.0f : 370.0f;
    for (int i = 0; i < UnitsPerSeat; ++i)
      Players[s].units[i] = {left + 12.0f + 33.0f * (i % 7), top + 10.0f + 33.0f * (i / 7), 50, 2, s, 0, SeekCell};
    // Each leader stands in the next seat's quarter.
    const int next = (s + 1) % SeatCount;
    Players[s].leaderX = (next % 2 == 0 ? 160.0f : 410.0f) + 130.0f;
    Players[s].leaderY = (next < 2 ? 120.0f : 370.0f) + 60.0f;
  }
  RebuildLinks();
  eventType = -1;
  leaderClaimTimer = 180;
  matchFrame = 1001;
}

void BM_WorstCaseTick(benchmark::State& state) {
  PlainTargetSearch = state.range(0) == 1;
  BuildWorstCase();
  Snapshot start;
  start.Take();
  for (auto _ : state) {
    state.PauseTiming();
    start.Restore();
    state.ResumeTiming();
    MatchTick();
  }
  PlainTargetSearch = false;
}
BENCHMARK(BM_WorstCaseTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TenMinuteMatch(benchmark::State& state) {
  SimOptions options;
  for (int& seat : options.seats) seat = 2;
  options.minutes = 10;
  options.plainSearch = state.range(0) == 1;
  for (auto _ : state) {
    StartHeadlessMatch(options, 42);
    while (matchFrame < MatchSettings.timeLimit) PlayFrame();
    benchmark::DoNotOptimize(scores);
  }
  PlainTargetSearch = false;
}
BENCHMARK(BM_TenMinuteMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
