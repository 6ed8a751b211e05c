// The whole game as bytes: saving and loading a busy match, and what it takes to send
// the game to a machine that joins mid-match over a link of 100 ms round trips that
// loses 5 % of its packets (reliable ones arrive late, as the transport sends them
// again): bytes to the joiner, and time on the link's clock from its first hello to
// the first confirmed frame it plays.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/busy_match.h"
#include "game/game.h"
#include "game/build_identity.h"
#include "game/online.h"
#include "game/state_wire.h"
#include "match/state.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "present/match_scene.h"
#include "screens/title.h"
#include "tests/game_instance.h"
#include "tests/net_relay.h"

namespace {

using namespace shell;

void BM_SaveAndLoadGame(benchmark::State& state) {
  const auto busy = BusyMatch();
  auto into = std::make_unique<game::Game>();
  std::string error;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> saved = game::SaveGameBytes(*busy);
    if (!game::LoadGameBytes(saved.data(), saved.size(), *into, error)) state.SkipWithError(error.c_str());
    bytes = saved.size();
    benchmark::DoNotOptimize(into->match.scores);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveAndLoadGame)->Unit(benchmark::kMicrosecond);

// Whole games, one per machine, in one process over the relay; machine 0 hosts.
struct World {
  struct Machine {
    std::unique_ptr<game::Game> game = std::make_unique<game::Game>();
    std::unique_ptr<game::Online> online = std::make_unique<game::Online>();
    RawInput last;
  };
  Relay relay;
  std::vector<Machine> machines;
  uint32_t now = 1000;
  long bytesToJoiner = 0, packetsToJoiner = 0;
  int joiner = -1;
  uint32_t seed = 1;

  void Boot(int k) {
    Machine& m = machines[k];
    game::RestartGame(*m.game, A(), 1);
    m.online->observers.push_back(game::HashTrace(m.online->confirmedHashes));
    if (k == 0) net::StartHost(m.online->session, "ABCDEF", game::BuildIdentity(), 4242, now);
    else net::StartGuest(m.online->session, "ABCDEF", game::BuildIdentity(), now);
  }
  // The host's keyboard opens the menu, seats player 3 and three computers and starts;
  // in the match it walks about and sends units out. The guests press nothing.
  RawInput Script(int k, const game::Game& g) {
    RawInput in;
    if (k != 0) return in;
    const bool up = machines[0].last.keys == 0;
    seed = seed * 1664525u + 1013904223u;
    switch (g.scene) {
      case Scene::Title:
        if (up && g.title.titleFrameCount >= 100)
          in.keys = GameKeyBit(g.title.titlePhase == screens::TitleMenu && g.title.titleCursor != screens::EntryGameStart
                                   ? KeyDown
                                   : KeyZ);
        break;
      case Scene::Entry:
        if (!up) break;
        if (g.match.players[2].participation != match::Participation::Human) in.keys = GameKeyBit(KeyA);
        else if (g.match.players[0].participation == match::Participation::Absent) in.keys = GameKeyBit(KeyQ);
        else if (g.match.players[1].participation == match::Participation::Absent) in.keys = GameKeyBit(KeyW);
        else in.keys = GameKeyBit(KeyA);
        break;
      case Scene::Match:
        in.keys = seed >> 28 < 4 ? GameKeyBit(seed >> 27 & 1 ? KeyG : KeyH) : (seed >> 24) % 20 == 1 ? GameKeyBit(KeyA) : 0;
        break;
      default: break;
    }
    return in;
  }
  // One 16 ms step: packets due are delivered, every machine makes one pass.
  void Step() {
    now += 16;
    std::vector<bool> alive(machines.size(), true);
    relay.Deliver(now, [&](int k) -> net::Session& { return machines[k].online->session; }, alive);
    for (size_t k = 0; k < machines.size(); ++k) {
      Machine& m = machines[k];
      if (game::ReadsInput(*m.game)) m.last = Script(static_cast<int>(k), *m.game);
      game::OnlinePass(*m.online, *m.game, A(), m.last, now);
      if (k == 0)
        for (const net::Outgoing& out : m.online->session.outbox)
          if (out.peer == joiner) bytesToJoiner += static_cast<long>(out.bytes.size()), ++packetsToJoiner;
      relay.Collect(static_cast<int>(k), m.online->session, now);
    }
    KitClearSoundLog();
    KitClearMixedAudio();
  }
  ~World() {
    for (Machine& m : machines) {
      game::EndOnline(*m.online);
      game::RestartGame(*m.game, A(), 1);
      StopMusic(m.game->music);
    }
  }
};

bool StartKitOnce() {
  static const bool started = [] {
    KitSetTestMode(true);
    return chdir(KOLBRIN_DATA_DIR) == 0 && game::StartUp(G(), A(), 0, 1) == 0 && game::FirstPresent();
  }();
  return started;
}

// A host and a guest play a match; at its frame 2000 a third machine joins (and
// watches, as nobody's seat is free). Over several links' luck.
void BM_JoinMidMatch(benchmark::State& state) {
  if (!StartKitOnce()) return state.SkipWithError("the kit did not start");
  constexpr int Tries = 4;
  std::vector<double> joinMs;
  double bytes = 0, packets = 0, gameBytes = 0;
  for (auto _ : state) {
    for (int t = 0; t < Tries; ++t) {
      state.PauseTiming();
      auto w = std::make_unique<World>();
      w->relay.link = {50, 0, 5, 0};
      w->relay.rng.seed(100 + t);
      w->machines.resize(2);
      w->Boot(0);
      w->Boot(1);
      const game::Game& host = *w->machines[0].game;
      for (int i = 0; i < 20000 && !(host.scene == Scene::Match && host.match.matchFrame >= 2000); ++i) w->Step();
      if (host.scene != Scene::Match) return state.SkipWithError("the host never got into the match");
      gameBytes = static_cast<double>(game::SaveGameBytes(host).size());
      state.ResumeTiming();
      w->joiner = 2;
      w->machines.resize(3);
      w->Boot(2);
      const uint32_t from = w->now;
      const game::Online& joiner = *w->machines[2].online;
      for (int i = 0; i < 2000 && joiner.confirmedHashes.empty(); ++i) w->Step();
      if (joiner.confirmedHashes.empty()) return state.SkipWithError("the joiner never played");
      joinMs.push_back(static_cast<double>(w->now - from));
      bytes += static_cast<double>(w->bytesToJoiner);
      packets += static_cast<double>(w->packetsToJoiner);
      state.PauseTiming();
      w.reset();
      state.ResumeTiming();
    }
  }
  const double n = static_cast<double>(joinMs.size());
  double sum = 0;
  for (double ms : joinMs) sum += ms;
  state.counters["join_ms_mean"] = sum / n;
  state.counters["join_ms_worst"] = *std::max_element(joinMs.begin(), joinMs.end());
  state.counters["bytes_to_joiner"] = bytes / n;
  state.counters["packets_to_joiner"] = packets / n;
  state.counters["game_bytes"] = gameBytes;
}
BENCHMARK(BM_JoinMidMatch)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
