// One guest that knows the session code and misbehaves cannot spoil the session for the
// others: whatever it does, the honest machines keep playing the same game, nobody's
// program ends, the honest guest writes no report, and the seats stay whose they are.
#include <cstring>

#include "net/protocol.h"
#include "tests/net_games.h"

namespace {

using namespace net_games;

// Most tricks work through machine 2's own hooks: tamper edits its outbox after a pass, alter
// edits its raw input before one. WrongCodeFlood uses neither; the test loop hands those packets
// straight to the host's session.
enum class Trick { ForgedHash, OffGridHash, KeepAliveWithoutInput, ClaimsFourPads, PlugsAPadMidMatch, ForgedPongs,
                   WrongCodeFlood };

struct HostileCase {
  const char* name;
  Trick trick;
  bool leftOut;      // the host lets machine 2 go
  bool hostReports;  // the host writes a desync report of its own
};

class NetHostile : public NetGame, public ::testing::WithParamInterface<HostileCase> {
 protected:
  // Rewrites each message of one kind that machine 2 sends.
  template <class Record>
  static std::function<void(std::vector<net::Outgoing>&)> Rewrite(std::function<void(Record&)> change) {
    // Each packet is decoded, changed and encoded again in place; one that doesn't decode, or
    // carries another kind of body, goes out untouched. The buffer grows to the largest packet
    // before encoding because the new message may be longer, then shrinks to the length written.
    return [change](std::vector<net::Outgoing>& outbox) {
      for (net::Outgoing& out : outbox) {
        net::Message m;
        if (net::Decode(out.bytes.data(), out.bytes.size(), m) != net::Decoded::Ok) continue;
        Record* r = std::get_if<Record>(&m.body);
        if (!r) continue;
        change(*r);
        out.bytes.resize(net::MaxPacketBytes);
        out.bytes.resize(net::Encode(m, out.bytes.data()));
      }
    };
  }
  static net::Outgoing ToHost(const net::Message& m) {
    net::Outgoing out{0, false, std::vector<uint8_t>(net::MaxPacketBytes)};
    out.bytes.resize(net::Encode(m, out.bytes.data()));
    return out;
  }
  // The tag is matched as a plain substring, so callers wrap it in hyphens: a bare t2s1 would also
  // match t2s10. With the error code, a folder that can't be opened gives an empty loop and false
  // instead of an exception.
  bool ReportsOf(const std::string& tag) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(stateDir, ec))
      if (e.path().filename().string().rfind("desync-", 0) == 0 && e.path().filename().string().find(tag) != std::string::npos)
        return true;
    return false;
  }
};

