// The session without a game: who may join, and frames confirmed alike on every
// machine over a bad link and through a machine going silent.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <unistd.h>

#include <enet/enet.h>

#include "net/enet_link.h"
#include "net/merge.h"
#include "tests/net_relay.h"

namespace {

using namespace net;

struct Machines {
  std::vector<std::unique_ptr<Session>> s;
  std::vector<bool> alive;
  std::vector<bool> cut;  // running, but its link loses everything both ways
  Relay relay;
  uint32_t now = 1000;
  const char* watchCode = nullptr;  // the host's

  Session& operator[](int k) { return *s[k]; }
  void Add(const char* code, uint32_t assetSet = 42, uint32_t rules = 5, bool watch = false, uint64_t secret = 0) {
    s.push_back(std::make_unique<Session>());
    alive.push_back(true);
    cut.push_back(false);
    if (s.size() == 1) StartHost(*s[0], "ABCDEF", {42, 5}, 99, now, watchCode);
    else StartGuest(*s.back(), code, {assetSet, rules}, now, watch, secret);
  }
  // One 16 ms step of every machine still running.
  void Step() {
    now += 16;
    std::vector<bool> reached;
    for (size_t k = 0; k < s.size(); ++k) reached.push_back(alive[k] && !cut[k]);
    relay.Deliver(now, [&](int k) -> Session& { return *s[k]; }, reached);
    for (size_t k = 0; k < s.size(); ++k) {
      if (!alive[k]) continue;
      StandInForTheGame(*s[k]);
      Tick(*s[k], now);
      relay.Collect(static_cast<int>(k), *s[k], now);
    }
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
};

TEST(NetSession, RefusalsAreOneClearLineOnBothSides) {
  const struct {
    const char* code;
    uint32_t assetSet;
    uint32_t rules;
    uint8_t version;
    const char* guestSays;
    const char* hostSays;
  } cases[] = {
      {"ABCDEX", 42, 5, ProtocolVersion, "session code is wrong", "wrong session code"},
      {"ABCDEF", 43, 5, ProtocolVersion, "different asset set", "different asset set"},
      // A build that would play differently with the same data.
      {"ABCDEF", 42, 6, ProtocolVersion, "another version of the game", "another version of the game"},
      {"ABCDEF", 42, 5, ProtocolVersion + 1, "different protocol version", "different protocol version"},
      {"ABCDEF", 42, 5, 2, "different protocol version", "different protocol version"},  // before rules
  };
  for (const auto& c : cases) {
    Machines m;
    m.Add("");
    m.Add(c.code, c.assetSet, c.rules);
    if (c.version != ProtocolVersion) {
      // A build of another version: its hello carries its own version number, and the
      // refusal it gets keeps the layout every version reads.
      m.alive[1] = false;
      Hello hello{.assetSet = c.assetSet};
      std::memcpy(hello.code, c.code, CodeLength);
      uint8_t bytes[MaxPacketBytes];
      const size_t n = Encode({.version = c.version, .body = hello}, bytes);
      Receive(m[0], 1, bytes, n, m.now);
      for (const Outgoing& out : m[0].outbox) Receive(m[1], 0, out.bytes.data(), out.bytes.size(), m.now);
      m[0].outbox.clear();
    }
    m.Steps(30);
    EXPECT_EQ(m[1].ended, Ended::Refused) << c.guestSays;
    EXPECT_NE(m[1].endLine.find(c.guestSays), std::string::npos) << m[1].endLine;
    ASSERT_FALSE(m[0].lines.empty()) << c.hostSays;
    EXPECT_NE(m[0].lines[0].find(c.hostSays), std::string::npos) << m[0].lines[0];
    EXPECT_EQ(m[0].machines, 1);
  }
  // Three guests fill the session; a fourth is told so.
  Machines m;
  m.Add("");
  for (int k = 0; k < 4; ++k) {
    m.Add("ABCDEF");
    m.Steps(10);
  }
  EXPECT_EQ(m[0].machines, 4);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(m[k].started && m[k].me == k) << k;
  EXPECT_EQ(m[4].ended, Ended::Refused);
  EXPECT_NE(m[4].endLine.find("full"), std::string::npos);
  // Eight more may watch, taking no place; a ninth is told the session is full.
  for (int k = 0; k < MaxWatchers + 1; ++k) {
    m.Add("ABCDEF", 42, 5, true);
    m.Steps(10);
  }
  EXPECT_EQ(m[0].machines, 4);
  for (int k = 5; k < 5 + MaxWatchers; ++k) EXPECT_TRUE(m[k].started && m[k].guest.watching && m[k].loaded) << k;
  EXPECT_EQ(m[5 + MaxWatchers].ended, Ended::Refused);
  EXPECT_NE(m[0].lines.back().find("full"), std::string::npos) << m[0].lines.back();
}

// A machine that found the host on its own network knocks without a code: it is let in,
// to play or to watch, only when the transport said its connection came straight from
// the host's networks; any other codeless knock is a wrong code, and a connection from
// nearby gets no further with a wrong code than any other.
TEST(NetSession, ACodelessKnockIsLetInOnlyFromNearby) {
  Machines m;
  m.Add("");
  m.Add(nullptr);                // from afar
  m.Add(nullptr);                // nearby
  m.Add(nullptr, 42, 5, true);   // nearby, to watch
  m.Add("ABCDEX");               // nearby, with a wrong code
  for (int peer : {2, 3, 4}) NotePeerNearby(m[0], peer);
  EXPECT_EQ(FreePlaces(m[0]), MaxMachines - 1);
  m.Steps(30);
  EXPECT_EQ(m[1].ended, Ended::Refused);
  EXPECT_NE(m[1].endLine.find("session code is wrong: without one, only a machine on the host's own network"),
            std::string::npos)
      << m[1].endLine;
  EXPECT_TRUE(m[2].started && m[2].me == 1 && m[2].ended == Ended::No);
  EXPECT_TRUE(m[3].started && m[3].guest.watching && m[3].ended == Ended::No);
  EXPECT_EQ(m[4].ended, Ended::Refused);
  EXPECT_EQ(m[0].machines, 2);
  EXPECT_EQ(FreePlaces(m[0]), MaxMachines - 2);
}

// A host that leaves says so to those that watch as to those that play: both hear it in
// the same words at once, not as a silence long after.
TEST(NetSession, AHostThatLeavesTellsWatchersAsItTellsPlayers) {
  Machines m;
  m.Add("ABCDEF");
  m.Add("ABCDEF");
  m.Add("ABCDEF", 42, 5, true);
  m.Steps(20);
  ASSERT_TRUE(m[1].loaded && m[2].loaded && m[2].guest.watching);
  Leave(m[0]);
  m.Steps(10);
  for (int k : {1, 2}) {
    EXPECT_EQ(m[k].ended, Ended::HostGone) << k;
    EXPECT_EQ(m[k].endLine, "the host left; playing on alone") << k;
  }
}

// The watch code lets a machine watch and nothing more; the players' code does both.
TEST(NetSession, TheWatchCodeOnlyWatches) {
  const struct {
    const char* hostWatchCode;
    const char* code;
    bool watch;
    bool plays, watches;
    const char* guestSays;
    const char* hostSays;
  } cases[] = {
      {"WATCHZ", "ABCDEF", false, true, false, "", ""},
      {"WATCHZ", "ABCDEF", true, false, true, "", ""},
      {"WATCHZ", "WATCHZ", true, false, true, "", ""},
      {"WATCHZ", "WATCHZ", false, false, false, "only lets a machine watch (use it with --watch)",
       "it asked to play with the watch code"},
      // A host without one: no code of zeros, or any other, stands in for it.
      {nullptr, "\0\0\0\0\0\0", true, false, false, "session code is wrong", "wrong session code"},
  };
  for (const auto& c : cases) {
    Machines m;
    m.watchCode = c.hostWatchCode;
    m.Add("");
    m.Add(c.code, 42, 5, c.watch);
    m.Steps(30);
    EXPECT_EQ(m[0].machines == 2, c.plays) << c.code << " " << c.watch;
    EXPECT_EQ(m[0].host.watchers[0].used, c.watches) << c.code << " " << c.watch;
    if (!*c.guestSays) continue;
    EXPECT_EQ(m[1].ended, Ended::Refused);
    EXPECT_NE(m[1].endLine.find(c.guestSays), std::string::npos) << m[1].endLine;
    ASSERT_FALSE(m[0].lines.empty());
    EXPECT_NE(m[0].lines[0].find(c.hostSays), std::string::npos) << m[0].lines[0];
  }
}

// A full session whose fourth machine goes silent; then another machine knocks with the
// right code, with that machine's seat secret, with none or with a wrong one. Only the
// secret takes the place back before the silence limit; after it, anyone may.
TEST(NetSession, APlaceGoesOnlyToItsOwnSecretUntilTheSilenceLimit) {
  enum Knock { NoSecret, ItsSecret, WrongSecret };
  const struct {
    uint32_t silentMs;
    Knock knock;
    bool seated;  // in the silent machine's place; else refused, the session full
  } cases[] = {
      {1000, NoSecret, false},  // a hiccup of its Wi-Fi: the place is still its own
      {1000, ItsSecret, true},  // its program started again, or its way here changed
      {SilenceMs + 500, NoSecret, false},
      {SilenceMs + 500, WrongSecret, false},
      {SilenceMs + 500, ItsSecret, true},
      {AwayLimitMs + 500, NoSecret, true},
  };
  for (const auto& c : cases) {
    Machines m;
    m.Add("");
    for (int k = 1; k < 4; ++k) m.Add("ABCDEF");
    m.Steps(30);
    ASSERT_EQ(m[0].machines, 4);
    const uint64_t secret = m[3].guest.secret;
    const int place = m[3].me;  // as the host heard them
    ASSERT_NE(secret, 0u);
    ASSERT_NE(secret, m[2].guest.secret) << "each place its own";
    m.alive[3] = false;
    m.Steps(static_cast<int>(c.silentMs / 16));
    m[0].lines.clear();
    m.Add("ABCDEF", 42, 5, false, c.knock == ItsSecret ? secret : c.knock == WrongSecret ? secret ^ 1 : 0);
    m.Steps(30);
    const std::string how = std::to_string(c.silentMs) + " ms, knock " + std::to_string(c.knock);
    EXPECT_EQ(m[4].started && m[4].me == place, c.seated) << how << ": " << m[4].endLine;
    EXPECT_EQ(m[4].ended == Ended::Refused, !c.seated) << how;
    if (!c.seated) {
      EXPECT_NE(m[4].endLine.find("full"), std::string::npos) << how << ": " << m[4].endLine;
    }
    EXPECT_EQ(m[0].host.members[place].peer == 4, c.seated) << how;
    if (c.knock == ItsSecret) {
      EXPECT_EQ(m[4].guest.secret, secret) << "it keeps the secret it had";
      ASSERT_FALSE(m[0].lines.empty());
      EXPECT_EQ(m[0].lines.back(), "machine " + std::to_string(place + 1) + " is back (direct)");
    }
  }
}

// A player and a watcher cut off for 8 seconds knock again by themselves and, once their
// links are back, are welcomed into their own places: the player into its seat, the
// watcher into a watcher's place, each sent the game again.
TEST(NetSession, MachinesCutOffComeBackByThemselves) {
  Machines m;
  m.Add("");
  m.Add("ABCDEF");
  m.Add("ABCDEF", 42, 5, true);
  m.Steps(30);
  ASSERT_TRUE(m[1].loaded && m[2].loaded && m[2].guest.watching);
  const int place = m[1].me;
  m.cut[1] = m.cut[2] = true;
  m.Steps(8000 / 16);
  for (int k : {1, 2}) {
    EXPECT_EQ(StatusLine(m[k]), "reconnecting\u2026") << k;
    EXPECT_EQ(m[k].ended, Ended::No) << k;
  }
  EXPECT_TRUE(m[0].host.members[place].away);
  m.cut[1] = m.cut[2] = false;
  auto back = [&](int k) { return m[k].loaded && !m[k].guest.reconnecting; };
  for (uint32_t i = 0; i < 2 * RedialMs / 16 && !(back(1) && back(2)); ++i) m.Step();
  for (int k : {1, 2}) {
    EXPECT_TRUE(back(k)) << k;
    EXPECT_EQ(m[k].lines.back(), "back in the session (direct)") << k;
  }
  EXPECT_EQ(m[1].me, place);
  EXPECT_FALSE(m[0].host.members[place].left);
  EXPECT_TRUE(m[2].guest.watching);
  EXPECT_EQ(m[0].host.watchers[0].used + m[0].host.watchers[1].used, 1) << "one place a watcher";
}

// Every machine submits its own pattern of input each step; every machine must be
// handed the same frames, each carrying exactly what each machine sent for it.
// Packets from a machine not in the session, or from an earlier start, change nothing.
TEST(NetSession, StrangersAndStalePacketsAreDroppedAndCounted) {
  Machines m;
  m.Add("");
  m.Add("ABCDEF");
  m.Steps(20);
  ASSERT_EQ(m[0].machines, 2);
  Message frames{.epoch = m[0].epoch, .body = Inputs{}};
  std::get<Inputs>(frames.body).count = 3;
  std::get<Inputs>(frames.body).frames[0].raw.keys = 1;
  uint8_t bytes[MaxPacketBytes];
  const size_t n = Encode(frames, bytes);
  const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const long before = m[0].dropped;
  for (int i = 0; i < 1000; ++i) {
    Receive(m[0], 99, bytes, n, m.now);        // a stranger's input
    Receive(m[0], 99, junk, sizeof junk, m.now);  // and noise
  }
  EXPECT_EQ(m[0].dropped, before + 2000);
  EXPECT_EQ(m[0].host.members[1].inputEnd, 0u) << "nothing of the stranger's counted as the guest's";
  EXPECT_TRUE(m[0].outbox.empty()) << "no answer to a stranger";
  // The guest's own input from an earlier start is ignored too.
  frames.epoch = m[0].epoch - 1;
  const size_t stale = Encode(frames, bytes);
  Receive(m[0], 1, bytes, stale, m.now);
  EXPECT_EQ(m[0].host.members[1].inputEnd, 0u);
}

TEST(NetSession, EveryMachineGetsTheSameFramesOverABadLink) {
  const LinkConditions links[] = {{0, 0, 0, 0}, {50, 10, 5, 2}, {125, 30, 20, 5}};
  for (const LinkConditions& link : links) {
    Machines m;
    m.relay.link = link;
    m.Add("");
    for (int k = 1; k < 4; ++k) m.Add("ABCDEF");
    m.Steps(200);
    ASSERT_EQ(m[0].machines, 4) << link.lossPercent;
    std::vector<std::vector<FrameRecord>> got(4);
    for (int step = 0; step < 1200; ++step) {
      m.Step();
      for (int k = 0; k < 4; ++k) {
        MachineInput in;
        const int me = m[k].me;  // the order the host heard them in
        in.raw.keys = (m[k].localEnd * 7 + static_cast<uint32_t>(me)) % 5 == 0 ? 1u << (me + 1) : 0;
        // Two machines with four pads each, every one pressed: frames that do not all fit one packet.
        in.raw.padCount = me % 2 ? 4 : 0;
        for (int p = 0; p < 4 && me % 2; ++p) in.raw.pads[p] = 0x3000 | static_cast<int>(m[k].localEnd % 63 + 1);
        FrameRecord r;
        if (NextFrame(m[k], in, r)) got[k].push_back(r);
        m.relay.Collect(k, m[k], m.now);
      }
    }
    for (int k = 0; k < 4; ++k) {
      // At 250 ms round trips with a fifth of the packets lost, play still moves.
      EXPECT_GT(got[k].size(), 900u) << "machine " << k << " at " << link.lossPercent << "% loss";
      const size_t n = std::min(got[0].size(), got[k].size());
      for (size_t f = 0; f < n; ++f) {
        ASSERT_EQ(got[k][f].frame, f);
        for (int j = 0; j < 4; ++j) {
          ASSERT_EQ(got[k][f].m[j], got[0][f].m[j]) << "machine " << k << " frame " << f << " column " << j;
          // The first frames went on without the guests that had just joined.
          const uint32_t keys = (f * 7 + static_cast<uint32_t>(j)) % 5 == 0 ? 1u << (j + 1) : 0;
          if (f >= 600) {
            ASSERT_EQ(got[k][f].m[j].raw.keys, keys) << "frame " << f << " of machine " << j;
          }
        }
      }
    }
  }
}

// Four machines with four pads each, every button held: the frames a guest still needs
// do not all fit one packet, so they go over in parts.
TEST(NetSession, BusyFramesThatDoNotFitOnePacketGoInParts) {
  Machines m;
  m.Add("");
  for (int k = 1; k < 4; ++k) m.Add("ABCDEF");
  m.Steps(30);
  ASSERT_EQ(m[0].machines, 4);
  MachineInput busy;
  busy.raw.padCount = 4;
  for (int p = 0; p < 4; ++p) busy.raw.pads[p] = 0x3fff;
  // The guests' input reaches the host first: machines that have just joined are not
  // waited for until it has.
  for (int k = 3; k >= 0; --k) {
    for (int f = 0; f < 40; ++f) SubmitInput(m[k], busy, m[k].localEnd, 1);
    m.Steps(k == 1 ? 10 : 0);
  }
  m.Steps(20);
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(m[k].recordsEnd, 40u) << "machine " << k;
    EXPECT_EQ(m[k].records[39].m[3], busy);
  }
}

// A silent guest is away: play goes on without it, its place kept for it a minute. A
// silent host is knocked at for a minute, through fresh connections, before its guests
// play on alone.
TEST(NetSession, ASilentGuestIsAwayAndASilentHostIsKnockedAtForAMinute) {
  Machines m;
  m.Add("");
  m.Add("ABCDEF");
  m.Add("ABCDEF");
  m.Steps(100);
  ASSERT_EQ(m[0].machines, 3);
  auto play = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      m.Step();
      for (int k = 0; k < 3; ++k) {
        if (!m.alive[k]) continue;
        MachineInput in;
        in.raw.padCount = 1;
        FrameRecord r;
        NextFrame(m[k], in, r);
        m.relay.Collect(k, m[k], m.now);
      }
    }
  };
  play(100);
  m.alive[2] = false;
  const uint32_t before = m[0].recordsEnd;
  play(SilenceMs / 16 + 60);
  EXPECT_TRUE(m[0].host.members[2].left && m[0].host.members[2].away);
  EXPECT_GT(m[0].recordsEnd, before + 30) << "play goes on without the silent guest";
  const FrameRecord last = m[0].records[(m[0].recordsEnd - 1) % Ring];
  EXPECT_TRUE(last.m[2].left);
  EXPECT_EQ(last.m[2].raw.padCount, 1) << "a gone machine keeps its pad slots";
  EXPECT_EQ(FirstSlot(last, 2), 2);
  ASSERT_FALSE(m[0].lines.empty());
  EXPECT_EQ(m[0].lines.back(), "machine 3 is away; its seats go to the computer until it is back");
  EXPECT_NE(StatusLine(m[0]).find("3 guest away"), std::string::npos) << StatusLine(m[0]);
  play((AwayLimitMs - SilenceMs) / 16);
  EXPECT_EQ(m[0].lines.back(), "machine 3 is gone; its place is free for another");
  EXPECT_FALSE(m[0].host.members[2].away);

  m.alive[0] = false;
  play(SilenceMs / 16 + 10);
  EXPECT_EQ(m[1].ended, Ended::No);
  EXPECT_EQ(StatusLine(m[1]), "reconnecting\u2026");
  EXPECT_EQ(m[1].lines.back(), "reconnecting\u2026");
  const uint32_t redials = m[1].guest.redials;
  EXPECT_GE(redials, 1u) << "the dead connection is dropped";
  play(ReconnectForMs / 16 + 10);
  EXPECT_GT(m[1].guest.redials, redials) << "and dialled again while nothing answers";
  EXPECT_EQ(m[1].ended, Ended::HostGone);
  EXPECT_EQ(m[1].endLine, "the host stopped answering; playing on alone");
}

