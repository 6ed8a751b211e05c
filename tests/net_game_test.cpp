// Whole games in one process, one per machine, over a link that delays, jitters,
// drops, duplicates and reorders: a session from the title through entry, a short
// match and its tally back to the title comes out the same on every machine at every
// pass; a guest killed in the match leaves its seat to the computer, and takes it back
// when started again; a guest whose link is cut comes back into its seat by itself; a
// host killed leaves each guest playing on alone; a game that parts from the others is
// reported.
#include <fstream>
#include <iterator>

#include "tests/net_games.h"

namespace {

using namespace net_games;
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
    EXPECT_TRUE(m.online->active) << m.online->overlay.notice;
    EXPECT_EQ(m.game->scene, Scene::Title);
  }
  EXPECT_EQ(Host().session.dropped, 0);
  const long sounds = ExpectRecordingReplays(machines.back());
  EXPECT_GT(sounds, 10);
  long rollbacks = 0;
  for (Machine& m : machines) {
    rollbacks += m.online->session.ahead.rollbacks;
    // A replayed frame starts no sound again; a sound a rollback took back may be heard.
    EXPECT_GE(m.soundStarts, sounds);
    EXPECT_LE(m.soundStarts, sounds + sounds / 10 + 2) << m.online->session.ahead.replayedFrames << " frames replayed";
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
  EXPECT_EQ(Host().overlay.notice, "machine 3 is away; its seats go to the computer until it is back");
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Title; }, 8000)) << "the match never finished";
  finished = true;
  RunUntil([] { return false; }, 200);
  ExpectSameHashes({0, 1}, ShortMatch);
  EXPECT_EQ(machines[1].game->scene, Scene::Title);
  ExpectRecordingReplays(machines[1]);  // its seat handed over at the same pass
}

// A guest killed in the match and started again with the same join presents the secret
// it kept and takes its own place back, and with it its seat from the computer.
TEST_F(NetGame, AGuestStartedAgainTakesItsSeatBack) {
#ifdef KOLBRIN_SANITIZED
  GTEST_SKIP() << "minutes under the sanitizers; the release build plays it";
#endif
  Start(3, {30, 10, 5, 0});
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Match && HostGame().match.matchFrame > 100; }, 4000));
  machines[2].alive = false;
  ASSERT_TRUE(RunUntil([&] { return HostGame().match.players[1].participation == match::Participation::Computer; },
                       net::SilenceMs / 16 + 200));
  machines[2] = Machine{};  // the program started again
  Boot(2);
  ASSERT_TRUE(RunUntil([&] { return machines[2].online->session.loaded; }, 300)) << "never sent the game";
  ASSERT_TRUE(RunUntil([&] { return HostGame().match.players[1].participation == match::Participation::Human; }, 60));
  EXPECT_EQ(Host().overlay.notice, "machine 3 is back (direct)");
  EXPECT_NE(machines[2].online->keptSecret, 0u);
  // Its pad moves its leader again.
  const match::Match& m = machines[2].game->match;
  const float x = m.players[1].leaderX, y = m.players[1].leaderY;
  RunUntil([] { return false; }, 120);
  EXPECT_TRUE(m.players[1].leaderX != x || m.players[1].leaderY != y) << "its leader stands still";
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Title; }, 8000)) << "the match never finished";
  finished = true;
  RunUntil([] { return false; }, 200);
  ExpectSameHashes({0, 1, 2}, ShortMatch);
  ExpectRecordingReplays(machines[2]);  // from the game it was sent, its seat back at the same pass
}

