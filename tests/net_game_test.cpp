// Whole games in one process, one per machine, over a link that delays, jitters,
// drops, duplicates and reorders: a session from the title through entry, a short
// match and its tally back to the title comes out the same on every machine at every
// pass; a guest killed in the match leaves its seat to the computer; a host killed
// leaves each guest playing on alone; a game that parts from the others is reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include "game/game.h"
#include "game/online.h"
#include "game/playback.h"
#include "match/random.h"
#include "match/tick.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "screens/title.h"
#include "tests/game_instance.h"
#include "tests/net_relay.h"

namespace {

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
  bool runs = true;
  int extraEvery = 0;  // a clock that runs fast: one pass more every so many steps
  int escPasses = 0;   // passes from now on that hold Esc down instead of the script
  bool idle = false;   // the script presses nothing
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
  void Boot(int k) {
    {
      Machine& m = machines[k];
      m.rng.seed(100 + k);
      game::RestartGame(*m.game, A(), 1);
      m.online->stateDir = stateDir.string();
      m.online->tag = std::string("t").append(std::to_string(k));
      m.online->trace = true;
      if (k == 0) net::StartHost(m.online->session, "ABCDEF", 7, 4242, now);
      else net::StartGuest(m.online->session, "ABCDEF", 7, now);
    }
  }

  game::Online& Host() { return *machines[0].online; }
  game::Game& HostGame() { return *machines[0].game; }
  bool AllStarted() {
    for (Machine& m : machines)
      if (!m.online->session.started || m.online->session.epoch != Host().session.epoch) return false;
    return true;
  }

  // One 16 ms step: packets due are delivered, every running machine makes one pass.
  void Step() {
    now += 16;
    std::vector<bool> alive;
    for (Machine& m : machines) alive.push_back(m.alive);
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
      relay.Collect(static_cast<int>(k), m.online->session, now);
      m.deepest = std::max(m.deepest, m.online->predictedCount);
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

  void ExpectSameHashes(const std::vector<int>& which, size_t atLeast) {
    const std::vector<uint64_t>& host = machines[which[0]].online->confirmedHashes;
    EXPECT_GE(host.size(), atLeast);
    for (int k : which) {
      const std::vector<uint64_t>& h = machines[k].online->confirmedHashes;
      EXPECT_GE(h.size() + 300, host.size()) << "machine " << k << " fell behind";
      const size_t n = std::min(h.size(), host.size());
      for (size_t p = 0; p < n; ++p) ASSERT_EQ(h[p], host[p]) << "machine " << k << " parted at pass " << p;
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
    const std::vector<uint64_t>& played = m.online->confirmedHashes;
    EXPECT_EQ(rec.passes, static_cast<long>(played.size()));
    auto g = std::make_unique<game::Game>();
    game::RestartGame(*g, A(), rec.seed);
    g->settings = rec.settings;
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
  bool finished = false;
  bool shorten = true;  // every machine's match shortened to ShortMatch
};

struct SessionCase {
  int machines;
  LinkConditions link;
};

class NetGameSession : public NetGame, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(NetGameSession, PlaysAlikeOnEveryMachine) {
  const SessionCase& c = GetParam();
#ifdef KOLBRIN_SANITIZED
  // Minutes each under the sanitizers: they play the plainest link, the release build all.
  if (c.machines > 2 || c.link.delayMs > 0) GTEST_SKIP() << "the release build plays it";
#endif
  Start(c.machines, c.link);
  PlaySession();
  std::vector<int> all;
  for (int k = 0; k < c.machines; ++k) all.push_back(k);
  ExpectSameHashes(all, ShortMatch + 300);
  for (Machine& m : machines) {
    EXPECT_TRUE(m.online->active) << m.online->notice;
    EXPECT_EQ(m.game->scene, Scene::Title);
  }
  EXPECT_EQ(Host().session.dropped, 0);
  const long sounds = ExpectRecordingReplays(machines.back());
  EXPECT_GT(sounds, 10);
  long rollbacks = 0;
  for (Machine& m : machines) {
    rollbacks += m.online->rollbacks;
    // A replayed frame starts no sound again; a sound a rollback took back may be heard.
    EXPECT_GE(m.soundStarts, sounds);
    EXPECT_LE(m.soundStarts, sounds + sounds / 10 + 2) << m.online->replayedFrames << " frames replayed";
    if (ShortMatch > match::AlarmLead) {
      EXPECT_EQ(m.alarms, 1) << "heard once however often its frame is played";
    }
  }
  EXPECT_GT(rollbacks, 0) << "predictions in the match are sometimes wrong";
}

INSTANTIATE_TEST_SUITE_P(Links, NetGameSession,
                         ::testing::Values(SessionCase{2, {0, 0, 0, 0}},
                                           // 250 ms round trips, a fifth of the packets lost
                                           SessionCase{2, {125, 30, 20, 5}},
                                           SessionCase{4, {50, 20, 5, 3}}),
                         [](const ::testing::TestParamInfo<SessionCase>& info) {
                           const SessionCase& c = info.param;
                           return std::to_string(c.machines) + "Machines" + std::to_string(2 * c.link.delayMs) +
                                  "msRoundTrip" + std::to_string(c.link.lossPercent) + "PercentLoss";
                         });

TEST_F(NetGame, AGuestKilledInTheMatchLeavesItsSeatToTheComputer) {
#ifdef KOLBRIN_SANITIZED
  GTEST_SKIP() << "minutes under the sanitizers; the release build plays it";
#endif
  Start(3, {30, 10, 5, 0});
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Match && HostGame().match.matchFrame > 100; }, 4000));
  machines[2].alive = false;  // killed: not a word more
  ASSERT_TRUE(RunUntil([&] { return HostGame().match.players[1].participation == match::Participation::Computer; },
                       net::SilenceMs / 16 + 200));
  EXPECT_EQ(HostGame().match.comStates[1].level, match::ComLevel::Normal);
  EXPECT_EQ(machines[1].game->match.players[0].participation, match::Participation::Human);
  EXPECT_NE(Host().notice.find("stopped answering"), std::string::npos) << Host().notice;
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Title; }, 8000)) << "the match never finished";
  finished = true;
  RunUntil([] { return false; }, 200);
  ExpectSameHashes({0, 1}, ShortMatch);
  EXPECT_EQ(machines[1].game->scene, Scene::Title);
  ExpectRecordingReplays(machines[1]);  // its seat handed over at the same pass
}