TEST_P(NetHostile, HonestMachinesPlayOn) {
  const HostileCase& c = GetParam();
#ifdef KOLBRIN_SANITIZED
  if (c.trick != Trick::ForgedHash && c.trick != Trick::ClaimsFourPads) GTEST_SKIP() << "the release build plays it";
#endif
  shorten = false;  // the match outlasts the trick
  Start(3, {20, 5, 0, 0});
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Match && HostGame().match.matchFrame > 120; }, 4000));
  const uint8_t slotsBefore = HostGame().input.padSlotsUsed;
  ASSERT_EQ(slotsBefore, 0x3) << "the guests' pads in slots 1 and 2";
  // Machine 2 plays tricks; machine 3, after it in the host's order, plays honestly.
  Machine& bad = machines[1];
  long strangers = 0;
  switch (c.trick) {
    case Trick::ForgedHash:
      // Flipping one bit makes the hash differ from the real one whatever its value was.
      bad.tamper = Rewrite<net::Hash>([](net::Hash& h) { h.hash ^= 1; });
      break;
    case Trick::OffGridHash:
      // Hashes for frames nobody checks, and copies of real ones with another value.
      bad.tamper = [&](std::vector<net::Outgoing>& out) {
        const net::Session& s = bad.online->session;
        net::Hash h{.frame = s.recordsEnd > 2 ? s.recordsEnd - 2 : 0, .hash = 12345};
        // Keeps the forged frame off the grid, where frame + 1 is a multiple of the interval: with
        // an interval of N, frame N - 1 becomes N - 2.
        if ((h.frame + 1) % net::HashInterval == 0) --h.frame;
        out.push_back(ToHost({.epoch = s.epoch, .body = h}));
      };
      break;
    case Trick::KeepAliveWithoutInput:
      // The messages still go out, so the link itself isn't silent; only the input in them is
      // missing.
      bad.tamper = Rewrite<net::Inputs>([](net::Inputs& in) { in.count = 0; });
      break;
    case Trick::ClaimsFourPads:
    case Trick::PlugsAPadMidMatch:
      // Runs after the script, so pad 0 keeps its scripted moves and only the added pads are
      // forced. Four pads give slot bits 0xF, two give 0x3.
      bad.alter = [&c](RawInput& in) {
        in.padCount = c.trick == Trick::ClaimsFourPads ? 4 : 2;
        in.padSlotsUsed = static_cast<uint8_t>((1 << in.padCount) - 1);
        for (int p = 1; p < in.padCount; ++p) in.pads[p] = DecideBit | 0x1;
      };
      break;
    case Trick::ForgedPongs:
      // Answers that claim pings went out seconds ago, and answers to pings never sent.
      bad.tamper = [&](std::vector<net::Outgoing>& out) {
        Rewrite<net::Pong>([](net::Pong& p) { p.sentMs -= 3000; })(out);
        // Added after the rewrite, so this one stays 900 ms old and isn't moved back another 3000.
        // The clock is read afresh at each pass.
        out.push_back(ToHost({.body = net::Pong{now - 900}}));
      };
      break;
    case Trick::WrongCodeFlood:
      break;
  }
  ::testing::internal::CaptureStdout();
  // Steps are 16 ms, so the extra 250 run the session 4000 ms past the silence limit, leaving the
  // host time to act on it.
  const int steps = static_cast<int>(net::SilenceMs / 16) + 250;
  for (int i = 0; i < steps; ++i) {
    if (c.trick == Trick::WrongCodeFlood) {
      net::Hello hello{.assetSet = 7};
      // Only the last letter differs from the session's ABCDEF; the asset set is the 7 the host
      // was started with.
      std::memcpy(hello.code, "ABCDEG", net::CodeLength);
      uint8_t bytes[net::MaxPacketBytes];
      const size_t n = net::Encode({.body = hello}, bytes);
      // Each stranger gets its own sender number, counted from 1000 to stay clear of the real
      // machines 0 to 2.
      for (int j = 0; j < 40; ++j, ++strangers) {
        net::Receive(Host().session, 1000 + static_cast<int>(strangers), bytes, n, now);
        net::Receive(Host().session, 1000 + static_cast<int>(strangers), bytes, n, now);  // a second is not answered
      }
    }
    Step();
  }
  const std::string printed = ::testing::internal::GetCapturedStdout();

  for (int k : {0, 2}) {
    EXPECT_TRUE(machines[k].runs) << k;
    EXPECT_TRUE(machines[k].online->active) << k << ": " << machines[k].online->overlay.notice;
  }
  EXPECT_TRUE(bad.runs);
  EXPECT_EQ(Host().session.host.members[1].left, c.leftOut) << Host().overlay.notice;
  EXPECT_EQ(ReportsOf("-" + Host().tag + "-"), c.hostReports);
  EXPECT_FALSE(ReportsOf("-" + machines[2].online->tag + "-")) << "the honest guest writes nothing";
  // The script seats the guest at index k in player k - 1, so machines[2] holds players[1] and the
  // misbehaving machines[1] holds players[0].
  EXPECT_EQ(HostGame().match.players[1].participation, match::Participation::Human) << "the honest guest's seat";
  EXPECT_EQ(HostGame().match.players[0].participation,
            c.leftOut ? match::Participation::Computer : match::Participation::Human);
  EXPECT_EQ(HostGame().scene, Scene::Match) << "the match went on";
  // The misbehaving machine is left out of the comparison, since once dropped it may play a game
  // of its own.
  ExpectSameHashes({0, 2}, 600);
  switch (c.trick) {
    case Trick::ForgedHash:
      EXPECT_EQ(bad.online->session.ended, net::Ended::Desync);
      EXPECT_NE(bad.online->overlay.notice.find("playing on alone"), std::string::npos) << bad.online->overlay.notice;
      break;
    case Trick::KeepAliveWithoutInput:
      EXPECT_NE(printed.find("machine 2 sent no input for 5 seconds"), std::string::npos) << printed;
      break;
    case Trick::ClaimsFourPads:
    case Trick::PlugsAPadMidMatch:
      EXPECT_EQ(HostGame().input.padSlotsUsed, slotsBefore) << "pads beyond a machine's slots do nothing";
      break;
    case Trick::ForgedPongs:
      // Believed, the forged times would read as round trips of about 900 ms or over 3000 ms, far
      // above this bound.
      EXPECT_LT(Host().session.host.members[1].rttMs, 200) << "a 40 ms round trip";
      EXPECT_LE(net::TargetLead(Host().session), net::InputDelay + 12);
      break;
    case Trick::WrongCodeFlood: {
      long lines = 0;
      for (size_t at = printed.find("refused"); at != std::string::npos; at = printed.find("refused", at + 1)) ++lines;
      EXPECT_GT(strangers, 10000);
      // For 500 steps this allows 8000 / 1000 + 2 = 10 lines; the 2 covers part seconds at either
      // end.
      EXPECT_LE(lines, steps * 16 / 1000 + 2) << "one line a second";
      EXPECT_NE(printed.find("more machines in the last second"), std::string::npos);
      break;
    }
    default: break;
  }
}