// A machine that watches from the middle of a match plays the players' confirmed frames
// behind them, sound and all; its own keys and pads play no part, and its Esc ends only
// its own program.
TEST_F(NetGame, AWatcherPlaysTheSameFramesBehindThePlayers) {
#ifdef KOLBRIN_SANITIZED
  GTEST_SKIP() << "minutes under the sanitizers; the release build plays it";
#endif
  Start(2, {50, 10, 5, 0});
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Match && HostGame().match.matchFrame > 100; }, 4000));
  machines.resize(3);
  Boot(2, true);
  ASSERT_TRUE(RunUntil([&] { return machines[2].online->session.loaded; }, 300)) << "never sent the game";
  EXPECT_NE(net::StatusLine(Host().session).find("1 watching"), std::string::npos) << net::StatusLine(Host().session);
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Title; }, 8000)) << "the match never finished";
  finished = true;
  RunUntil([] { return false; }, 200);
  EXPECT_EQ(Host().session.machines, 2) << "a watcher takes no place";
  ExpectSameHashes({0, 1, 2}, ShortMatch);
  EXPECT_GT(machines[2].soundStarts, 0);
  machines[2].escPasses = 5;
  ASSERT_TRUE(RunUntil([&] { return !machines[2].runs; }, 100));
  RunUntil([] { return false; }, 30);
  EXPECT_TRUE(Host().active);
  EXPECT_NE(Host().overlay.notice.find("a machine that watched left"), std::string::npos) << Host().overlay.notice;
  ExpectRecordingReplays(machines[2]);
}

// A machine that leaves hands over the seats its own devices played, not one its idle
// second pad is dealt while someone plays that seat from the keys on another machine.
TEST_F(NetGame, ALeavingMachineHandsOverOnlyTheSeatsItPlayed) {
#ifdef KOLBRIN_SANITIZED
  GTEST_SKIP() << "minutes under the sanitizers; the release build plays it";
#endif
  Start(3, {20, 5, 0, 0});
  machines[2].alter = [](RawInput& in) {
    in.padCount = 2;  // its second pad lies idle in slot 3, the host's keyboard seat
    in.padSlotsUsed = 0x3;
  };
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Match && HostGame().match.matchFrame > 100; }, 4000));
  ASSERT_EQ(HostGame().input.padSlotsUsed, 0x7);
  machines[2].alive = false;
  ASSERT_TRUE(RunUntil([&] { return Host().session.host.members[2].left; }, net::SilenceMs / 16 + 200));
  RunUntil([] { return false; }, 60);
  for (int k : {0, 1}) {
    const match::Match& m = machines[k].game->match;
    EXPECT_EQ(m.players[1].participation, match::Participation::Computer) << "machine " << k;
    EXPECT_EQ(m.players[2].participation, match::Participation::Human) << "the host's keys play seat 3";
    EXPECT_EQ(m.players[0].participation, match::Participation::Human);
  }
  ExpectSameHashes({0, 1}, 300);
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
  EXPECT_GT(fast.session.ahead.holds, 0);
  EXPECT_EQ(Host().session.ahead.holds, 0);
  EXPECT_LE(machines[1].deepest, 6) << "played too far ahead";
  EXPECT_LE(machines[1].longestStand, 1) << "a hold is one frame, and the match never waits";
  std::printf("holds %ld deepest %d/%d stand %d/%d\n", fast.session.ahead.holds, machines[0].deepest, machines[1].deepest,
              machines[0].longestStand, machines[1].longestStand);
}

// The screens play ahead on predicted input as the match does: a guest 125 ms from the
// host sees its own press on the title in the pass that read it, and the sweep to the
// next screen waits only for that one frame to be confirmed.
TEST_F(NetGame, MenusAnswerAtOnceOnALongLink) {
  Start(2, {125, 0, 0, 0});
  for (Machine& m : machines) m.idle = true;
  ASSERT_TRUE(RunUntil([&] { return machines[1].game->title.titleFrameCount > 120; }, 2000));
  const auto press = [](RawInput& in) { in.keys = GameKeyBit(KeyZ); };
  machines[1].alter = press;
  Step();
  machines[1].alter = nullptr;
  EXPECT_EQ(machines[1].game->title.titlePhase, screens::TitleMenu) << "the guest's own press shows at once";
  EXPECT_EQ(HostGame().title.titlePhase, screens::TitleIntro) << "the host has not heard of it yet";
  ASSERT_TRUE(RunUntil([&] { return HostGame().title.titlePhase == screens::TitleMenu; }, 60));
  // Down, then Z on the next entry: the hand-over is played once confirmed, everywhere.
  RunUntil([] { return false; }, 5);
  machines[1].alter = [](RawInput& in) { in.keys = GameKeyBit(KeyDown); };
  Step();
  machines[1].alter = nullptr;
  EXPECT_EQ(machines[1].game->title.titleCursor, 1) << "the cursor moves at once";
  RunUntil([] { return false; }, 5);
  machines[1].alter = press;
  Step();
  machines[1].alter = nullptr;
  EXPECT_EQ(machines[1].game->scene, Scene::Title) << "a hand-over waits for its frame to be confirmed";
  ASSERT_TRUE(RunUntil([&] { return machines[1].game->wipe.step >= 0; }, 60));
  RunUntil([] { return false; }, 120);
  EXPECT_EQ(machines[0].game->scene, machines[1].game->scene);
  EXPECT_NE(HostGame().scene, Scene::Title);
  ExpectSameHashes({0, 1}, 100);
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
    EXPECT_TRUE(m.online->active) << m.online->overlay.notice;
    EXPECT_EQ(m.game->scene, Scene::Title);
  }
  machines[1].escPasses = 5;
  ASSERT_TRUE(RunUntil([&] { return !machines[1].runs; }, 100));
  RunUntil([] { return false; }, 60);
  EXPECT_TRUE(machines[0].runs);
  EXPECT_TRUE(Host().active);
  EXPECT_NE(Host().overlay.notice.find("machine 2 left"), std::string::npos) << Host().overlay.notice;
}