// A guest whose clock runs 2.5 % fast would play ever further ahead of the others on
// predicted input, until it had to wait; instead it holds a frame now and then.
TEST_F(NetGame, AMachineWhoseClockRunsFastHoldsAFrameNowAndThen) {
#ifdef KOLBRIN_SANITIZED
  GTEST_SKIP() << "minutes under the sanitizers; the release build plays it";
#endif
  Start(2, {25, 5, 0, 0});
  machines[1].extraEvery = 40;
  PlaySession();
  ExpectSameHashes({0, 1}, ShortMatch + 300);
  const game::Online& fast = *machines[1].online;
  EXPECT_GT(fast.holds, 0);
  EXPECT_EQ(Host().holds, 0);
  EXPECT_LE(machines[1].deepest, 6) << "played too far ahead";
  EXPECT_LE(machines[1].longestStand, 1) << "a hold is one frame, and the match never waits";
  std::printf("holds %ld deepest %d/%d stand %d/%d\n", fast.holds, machines[0].deepest, machines[1].deepest,
              machines[0].longestStand, machines[1].longestStand);
}

// Esc held from the entry screen into the title takes everyone to the title and ends
// nobody's program; a fresh press on the title ends only the program of whoever pressed it.
TEST_F(NetGame, EscOnTheTitleEndsOnlyThePressersProgram) {
  Start(2, {20, 5, 0, 0});
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Entry; }, 2000));
  for (Machine& m : machines) m.idle = true;
  RunUntil([] { return false; }, 30);
  machines[0].escPasses = 90;  // well past the sweep to the title
  ASSERT_TRUE(RunUntil([&] { return machines[0].escPasses == 0; }, 400));
  RunUntil([] { return false; }, 30);
  for (Machine& m : machines) {
    EXPECT_TRUE(m.runs);
    EXPECT_TRUE(m.online->active) << m.online->notice;
    EXPECT_EQ(m.game->scene, Scene::Title);
  }
  machines[1].escPasses = 5;
  ASSERT_TRUE(RunUntil([&] { return !machines[1].runs; }, 100));
  RunUntil([] { return false; }, 60);
  EXPECT_TRUE(machines[0].runs);
  EXPECT_TRUE(Host().active);
  EXPECT_NE(Host().notice.find("machine 2 left"), std::string::npos) << Host().notice;
}

