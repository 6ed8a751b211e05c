// A game's side of the coordinator on the loopback, with a test socket playing the
// coordinator and the other machine: only the coordinator's address is believed, an
// introduction needs the host's key and is punched a few times only, a forgotten host
// registers again under its own invite, and a guest goes from punching to the relay when
// no punch comes back.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "net/parse_port.h"
#include "net/rendezvous.h"

namespace {

using namespace net;

constexpr uint32_t Loopback = 0x7f000001;

// A UDP socket of the test's on the loopback.
struct Socket {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  Endpoint at;
  Socket() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(Loopback);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    at = {Loopback, ntohs(a.sin_port)};
  }
  ~Socket() { close(fd); }
  void Send(const Endpoint& to, const CoordMessage& m) const {
    uint8_t b[CoordMaxBytes];
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(to.address);
    a.sin_port = htons(to.port);
    sendto(fd, b, EncodeCoord(m, b), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // Every message that came within `ms`, with where it came from.
  std::vector<std::pair<Endpoint, CoordMessage>> Take(int ms = 50) const {
    std::vector<std::pair<Endpoint, CoordMessage>> all;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
      uint8_t b[2048];
      sockaddr_in a{};
      socklen_t n = sizeof a;
      const ssize_t got = recvfrom(fd, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&a), &n);
      CoordMessage m;
      if (got > 0 && DecodeCoord(b, static_cast<size_t>(got), m) == CoordDecoded::Ok)
        all.emplace_back(Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)}, m);
      ms = 5;
    }
    return all;
  }
};

struct RendezvousTest : ::testing::Test {
  EnetLink link;
  Rendezvous r;
  Session session;
  Socket coordinator, other;
  uint32_t now = 1000;
  Endpoint mine;  // the link's port

  void TearDown() override {
    EndRendezvous(r, link);
    Close(link);
  }
  // The transport turned once, then the rendezvous.
  void Step(uint32_t advanceMs = 10) {
    now += advanceMs;
    Pump(link, session, now, 5);
    StepRendezvous(r, link, now);
  }
  // As host: registered, with `key`; returns the invite id.
  std::string Host(uint64_t key) {
    std::string error;
    const uint16_t port = static_cast<uint16_t>(61000 + getpid() % 4000);  // apart from other tests' ports
    EXPECT_TRUE(OpenHost(link, port, error)) << error;
    mine = {Loopback, port};
    StartRegistering(r, link, coordinator.at, "ABCDEF", "WXYZ23", 0, now);
    auto in = coordinator.Take();
    EXPECT_EQ(in.size(), 1u);
    EXPECT_EQ(TypeOf(in[0].second), CoordType::Register);
    coord::Registered a{.nonce = std::get<coord::Register>(in[0].second).nonce, .key = key};
    std::memcpy(a.invite, "QWERTYUPAS", InviteIdLength);
    coordinator.Send(mine, a);
    for (int i = 0; i < 20 && !r.registered; ++i) Step();
    return "QWERTYUPAS";
  }
};

