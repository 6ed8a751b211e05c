#include "tools/soak/online_soak.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <unistd.h>

#include "game/game.h"
#include "game/online.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "screens/title.h"
#include "tools/soak/rng.h"
#include "tools/soak/soak.h"

namespace soak {

namespace {

using shell::RawInput;
using shell::Scene;

constexpr int Players = 4;           // the host and three guests
constexpr int WatcherSlot = Players;  // the machine that comes and goes to watch
constexpr int StepMs = 16;
constexpr int DecideBit = 0x20;  // a pad's button 2
constexpr int MatchFrames = 3600;  // a minute a match, so that many fit the run
// How often things happen, in steps: about every 40 s a guest goes, back within 15 s;
// one going in four loses its connection instead of closing its window.
constexpr int DropOutOneIn = 2500;
constexpr int LostOneIn = 4;
constexpr int WatcherOneIn = 3000;

struct Machine {
  std::unique_ptr<game::Game> game;
  std::unique_ptr<game::Online> online;
  bool alive = false;
  bool lost = false;      // gone without a word: the others wait until they notice
  long backAt = -1;       // the step it starts again at
  bool closing = false;   // its window is being closed
  int escPasses = 0;
  RawInput last;
  int lastFrame = 0, stood = 0;
  long waited = 0;
};

struct Run {
  const OnlineOptions& o;
  OnlineReport& r;
  shell::Assets assets;
  Rng chance;
  net::Relay relay;
  Machine m[Players + 1];
  int lostPlace[Players + 1] = {-1, -1, -1, -1, -1};  // a lost machine's place, until the host lets it go
  uint32_t now = 1000;
  long step = 0;

  Run(const OnlineOptions& options, OnlineReport& report) : o(options), r(report), chance{options.seed} {
    relay.link = options.link;
    relay.rng.seed(static_cast<uint32_t>(options.seed));
  }

  void Boot(int k) {
    Machine& x = m[k];
    // A player started again shows the secret of its seat, as the game keeps it in its state folder.
    const uint64_t secret = x.online && k != WatcherSlot ? x.online->session.guest.secret : 0;
    relay.Forget(k);
    if (x.game) {  // its pictures go with it
      game::RestartGame(*x.game, assets, 1);
      shell::StopMusic(x.game->music);
    }
    x = Machine{};
    x.game = std::make_unique<game::Game>();
    x.online = std::make_unique<game::Online>();
    x.alive = true;
    game::RestartGame(*x.game, assets, 1);
    if (k == 0) {
      x.game->settings.timeLimit = MatchFrames;  // as if chosen on the options screen
      net::StartHost(x.online->session, "SOAKER", {7}, static_cast<uint32_t>(o.seed), now);
    } else {
      net::StartGuest(x.online->session, "SOAKER", {7}, now, k == WatcherSlot, secret);
    }
  }

  bool Loaded(int k) const { return m[k].alive && m[k].online->session.loaded && m[k].online->active; }
  const game::Game& HostGame() const { return *m[0].game; }

  // What each player does, looking at their own screen, as a person would: the host
  // starts the game and decides through the tally, the guests take their seats, and
  // everyone plays.
  RawInput Script(int k, Machine& x) {
    const game::Game& g = *x.game;
    RawInput in;
    const bool up = x.last.keys == 0 && x.last.pads[0] == 0;
    if (k > 0) {
      in.padCount = 1;
      in.padSlotsUsed = 1;
    }
    const uint64_t roll = NextU64(chance);
    switch (g.scene) {
      case Scene::Title:
        if (k == 0 && up && g.title.titleFrameCount >= 100) {
          if (g.title.titlePhase != screens::TitleMenu || g.title.titleCursor == screens::EntryGameStart)
            in.keys = shell::GameKeyBit(shell::KeyZ);
          else
            in.keys = shell::GameKeyBit(shell::KeyDown);
        }
        break;
      case Scene::Entry:
        if (k > 0 && up && roll % 8 == 0) in.pads[0] = DecideBit;
        // The host starts once the guests had a while to sit down.
        if (k == 0 && up && roll % 120 == 0) in.keys = shell::GameKeyBit(shell::KeyA);
        break;
      case Scene::Match:
        if (!match::Finished(g.match)) {
          if (k > 0) in.pads[0] = roll % 4 == 0 ? 0x1 << (roll / 4 % 4) : (roll % 16 == 1 ? DecideBit : 0);
          else in.keys = roll % 3 == 0 ? shell::GameKeyBit(roll / 3 % 2 ? shell::KeyG : shell::KeyH) : 0;
        } else if (k == 0 && up && roll % 4 == 0) {
          in.keys = shell::GameKeyBit(shell::KeyA);
        }
        break;
      default:
        if (k == 0 && up) in.keys = shell::GameKeyBit(shell::KeyEsc);  // back where it plays
        break;
    }
    return in;
  }

  void Fail(const std::string& what) {
    if (!r.failure.empty()) return;
    r.failure = what;
    r.failedStep = step;
  }

