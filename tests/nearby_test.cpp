// Games nearby: the query and answer bytes, the host's rules for answering (only its own
// networks, never more than was asked, a few times a second to an address, never a
// code), and a scan that finds a real host link on the loopback and forgets it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/nearby.h"
#include "net/session.h"

namespace {

using namespace net;

constexpr uint32_t Loopback = 0x7f000001;

std::string Hex(const uint8_t* b, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {digits[b[i] >> 4], digits[b[i] & 15]};
  return s;
}

std::vector<uint8_t> Query() {
  std::vector<uint8_t> q(NearbyQueryBytes);
  q.resize(EncodeNearbyQuery(q.data()));
  return q;
}

// The layout is the whole of an answer: there is no place in it for a session code.
TEST(NearbyBytes, QueryAndAnswerHaveTheirLayout) {
  const std::vector<uint8_t> q = Query();
  EXPECT_EQ(Hex(q.data(), q.size()), "ffff4b6e0101" + std::string(2 * (NearbyQueryBytes - 6), '0'));
  EXPECT_TRUE(IsNearbyPacket(q.data(), q.size()));
  EXPECT_FALSE(IsCoordPacket(q.data(), q.size()));
  uint8_t coord[CoordMaxBytes];
  EXPECT_FALSE(IsNearbyPacket(coord, EncodeCoord(coord::Probe{.nonce = 1}, coord)));

  const NearbyAnswer a{.name = "ana@den", .seats = 3, .underway = true, .port = 7777, .instance = 0x01020304};
  uint8_t b[NearbyQueryBytes];
  const size_t n = EncodeNearbyAnswer(a, b);
  // Magic, version, type, seats, under way, port, instance, the name's length and the name.
  EXPECT_EQ(Hex(b, n), "ffff4b6e0102" "03" "01" "611e" "04030201" "07" "616e614064656e");
  NearbyAnswer got;
  ASSERT_TRUE(DecodeNearbyAnswer(b, n, got));
  EXPECT_EQ(got, a);
  // The longest name still leaves the answer no longer than the query.
  const NearbyAnswer longest{.name = std::string(NearbyNameBytes, 'x'), .seats = 3, .port = 1};
  EXPECT_LE(EncodeNearbyAnswer(longest, b), NearbyQueryBytes);
  EXPECT_EQ(EncodeNearbyAnswer({.name = std::string(NearbyNameBytes + 1, 'x'), .port = 1}, b), 0u);
  EXPECT_EQ(EncodeNearbyAnswer({.name = "tab\there", .port = 1}, b), 0u);
}

TEST(NearbyBytes, ABadAnswerIsRefusedWhole) {
  uint8_t good[NearbyQueryBytes];
  const size_t n = EncodeNearbyAnswer({.name = "ana@den", .seats = 2, .port = 7777, .instance = 9}, good);
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b(good, good + n);
    b[at] = value;
    return b;
  };
  // Layout: magic 4, version, type, seats, under way, port 2, instance 4, name length, name.
  std::vector<uint8_t> trailing(good, good + n);
  trailing.push_back('!');
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"another magic", with(3, 'c')},
      {"another version", with(4, 2)},
      {"a query", with(5, 1)},
      {"more seats than machines", with(6, MaxMachines + 1)},
      {"under way neither yes nor no", with(7, 2)},
      {"port 0", [&] { auto b = with(8, 0); b[9] = 0; return b; }()},
      {"a name longer than it says", with(14, 8)},
      {"a name shorter than it says", with(14, 6)},
      {"a name longer than any", with(14, NearbyNameBytes + 1)},
      {"a name not printable", with(15, 0x07)},
      {"trailing bytes", trailing},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    NearbyAnswer a{.name = "kept"};
    EXPECT_FALSE(DecodeNearbyAnswer(c.bytes.data(), c.bytes.size(), a)) << c.what;
    EXPECT_EQ(a.name, "kept") << c.what << ": a refused answer left something behind";
  }
  for (size_t cut = 0; cut < n; ++cut) {
    NearbyAnswer a;
    EXPECT_FALSE(DecodeNearbyAnswer(good, cut, a)) << cut << " bytes";
  }
}

TEST(NearbyBytes, NamesArePrintableAndBounded) {
  EXPECT_EQ(NearbyName("ana@den"), "ana@den");
  EXPECT_EQ(NearbyName("ana\n@d\x1b[31men\xc3\xa9"), "ana?@d?[31men??");
  EXPECT_EQ(NearbyName(std::string(40, 'a')).size(), NearbyNameBytes);
  const std::string mine = MachineName();
  EXPECT_FALSE(mine.empty());
  EXPECT_NE(mine.find('@'), std::string::npos) << mine;
  EXPECT_EQ(NearbyName(mine), mine);
}