TEST(NetSession, MergeActsAsOneMachine) {
  FrameRecord r;
  r.machines = 3;
  r.m[0].raw.keys = 1u << 3;
  r.m[0].raw.padCount = 1;
  r.m[0].raw.pads[0] = 0x20;
  r.m[1].raw.keys = 1;  // Esc
  r.m[2].raw.padCount = 2;
  r.m[2].raw.pads[0] = 0x1;
  r.m[2].raw.pads[1] = 0x2;
  bool myEsc = true;
  shell::RawInput in = Merge(r, PadDeal{}, 0, false, myEsc);
  EXPECT_EQ(in.keys, 1u | 1u << 3) << "anyone's Esc counts off the title";
  EXPECT_FALSE(myEsc);
  EXPECT_EQ(in.padCount, 3);
  EXPECT_EQ(in.pads[0], 0x20);
  EXPECT_EQ(in.pads[1], 0x1) << "the second machine has no pads: the third's follow the host's";
  EXPECT_EQ(in.pads[2], 0x2);
  EXPECT_EQ(in.padSlotsUsed, 0x7);
  in = Merge(r, PadDeal{}, 0, true, myEsc);
  EXPECT_EQ(in.keys, 1u << 3) << "on the title nobody's Esc reaches the game";
  EXPECT_FALSE(myEsc);
  Merge(r, PadDeal{}, 1, true, myEsc);
  EXPECT_TRUE(myEsc) << "the one who pressed it leaves";
}