TEST_F(RendezvousTest, TheHostBelievesOnlyItsCoordinatorAndKeepsItsInviteWhenForgotten) {
  std::string error;
  const uint16_t port = static_cast<uint16_t>(61000 + getpid() % 4000);  // apart from other tests' ports
  ASSERT_TRUE(OpenHost(link, port, error)) << error;
  StartRegistering(r, link, coordinator.at, "ABCDEF", "WXYZ23", 0, now);
  auto in = coordinator.Take();
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(std::get<coord::Register>(in[0].second).cookie, 0u);
  // The coordinator's cookie: the Register goes again at once, with it.
  const uint64_t nonce = std::get<coord::Register>(in[0].second).nonce;
  coordinator.Send({Loopback, port}, coord::Cookie{.nonce = nonce, .cookie = 0xc00c1e});
  for (int i = 0; i < 3; ++i) Step();
  in = coordinator.Take();
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(TypeOf(in[0].second), CoordType::Register);
  EXPECT_EQ(std::get<coord::Register>(in[0].second).cookie, 0xc00c1eu);
  coord::Registered a{.nonce = std::get<coord::Register>(in[0].second).nonce, .key = 5};
  std::memcpy(a.invite, "QWERTYUPAS", InviteIdLength);
  other.Send({Loopback, port}, a);  // the right nonce from another port: not the coordinator
  a.nonce ^= 1;
  coordinator.Send({Loopback, port}, a);  // the coordinator's port, another nonce
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_FALSE(r.registered);
  a.nonce ^= 1;
  coordinator.Send({Loopback, port}, a);
  for (int i = 0; i < 10 && !r.registered; ++i) Step();
  ASSERT_TRUE(r.registered);
  EXPECT_EQ(r.invite, "QWERTYUPASABCDEF") << "the coordinator's id, then the session code";
  ASSERT_GE(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[r.lines.size() - 2], "invite code QWERT-YUPAS-ABCDEF");
  EXPECT_EQ(r.lines.back(), "watch invite code QWERT-YUPAS-WXYZ23");

  Step(KeepAliveEveryMs);
  in = coordinator.Take();
  ASSERT_FALSE(in.empty());
  EXPECT_EQ(TypeOf(in.back().second), CoordType::KeepAlive);
  EXPECT_EQ(std::get<coord::KeepAlive>(in.back().second).key, 5u);

  // Forged word that the coordinator forgot: a refusal without proof, a cookie that does
  // not name the key, the right one from elsewhere. None changes anything.
  coordinator.Send({Loopback, port}, coord::Refused{.reason = CoordRefusal::UnknownInvite});
  coord::Cookie lost{.nonce = 6};
  coordinator.Send({Loopback, port}, lost);
  lost.nonce = 5;
  other.Send({Loopback, port}, lost);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_TRUE(r.registered);
  EXPECT_TRUE(coordinator.Take().empty());

  // The coordinator's own answer to a keep-alive, naming the key: it started again. The
  // host registers the same id with its key, and the code friends hold stays.
  lost.cookie = 0xbeef;
  coordinator.Send({Loopback, port}, lost);
  for (int i = 0; i < 10 && r.registered; ++i) Step();
  EXPECT_FALSE(r.registered);
  in = coordinator.Take();
  ASSERT_FALSE(in.empty());
  ASSERT_EQ(TypeOf(in.back().second), CoordType::Register);
  const coord::Register again = std::get<coord::Register>(in.back().second);
  EXPECT_EQ(std::string(again.invite, InviteIdLength), "QWERTYUPAS");
  EXPECT_EQ(again.key, 5u);
  EXPECT_EQ(again.cookie, 0xbeefu);
  // A silent coordinator is asked again and again, ever more slowly, never given up on.
  int asked = 0;
  for (int i = 0; i < 200; ++i) {
    Step(1000);
    asked += static_cast<int>(coordinator.Take(0).size());
  }
  EXPECT_TRUE(r.on);
  EXPECT_GE(asked, 8);
  EXPECT_LE(asked, 40);
  Step(1000);
  in = coordinator.Take();
  a.nonce = in.empty() ? again.nonce : std::get<coord::Register>(in.back().second).nonce;
  coordinator.Send({Loopback, port}, a);
  for (int i = 0; i < 10 && !r.registered; ++i) Step();
  ASSERT_TRUE(r.registered);
  EXPECT_EQ(r.invite, "QWERTYUPASABCDEF");
  EXPECT_EQ(r.lines.back(), "the coordinator has this session again; the invite code stays the same");
}