TEST(NearbyDnsSd, ATxtRecordIsReadOnlyWholeAndInRange) {
  const struct {
    std::vector<std::string> txt;
    bool read;
  } cases[] = {
      {{"name=ana@den", "seats=3", "underway=1"}, true},
      {{"underway=0", "seats=0", "name=ana@den", "other=kept out"}, true},
      {{"name=ana@den", "seats=3"}, false},
      {{"name=", "seats=3", "underway=0"}, false},
      {{"name=ana@den", "seats=5", "underway=0"}, false},
      {{"name=ana@den", "seats=-1", "underway=0"}, false},
      {{"name=ana@den", "seats=33", "underway=0"}, false},
      {{"name=ana@den", "seats=3", "underway=yes"}, false},
  };
  for (const auto& c : cases) {
    ServiceSeen s{.name = "kept"};
    EXPECT_EQ(ReadTxt(c.txt, s), c.read) << c.txt[0] << " " << c.txt[1];
    if (!c.read) {
      EXPECT_EQ(s.name, "kept");
    }
  }
  ServiceSeen s;
  ASSERT_TRUE(ReadTxt({"name=ana\x1b[2J@" + std::string(40, 'd'), "seats=4", "underway=1"}, s));
  EXPECT_EQ(s.name, "ana?[2J@" + std::string(NearbyNameBytes - 8, 'd'));
  EXPECT_EQ(s.seats, 4);
  EXPECT_TRUE(s.underway);
}

// Without a daemon to talk to, neither side has DNS-SD, and the beacon alone finds games.
TEST(NearbyDnsSd, NoDaemonNoDnsSd) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kolbrin-test-bus", 1);
  EXPECT_EQ(BrowseDnsSd(), nullptr);
  EXPECT_EQ(PublishDnsSd("ana@den", 7777, 3, false), nullptr);
}

// An answerer on 192.168.5.0/24 and the loopback, with no link: AnswerFor alone.
struct AnswererTest : ::testing::Test {
  NearbyAnswerer a;
  uint8_t out[NearbyQueryBytes] = {};
  void SetUp() override {
    a.on = true;
    a.name = "ana@den";
    a.port = 7777;
    a.instance = 5;
    a.subnets = {{0xc0a80502, 0xffffff00, 0xc0a805ff}, {Loopback, 0xff000000, 0}};
    SetNearbyState(a, 2, false);
  }
  size_t Ask(uint32_t from, uint32_t now, std::vector<uint8_t> bytes = Query()) {
    return AnswerFor(a, Datagram{{from, 40000}, std::move(bytes)}, now, out);
  }
};

TEST_F(AnswererTest, AnswersOnlyQueriesFromItsOwnNetworksAndNeverMoreThanWasAsked) {
  const struct {
    const char* what;
    uint32_t from;
    std::vector<uint8_t> bytes;
    bool answered;
  } cases[] = {
      {"a neighbour", 0xc0a80517, Query(), true},
      {"this machine", Loopback, Query(), true},
      {"another loopback address", 0x7f000102, Query(), true},
      {"the next network", 0xc0a80617, Query(), false},
      {"the internet", 0xcb007101, Query(), false},
      {"a short query", 0xc0a80517, [] { auto q = Query(); q.pop_back(); return q; }(), false},
      {"a query with something in its padding", 0xc0a80517, [] { auto q = Query(); q.back() = 1; return q; }(), false},
      {"an answer", 0xc0a80517, [] {
         std::vector<uint8_t> b(NearbyQueryBytes);
         b.resize(EncodeNearbyAnswer({.name = "x", .port = 1}, b.data()));
         return b;
       }(), false},
  };
  uint32_t now = 0;
  for (const auto& c : cases) {
    now += 1000;  // each in a second of its own
    const size_t n = Ask(c.from, now, c.bytes);
    EXPECT_EQ(n != 0, c.answered) << c.what;
    if (!n) continue;
    EXPECT_LE(n, c.bytes.size()) << c.what;
    NearbyAnswer got;
    ASSERT_TRUE(DecodeNearbyAnswer(out, n, got)) << c.what;
    EXPECT_EQ(got, (NearbyAnswer{.name = "ana@den", .seats = 2, .underway = false, .port = 7777, .instance = 5}));
  }
  // One line for the player, however many strangers ask.
  ASSERT_EQ(a.lines.size(), 1u);
  EXPECT_NE(a.lines[0].find("from 192.168.6.23, off this machine's networks"), std::string::npos) << a.lines[0];
  EXPECT_EQ(a.refused, 2);
}