// A machine that joins while the others choose their seats is sent the game as it
// stands: nobody starts over, and it plays on with the options the host chose.
TEST_F(NetGame, AMachineJoiningDuringTheEntryScreenStartsNobodyOver) {
  shorten = false;
  machines.resize(1);
  Boot(0);
  const match::MatchSettings chosen{5 * 3600, 0, 30};
  HostGame().settings = chosen;  // as if chosen on the options screen
  machines.resize(3);  // the host waits for all three to take their seats
  machines[2].alive = false;
  Boot(1);
  // Machine 2's player has taken seat 1.
  ASSERT_TRUE(RunUntil([&] {
    return machines[1].online->session.loaded && HostGame().scene == Scene::Entry &&
           HostGame().match.players[0].participation == match::Participation::Human;
  }, 3000));
  machines[2].alive = true;
  Boot(2);
  ASSERT_TRUE(RunUntil([&] { return Host().session.machines == 3 && AllStarted(); }, 500));
  for (Machine& m : machines) {
    EXPECT_NE(m.game->scene, Scene::Title) << "started over";
    EXPECT_EQ(m.game->match.players[0].participation, match::Participation::Human) << "the entry started over";
    EXPECT_EQ(m.game->settings.timeLimit, chosen.timeLimit);
    EXPECT_EQ(m.game->settings.missRate, chosen.missRate);
  }
  RunUntil([] { return false; }, 300);
  for (Machine& m : machines) EXPECT_TRUE(m.online->active) << m.online->overlay.notice;
  ExpectSameHashes({0, 1, 2}, 300);
  ExpectRecordingReplays(machines[2]);  // from the game it was sent
}

// Cut off for 8 seconds in the match, a guest knocks again by itself; the host keeps its
// place, plays its seat meanwhile, and once the link is back welcomes it into its own
// place with the game as it stands: it plays on from there, the same game as everyone's.
TEST_F(NetGame, AGuestWhoseLinkIsCutComesBackIntoItsSeatByItself) {
#ifdef KOLBRIN_SANITIZED
  GTEST_SKIP() << "minutes under the sanitizers; the release build plays it";
#endif
  Start(3, {30, 10, 5, 0});
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Match && HostGame().match.matchFrame > 100; }, 4000));
  Machine& cut = machines[2];
  cut.cut = true;
  ASSERT_TRUE(RunUntil([&] { return cut.online->overlay.notice == "reconnecting\u2026"; }, net::SilenceMs / 16 + 100));
  EXPECT_EQ(net::StatusLine(cut.online->session), "reconnecting\u2026");
  ASSERT_TRUE(RunUntil([&] { return HostGame().match.players[1].participation == match::Participation::Computer; }, 200));
  RunUntil([] { return false; }, 8000 / 16 - net::SilenceMs / 16 - 200);
  EXPECT_TRUE(cut.online->active) << cut.online->overlay.notice;
  cut.cut = false;
  ASSERT_TRUE(RunUntil([&] { return cut.online->session.loaded && !cut.online->session.guest.reconnecting; },
                       net::RedialMs / 16 + 300))
      << cut.online->overlay.notice;
  EXPECT_EQ(cut.online->session.me, 2);
  EXPECT_EQ(cut.online->rejoins, 1);
  ASSERT_TRUE(RunUntil([&] { return HostGame().match.players[1].participation == match::Participation::Human; }, 60));
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Title; }, 8000)) << "the match never finished";
  finished = true;
  RunUntil([] { return false; }, 200);
  ExpectSameHashes({0, 1}, ShortMatch);
  ExpectSameHashes({0, 2}, ShortMatch, 1);
  ExpectRecordingReplays(machines[2]);  // its new recording, from the game it was sent back
}

