// The compositor's primitives as the game uses them, with a plain copy of the 1.2 MB
// back buffer in the same run as the yardstick.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/game.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "shell/assets.h"
#include "shell/wipe.h"

namespace {

using namespace shell;

Assets assets;

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  if (chdir(KOLBRIN_DATA_DIR) != 0) std::fprintf(stderr, "no data folder at %s\n", KOLBRIN_DATA_DIR);
  game::LoadResources(assets);
}

void Restore() {
  SetBlend(BlendNone, 255);
  SetTint(255, 255, 255);
  SetClip(0, 0, 640, 480);
}

void BM_MemcpyBackBuffer(benchmark::State& state) {
  std::vector<uint32_t> to(640 * 480);
  for (auto _ : state) {
    std::memcpy(to.data(), KitBackBuffer(), 640 * 480 * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_MemcpyBackBuffer)->Unit(benchmark::kMicrosecond);

void BM_AlphaRect25(benchmark::State& state) {
  Prepare();
  SetBlend(BlendAlpha, 160);
  for (auto _ : state) DrawRect(100, 100, 125, 125, MakeColor(0, 0, 255), 1);
  Restore();
}
BENCHMARK(BM_AlphaRect25)->Unit(benchmark::kNanosecond);

// The match backdrop: 640 x 480 without alpha, tinted, drawn transparent.
void BM_TintedFullScreenImage(benchmark::State& state) {
  Prepare();
  SetTint(190, 190, 190);
  for (auto _ : state) DrawImageCentred(320, 240, 1.0, 0, assets.topImage, 1, 0);
  Restore();
}
BENCHMARK(BM_TintedFullScreenImage)->Unit(benchmark::kMicrosecond);

// A unit: a 20 x 28 character frame with alpha at scale 0.8.
void BM_Sprite20x28Scale08(benchmark::State& state) {
  Prepare();
  for (auto _ : state) DrawImageCentredF(200.5f, 150.25f, 0.8, 0, assets.characterImages[0][1], 1, 0);
}
BENCHMARK(BM_Sprite20x28Scale08)->Unit(benchmark::kNanosecond);

// The leader-claim effect: a 256 x 256 frame with alpha at scale 0.5.
void BM_Sprite256Scale05(benchmark::State& state) {
  Prepare();
  for (auto _ : state) DrawImageCentredF(200.0f, 150.0f, 0.5, 0, assets.claimEffectImages[100], 1, 0);
}
BENCHMARK(BM_Sprite256Scale05)->Unit(benchmark::kMicrosecond);

// A line of the entry screen's help, drawn every frame (so from the cache).
void BM_TextLine22(benchmark::State& state) {
  Prepare();
  for (auto _ : state) DrawTextF(30, 420, MakeColor(255, 255, 255), "必要人数を満たしています");
}
BENCHMARK(BM_TextLine22)->Unit(benchmark::kMicrosecond);

// One step of the screen wipe mid-sweep: the whole old picture, 256 one-column blends
// and the covered part.
void BM_WipeStep(benchmark::State& state) {
  Prepare();
  DrawImageCentred(320, 240, 1.0, 0, assets.topImage, 0, 0);
  int oldPicture = 0, newPicture = 0;
  CaptureSnapshot(oldPicture);
  DrawImageCentred(320, 240, 1.0, 0, assets.dotsImage, 0, 0);
  CaptureSnapshot(newPicture);
  for (auto _ : state) DrawWipeStep(30, oldPicture, newPicture, 0, 1);
  FreeImage(oldPicture);
  FreeImage(newPicture);
  Restore();
}
BENCHMARK(BM_WipeStep)->Unit(benchmark::kMicrosecond);

}  // namespace