  void Pass(int k) {
    Machine& x = m[k];
    game::Game& g = *x.game;
    if (game::ReadsInput(g)) {
      x.last = Script(k, x);
      if (x.closing) x.last.quit = true;
      if (x.escPasses > 0) {
        --x.escPasses;
        x.last = RawInput{};
        x.last.keys = shell::GameKeyBit(shell::KeyEsc);
      }
    }
    const bool wasActive = x.online->active;
    const bool runs = game::OnlinePass(*x.online, g, assets, x.last, now);
    ++r.passes;
    relay.Collect(k, x.online->session, now);
    KitClearSoundLog();
    KitClearMixedAudio();
    if (!runs) {  // its window closed, or a watcher's Esc: gone with a word
      x.alive = false;
      x.backAt = k == WatcherSlot ? -1 : step + 60 + static_cast<long>(Below(chance, 900));
      return;
    }
    if (wasActive && !x.online->active) Fail("machine " + std::to_string(k + 1) + ": " + x.online->overlay.notice);
    if (k < Players) {
      x.waited = x.online->wait > 0 && !AnyLost() ? x.waited + 1 : 0;
      r.longestWait = std::max(r.longestWait, x.waited);
    }
    const int frame = g.match.matchFrame;
    if (k < Players && g.scene == Scene::Match && frame > 200 && frame < g.match.settings.timeLimit - 30) {
      // Standing while the host waits to notice a lost machine is that machine's doing.
      x.stood = frame == x.lastFrame && !AnyLost() ? x.stood + 1 : 0;
      r.longestStand = std::max(r.longestStand, x.stood);
    }
    x.lastFrame = frame;
  }

  // Whether the host still waits for a machine that is gone without a word: everyone
  // waits with it, up to SilenceMs.
  bool AnyLost() {
    bool any = false;
    for (int& place : lostPlace) {
      if (place >= 0 && m[0].online->session.host.members[place].left) place = -1;
      any |= place >= 0;
    }
    return any;
  }

  // Every game that saved a checked frame the host saved too holds the same bytes.
  void CompareStates() {
    const auto& host = m[0].online->checkedStates;
    for (int k = 1; k <= WatcherSlot; ++k) {
      if (!Loaded(k)) continue;
      auto& theirs = m[k].online->checkedStates;
      for (const auto& state : theirs) {
        const uint32_t frame = state.first;
        const auto same = std::find_if(host.begin(), host.end(), [frame](const auto& h) { return h.first == frame; });
        if (same == host.end()) continue;
        ++r.comparedStates;
        if (same->second != state.second)
          Fail("machine " + std::to_string(k + 1) + "'s game parted at frame " + std::to_string(frame));
      }
      theirs.clear();
    }
  }

  void Happenings() {
    for (int k = 1; k < Players; ++k) {
      Machine& x = m[k];
      if (!x.alive && x.backAt >= 0 && step >= x.backAt) {
        Boot(k);  // the same join again
        ++r.comebacks;
      }
    }
    if (OneIn(chance, DropOutOneIn)) {
      const int k = 1 + static_cast<int>(Below(chance, Players - 1));
      Machine& x = m[k];
      if (Loaded(k) && !x.closing) {
        ++r.dropOuts;
        if (OneIn(chance, LostOneIn)) {
          x.alive = x.closing = false;
          x.lost = true;
          lostPlace[k] = x.online->session.me;
          x.backAt = step + 60 + static_cast<long>(Below(chance, 900));
        } else {
          x.closing = true;
        }
      }
    }
    Machine& w = m[WatcherSlot];
    if (!w.alive && OneIn(chance, WatcherOneIn)) {
      Boot(WatcherSlot);
      ++r.watcherJoins;
    } else if (Loaded(WatcherSlot) && w.escPasses == 0 && OneIn(chance, WatcherOneIn)) {
      w.escPasses = 3;
      ++r.watcherLeaves;
    }
  }

  void Step() {
    now += StepMs;
    ++step;
    // What a machine said before it closed still arrives; nothing from a lost one does.
    std::vector<bool> alive;
    for (const Machine& x : m) alive.push_back(x.online && !x.lost);
    relay.Deliver(now, [&](int k) -> net::Session& { return m[k].online->session; }, alive);
    const bool wasTally = HostGame().scene == Scene::Match && match::Finished(HostGame().match);
    for (int k = 0; k <= WatcherSlot; ++k)
      if (m[k].alive) Pass(k);
    const bool tally = HostGame().scene == Scene::Match && match::Finished(HostGame().match);
    r.matches += tally && !wasTally;
    CompareStates();
    Happenings();
    const game::Online& host = *m[0].online;
    if (!host.lastReport.empty()) Fail("the host wrote a desync report: " + host.lastReport);
  }
};

}  // namespace

int RunOnlineSoak(const OnlineOptions& o, OnlineReport& r, std::string& error) {
  KitSetTestMode(true);
  if (chdir(o.dataDir.c_str()) != 0) {
    error = "no data folder at " + o.dataDir;
    return 1;
  }
  auto run = std::make_unique<Run>(o, r);
  auto first = std::make_unique<game::Game>();
  if (game::StartUp(*first, run->assets, 0, 1) != 0 || !game::FirstPresent()) {
    error = KitError();
    return 1;
  }
  shell::StopMusic(first->music);
  const auto began = std::chrono::steady_clock::now();
  const long steps = static_cast<long>(o.minutes * 60000 / StepMs);
  for (int k = 0; k < Players; ++k) run->Boot(k);
  while (run->step < steps && r.failure.empty() && !SoakStopAsked()) {
    run->Step();
    if (run->step == steps / 10) r.rssAtTenthKb = ResidentKb();
  }
  r.steps = run->step;
  for (const Machine& x : run->m) {
    if (!x.online) continue;
    r.rollbacks += x.online->session.ahead.rollbacks;
    r.longestRollback = std::max(r.longestRollback, x.online->session.ahead.longestRollback);
  }
  r.bytesSent = run->relay.bytes;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  r.rssAtEndKb = ResidentKb();
  r.peakRssKb = PeakResidentKb();
  for (Machine& x : run->m)
    if (x.online) game::EndOnline(*x.online);
  return 0;
}

}  // namespace soak