TEST_F(NetGame, AHostKilledLeavesEachGuestPlayingOnAlone) {
  Start(3, {20, 5, 0, 0});
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Match && HostGame().match.matchFrame > 60; }, 4000));
  machines[0].alive = false;
  // A minute of knocking first.
  ASSERT_TRUE(RunUntil([&] { return machines[1].online->session.guest.reconnecting; }, net::SilenceMs / 16 + 100));
  EXPECT_TRUE(machines[1].online->active);
  // The rest of the minute a second a step: nothing answers anyway.
  auto knocking = [&] { return machines[1].online->active || machines[2].online->active; };
  for (uint32_t s = 0; s < net::ReconnectForMs / 1000 + 5 && knocking(); ++s) {
    now += 1000;
    Step();
  }
  ASSERT_FALSE(knocking());
  for (int k : {1, 2}) {
    game::Online& o = *machines[k].online;
    EXPECT_EQ(o.overlay.notice, "the host stopped answering; playing on alone");
    EXPECT_TRUE(RunUntil([&] { return machines[k].game->scene == Scene::Title; }, 200)) << k;
    // Alone now: its own input drives its game at once.
    const int before = machines[k].game->title.titleFrameCount;
    RunUntil([] { return false; }, 30);
    EXPECT_TRUE(machines[k].runs);
    EXPECT_GT(machines[k].game->title.titleFrameCount, before);
  }
}

// The host's game is the reference: a guest whose game parts from it leaves with a
// report and plays on alone, the host writes its own and plays on with the others.
TEST_F(NetGame, AGuestWhoseGamePartsLeavesWithAReport) {
  Start(3, {10, 0, 0, 0});
  RunUntil([&] { return machines[2].online->pass > 30; }, 500);
  machines[2].game->title.titleFrameCount += 1;  // as if its game had gone its own way
  ASSERT_TRUE(RunUntil([&] { return !machines[2].online->active; }, 400));
  RunUntil([] { return false; }, 100);
  game::Online& parted = *machines[2].online;
  EXPECT_EQ(parted.session.ended, net::Ended::Desync);
  EXPECT_NE(parted.overlay.notice.find("parted from the host's at frame"), std::string::npos) << parted.overlay.notice;
  EXPECT_TRUE(machines[2].runs);
  EXPECT_TRUE(Host().active);
  EXPECT_TRUE(machines[1].online->active);
  EXPECT_NE(Host().overlay.notice.find("machine 3 parted from the host's game"), std::string::npos) << Host().overlay.notice;
  EXPECT_TRUE(machines[1].online->lastReport.empty()) << "nothing parted on the other guest";
  // Each report names the field that differs, from the other machine's game at that frame.
  for (int k : {0, 2}) {
    game::Online& o = *machines[k].online;
    ASSERT_FALSE(o.lastReport.empty()) << k;
    EXPECT_TRUE(o.waitingReports.empty()) << "machine " << k << " never got the other's game";
    game::FinishReports(*o.reports);  // written by the report writer's thread
    game::Recording rec;
    std::string error;
    EXPECT_TRUE(game::ReadRecording(o.lastReport, rec, error)) << error;
    std::string txt = o.lastReport;
    txt.replace(txt.size() - 7, 7, ".txt");
    std::ifstream in(txt);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(report.find("the first fields that differ"), std::string::npos) << report;
    EXPECT_NE(report.find("  title.titleFrameCount: "), std::string::npos) << report;
  }
  ASSERT_EQ(Host().session.host.partings.size(), 0u);
  EXPECT_EQ(parted.session.guest.desync.frame % net::HashInterval, static_cast<uint32_t>(net::HashInterval - 1));
  ExpectSameHashes({0, 1}, 150);
}

}  // namespace