TEST(NetSession, PadsGoOutPackedIntoTheFirstSlots) {
  shell::RawInput local;
  local.pads[0] = 0x4;  // a slot whose pad is gone may still read
  local.pads[1] = 0x20;
  local.pads[3] = 0x1;
  local.padSlotsUsed = 0xa;  // slots 2 and 4
  local.padCount = 2;
  const shell::RawInput out = PackPads(local);
  EXPECT_EQ(out.padCount, 2);
  EXPECT_EQ(out.padSlotsUsed, 0x3);
  EXPECT_EQ(out.pads[0], 0x20);
  EXPECT_EQ(out.pads[1], 0x1);
  EXPECT_EQ(out.pads[2] | out.pads[3], 0);
}

// The same handshake and frames over real UDP on the loopback interface.
TEST(NetSession, AGuestJoinsOverEnetOnLoopback) {
  const uint16_t port = static_cast<uint16_t>(20000 + getpid() % 20000);
  EnetLink hostLink, guestLink;
  std::string error;
  ASSERT_TRUE(OpenHost(hostLink, port, error)) << error;
  ASSERT_TRUE(OpenGuest(guestLink, "127.0.0.1", port, error)) << error;
  auto host = std::make_unique<Session>(), guest = std::make_unique<Session>();
  uint32_t now = 0;
  StartHost(*host, "QWERTY", {1}, 5, now);
  StartGuest(*guest, "QWERTY", {1}, now);
  int frames = 0;
  for (int i = 0; i < 400 && frames < 60; ++i) {
    now += 5;
    Pump(hostLink, *host, now, 1);
    Pump(guestLink, *guest, now, 1);
    StandInForTheGame(*host);
    StandInForTheGame(*guest);
    Tick(*host, now);
    Tick(*guest, now);
    FrameRecord r;
    NextFrame(*host, MachineInput{}, r);
    if (NextFrame(*guest, MachineInput{}, r)) ++frames;
    Flush(hostLink, *host);
    Flush(guestLink, *guest);
  }
  EXPECT_EQ(host->machines, 2);
  EXPECT_EQ(frames, 60);
  Leave(*guest);
  Flush(guestLink, *guest);
  for (int i = 0; i < 50 && !host->host.members[1].left; ++i) Pump(hostLink, *host, now, 5);
  EXPECT_TRUE(host->host.members[1].left);
  Close(guestLink);
  Close(hostLink);
}

