// Whole games in one process, one per machine, over a link that delays, jitters,
// drops, duplicates and reorders packets, on a clock the test moves: what the online
// tests share. Machine 0 hosts. Each player's script looks at their own screen: the
// host's keyboard opens the menu and starts the game, each guest's pad joins its seat
// and everyone moves about in the match; through the tally the host presses decide.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "game/game.h"
#include "game/online.h"
#include "game/playback.h"
#include "game/seat_secret.h"
#include "match/random.h"
#include "match/tick.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "screens/title.h"
#include "tests/game_instance.h"
#include "tests/net_relay.h"

namespace net_games {

using namespace shell;
namespace fs = std::filesystem;

constexpr int DecideBit = 0x20;  // a pad's button 2: decide
#ifdef KOLBRIN_SANITIZED
constexpr int ShortMatch = 240;  // the sanitizers make every pass many times slower
#else
constexpr int ShortMatch = 600;  // frames; the options' shortest is 3600
#endif

struct Machine {
  std::unique_ptr<game::Game> game = std::make_unique<game::Game>();
  std::unique_ptr<game::Online> online = std::make_unique<game::Online>();
  bool alive = true;
  bool cut = false;  // it runs, but its link loses every packet both ways
  bool runs = true;
  int extraEvery = 0;  // a clock that runs fast: one pass more every so many steps
  int escPasses = 0;   // passes from now on that hold Esc down instead of the script
  bool idle = false;   // the script presses nothing
  std::function<void(RawInput&)> alter;  // changes what the script's player does
  std::function<void(std::vector<net::Outgoing>&)> tamper;  // changes what the machine sends
  std::mt19937 rng;
  RawInput last;
  long soundStarts = 0;  // in the match
  int alarms = 0;        // the alarm before the end: in plain play, whatever the input
  int deepest = 0;       // frames played on predicted input at most
  int lastFrame = 0, stood = 0, longestStand = 0;
};

class NetGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool started = false;
    if (started) return;
    started = true;
    KitSetTestMode(true);
    ASSERT_EQ(chdir(KOLBRIN_DATA_DIR), 0);
    ASSERT_EQ(game::StartUp(G(), A(), 0, 1), 0) << KitError();
    ASSERT_TRUE(game::FirstPresent());
  }

  void SetUp() override {
    std::string name = "kolbrin-net-";
    name.append(std::to_string(getpid())).append("-");
    name.append(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::replace(name.begin(), name.end(), '/', '-');
    stateDir = fs::temp_directory_path() / name;
    fs::remove_all(stateDir);
  }
  void TearDown() override {
    for (Machine& m : machines) {
      game::EndOnline(*m.online);
      game::RestartGame(*m.game, A(), 1);
      shell::StopMusic(m.game->music);
    }
    fs::remove_all(stateDir);
  }

  void Start(int count, LinkConditions link) {
    relay.link = link;
    machines.resize(count);
    for (int k = 0; k < count; ++k) Boot(k);
    // Everyone joins before play begins.
    RunUntil([&] { return Host().session.machines == count && AllStarted(); }, 2000);
    ASSERT_EQ(Host().session.machines, count);
  }
  void Boot(int k, bool watch = false) {
    {
      Machine& m = machines[k];
      m.rng.seed(100 + k);
      game::RestartGame(*m.game, A(), 1);
      m.online->stateDir = stateDir.string();
      // Each start of a machine's program its own, as a process id would be.
      m.online->tag = std::string("t").append(std::to_string(k)).append("s").append(std::to_string(++boots));
      m.online->observers.push_back(game::HashTrace(m.online->confirmedHashes));
      if (k == 0) {
        net::StartHost(m.online->session, "ABCDEF", {7}, 4242, now);
      } else {
        // A player's seat secret kept from an earlier start of its program, as the game's own start reads it.
        // The machines share one state folder: each names the host its own way, as
        // machines of their own would keep theirs apart.
        const std::string host = "host-seen-by-" + std::to_string(k);
        if (!watch && game::HoldSeat(m.online->seatHold, stateDir.string(), host, "ABCDEF")) {
          m.online->seatHost = host;
          m.online->seatCode = "ABCDEF";
          m.online->keptSecret = game::ReadSeatSecret(stateDir.string(), host, "ABCDEF");
        }
        net::StartGuest(m.online->session, "ABCDEF", {7}, now, watch, m.online->keptSecret);
      }
    }
  }

  game::Online& Host() { return *machines[0].online; }
  game::Game& HostGame() { return *machines[0].game; }
  bool AllStarted() {
    for (Machine& m : machines)
      if (!m.online->session.loaded) return false;
    return true;
  }

  // One 16 ms step: packets due are delivered, every running machine makes one pass.
  void Step() {
    now += 16;
    std::vector<bool> alive;
    for (Machine& m : machines) alive.push_back(m.alive && !m.cut);
    relay.Deliver(now, [&](int k) -> net::Session& { return machines[k].online->session; }, alive);
    ++steps;
    for (size_t k = 0; k < machines.size(); ++k) {
      Pass(k);
      if (machines[k].extraEvery > 0 && steps % machines[k].extraEvery == 0) Pass(k);
    }
    KitClearSoundLog();
    KitClearMixedAudio();
  }
  void Pass(size_t k) {
    {
      Machine& m = machines[k];
      if (!m.alive || !m.runs) return;
      game::Game& g = *m.game;
      if (game::ReadsInput(g)) {
        m.last = Script(static_cast<int>(k), m);
        if (m.idle) m.last.keys = 0, m.last.pads[0] = 0;
        if (m.alter) m.alter(m.last);
        if (m.escPasses > 0) {
          --m.escPasses;
          m.last = RawInput{};
          m.last.keys = GameKeyBit(KeyEsc);
        }
      }
      KitClearSoundLog();
      m.runs = game::OnlinePass(*m.online, g, A(), m.last, now);
      for (const SoundEvent& e : KitSoundLog()) {
        m.soundStarts += e.start && g.scene == Scene::Match;
        m.alarms += e.start && e.sound == A().alarmSound;
      }
      // Every machine shortens the match at the same pass of the session.
      if (m.online->pass == 1 && shorten) g.settings.timeLimit = ShortMatch;
      if (m.tamper) m.tamper(m.online->session.outbox);
      relay.Collect(static_cast<int>(k), m.online->session, now);
      m.deepest = std::max(m.deepest, m.online->session.ahead.count);
      // How long the match stood still in plain play, on this machine's screen.
      const int frame = g.match.matchFrame;
      if (g.scene == Scene::Match && frame > 200 && frame < g.match.settings.timeLimit - 30) {
        m.stood = frame == m.lastFrame ? m.stood + 1 : 0;
        m.longestStand = std::max(m.longestStand, m.stood);
      }
      m.lastFrame = frame;
    }
  }
  template <typename Done>
  bool RunUntil(Done done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // What each machine's player does, looking at their own screen: the host's keyboard
  // opens the menu and starts the game, each guest's pad joins its seat and everyone
  // moves about in the match; through the tally the host presses decide.
  RawInput Script(int k, Machine& m) {
    const game::Game& g = *m.game;
    RawInput in;
    const bool up = m.last.keys == 0 && m.last.pads[0] == 0;  // a press goes down and up again
    if (k > 0) {
      in.padCount = 1;
      in.padSlotsUsed = 1;
    }
    switch (g.scene) {
      case Scene::Title:
        if (k == 0 && up && g.title.titleFrameCount >= 100 && !finished) {
          if (g.title.titlePhase != screens::TitleMenu) in.keys = GameKeyBit(KeyZ);
          else if (g.title.titleCursor != screens::EntryGameStart) in.keys = GameKeyBit(KeyDown);
          else in.keys = GameKeyBit(KeyZ);
        }
        break;
      case Scene::Entry:
        if (k > 0 && up && g.match.players[k - 1].participation != match::Participation::Human) in.pads[0] = DecideBit;
        if (k == 0 && up && g.match.players[2].participation != match::Participation::Human) in.keys = GameKeyBit(KeyA);
        if (k == 0 && up && EveryGuestSeated(g)) in.keys = GameKeyBit(KeyA);
        break;
      case Scene::Match:
        if (g.match.matchFrame < g.match.settings.timeLimit) {
          const uint32_t r = m.rng();
          if (k > 0) in.pads[0] = (r % 4 == 0) ? 0x1 << (r / 4 % 4) : (r % 16 == 1 ? DecideBit : 0);
          else in.keys = (r % 3 == 0) ? GameKeyBit(r / 3 % 2 ? KeyG : KeyH) : (r % 20 == 1 ? GameKeyBit(KeyA) : 0);
        } else if (k == 0 && up) {
          in.keys = GameKeyBit(KeyA);
        }
        break;
      default: break;
    }
    return in;
  }
  bool EveryGuestSeated(const game::Game& g) const {
    for (size_t k = 1; k < machines.size(); ++k)
      if (g.match.players[k - 1].participation != match::Participation::Human) return false;
    return g.match.players[2].participation == match::Participation::Human;
  }

  // Title, entry, the match and its tally, back to the title.
  void PlaySession() {
    ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Match; }, 4000)) << "never reached the match";
    ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Title; }, 8000)) << "never came back";
    finished = true;
    RunUntil([] { return false; }, 200);  // the others catch up
  }

  // From where each machine joined (its first pass is the pass of the first's that its
  // first hash matches), the same hash at every pass; `rejoins`: times a machine may
  // miss passes and go on from a later one, as one welcomed back after a lost link does.
  void ExpectSameHashes(const std::vector<int>& which, size_t atLeast, int rejoins = 0) {
    const std::vector<uint64_t>& host = machines[which[0]].online->confirmedHashes;
    EXPECT_GE(host.size(), atLeast);
    for (int k : which) {
      const std::vector<uint64_t>& h = machines[k].online->confirmedHashes;
      ASSERT_FALSE(h.empty()) << "machine " << k << " played nothing";
      size_t from = std::find(host.begin(), host.end(), h[0]) - host.begin();
      ASSERT_LT(from, host.size()) << "machine " << k << " never played what machine " << which[0] << " did";
      EXPECT_GE(from + h.size() + 300, host.size()) << "machine " << k << " fell behind";
      size_t n = std::min(h.size(), host.size() - from);
      for (int gaps = rejoins, p = 0; p < static_cast<int>(n); ++p) {
        if (h[p] != host[from + p] && gaps-- > 0) {
          const auto later = std::find(host.begin() + static_cast<long>(from + p), host.end(), h[p]);
          ASSERT_NE(later, host.end()) << "machine " << k << " came back to a game the host never played";
          from = static_cast<size_t>(later - host.begin()) - p;
          n = std::min(h.size(), host.size() - from);
        }
        ASSERT_EQ(h[p], host[from + p]) << "machine " << k << " parted at its pass " << p;
      }
    }
  }

  // A machine's recording played back as the program's replay plays it (the test's
  // shorter match put in at the same pass) comes out as the session did. Returns the
  // sounds started in the match: what one machine alone would play.
  long ExpectRecordingReplays(Machine& m) {
    long sounds = 0;
    const std::string path = m.online->recording;
    game::EndOnline(*m.online);
    game::Recording rec;
    std::string error;
    EXPECT_TRUE(game::ReadRecording(path, rec, error)) << error;
    // One welcomed back after a lost link recorded anew from the game it was sent.
    const std::vector<uint64_t>& all = m.online->confirmedHashes;
    const size_t since = m.online->rejoins > 0 && all.size() >= static_cast<size_t>(rec.passes) ? all.size() - rec.passes : 0;
    const std::vector<uint64_t> played(all.begin() + static_cast<long>(since), all.end());
    EXPECT_EQ(rec.passes, static_cast<long>(played.size()));
    auto g = std::make_unique<game::Game>();
    EXPECT_TRUE(game::StartPlayback(*g, A(), rec, error)) << error;
    game::Playback playback;
    for (long pass = 0; pass < rec.passes; ++pass) {
      EXPECT_TRUE(game::TakeRecordedPass(*g, rec, playback, pass)) << pass;
      KitClearSoundLog();
      game::FramePass(*g, A(), playback.raw);
      for (const SoundEvent& e : KitSoundLog()) sounds += e.start && g->scene == Scene::Match;
      if (pass >= static_cast<long>(played.size()) || game::GameStateHash(*g) != played[pass]) {
        ADD_FAILURE() << "the recording parts at pass " << pass;
        break;
      }
      if (pass == 0 && shorten) g->settings.timeLimit = ShortMatch;
    }
    game::RestartGame(*g, A(), 1);
    shell::StopMusic(g->music);
    return sounds;
  }

  fs::path stateDir;
  Relay relay;
  std::vector<Machine> machines;
  uint32_t now = 1000;
  long steps = 0;
  int boots = 0;
  bool finished = false;
  bool shorten = true;  // every machine's match shortened to ShortMatch
};


}  // namespace net_games
