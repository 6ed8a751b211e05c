// The busiest match frame there is: four seats with all 200 units deployed and in view,
// the leader-claim effect running, a notice crossing the screen, two seats holding the
// map button. Measures the tick plus the drawing of that frame, and the drawing split
// by what it draws. Every iteration starts from the same state, so each one measures
// the same frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "shell/assets.h"
#include "game/game.h"
#include "shell/input.h"
#include "match/state.h"
#include "match/territory.h"
#include "match/tick.h"
#include "platform/kit.h"
#include "present/views.h"

namespace {

struct FrameState {
  PlayerSlot players[SeatCount];
  ComState coms[SeatCount];
  int paint[SeatCount][GridSize][GridSize];
  uint8_t links[SeatCount][GridSize][GridSize];
  int frame, event, rush, claim, nx, ni;
};
FrameState worst;

void Save(FrameState& s) {
  std::memcpy(s.players, Players, sizeof Players);
  std::memcpy(s.coms, ComStates, sizeof ComStates);
  std::memcpy(s.paint, PaintGrid, sizeof PaintGrid);
  std::memcpy(s.links, LinkGrid, sizeof LinkGrid);
  s.frame = matchFrame;
  s.event = eventType;
  s.rush = rushTimer;
  s.claim = leaderClaimTimer;
  s.nx = noticeX;
  s.ni = noticeIndex;
}

void Restore(const FrameState& s) {
  std::memcpy(Players, s.players, sizeof Players);
  std::memcpy(ComStates, s.coms, sizeof ComStates);
  std::memcpy(PaintGrid, s.paint, sizeof PaintGrid);
  std::memcpy(LinkGrid, s.links, sizeof LinkGrid);
  matchFrame = s.frame;
  eventType = s.event;
  rushTimer = s.rush;
  leaderClaimTimer = s.claim;
  noticeX = s.nx;
  noticeIndex = s.ni;
}

void HoldMapButton(int seat) { PadCounters[seat][KeyConfig[seat][SlotMap]] = 10; }

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  if (chdir(KOLBRIN_DATA_DIR) != 0) std::fprintf(stderr, "no data folder at %s\n", KOLBRIN_DATA_DIR);
  LoadResources();

  // A painted arena: four strong computers play a minute first.
  MatchSettings = {10800, 1, 1};
  for (int s = 0; s < SeatCount; ++s) {
    Players[s].participation = Computer;
    ComStates[s].level = 2;
  }
  SeedRandom(7);
  SetUpMatch();
  RebuildLinks();
  eventType = -1;
  for (matchFrame = 0; matchFrame < 3500; ++matchFrame) MatchTick();

  // Then the worst moment: two humans holding the map button, every leader near the
  // middle and all fifty units of every seat deployed around them, in every view.
  Players[0].participation = Players[1].participation = Human;
  HoldMapButton(0);
  HoldMapButton(1);
  const float middleX = ArenaLeft + GridSize * CellSize / 2.0f, middleY = ArenaTop + GridSize * CellSize / 2.0f;
  for (int s = 0; s < SeatCount; ++s) {
    PlayerSlot& slot = Players[s];
    slot.leaderX = middleX + (s % 2 ? 20.0f : -20.0f);
    slot.leaderY = middleY + (s / 2 ? 15.0f : -15.0f);
    for (int i = 0; i < UnitsPerSeat; ++i)
      slot.units[i] = {middleX - 150.0f + 30.0f * (i % 10) + 3.0f * s, middleY - 100.0f + 40.0f * (i / 10) + 5.0f * s,
                       50, 2, s, 0, SeekCell};
  }
  matchFrame = 3650;
  leaderClaimTimer = 130;
  noticeIndex = 4;
  noticeX = 400;
  Save(worst);
  // Pictures decode in the background: wait for them here, not in the first iteration.
  DrawMatchViews();
  Restore(worst);
}

void BM_WorstMatchFrame(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    Restore(worst);
    MatchTick();
    DrawMatchViews();
  }
}
BENCHMARK(BM_WorstMatchFrame)->Unit(benchmark::kMicrosecond);

void BM_WorstTick(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    Restore(worst);
    MatchTick();
    benchmark::DoNotOptimize(Players);
  }
}
BENCHMARK(BM_WorstTick)->Unit(benchmark::kMicrosecond);

void BM_WorstViews(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    Restore(worst);
    DrawMatchViews();
  }
}
BENCHMARK(BM_WorstViews)->Unit(benchmark::kMicrosecond);

// The drawing by part, each as DrawMatchViews does it for the whole frame.
void BM_PartBackground(benchmark::State& state) {
  Prepare();
  Restore(worst);
  for (auto _ : state) {
    SetTint(190, 190, 190);
    DrawImageCentred(320, 240, 1.0, 0, TopImage, 1, 0);
    SetTint(255, 255, 255);
  }
}
BENCHMARK(BM_PartBackground)->Unit(benchmark::kMicrosecond);

void BM_PartCellsOfFourViews(benchmark::State& state) {
  Prepare();
  Restore(worst);
  for (auto _ : state)
    for (int s = 0; s < SeatCount; ++s) {
      const SeatView& v = SeatViews[s];
      const float lx = Players[s].leaderX, ly = Players[s].leaderY;
      SetClip(v.x1, v.y1, v.x2, v.y2);
      DrawArenaCells(int(lx - v.centreX), int(ly - v.centreY), int(lx), int(ly));
    }
  SetClip(0, 0, 640, 480);
}
BENCHMARK(BM_PartCellsOfFourViews)->Unit(benchmark::kMicrosecond);

void BM_PartActorsOfFourViews(benchmark::State& state) {
  Prepare();
  Restore(worst);
  for (auto _ : state)
    for (int s = 0; s < SeatCount; ++s) {
      const SeatView& v = SeatViews[s];
      SetClip(v.x1, v.y1, v.x2, v.y2);
      DrawViewActors(v.centreX, v.centreY, s);
    }
  SetClip(0, 0, 640, 480);
}
BENCHMARK(BM_PartActorsOfFourViews)->Unit(benchmark::kMicrosecond);

void BM_PartTwoMiniMaps(benchmark::State& state) {
  Prepare();
  Restore(worst);
  for (auto _ : state)
    for (int s = 0; s < 2; ++s) {
      const SeatView& v = SeatViews[s];
      SetClip(v.x1, v.y1, v.x2, v.y2);
      DrawMiniMap(v.heldMapX, v.heldMapY);
    }
  SetClip(0, 0, 640, 480);
}
BENCHMARK(BM_PartTwoMiniMaps)->Unit(benchmark::kMicrosecond);

void BM_PartLinesNoticeTimer(benchmark::State& state) {
  Prepare();
  Restore(worst);
  for (auto _ : state) {
    DrawDividingLines();
    DrawImageCentred(noticeX, 240, 1.0, 0, NoticeImages[noticeIndex], 1, 0);
    DrawTimerBox();
  }
}
BENCHMARK(BM_PartLinesNoticeTimer)->Unit(benchmark::kMicrosecond);

}  // namespace