// Connections that join nothing do not keep ENet's few places: a refused guest is let
// go with its refusal, and a stranger that says nothing after a few seconds.
TEST(NetSession, StrangersDoNotKeepTheHostsConnections) {
  const uint16_t port = static_cast<uint16_t>(20000 + (getpid() + 7) % 20000);
  EnetLink hostLink, wrongLink, silentLink;
  std::string error;
  ASSERT_TRUE(OpenHost(hostLink, port, error)) << error;
  ASSERT_TRUE(OpenGuest(wrongLink, "127.0.0.1", port, error)) << error;
  ASSERT_TRUE(OpenGuest(silentLink, "127.0.0.1", port, error)) << error;
  auto host = std::make_unique<Session>(), wrong = std::make_unique<Session>(), silent = std::make_unique<Session>();
  uint32_t now = 0;
  StartHost(*host, "QWERTY", {1}, 5, now);
  StartGuest(*wrong, "QWERTX", {1}, now);
  StartGuest(*silent, "QWERTY", {1}, now);
  auto run = [&](int passes, uint32_t step) {
    for (int i = 0; i < passes; ++i) {
      now += step;
      Pump(hostLink, *host, now, 1);
      Pump(wrongLink, *wrong, now, 1);
      Pump(silentLink, *silent, now, 1);  // the silent one never ticks: no hello
      Tick(*host, now);
      Tick(*wrong, now);
      Flush(hostLink, *host);
      Flush(wrongLink, *wrong);
    }
  };
  run(100, 5);
  EXPECT_EQ(wrong->ended, Ended::Refused);
  EXPECT_EQ(ConnectedPeers(hostLink), 1) << "the refused guest is let go; the silent one still has its grace";
  run(10, StrangerGraceMs / 5);
  run(100, 5);
  EXPECT_EQ(ConnectedPeers(hostLink), 0);
  EXPECT_EQ(host->machines, 1);
  for (EnetLink* l : {&wrongLink, &silentLink, &hostLink}) Close(*l);
}

