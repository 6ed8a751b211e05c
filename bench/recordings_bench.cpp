// The recordings screen's player: a jump to the end of a ten-minute recording (goal
// 200 ms), from a recording just opened (nothing kept past its start: every pass is
// played on the way) and once the games kept on the way are there; a frame's share of
// the game played ahead; and the summary the list makes of such a recording on its
// worker.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "game/game.h"
#include "game/recording_player.h"
#include "game/recordings_list.h"
#include "game/unpresented_pass.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "tests/game_instance.h"

namespace {

using namespace shell;

bool StartKitOnce() {
  static const bool started = [] {
    KitSetTestMode(true);
    return chdir(KOLBRIN_DATA_DIR) == 0 && game::StartUp(G(), A(), 0, 1) == 0 && game::FirstPresent();
  }();
  return started;
}

// A ten-minute match of 3P, who walks about and sends units out, against three computers,
// through its tally back to the title, recorded as the game records.
// Removed when the program ends.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) std::filesystem::remove(path);
  }
};

const std::string& TenMinuteRecording() {
  static const TempFile made{[] {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kolbrin-bench-" + std::to_string(getpid()) + ".replay")).string();
    std::filesystem::remove(file);
    game::Recording start;
    start.seed = 42;
    start.settings = {36000, 1, 1};
    auto g = std::make_unique<game::Game>();
    std::string error;
    game::ReplayWriter w;
    if (!game::StartUnseenPlayback(*g, A(), start, error) || !game::BeginRecording(w, file, start.seed, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return std::string();
    }
    game::RecordSettings(w, start.settings);
    RawInput raw, last;
    uint32_t seed = 1;
    bool played = false;
    long pass = 0;
    for (; pass < 40000 && !(played && g->scene == Scene::Title); ++pass) {
      if (game::ReadsInput(*g)) {
        raw = RawInput{};
        const bool up = last.keys == 0;
        seed = seed * 1664525u + 1013904223u;
        switch (g->scene) {
          case Scene::Title:
            if (up && g->title.titleFrameCount >= 100)
              raw.keys = GameKeyBit(g->title.titlePhase == screens::TitleMenu &&
                                            g->title.titleCursor != screens::EntryGameStart
                                        ? KeyDown
                                        : KeyZ);
            break;
          case Scene::Entry:
            if (!up) break;
            if (g->match.players[2].participation != match::Participation::Human) raw.keys = GameKeyBit(KeyA);
            else if (g->match.players[0].participation == match::Participation::Absent) raw.keys = GameKeyBit(KeyQ);
            else if (g->match.players[1].participation == match::Participation::Absent) raw.keys = GameKeyBit(KeyW);
            else if (g->match.players[3].participation == match::Participation::Absent) raw.keys = GameKeyBit(KeyR);
            else raw.keys = GameKeyBit(KeyA);
            break;
          case Scene::Match:
            played = true;
            if (match::Finished(g->match)) raw.keys = up ? GameKeyBit(KeyA) : 0;
            else
              raw.keys = seed >> 28 < 4 ? GameKeyBit(seed >> 27 & 1 ? KeyG : KeyH)
                         : (seed >> 24) % 20 == 1 ? GameKeyBit(KeyA) : 0;
            break;
          default: break;
        }
        last = raw;
        game::RecordInput(w, pass, raw);
      }
      game::UnpresentedPass(*g, A(), raw, game::PassMode::Unseen);
      if ((pass + 1) % game::ReplayHashInterval == 0) game::RecordHash(w, pass, game::GameStateHash(*g));
    }
    if (!game::EndRecording(w, pass)) return std::string();
    return file;
  }()};
  return made.path;
}

void Open(benchmark::State& state, game::PlayerState& player) {
  std::string error;
  if (!game::OpenPlayer(player, A(), TenMinuteRecording(), error)) state.SkipWithError(error.c_str());
}

void BM_JumpToTheEndOfTenMinutes(benchmark::State& state) {
  if (!StartKitOnce() || TenMinuteRecording().empty()) return state.SkipWithError("no kit or no recording");
  auto player = std::make_unique<game::PlayerState>();
  for (auto _ : state) {
    state.PauseTiming();
    Open(state, *player);
    state.ResumeTiming();
    game::SeekPlayer(*player, A(), player->end);
  }
  state.counters["passes"] = static_cast<double>(player->end);
  state.counters["minutes"] = static_cast<double>(player->end) / game::PassesPerMinute;
  game::ClosePlayer(*player);
}
BENCHMARK(BM_JumpToTheEndOfTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JumpToTheEndOnceKept(benchmark::State& state) {
  if (!StartKitOnce() || TenMinuteRecording().empty()) return state.SkipWithError("no kit or no recording");
  auto player = std::make_unique<game::PlayerState>();
  Open(state, *player);
  game::SeekPlayer(*player, A(), player->end);
  for (auto _ : state) {
    state.PauseTiming();
    game::SeekPlayer(*player, A(), 1);
    state.ResumeTiming();
    game::SeekPlayer(*player, A(), player->end);
  }
  state.counters["kept"] = static_cast<double>(player->kept.size());
  game::ClosePlayer(*player);
}
BENCHMARK(BM_JumpToTheEndOnceKept)->Unit(benchmark::kMillisecond)->UseRealTime();

// A paused player's frame: only the game ahead plays, PlayerAheadPasses passes of it (the
// busiest stretch of the match is where it ends up). It must leave the frame room.
void BM_PlayAheadInAFrame(benchmark::State& state) {
  if (!StartKitOnce() || TenMinuteRecording().empty()) return state.SkipWithError("no kit or no recording");
  auto player = std::make_unique<game::PlayerState>();
  Open(state, *player);
  player->paused = true;
  for (auto _ : state) {
    if (player->ahead.played >= player->end) {
      state.PauseTiming();
      Open(state, *player);
      player->paused = true;
      state.ResumeTiming();
    }
    game::AdvancePlayer(*player, A());
  }
  state.counters["frames_to_keep_all"] =
      static_cast<double>(player->end) / static_cast<double>(game::PlayerAheadPasses);
  game::ClosePlayer(*player);
}
BENCHMARK(BM_PlayAheadInAFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SummaryOfTenMinutes(benchmark::State& state) {
  if (!StartKitOnce() || TenMinuteRecording().empty()) return state.SkipWithError("no kit or no recording");
  for (auto _ : state) {
    const game::RecordingSummary s = game::SummarizeRecording(TenMinuteRecording(), A());
    if (!s.problem.empty() || s.matches != 1) state.SkipWithError(("the summary: " + s.problem).c_str());
  }
}
BENCHMARK(BM_SummaryOfTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
