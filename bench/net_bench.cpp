// Online play: the worst rollback pass, as the session asks it of the game (the game put
// back, eight frames of a busy match, or the most there can be, played again, the game
// kept before each; with drawing, as the game does it, only the frame the pass shows is
// drawn, in the kit's test mode with the real pictures),
// and what a session costs on a link of 100 ms round trips losing 5 % of its packets:
// input bytes sent per machine per second, and how often and how long a machine
// playing ahead has to wait.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include <unistd.h>

#include "bench/busy_match.h"
#include "game/game.h"
#include "game/online.h"
#include "game/rollback.h"
#include "game/state.h"
#include "net/requests.h"
#include "net/session.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "tests/net_relay.h"

namespace {

// Carries out one pass of the session's requests; `draw` false: nothing drawn at all.
void CarryOutPass(game::Online& o, game::Game& g, const shell::Assets& assets, const net::MachineInput& local,
                  bool draw) {
  net::BeginPass(o.session, local, true);
  for (net::Request q; net::NextRequest(o.session, q);) {
    q.show &= draw;
    net::Answer(o.session, game::PlayRequest(o, g, assets, q));
  }
}

// The kit in test mode with every picture and sound, once.
const shell::Assets* DrawingKit() {
  static shell::Assets assets;
  static const bool started = [] {
    KitSetTestMode(true);
    if (StartKit() != 0 || SetDrawTarget(BackBuffer) != 0 || chdir(KOLBRIN_DATA_DIR) != 0) return false;
    game::LoadResources(assets);
    return true;
  }();
  return started ? &assets : nullptr;
}

void BM_WorstRollbackPass(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const bool draw = state.range(1) != 0;
  const auto saved = BusyMatch();
  auto g = std::make_unique<game::Game>();
  auto o = std::make_unique<game::Online>();
  shell::Assets plain;
  const shell::Assets* kit = draw ? DrawingKit() : &plain;
  if (!kit) return state.SkipWithError("the kit did not start");
  const shell::Assets& assets = *kit;
  net::MachineInput local;
  local.raw.padCount = 1;
  constexpr uint32_t From = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    // A guest of two machines has played `frames` frames ahead of the host's last word,
    // each with its pad held otherwise than the last...
    *g = *saved;
    net::Session& s = o->session;
    net::StartGuest(s, "ABCDEF", {1}, 0);
    s.started = s.loaded = true;
    s.me = 1;
    s.machines = 2;
    s.nextRun = s.recordsEnd = s.localEnd = s.inputAcked = From;
    s.leastDepth = 1 << 20;  // no time-sync hold
    s.records[(From - 1) % net::Ring] = net::FrameRecord{From - 1, 2, {}};
    o->session.ahead = net::Ahead{};
    for (int f = 0; f < frames; ++f) {
      local.raw.pads[0] ^= 0x4;
      CarryOutPass(*o, *g, assets, local, draw);
    }
    // ...and the host's first frame of them shows the other machine's pad otherwise: the
    // game goes back, plays them all again, each kept, and one more.
    net::FrameRecord wrong = s.records[(From - 1) % net::Ring];
    wrong.frame = From;
    wrong.m[0].raw.padCount = 1;
    wrong.m[0].raw.pads[0] = 0x8;
    wrong.m[1] = s.local[From % net::Ring];
    s.records[From % net::Ring] = wrong;
    s.recordsEnd = From + 1;
    state.ResumeTiming();
    CarryOutPass(*o, *g, assets, local, draw);
    if (o->session.ahead.replayedFrames == 0) state.SkipWithError("nothing was played again");
  }
}
// Eight frames, and the most the game ever plays again; drawing nothing, and drawing
// the frame shown.
BENCHMARK(BM_WorstRollbackPass)
    ->ArgsProduct({{8, net::MaxRollback}, {0, 1}})
    ->ArgNames({"frames", "drawn"})
    ->Unit(benchmark::kMicrosecond);

// A minute of four machines playing ahead as in the match, one pass each 16 ms, over
// links of the given one-way delay (ms) and loss (%), with 10 ms of jitter.
void BM_SessionOnABadLink(benchmark::State& state) {
  const int machines = 4;
  const uint32_t minute = 60000;
  for (auto _ : state) {
    Relay relay;
    relay.link = {static_cast<int>(state.range(0)), 10, static_cast<int>(state.range(1)), 0};
    std::vector<std::unique_ptr<net::Session>> s;
    for (int k = 0; k < machines; ++k) {
      s.push_back(std::make_unique<net::Session>());
      if (k == 0) net::StartHost(*s[0], "ABCDEF", {1}, 1, 0);
      else net::StartGuest(*s[k], "ABCDEF", {1}, 0);
    }
    std::vector<bool> alive(machines, true);
    std::vector<uint32_t> played(machines, 0);
    std::vector<long> wait(machines, 0);
    long stalls = 0, stalledPasses = 0, longest = 0, passes = 0;
    uint32_t now = 0, startMs = 0;
    long bytesBefore = 0, hostBefore = 0;
    for (; now < startMs + minute || startMs == 0; now += 16) {
      relay.Deliver(now, [&](int k) -> net::Session& { return *s[k]; }, alive);
      if (startMs == 0 && s[0]->machines == machines && now > 3000) {
        startMs = now;
        for (auto& m : s) bytesBefore += m->inputBytesSent;
        hostBefore = s[0]->inputBytesSent;
      }
      for (int k = 0; k < machines; ++k) {
        net::Session& m = *s[k];
        net::MachineInput in;
        in.raw.padCount = 1;
        in.raw.pads[0] = (now / 160 + static_cast<uint32_t>(k)) % 3 == 0 ? 0x4 : 0;
        net::SubmitInput(m, in, played[k], net::RollbackLead(m));
        net::FrameRecord r;
        while (m.nextRun < m.recordsEnd && m.nextRun < played[k]) net::TakeConfirmed(m, r);
        const bool ahead = played[k] < m.recordsEnd + net::MaxRollback;
        if (m.started && ahead) {
          ++played[k];
          if (wait[k] > 0) {
            longest = std::max(longest, wait[k]);
            wait[k] = 0;
          }
        } else if (m.started && startMs) {
          if (wait[k]++ == 0) ++stalls;
          ++stalledPasses;
        }
        if (startMs) ++passes;
        net::Tick(m, now);  // sends what this pass read at once
        relay.Collect(k, m, now);
      }
    }
    long bytes = -bytesBefore;
    for (auto& m : s) bytes += m->inputBytesSent;
    state.counters["input_bytes_per_machine_s"] = static_cast<double>(bytes) / machines / (minute / 1000.0);
    state.counters["host_input_bytes_s"] = static_cast<double>(s[0]->inputBytesSent - hostBefore) / (minute / 1000.0);
    state.counters["guest_input_bytes_s"] =
        static_cast<double>(bytes - (s[0]->inputBytesSent - hostBefore)) / (machines - 1) / (minute / 1000.0);
    state.counters["stalls_per_machine_min"] = static_cast<double>(stalls) / machines;
    state.counters["stalled_passes_pct"] = 100.0 * static_cast<double>(stalledPasses) / static_cast<double>(passes);
    state.counters["longest_stall_frames"] = static_cast<double>(longest);
  }
}
BENCHMARK(BM_SessionOnABadLink)->Args({50, 5})->Args({125, 20})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