// Forty connections from another address that complete ENet's handshake and say
// nothing, each opened again as soon as the host lets it go, leave room for a real
// guest; so does a wrong code knocking again and again.
TEST(NetSession, StrangersFromAnotherAddressCannotLockOutARealGuest) {
  const uint16_t port = static_cast<uint16_t>(20000 + (getpid() + 13) % 20000);
  EnetLink hostLink;
  std::string error;
  ASSERT_TRUE(OpenHost(hostLink, port, error)) << error;
  auto host = std::make_unique<Session>();
  uint32_t now = 0;
  StartHost(*host, "QWERTY", {1}, 5, now);
  ENetAddress target{};
  enet_address_set_host_ip(&target, "127.0.0.1");
  target.port = port;
  // A guest's link from a source address of its own.
  auto openFrom = [&](EnetLink& link, const char* address) {
    ENetAddress from{};
    enet_address_set_host_ip(&from, address);
    link.host = enet_host_create(&from, 1, 1, 0, 0);
    link.server = link.host ? enet_host_connect(link.host, &target, 1, 0) : nullptr;
    if (link.server) link.server->data = nullptr;
    return link.server != nullptr;
  };
  std::vector<ENetHost*> strangers;
  for (int i = 0; i < 40; ++i) {
    EnetLink stranger;
    ASSERT_TRUE(openFrom(stranger, "127.0.0.2"));  // loopback too, but another address
    strangers.push_back(stranger.host);
  }
  auto pumpStrangers = [&] {
    for (ENetHost* h : strangers) {
      ENetEvent e;
      while (enet_host_service(h, &e, 0) > 0)
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) enet_host_connect(h, &target, 1, 0);  // straight back
    }
  };
  auto runHost = [&](int passes, uint32_t step) {
    for (int i = 0; i < passes; ++i) {
      now += step;
      Pump(hostLink, *host, now, 1);
      pumpStrangers();
      Tick(*host, now);
      Flush(hostLink, *host);
    }
  };
  runHost(100, 20);  // every stranger has had its go, and holds on
  EXPECT_LE(ConnectedPeers(hostLink), StrangersPerAddress);

  EnetLink wrongLink, guestLink;
  auto wrong = std::make_unique<Session>(), guest = std::make_unique<Session>();
  auto runAll = [&](int passes) {
    for (int i = 0; i < passes; ++i) {
      now += 10;
      Pump(hostLink, *host, now, 1);
      pumpStrangers();
      for (auto [link, session] : {std::pair{&guestLink, guest.get()}, std::pair{&wrongLink, wrong.get()}}) {
        if (!link->host) continue;
        Pump(*link, *session, now, 1);
        Tick(*session, now);
        Flush(*link, *session);
      }
      Tick(*host, now);
      Flush(hostLink, *host);
    }
  };
  ASSERT_TRUE(openFrom(guestLink, "127.0.0.1"));
  StartGuest(*guest, "QWERTY", {1}, now);
  runAll(200);
  EXPECT_TRUE(guest->started) << guest->endLine;
  EXPECT_EQ(host->machines, 2);

  // A wrong code from a third address, knocking again at once each time: one refusal,
  // then the address is ignored for a while.
  host->lines.clear();
  int refusals = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {  // 8 seconds of knocking
    Close(wrongLink);
    ASSERT_TRUE(openFrom(wrongLink, "127.0.0.3"));
    StartGuest(*wrong, "QWERTX", {1}, now);
    runAll(40);
    refusals += wrong->ended == Ended::Refused && wrong->endLine.find("code is wrong") != std::string::npos;
  }
  // Refused after 0, 1, 3 and 7 seconds: waits of 1, 2 and 4 seconds between.
  EXPECT_GE(refusals, 1);
  EXPECT_LE(refusals, 4);
  EXPECT_LE(host->lines.size(), 4u) << "the refusals of one address are not told again and again";
  EXPECT_TRUE(guest->started && guest->ended == Ended::No);
  for (ENetHost* h : strangers) enet_host_destroy(h);
  for (EnetLink* l : {&wrongLink, &guestLink, &hostLink}) Close(*l);
}

