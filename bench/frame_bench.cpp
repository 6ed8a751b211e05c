// The busiest match frame there is: four seats with all 200 units deployed and in view,
// the leader-claim effect running, a notice crossing the screen, two seats holding the
// map button. Measures the tick plus the drawing of that frame (also with the seats'
// patterns), and the drawing split by what it draws. Every iteration starts from the same state, so each one measures
// the same frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "game/game.h"
#include "game/state.h"
#include "match/random.h"
#include "match/state.h"
#include "match/tick.h"
#include "platform/kit.h"
#include "present/views.h"

namespace {

using namespace match;
using namespace present;

shell::Assets assets;
Match worst;
// Two humans holding the map button; the computers decide for themselves.
SeatCommands commands = {};

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  if (chdir(KOLBRIN_DATA_DIR) != 0) std::fprintf(stderr, "no data folder at %s\n", KOLBRIN_DATA_DIR);
  game::LoadResources(assets);

  // A painted arena: four strong computers play a minute first.
  Match& m = worst;
  for (int s = 0; s < SeatCount; ++s) {
    m.players[s].participation = Participation::Computer;
    m.comStates[s].level = ComLevel::Strong;
  }
  SeedRandom(m, 7);
  StartMatch(m, MatchSettings{});
  const SeatCommands none = {};
  while (m.matchFrame < 3500) PlayMatchFrame(m, none);

  // Then the worst moment: two humans holding the map button, every leader near the
  // middle and all fifty units of every seat deployed around them, in every view.
  m.players[0].participation = m.players[1].participation = Participation::Human;
  commands[0].map = commands[1].map = true;
  const float middleX = ArenaLeft + GridSize * CellSize / 2.0f, middleY = ArenaTop + GridSize * CellSize / 2.0f;
  for (int s = 0; s < SeatCount; ++s) {
    PlayerSlot& slot = m.players[s];
    slot.leaderX = middleX + (s % 2 ? 20.0f : -20.0f);
    slot.leaderY = middleY + (s / 2 ? 15.0f : -15.0f);
    for (int i = 0; i < UnitsPerSeat; ++i)
      slot.units[i] = {middleX - 150.0f + 30.0f * (i % 10) + 3.0f * s, middleY - 100.0f + 40.0f * (i / 10) + 5.0f * s,
                       50, 2, s, 0, UnitState::SeekCell};
    slot.mapShown = s < 2;
  }
  m.matchFrame = 3650;
  m.leaderClaimTimer = 130;
  m.noticeIndex = 4;
  m.noticeShown = true;
  m.noticeFrame = m.matchFrame - (NoticeStartX - 400);  // the notice at x 400
  // Pictures decode in the background: wait for them here, not in the first iteration.
  DrawMatchViews(m, m.matchFrame, assets);
}

void BM_WorstMatchFrame(benchmark::State& state) {
  Prepare();
  Match m;
  for (auto _ : state) {
    m = worst;
    PlayMatchFrame(m, commands);
    DrawMatchViews(m, worst.matchFrame, assets);
  }
}
BENCHMARK(BM_WorstMatchFrame)->Unit(benchmark::kMicrosecond);

// The same frame with every seat's cells, units and leader marked by its shape as well.
void BM_WorstMatchFrameWithPatterns(benchmark::State& state) {
  Prepare();
  shell::Assets patterned = assets;
  patterned.patterns = true;
  Match m;
  for (auto _ : state) {
    m = worst;
    PlayMatchFrame(m, commands);
    DrawMatchViews(m, worst.matchFrame, patterned);
  }
}
BENCHMARK(BM_WorstMatchFrameWithPatterns)->Unit(benchmark::kMicrosecond);

void BM_WorstTick(benchmark::State& state) {
  Prepare();
  Match m;
  for (auto _ : state) {
    m = worst;
    PlayMatchFrame(m, commands);
    benchmark::DoNotOptimize(m.players);
  }
}
BENCHMARK(BM_WorstTick)->Unit(benchmark::kMicrosecond);

void BM_WorstViews(benchmark::State& state) {
  Prepare();
  for (auto _ : state) DrawMatchViews(worst, worst.matchFrame, assets);
}
BENCHMARK(BM_WorstViews)->Unit(benchmark::kMicrosecond);

// What online play and the sync test lean on: the whole game saved and put back.
void BM_GameSnapshotAndRestore(benchmark::State& state) {
  Prepare();
  auto live = std::make_unique<game::Game>();
  live->match = worst;
  auto saved = std::make_unique<game::Game>();
  for (auto _ : state) {
    *saved = *live;
    benchmark::DoNotOptimize(saved.get());
    *live = *saved;
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = sizeof(game::Game);
}
BENCHMARK(BM_GameSnapshotAndRestore)->Unit(benchmark::kMicrosecond);

void BM_PartBackground(benchmark::State& state) {
  Prepare();
    for (auto _ : state) {
    SetTint(190, 190, 190);
    DrawImageCentred(320, 240, 1.0, 0, assets.topImage, 1, 0);
    SetTint(255, 255, 255);
  }
}
BENCHMARK(BM_PartBackground)->Unit(benchmark::kMicrosecond);

void BM_PartCellsOfFourViews(benchmark::State& state) {
  Prepare();
    for (auto _ : state)
    for (int s = 0; s < SeatCount; ++s) {
      const SeatView& v = SeatViews[s];
      const float lx = worst.players[s].leaderX, ly = worst.players[s].leaderY;
      SetClip(v.x1, v.y1, v.x2, v.y2);
      DrawArenaCells(worst, int(lx - v.centreX), int(ly - v.centreY), int(lx), int(ly));
    }
  SetClip(0, 0, 640, 480);
}
BENCHMARK(BM_PartCellsOfFourViews)->Unit(benchmark::kMicrosecond);

void BM_PartActorsOfFourViews(benchmark::State& state) {
  Prepare();
    for (auto _ : state)
    for (int s = 0; s < SeatCount; ++s) {
      const SeatView& v = SeatViews[s];
      SetClip(v.x1, v.y1, v.x2, v.y2);
      DrawViewActors(worst, worst.matchFrame, assets, v.centreX, v.centreY, s);
    }
  SetClip(0, 0, 640, 480);
}
BENCHMARK(BM_PartActorsOfFourViews)->Unit(benchmark::kMicrosecond);

void BM_PartTwoMiniMaps(benchmark::State& state) {
  Prepare();
    for (auto _ : state)
    for (int s = 0; s < 2; ++s) {
      const SeatView& v = SeatViews[s];
      SetClip(v.x1, v.y1, v.x2, v.y2);
      DrawMiniMap(worst, v.heldMapX, v.heldMapY);
    }
  SetClip(0, 0, 640, 480);
}
BENCHMARK(BM_PartTwoMiniMaps)->Unit(benchmark::kMicrosecond);

void BM_PartLinesNoticeTimer(benchmark::State& state) {
  Prepare();
    for (auto _ : state) {
    DrawDividingLines();
    DrawImageCentred(NoticeX(worst, worst.matchFrame), 240, 1.0, 0, assets.noticeImages[worst.noticeIndex], 1, 0);
    DrawTimerBox(worst, worst.matchFrame, assets);
  }
}
BENCHMARK(BM_PartLinesNoticeTimer)->Unit(benchmark::kMicrosecond);

}  // namespace