// The names become part of the test names, so they must be unique and keep to characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Tricks, NetHostile,
    ::testing::Values(HostileCase{"ForgedHash", Trick::ForgedHash, true, true},
                      HostileCase{"OffGridHash", Trick::OffGridHash, false, false},
                      HostileCase{"KeepAliveWithoutInput", Trick::KeepAliveWithoutInput, true, false},
                      HostileCase{"ClaimsFourPads", Trick::ClaimsFourPads, false, false},
                      HostileCase{"PlugsAPadMidMatch", Trick::PlugsAPadMidMatch, false, false},
                      HostileCase{"ForgedPongs", Trick::ForgedPongs, false, false},
                      HostileCase{"WrongCodeFlood", Trick::WrongCodeFlood, false, false}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// With a pad on every machine and nobody changing what they hold, every prediction is
// right: nothing is played again.
TEST_F(NetGame, StillHandsRollNothingBack) {
  // Frame 120 plus the 360 steps below would run past a match shortened to 240 frames.
  shorten = false;
  Start(3, {30, 5, 0, 0});
  ASSERT_TRUE(RunUntil([&] { return HostGame().scene == Scene::Match && HostGame().match.matchFrame > 120; }, 4000));
  for (Machine& m : machines) {
    m.alter = [](RawInput& in) {
      in.keys = 0;
      for (int& p : in.pads) p = 0;
      in.padCount = 1;
      in.padSlotsUsed = 0x4;  // the pad sits in its machine's third slot
      in.pads[2] = 0x1;       // and holds left
    };
  }
  // Lets input from before the hands went still arrive and be corrected, so those rollbacks fall
  // before the count is taken.
  RunUntil([] { return false; }, 60);
  long before[3];
  for (int k = 0; k < 3; ++k) before[k] = machines[k].online->session.ahead.rollbacks;
  RunUntil([] { return false; }, 300);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(machines[k].online->session.ahead.rollbacks, before[k]) << "machine " << k;
  // No rollbacks alone could also mean that wrong predictions went unnoticed; equal hashes show
  // they were right.
  ExpectSameHashes({0, 1, 2}, 400);
}

}  // namespace