// A join starts everyone over from the title, with the options the host had chosen.
TEST_F(NetGame, AJoinKeepsTheHostsOptions) {
  shorten = false;
  Start(2, {10, 2, 0, 0});
  const match::MatchSettings chosen{5 * 3600, 0, 30};
  for (Machine& m : machines) m.game->settings = chosen;  // as if chosen on the options screen
  machines.resize(3);
  Boot(2);
  ASSERT_TRUE(RunUntil([&] { return Host().session.machines == 3 && AllStarted(); }, 2000));
  RunUntil([] { return false; }, 200);
  for (Machine& m : machines) {
    EXPECT_EQ(m.game->settings.timeLimit, chosen.timeLimit);
    EXPECT_EQ(m.game->settings.eventsOn, chosen.eventsOn);
    EXPECT_EQ(m.game->settings.missRate, chosen.missRate);
    EXPECT_TRUE(m.online->active) << m.online->notice;
  }
  ExpectSameHashes({0, 1, 2}, 150);
  ExpectRecordingReplays(machines[2]);
}

TEST_F(NetGame, AHostKilledLeavesEachGuestPlayingOnAlone) {
  Start(3, {20, 5, 0, 0});
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Match && HostGame().match.matchFrame > 60; }, 4000));
  machines[0].alive = false;
  ASSERT_TRUE(RunUntil([&] { return !machines[1].online->active && !machines[2].online->active; },
                       net::SilenceMs / 16 + 100));
  for (int k : {1, 2}) {
    game::Online& o = *machines[k].online;
    EXPECT_EQ(o.notice, "the host stopped answering; playing on alone");
    EXPECT_TRUE(RunUntil([&] { return machines[k].game->scene == Scene::Title; }, 200)) << k;
    // Alone now: its own input drives its game at once.
    const int before = machines[k].game->title.titleFrameCount;
    RunUntil([] { return false; }, 30);
    EXPECT_TRUE(machines[k].runs);
    EXPECT_GT(machines[k].game->title.titleFrameCount, before);
  }
}

TEST_F(NetGame, GamesThatPartAreReportedWithTheirRecordings) {
  Start(2, {10, 0, 0, 0});
  RunUntil([&] { return machines[1].online->pass > 30; }, 500);
  machines[1].game->title.titleFrameCount += 1;  // as if the guest's game had gone its own way
  ASSERT_TRUE(RunUntil([&] { return !machines[0].online->active && !machines[1].online->active; }, 400));
  for (Machine& m : machines) {
    EXPECT_EQ(m.online->session.ended, net::Ended::Desync);
    EXPECT_NE(m.online->notice.find("parted at frame"), std::string::npos) << m.online->notice;
    ASSERT_FALSE(m.online->lastReport.empty());
    game::Recording rec;
    std::string error;
    EXPECT_TRUE(game::ReadRecording(m.online->lastReport, rec, error)) << error;
    std::string txt = m.online->lastReport;
    txt.replace(txt.size() - 7, 7, ".txt");
    EXPECT_TRUE(fs::exists(txt));
  }
  EXPECT_EQ(machines[0].online->session.desync.frame, machines[1].online->session.desync.frame);
  EXPECT_EQ(machines[0].online->session.desync.mine, machines[1].online->session.desync.theirs);
}

}  // namespace