// Machines through a relay all come from its address: a wrong code knocking through it
// is kept away by its port, and a relayed guest on another port joins.
TEST(NetSession, AWrongHelloThroughTheRelayDoesNotLockOutAnotherRelayedGuest) {
  const uint16_t port = static_cast<uint16_t>(20000 + (getpid() + 19) % 20000);
  EnetLink hostLink, wrongLink, guestLink;
  std::string error;
  ASSERT_TRUE(OpenHost(hostLink, port, error)) << error;
  // Each from a port of its own on the loopback, which the host takes for the relay's.
  auto openRelayed = [&](EnetLink& link) {
    ENetAddress address{}, target{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    link.host = enet_host_create(&address, 1, 1, 0, 0);
    if (!link.host) return false;
    hostLink.routes.emplace_back(0x7f000001ull << 16 | link.host->address.port, "via relay");
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = port;
    link.server = enet_host_connect(link.host, &target, 1, 0);
    if (link.server) link.server->data = nullptr;
    return link.server != nullptr;
  };
  auto host = std::make_unique<Session>(), wrong = std::make_unique<Session>(), guest = std::make_unique<Session>();
  uint32_t now = 0;
  StartHost(*host, "QWERTY", {1}, 5, now);
  auto run = [&](int passes, bool withGuest) {
    for (int i = 0; i < passes; ++i) {
      now += 10;
      Pump(hostLink, *host, now, 1);
      for (auto [link, session] : {std::pair{&wrongLink, wrong.get()}, std::pair{&guestLink, guest.get()}}) {
        if (!link->host || (session == guest.get() && !withGuest)) continue;
        Pump(*link, *session, now, 1);
        Tick(*session, now);
        Flush(*link, *session);
      }
      Tick(*host, now);
      Flush(hostLink, *host);
    }
  };
  ASSERT_TRUE(openRelayed(wrongLink));
  StartGuest(*wrong, "QWERTX", {1}, now);
  run(100, false);
  ASSERT_EQ(wrong->ended, Ended::Refused) << wrong->endLine;
  ASSERT_TRUE(openRelayed(guestLink));
  const uint32_t loopback = ENET_HOST_TO_NET_32(0x7f000001);
  EXPECT_NE(KeyOf(hostLink, loopback, wrongLink.host->address.port), KeyOf(hostLink, loopback, guestLink.host->address.port));
  EXPECT_EQ(KeyOf(hostLink, loopback, 1), KeyOf(hostLink, loopback, 2)) << "directly, an address is one";
  StartGuest(*guest, "QWERTY", {1}, now);
  run(100, true);
  EXPECT_TRUE(guest->started && guest->ended == Ended::No) << guest->endLine;
  EXPECT_EQ(host->machines, 2);
  EXPECT_NE(host->lines.back().find("via relay"), std::string::npos) << host->lines.back();
  for (EnetLink* l : {&wrongLink, &guestLink, &hostLink}) Close(*l);
}

}  // namespace