TEST_F(RendezvousTest, OnlyAnIntroductionWithTheHostsKeyIsPunchedAndAnAnswerMarksTheRoute) {
  Host(77);
  ASSERT_TRUE(r.registered);
  coordinator.Take();
  coord::Incoming incoming{.token = 1234, .key = 78, .route = CoordRoute::Punch, .peer = other.at};  // a forged key
  coordinator.Send(mine, incoming);
  for (int i = 0; i < 20; ++i) Step(PunchEveryMs);
  EXPECT_TRUE(other.Take().empty()) << "a stranger was punched";

  incoming.key = 77;
  coordinator.Send(mine, incoming);
  for (int i = 0; i < 5; ++i) Step(PunchEveryMs);
  auto punches = other.Take();
  ASSERT_GE(punches.size(), 3u);
  for (int i = 0; i < 80; ++i) Step(PunchEveryMs);
  const auto later = other.Take();
  EXPECT_EQ(punches.size() + later.size(), static_cast<size_t>(HostPunches)) << "a few punches, then no more";
  const CoordMessage punched = coord::Punch{.token = 1234, .side = 0};
  for (const auto& sent : punches) EXPECT_EQ(sent.second, punched);
  // The guest's punch comes from a port the coordinator did not see: that is the way.
  Socket guestElsewhere;
  guestElsewhere.Send(mine, coord::Punch{.token = 1234, .side = 1});
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_FALSE(guestElsewhere.Take().empty()) << "answered";
  const uint64_t key = static_cast<uint64_t>(guestElsewhere.at.address) << 16 | guestElsewhere.at.port;
  bool marked = false;
  for (const auto& [k, route] : link.routes) marked |= k == key && route == "punched";
  EXPECT_TRUE(marked);
}

TEST_F(RendezvousTest, AGuestWhosePunchesGoUnansweredTakesTheRelay) {
  std::string error;
  ASSERT_TRUE(OpenGuestSocket(link, error)) << error;
  StartJoining(r, link, coordinator.at, "QWERTYUPAS", now);
  auto in = coordinator.Take();
  ASSERT_EQ(in.size(), 1u);
  ASSERT_EQ(TypeOf(in[0].second), CoordType::Join);
  const Endpoint guestAt = in[0].first;
  // The host, which never answers.
  const coord::Introduce intro{
      .nonce = std::get<coord::Join>(in[0].second).nonce, .token = 99, .route = CoordRoute::Punch, .peer = other.at};
  coordinator.Send(guestAt, intro);
  for (int i = 0; i < 5; ++i) Step(PunchEveryMs);
  EXPECT_EQ(r.phase, JoinPhase::Punching);
  EXPECT_GE(other.Take().size(), 3u) << "punches to the host";
  for (int i = 0; i < 30 && r.phase == JoinPhase::Punching; ++i) Step(PunchEveryMs);
  ASSERT_EQ(r.phase, JoinPhase::Relaying);
  Step(CoordResendMs);
  in = coordinator.Take();
  ASSERT_FALSE(in.empty());
  EXPECT_EQ(in.back().second, CoordMessage(coord::RelayAsk{.token = 99}));

  Socket relay;  // the coordinator's relay port: on the coordinator's address
  coordinator.Send(guestAt, coord::RelayOffer{.token = 99, .key = 4242, .port = relay.at.port});
  for (int i = 0; i < 5; ++i) Step(BindEveryMs);
  auto binds = relay.Take();
  ASSERT_FALSE(binds.empty());
  EXPECT_EQ(binds[0].second, CoordMessage(coord::RelayBind{.key = 4242, .side = 1}));
  coord::RelayBound bound{.key = 4242, .side = 1, .both = false};  // the host is not there yet
  relay.Send(guestAt, bound);
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(r.phase, JoinPhase::Relaying);
  bound.both = true;
  other.Send(guestAt, bound);  // not from the relay
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(r.phase, JoinPhase::Relaying);
  relay.Send(guestAt, bound);
  for (int i = 0; i < 5 && r.phase != JoinPhase::Ready; ++i) Step();
  ASSERT_EQ(r.phase, JoinPhase::Ready);
  EXPECT_EQ(r.route, "via relay");
  EXPECT_EQ(r.reached, relay.at);
}