TEST_F(AnswererTest, AnAddressGetsAFewAnswersASecond) {
  int answered = 0;
  for (int i = 0; i < 50; ++i) answered += Ask(0xc0a80517, 1000 + i) != 0;
  EXPECT_EQ(answered, NearbyAnswersPerSecond);
  EXPECT_NE(Ask(0xc0a80518, 1050), 0u) << "another address has its own count";
  EXPECT_EQ(Ask(0xc0a80517, 1999), 0u);
  EXPECT_NE(Ask(0xc0a80517, 2000), 0u) << "a second later it is answered again";
  // Many addresses asking keep the table bounded, and get so many answers in all.
  answered = 0;
  for (uint32_t host = 1; host < 250; ++host) answered += Ask(0xc0a80500 | host, 3000) != 0;
  EXPECT_LE(a.askers.size(), NearbyAskersKept);
  EXPECT_EQ(answered, NearbyAnswersPerSecondInAll);
}

TEST_F(AnswererTest, TheAnswerSaysWhatTheGameSaid) {
  SetNearbyState(a, 0, true);
  NearbyAnswer got;
  ASSERT_TRUE(DecodeNearbyAnswer(out, Ask(Loopback, 1000), got));
  EXPECT_EQ(got.seats, 0);
  EXPECT_TRUE(got.underway);
  SetNearbyState(a, 9, false);  // more than any session has: as many as there are
  ASSERT_TRUE(DecodeNearbyAnswer(out, Ask(Loopback, 2000), got));
  EXPECT_EQ(got.seats, MaxMachines);
}

// A host link on the loopback answers a scan through its one intercept, which still
// sorts the coordinator's datagrams to the rendezvous's inbox; once it stops answering
// the scan forgets it NearbyForgetMs after it last heard it.
TEST(NearbyScan, FindsAHostOnThisMachineAndForgetsItWhenItGoes) {
  EnetLink link;
  std::string error;
  uint16_t port = 0;
  for (int i = 0; i < 20 && port == 0; ++i) {
    const uint16_t p = static_cast<uint16_t>(57000 + (getpid() + i * 97) % 4000);  // apart from other tests' ports
    if (OpenHost(link, p, error)) port = p;
  }
  ASSERT_NE(port, 0) << error;
  NearbyAnswerer answerer;
  StartNearbyAnswerer(answerer, link, "ana@den", port, 0, false);  // nothing published beyond this machine
  SetNearbyState(answerer, 3, false);
  std::vector<Datagram> coordinatorInbox;
  Tap(link, TapKind::Coordinator, &coordinatorInbox);
  Session host;
  StartHost(host, "ABCDEF", {1}, 1, 0);

  // A coordinator's datagram to the same port goes to the rendezvous's inbox alone.
  const int other = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(Loopback);
  to.sin_port = htons(port);
  uint8_t probe[CoordMaxBytes];
  sendto(other, probe, EncodeCoord(coord::Probe{.nonce = 7}, probe), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);

  NearbyScan scan;
  ASSERT_TRUE(StartNearbyScan(scan, 0, error, port)) << error;
  scan.everyNetwork = false;  // nothing leaves the loopback
  uint32_t now = 0;
  std::vector<NearbyGame> heard;
  for (int i = 0; i < 500 && (scan.games.empty() || coordinatorInbox.empty()); ++i) {
    Pump(link, host, now, 2);
    StepNearbyAnswerer(answerer, link, now);
    StepNearbyScan(scan, now);
    heard.insert(heard.end(), scan.fresh.begin(), scan.fresh.end());
    now += 2;
  }
  ASSERT_EQ(scan.games.size(), 1u);
  ASSERT_EQ(heard.size(), 1u) << "a game is fresh once";
  EXPECT_EQ(scan.games[0].name, "ana@den");
  EXPECT_EQ(scan.games[0].port, port);
  EXPECT_EQ(scan.games[0].seats, 3);
  EXPECT_FALSE(scan.games[0].underway);
  ASSERT_EQ(coordinatorInbox.size(), 1u);
  CoordMessage m;
  ASSERT_EQ(DecodeCoord(coordinatorInbox[0].bytes.data(), coordinatorInbox[0].bytes.size(), m), CoordDecoded::Ok);
  EXPECT_EQ(TypeOf(m), CoordType::Probe);
  EXPECT_EQ(host.dropped, 0);

  // The host stops answering; the game stays listed until it has been silent that long.
  EndNearbyAnswerer(answerer, link);
  const uint32_t last = scan.games[0].lastHeardMs;
  for (uint32_t t : {last + 1000, last + NearbyForgetMs}) {
    Pump(link, host, t, 2);
    StepNearbyScan(scan, t);
    EXPECT_EQ(scan.games.size(), 1u) << t - last << " ms after";
  }
  Pump(link, host, last + NearbyForgetMs + 1, 20);
  StepNearbyScan(scan, last + NearbyForgetMs + 1);
  EXPECT_TRUE(scan.games.empty());
  EndNearbyScan(scan);
  Tap(link, TapKind::Coordinator, nullptr);
  Close(link);
  close(other);
}

}  // namespace