TEST_F(RendezvousTest, AGuestWithAnUnknownInviteCodeIsToldSo) {
  std::string error;
  ASSERT_TRUE(OpenGuestSocket(link, error)) << error;
  StartJoining(r, link, coordinator.at, "QWERTYUPAS", now);
  auto in = coordinator.Take();
  ASSERT_EQ(in.size(), 1u);
  const uint64_t nonce = std::get<coord::Join>(in[0].second).nonce;
  coordinator.Send(in[0].first, coord::Refused{.nonce = nonce, .reason = CoordRefusal::UnknownInvite});
  for (int i = 0; i < 10 && r.phase == JoinPhase::Asking; ++i) Step();
  EXPECT_EQ(r.phase, JoinPhase::Failed);
  EXPECT_NE(r.error.find("no session has that invite code"), std::string::npos) << r.error;
}

TEST(InviteCodes, AreReadWhateverTheCaseAndDashesAndShownGrouped) {
  EXPECT_EQ(ReadInviteCode("qwert-yupas-abcdef"), "QWERTYUPASABCDEF");
  EXPECT_EQ(ReadInviteCode("QWERTYUPASABCDEF"), "QWERTYUPASABCDEF");
  for (const char* no : {"QWERTYUPASABCDE", "QWERTYUPASABCDEFG", "QWERTYUPASABCDE1", "host.example.org",
                         "QWERTYUPASABCDE:", ""})
    EXPECT_EQ(ReadInviteCode(no), "") << no;
  EXPECT_EQ(ShowInviteCode("QWERTYUPASABCDEF"), "QWERT-YUPAS-ABCDEF");
}

// The way a machine came is named where the player reads who is there: the host's join
// line, and after "; " on the status line, only the ways other than direct.
TEST(Routes, AreNamedInTheJoinLineAndTheStatusLine) {
  Session host, guest;
  StartHost(host, "ABCDEF", {7}, 42, 0);
  StartGuest(guest, "ABCDEF", {7}, 0);
  NoteRoute(host, 5, "via relay");  // the transport's peer 5 came through the relay
  NoteRoute(guest, 0, "punched");
  for (uint32_t now = 16; now < 2000 && !guest.started; now += 16) {
    Tick(guest, now);
    for (const Outgoing& out : guest.outbox) Receive(host, 5, out.bytes.data(), out.bytes.size(), now);
    guest.outbox.clear();
    Tick(host, now);
    for (const Outgoing& out : host.outbox) Receive(guest, 0, out.bytes.data(), out.bytes.size(), now);
    host.outbox.clear();
  }
  ASSERT_TRUE(guest.started);
  ASSERT_FALSE(host.lines.empty());
  EXPECT_EQ(host.lines.back(), "machine 2 joined (via relay)");
  guest.loaded = true;  // the game layer takes the host's game in; here there is none to take
  const std::string hostLine = StatusLine(host), guestLine = StatusLine(guest);
  EXPECT_EQ(hostLine.substr(hostLine.find(';')), "; 2 via relay") << hostLine;
  EXPECT_EQ(guestLine.substr(guestLine.find(';')), "; 1 punched") << guestLine;
  Session alone;
  StartHost(alone, "ABCDEF", {7}, 42, 0);
  EXPECT_EQ(StatusLine(alone).find(';'), std::string::npos) << "nothing to name";
}

}  // namespace

// The game's --port and HOST:PORT, the coordinator's --port and --relay-ports, and the
// coordinator's address all read a port so; a refused one leaves the value as it was.
TEST(ParsePort, OneTo65535InPlainDigitsOnly) {
  const struct {
    const char* text;
    int port;  // 0: refused
  } cases[] = {{"1", 1},  {"65535", 65535}, {"07777", 7777}, {"0", 0},   {"65536", 0}, {"123456", 0},
               {"", 0},   {"+80", 0},       {"-1", 0},       {" 80", 0}, {"80 ", 0},   {"8o", 0}};
  for (const auto& c : cases) {
    uint16_t port = 4321;
    EXPECT_EQ(ParsePort(c.text, port), c.port != 0) << c.text;
    EXPECT_EQ(port, c.port != 0 ? c.port : 4321) << c.text;
  }
}
