// The coordinator's packets and what it decides, driven by the clock: hostile bytes
// are refused whole; hosts register, expire and are introduced; floods from one
// address leave the others served; a relay forwards its own pair's datagrams only; and
// each way a stranger on the internet tried to bend it fails.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "net/coordinator_protocol.h"
#include "tools/coordinator/coordinator.h"

namespace {

using namespace net;
using coordinator::Coordinator;
using coordinator::From;

// A value for every field any message has; each type takes those it has.
struct Values {
  uint64_t nonce;
  const char* invite;
  uint64_t cookie, key, token;
  Endpoint peer;
  uint16_t port;
  CoordRoute route;
  uint8_t side;
  bool both;
  CoordRefusal reason;
};

template <class Record>
void Fill(Record& m, const Values& v) {
  if constexpr (requires { m.nonce; }) m.nonce = v.nonce;
  if constexpr (requires { m.invite; }) std::memcpy(m.invite, v.invite, InviteIdLength);
  if constexpr (requires { m.cookie; }) m.cookie = v.cookie;
  if constexpr (requires { m.key; }) m.key = v.key;
  if constexpr (requires { m.token; }) m.token = v.token;
  if constexpr (requires { m.peer; }) m.peer = v.peer;
  if constexpr (requires { m.port; }) m.port = v.port;
  if constexpr (requires { m.route; }) m.route = v.route;
  if constexpr (requires { m.side; }) m.side = v.side;
  if constexpr (requires { m.both; }) m.both = v.both;
  if constexpr (requires { m.reason; }) m.reason = v.reason;
}

template <size_t I = 0>
CoordMessage Filled(CoordType type, const Values& v) {
  if constexpr (I < std::variant_size_v<CoordMessage>) {
    if (static_cast<size_t>(type) != I + 1) return Filled<I + 1>(type, v);
    CoordMessage m(std::in_place_index<I>);
    Fill(std::get<I>(m), v);
    return m;
  }
  return {};
}

CoordMessage Sample(CoordType type) {
  return Filled(type, {0x1122334455667788ull, "ABCDEFGH23", 0, 0x0102030405060708ull, 0x8877665544332211ull,
                       {0x64400102, 40000}, 50000, CoordRoute::Punch, 1, true, CoordRefusal::Full});
}

std::vector<uint8_t> Bytes(const CoordMessage& m) {
  std::vector<uint8_t> b(CoordMaxBytes);
  b.resize(EncodeCoord(m, b.data()));
  return b;
}

constexpr CoordType AllTypes[] = {CoordType::Register,  CoordType::Registered, CoordType::KeepAlive,
                                  CoordType::Unregister, CoordType::Probe,     CoordType::ProbeSeen,
                                  CoordType::Join,      CoordType::Introduce,  CoordType::Incoming,
                                  CoordType::Punch,     CoordType::RelayAsk,   CoordType::RelayOffer,
                                  CoordType::RelayBind, CoordType::RelayBound, CoordType::Refused,
                                  CoordType::Redirect,  CoordType::Cookie};

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) s += {digits[b >> 4], digits[b & 15]};
  return s;
}

// One message of every type, every field a value of its own: the bytes are what games
// and coordinators have always sent each other, so neither needs the other updated.
TEST(CoordProtocol, EveryMessageHasTheBytesItAlwaysHad) {
  const Values v{0x0102030405060708ull, "QRSTUVWX23",  0x1112131415161718ull, 0x2122232425262728ull,
                 0x3132333435363738ull, {0x0a0b0c0d, 0x4142}, 0x5152, CoordRoute::Punch, 1, true,
                 CoordRefusal::SlowDown};
  const struct {
    CoordType type;
    const char* hex;
  } cases[] = {
      {CoordType::Register,
       "ffff4b630201080706050403020152515152535455565758323328272625242322211817161514131211000000000000"
       "00000000000000000000000000000000"},
      {CoordType::Registered, "ffff4b6302020807060504030201515253545556575832332827262524232221"},
      {CoordType::KeepAlive, "ffff4b630203515253545556575832332827262524232221"},
      {CoordType::Unregister, "ffff4b630204515253545556575832332827262524232221"},
      {CoordType::Probe, "ffff4b630205080706050403020101"},
      {CoordType::ProbeSeen, "ffff4b63020651525354555657583233282726252423222101"},
      {CoordType::Join,
       "ffff4b630207080706050403020151525354555657583233181716151413121100000000000000000000000000000000"
       "00000000000000000000000000000000"},
      {CoordType::Introduce, "ffff4b63020808070605040302013837363534333231020d0c0b0a4241"},
      {CoordType::Incoming, "ffff4b63020938373635343332312827262524232221020d0c0b0a4241"},
      {CoordType::Punch, "ffff4b63020a383736353433323101"},
      {CoordType::RelayAsk,
       "ffff4b63020b383736353433323100000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000"},
      {CoordType::RelayOffer, "ffff4b63020c383736353433323128272625242322215251"},
      {CoordType::RelayBind, "ffff4b63020d28272625242322210100"},
      {CoordType::RelayBound, "ffff4b63020e28272625242322210101"},
      {CoordType::Refused, "ffff4b63020f080706050403020103"},
      {CoordType::Redirect, "ffff4b63021008070605040302010d0c0b0a4241"},
      {CoordType::Cookie, "ffff4b63021108070605040302011817161514131211"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(Bytes(Filled(c.type, v))), c.hex) << static_cast<int>(c.type);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < std::strlen(c.hex); i += 2)
      bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(c.hex + i, 2), nullptr, 16)));
    CoordMessage got;
    EXPECT_EQ(DecodeCoord(bytes.data(), bytes.size(), got), CoordDecoded::Ok) << static_cast<int>(c.type);
    EXPECT_EQ(Hex(Bytes(got)), c.hex) << static_cast<int>(c.type) << ": decoded and sent again";
  }
}

TEST(CoordProtocol, EveryMessageComesBackAsSentAndEveryCutOrLengthenedOneIsRefused) {
  for (CoordType type : AllTypes) {
    const std::vector<uint8_t> b = Bytes(Sample(type));
    ASSERT_LE(b.size(), CoordMaxBytes);
    EXPECT_TRUE(IsCoordPacket(b.data(), b.size()));
    CoordMessage back;
    ASSERT_EQ(DecodeCoord(b.data(), b.size(), back), CoordDecoded::Ok) << static_cast<int>(type);
    EXPECT_EQ(Bytes(back), b) << "type " << static_cast<int>(type);
    for (size_t n = 0; n < b.size(); ++n)
      EXPECT_EQ(DecodeCoord(b.data(), n, back), CoordDecoded::Truncated) << static_cast<int>(type) << " cut at " << n;
    std::vector<uint8_t> longer = b;
    longer.push_back(0);
    EXPECT_NE(DecodeCoord(longer.data(), longer.size(), back), CoordDecoded::Ok) << static_cast<int>(type);
  }
  // Requests are never shorter than an answer: a forged sender gains nothing.
  for (CoordType type : {CoordType::Register, CoordType::Join, CoordType::RelayAsk})
    EXPECT_EQ(Bytes(Sample(type)).size(), CoordRequestBytes);
}

TEST(CoordProtocol, HostileBytesAreRefusedAndLeaveTheMessageAlone) {
  struct Case {
    const char* what;
    CoordType type;
    size_t at;  // the byte changed
    uint8_t value;
    CoordDecoded expected;
  };
  const Case cases[] = {
      {"magic", CoordType::Punch, 0, 0x00, CoordDecoded::BadMagic},
      {"version", CoordType::Punch, 4, 1, CoordDecoded::OtherVersion},
      {"type 0", CoordType::Punch, 5, 0, CoordDecoded::BadType},
      {"type past the last", CoordType::Punch, 5, 18, CoordDecoded::BadType},
      {"a register's invite half zeros", CoordType::Register, 16, 0, CoordDecoded::OutOfRange},
      {"an invite letter outside the alphabet", CoordType::Join, 14, 'I', CoordDecoded::OutOfRange},
      {"an invite with a zero", CoordType::KeepAlive, 6, 0, CoordDecoded::OutOfRange},
      {"padding not zero", CoordType::Join, 63, 1, CoordDecoded::OutOfRange},
      {"route 3", CoordType::Introduce, 22, 3, CoordDecoded::OutOfRange},
      {"peer address 0", CoordType::Incoming, 26, 0, CoordDecoded::OutOfRange},  // its one nonzero byte gone
      {"side 2", CoordType::Punch, 14, 2, CoordDecoded::OutOfRange},
      {"both 2", CoordType::RelayBound, 15, 2, CoordDecoded::OutOfRange},
      {"reason 0", CoordType::Refused, 14, 0, CoordDecoded::OutOfRange},
      {"relay port 0", CoordType::RelayOffer, 23, 0, CoordDecoded::OutOfRange},
  };
  for (const Case& c : cases) {
    CoordMessage m = Sample(c.type);
    // One nonzero byte of the address: the one changed.
    if (c.type == CoordType::Incoming) std::get<coord::Incoming>(m).peer.address = 0x64000000;
    if (c.type == CoordType::RelayOffer) std::get<coord::RelayOffer>(m).port = 0x0100;
    std::vector<uint8_t> b = Bytes(m);
    ASSERT_LT(c.at, b.size()) << c.what;
    b[c.at] = c.value;
    CoordMessage out = Sample(CoordType::Refused);
    const CoordMessage before = out;
    EXPECT_EQ(DecodeCoord(b.data(), b.size(), out), c.expected) << c.what;
    EXPECT_EQ(Bytes(out), Bytes(before)) << c.what << ": a refused packet changed the message";
  }
  const std::vector<uint8_t> big(CoordMaxBytes + 1, 0xff);
  CoordMessage out;
  EXPECT_EQ(DecodeCoord(big.data(), big.size(), out), CoordDecoded::Oversized);
  // A session packet is never taken for one of these.
  const uint8_t session[] = {0x4b, 0x4c, 0x42, 0x4e, 3, 1};
  EXPECT_FALSE(IsCoordPacket(session, sizeof session));
}

// A coordinator with counted randomness and made-up relay ports; answers by type.
struct CoordinatorLogic : ::testing::Test {
  Coordinator c;
  uint64_t counter = 1000;
  uint16_t nextPort = 40000;
  std::vector<uint16_t> closed;
  uint32_t now = 1000;
  const Endpoint host{0x0a000001, 7777}, guest{0x0a000002, 5555}, stranger{0x0a000003, 6666};

  void SetUp() override {
    c.random = [this] { return counter++ * 0x9e3779b97f4a7c15ull; };
    c.openRelay = [this] { return nextPort++; };
    c.closeRelay = [this](uint16_t p) { closed.push_back(p); };
  }
  void Send(const Endpoint& from, CoordMessage m) {
    const std::vector<uint8_t> b = Bytes(m);
    coordinator::HandleMain(c, from, b.data(), b.size(), now);
  }
  // The answers sent since the last call, decoded.
  std::vector<std::pair<coordinator::Send, CoordMessage>> Out() {
    std::vector<std::pair<coordinator::Send, CoordMessage>> all;
    for (const coordinator::Send& s : c.out) {
      CoordMessage m;
      EXPECT_EQ(DecodeCoord(s.bytes, s.size, m), CoordDecoded::Ok);
      all.emplace_back(s, m);
    }
    c.out.clear();
    return all;
  }
  // A request as a sender that receives at its address sends it: with its cookie.
  template <class Request>
  void SendProven(const Endpoint& from, Request m) {
    m.cookie = coordinator::CookieFor(c, from, now);
    Send(from, m);
  }
  // The answer, or one with no invite when none came.
  coord::Registered Register(const Endpoint& from, uint64_t nonce = 1) {
    SendProven(from, coord::Register{.nonce = nonce});
    for (auto& [s, a] : Out())
      if (const auto* reg = std::get_if<coord::Registered>(&a)) return *reg;
    return {};
  }
  static coord::KeepAlive KeepAlive(const coord::Registered& reg) {
    coord::KeepAlive keep{.key = reg.key};
    std::memcpy(keep.invite, reg.invite, InviteIdLength);
    return keep;
  }
  static coord::Join JoinOf(const char* invite, uint64_t nonce) {
    coord::Join m{.nonce = nonce};
    std::memcpy(m.invite, invite, InviteIdLength);
    return m;
  }
  // The answer to `from`, whatever it is; NoAnswer when none came.
  CoordMessage Join(const Endpoint& from, const char* invite, uint64_t nonce = 2) {
    SendProven(from, JoinOf(invite, nonce));
    CoordMessage to = NoAnswer;
    for (auto& [s, a] : Out())
      if (s.to == from) to = a;
    return to;
  }
  static constexpr coord::Register NoAnswer{};  // what a coordinator never sends
};

TEST_F(CoordinatorLogic, AHostRegistersIsProbedAndItsGuestsAreIntroduced) {
  coord::Register m{.nonce = 77};
  // First only a cookie for its address, no larger than what it sent, and nothing kept.
  Send(host, m);
  auto out = Out();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(TypeOf(out[0].second), CoordType::Cookie);
  EXPECT_EQ(std::get<coord::Cookie>(out[0].second).nonce, 77u);
  EXPECT_LE(out[0].first.size, CoordRequestBytes);
  EXPECT_TRUE(c.registrations.empty());
  m.cookie = std::get<coord::Cookie>(out[0].second).cookie;
  Send({host.address, 7778}, m);  // from another port: not its cookie
  EXPECT_EQ(TypeOf(Out()[0].second), CoordType::Cookie);
  now += coordinator::CookieSlotMs;  // still good a while later
  Send(host, m);
  out = Out();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(TypeOf(out[0].second), CoordType::Registered);
  const coord::Registered reg = std::get<coord::Registered>(out[0].second);
  EXPECT_EQ(reg.nonce, 77u);
  EXPECT_TRUE(InAlphabet(reg.invite, InviteIdLength));
  EXPECT_EQ(out[1].first.socket, From::Probe) << "reachability is tried from another port";
  // A repeat (its answer lost) gets the same invite, not a second session.
  Send(host, m);
  out = Out();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::memcmp(std::get<coord::Registered>(out[0].second).invite, reg.invite, InviteIdLength), 0);
  EXPECT_EQ(c.registrations.size(), 1u);

  // Unreachable: both sides are told each other's address, to punch.
  const CoordMessage intro = Join(guest, reg.invite);
  ASSERT_EQ(TypeOf(intro), CoordType::Introduce);
  EXPECT_EQ(std::get<coord::Introduce>(intro).route, CoordRoute::Punch);
  EXPECT_EQ(std::get<coord::Introduce>(intro).peer, host);
  // Once the probe is seen, guests go straight to the host.
  coord::ProbeSeen seen{.key = reg.key + 1};  // not the host's key: nothing changes
  std::memcpy(seen.invite, reg.invite, InviteIdLength);
  Send(stranger, seen);
  EXPECT_EQ(std::get<coord::Introduce>(Join(guest, reg.invite, 3)).route, CoordRoute::Punch);
  seen.key = reg.key;
  Send(host, seen);
  Out();
  EXPECT_EQ(std::get<coord::Introduce>(Join(guest, reg.invite, 4)).route, CoordRoute::Direct);
  for (const std::string& line : c.log) {
    EXPECT_EQ(line.find(std::string(reg.invite, InviteIdLength)), std::string::npos) << "the log shows an invite: " << line;
  }
}

TEST_F(CoordinatorLogic, ASilentHostExpiresAndKeepAlivesOnlyFromItsOwnKeyCount) {
  const coord::Registered reg = Register(host);
  coord::KeepAlive keep = KeepAlive(reg);
  keep.key = reg.key ^ 1;
  for (int i = 0; i < 4; ++i) {
    now += 10000;
    Send(stranger, keep);  // the wrong key keeps nothing alive
    coordinator::Expire(c, now);
  }
  EXPECT_TRUE(c.registrations.empty());
  EXPECT_EQ(TypeOf(Join(guest, reg.invite)), CoordType::Refused);
  EXPECT_NE(c.log.back().find("expired"), std::string::npos);
  // The host, back, hears it is forgotten (a cookie naming its key, which shows where it
  // came from), and registers again under the same id and key.
  keep.key = reg.key;
  Send(host, keep);
  auto out = Out();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(TypeOf(out[0].second), CoordType::Cookie);
  EXPECT_EQ(std::get<coord::Cookie>(out[0].second).nonce, reg.key);
  coord::Register back{.nonce = 9, .key = reg.key, .cookie = std::get<coord::Cookie>(out[0].second).cookie};
  std::memcpy(back.invite, reg.invite, InviteIdLength);
  Send(host, back);
  coord::Registered again;
  for (auto& [sent, a] : Out())
    if (const auto* registered = std::get_if<coord::Registered>(&a)) again = *registered;
  ASSERT_TRUE(InAlphabet(again.invite, InviteIdLength));
  EXPECT_EQ(std::string(again.invite, InviteIdLength), std::string(reg.invite, InviteIdLength));
  EXPECT_EQ(again.key, reg.key);
  keep.key = again.key;
  std::memcpy(keep.invite, again.invite, InviteIdLength);
  for (int i = 0; i < 10; ++i) {
    now += 10000;
    Send(host, keep);
    coordinator::Expire(c, now);
  }
  EXPECT_EQ(TypeOf(Join(guest, again.invite)), CoordType::Introduce);
}

TEST_F(CoordinatorLogic, AFloodFromOneAddressLeavesTheOthersServed) {
  long answered = 0;
  for (int i = 0; i < 2000; ++i) {
    SendProven({stranger.address, static_cast<uint16_t>(1000 + i)},
               JoinOf("ZZZZZZZZZZ", static_cast<uint64_t>(i)));  // any port: the address pays
    answered += static_cast<long>(Out().size());
  }
  EXPECT_LE(answered, static_cast<long>(coordinator::BucketBurst / coordinator::UnknownInviteCost))
      << "guesses are answered at the bucket's rate only, each at its full cost";
  EXPECT_GE(c.floodRefused, 1900);
  const coord::Registered reg = Register(host);
  EXPECT_TRUE(InAlphabet(reg.invite, InviteIdLength)) << "registered";
  EXPECT_EQ(TypeOf(Join(guest, reg.invite)), CoordType::Introduce);
  // The flood is told once, not once a packet.
  long lines = 0;
  for (const std::string& line : c.log) lines += line.find("flood") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // Time refills the bucket.
  now += 5000;
  EXPECT_EQ(TypeOf(Join(stranger, reg.invite, 99)), CoordType::Introduce);
  // Strangers from ever more addresses do not grow the table without end.
  const coord::Join j = JoinOf(reg.invite, 0);
  for (uint32_t a = 0; a < coordinator::MaxBuckets + 5000; ++a) SendProven({0x0b000000 + a, 1}, j);
  EXPECT_LE(c.buckets.size(), coordinator::MaxBuckets);
  Out();
}

TEST_F(CoordinatorLogic, ARelayForwardsOnlyBetweenItsBoundPair) {
  const coord::Registered reg = Register(host);
  const coord::RelayAsk ask{.token = std::get<coord::Introduce>(Join(guest, reg.invite)).token};
  Send(stranger, ask);  // the token from anyone but the guest opens nothing
  EXPECT_TRUE(c.relays.empty());
  Out();
  Send(guest, ask);
  auto out = Out();
  ASSERT_EQ(out.size(), 2u) << "the offer goes to the guest and the host";
  ASSERT_EQ(TypeOf(out[0].second), CoordType::RelayOffer);
  const coord::RelayOffer offer = std::get<coord::RelayOffer>(out[0].second);
  EXPECT_EQ(out[1].first.to, host);
  const uint16_t port = offer.port;

  Endpoint to;
  auto relay = [&](const Endpoint& from, const std::vector<uint8_t>& b) {
    return coordinator::HandleRelay(c, port, from, b.data(), b.size(), now, to);
  };
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5};
  // Behind a NAT that gives each destination a port of its own, the relay sees new ports.
  const Endpoint hostAtRelay{host.address, 30001}, guestAtRelay{guest.address, 30002};
  coord::RelayBind bind{.key = offer.key ^ 1, .side = 1};
  EXPECT_FALSE(relay(stranger, Bytes(bind)));
  EXPECT_TRUE(Out().empty()) << "a wrong key is not answered";
  bind.key = offer.key;
  EXPECT_FALSE(relay(guestAtRelay, Bytes(bind)));
  out = Out();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(std::get<coord::RelayBound>(out[0].second).both);
  EXPECT_FALSE(relay(guestAtRelay, data)) << "nothing goes on before the host is bound";
  bind.side = 0;
  EXPECT_FALSE(relay(hostAtRelay, Bytes(bind)));
  out = Out();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(std::get<coord::RelayBound>(out[0].second).both);

  ASSERT_TRUE(relay(guestAtRelay, data));
  EXPECT_EQ(to, hostAtRelay);
  ASSERT_TRUE(relay(hostAtRelay, data));
  EXPECT_EQ(to, guestAtRelay);
  EXPECT_FALSE(relay(stranger, data)) << "a stranger's datagram goes nowhere";
  EXPECT_FALSE(relay({guest.address, 30003}, data)) << "nor one from another port of a bound address";

  // A pair that pushes more than a session ever sends gets its rate and no more.
  const std::vector<uint8_t> big(1000, 7);
  long through = 0;
  for (int second = 0; second < 4; ++second, now += 1000)
    for (int i = 0; i < 1000; ++i) through += relay(i % 2 ? guestAtRelay : hostAtRelay, big);
  // A full burst, then three seconds of refill.
  const long most = (coordinator::RelayBurstBytes + 3 * coordinator::RelayBytesPerSecond) / 1000;
  EXPECT_LE(through, most);
  EXPECT_GE(through, most - 5);
  now += 1000;
  EXPECT_TRUE(relay(guestAtRelay, data)) << "a quiet second later it carries on";

  now += coordinator::RelayIdleMs + 1000;
  coordinator::Expire(c, now);
  EXPECT_EQ(closed, std::vector<uint16_t>{port});
  EXPECT_FALSE(relay(guestAtRelay, data));
}

// A group's shared list, answered by the test when it likes: ids another coordinator
// holds send guests there once the list has said; an id the group already holds is
// given up; the list follows registrations, and is filled again when it comes back.
TEST_F(CoordinatorLogic, InSharedModeGuestsAreSentToTheCoordinatorThatHoldsTheSession) {
  std::vector<coordinator::DirectoryAsk> asked;
  const Endpoint self{0x0a0000fe, 7778}, other{0x0a0000fd, 7778};
  c.self = self;
  c.shared.ask = [&](const coordinator::DirectoryAsk& q) { return asked.push_back(q), true; };
  const auto last = [&] { return asked.empty() ? coordinator::DirectoryAsk{} : asked.back(); };
  const coord::Registered reg = Register(host);
  ASSERT_TRUE(InAlphabet(reg.invite, InviteIdLength)) << "answered at once: the list is asked on the side";
  EXPECT_EQ(last().op, coordinator::DirectoryOp::Claim);
  EXPECT_EQ(last().invite, PackInvite(reg.invite));

  const char elsewhere[] = "ZZZZZZZZZ2";
  EXPECT_EQ(Join(guest, elsewhere), CoordMessage(NoAnswer)) << "no answer before the list's";
  EXPECT_EQ(last().op, coordinator::DirectoryOp::Find);
  coordinator::Answered(c, {coordinator::DirectoryOp::Find, PackInvite(elsewhere), true, other}, now);
  EXPECT_EQ(Join(guest, elsewhere, 5), CoordMessage(coord::Redirect{.nonce = 5, .peer = other}));
  EXPECT_EQ(TypeOf(Join(guest, reg.invite)), CoordType::Introduce) << "its own are introduced here";
  now += 1000;  // the guesser's bucket refills
  EXPECT_EQ(Join(stranger, "ZZZZZZZZZZ"), CoordMessage(NoAnswer));
  coordinator::Answered(c, {coordinator::DirectoryOp::Find, PackInvite("ZZZZZZZZZZ"), false, {}}, now);
  now += 1000;
  EXPECT_EQ(TypeOf(Join(stranger, "ZZZZZZZZZZ", 3)), CoordType::Refused);

  Send(host, KeepAlive(reg));
  EXPECT_EQ(last().op, coordinator::DirectoryOp::Refresh);
  // The list was away and is back: every own session is listed again.
  asked.clear();
  coordinator::DirectoryBack(c);
  coordinator::Expire(c, now);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].op, coordinator::DirectoryOp::Refresh);
  coord::Unregister end{.key = reg.key};
  std::memcpy(end.invite, reg.invite, InviteIdLength);
  Send(host, end);
  EXPECT_EQ(last().op, coordinator::DirectoryOp::Forget);

  // An id the group holds already: the host is told with its own nonce, and nothing stays.
  const coord::Registered second = Register(guest, 44);
  Out();
  coordinator::Answered(c, {coordinator::DirectoryOp::Claim, PackInvite(second.invite), false, {}}, now);
  auto out = Out();
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(TypeOf(out[0].second), CoordType::Refused);
  EXPECT_EQ(std::get<coord::Refused>(out[0].second).nonce, 44u);
  EXPECT_TRUE(c.registrations.empty());
}

// Each way a stranger on the internet bent the coordinator, as a row: the attack, then
// what an honest host or guest must still get. Every row fails with its fault put back.
TEST_F(CoordinatorLogic, NoAttackBendsIt) {
  // A host registered from `at` and a guest of it introduced from `from`: the token.
  const auto introduce = [&](const Endpoint& at, const Endpoint& from, uint64_t nonce) {
    const coord::Registered reg = Register(at, nonce);
    return std::make_pair(reg, Join(from, reg.invite, nonce + 1));
  };
  const auto relayAsk = [&](const Endpoint& from, uint64_t token) {
    Send(from, coord::RelayAsk{.token = token});
    CoordMessage to = NoAnswer;
    for (auto& [sent, a] : Out())
      if (sent.to == from) to = a;
    return to;
  };
  const auto honestRelay = [&] {
    const Endpoint h{0x0c000001, 7777}, g{0x0d000001, 5555};
    const auto [reg, intro] = introduce(h, g, 900);
    const auto* introduced = std::get_if<coord::Introduce>(&intro);
    return introduced && TypeOf(relayAsk(g, introduced->token)) == CoordType::RelayOffer;
  };
  std::string invite;  // the session a row's attack aims at, for its check
  struct Row {
    const char* name;
    std::function<void()> attack;
    std::function<void()> check;
  };
  const Row rows[] = {
      {"relays held by a few addresses",
       [&] {
         // Four host addresses, every one inside each per-address bound, and guests from
         // everywhere.
         uint64_t nonce = 1000;
         for (uint32_t a = 0; a < 4; ++a)
           for (int r = 0; r < coordinator::RegistrationsPerAddress; ++r) {
             const coord::Registered reg =
                 Register({0x0a100000u + (a << 8), static_cast<uint16_t>(2000 + r)}, nonce += 2);
             for (int k = 0; k < coordinator::RelaysPerRegistration; ++k) {
               now += 60;
               const uint32_t n = static_cast<uint32_t>((a * 64 + r) * 8 + k);
               const Endpoint g{0x14000001u + (n << 8), 3000};
               const CoordMessage intro = Join(g, reg.invite, nonce += 2);
               if (const auto* introduced = std::get_if<coord::Introduce>(&intro)) relayAsk(g, introduced->token);
             }
           }
       },
       [&] {
         EXPECT_LE(c.relays.size(), 4u * coordinator::RelaysPerAddress);
         EXPECT_TRUE(honestRelay()) << "an honest pair still gets a relay";
       }},
      {"a forged-source join",
       [&] {
         const coord::Registered reg = Register(host);
         Out();
         Send(stranger, JoinOf(reg.invite, 5));  // sent by someone else with the victim's address
       },
       [&] {
         auto out = Out();
         ASSERT_EQ(out.size(), 1u) << "one cookie to the victim, nothing to the host";
         EXPECT_EQ(TypeOf(out[0].second), CoordType::Cookie);
         EXPECT_LE(out[0].first.size, CoordRequestBytes);
         EXPECT_TRUE(c.pairs.empty());
       }},
      {"junk from the host's address",
       [&] {
         const coord::Registered reg = Register(host);
         const coord::KeepAlive keep = KeepAlive(reg);
         const coord::Join guess = JoinOf("ZZZZZZZZZZ", 0);
         for (int second = 0; second < 60; ++second) {
           for (int i = 0; i < 200; ++i) SendProven({host.address, static_cast<uint16_t>(9000 + i)}, guess);
           if (second % 5 == 0) Send(host, keep);
           now += 1000;
           coordinator::Expire(c, now);
         }
         Out();
         invite = std::string(reg.invite, InviteIdLength);
       },
       [&] {
         EXPECT_EQ(TypeOf(Join(guest, invite.c_str())), CoordType::Introduce) << "its keep-alives kept it";
       }},
      {"joins flooding one invite",
       [&] {
         const coord::Registered reg = Register(host);
         const coord::KeepAlive keep = KeepAlive(reg);
         for (int i = 0; i < 8 * 60; ++i) {
           Join({stranger.address, static_cast<uint16_t>(1000 + i)}, reg.invite, 100 + i);
           now += 125;
           if (i % 40 == 0) Send(host, keep);
           coordinator::Expire(c, now);
         }
         invite = std::string(reg.invite, InviteIdLength);
       },
       [&] {
         // The flooder takes every place it can at once, and goes on while the guest punches.
         const auto flood = [&](int n) {
           for (int i = 0; i < n; ++i) {
             Join({stranger.address, static_cast<uint16_t>(5000 + i)}, invite.c_str(), 10000 + now + i);
             now += 125;
             coordinator::Expire(c, now);
           }
         };
         flood(16);
         const CoordMessage intro = Join(guest, invite.c_str());
         ASSERT_EQ(TypeOf(intro), CoordType::Introduce);
         flood(20);
         EXPECT_EQ(TypeOf(relayAsk(guest, std::get<coord::Introduce>(intro).token)), CoordType::RelayOffer);
       }},
      {"guessing invite ids",
       [&] {
         for (int i = 0; i < 100 * 10; ++i) {
           SendProven(stranger, JoinOf("ZZZZZZZZZZ", static_cast<uint64_t>(i)));
           if (i % 100 == 99) now += 1000;
         }
       },
       [&] {
         long refusals = 0;
         for (auto& [sent, a] : Out()) refusals += TypeOf(a) == CoordType::Refused;
         // A burst's worth, then the refill of ten seconds, each guess at its full cost.
         EXPECT_LE(refusals, (coordinator::BucketBurst + 10 * coordinator::BucketPerSecond) / coordinator::UnknownInviteCost);
       }},
      {"registrations logged one by one",
       [&] {
         for (int i = 0; i < 9400; ++i) {
           Register({stranger.address, static_cast<uint16_t>(1000 + i % 60000)}, 10 + i);
           if (i % 20 == 0) now += 1000;
           coordinator::Expire(c, now);
         }
         now += coordinator::RegistrationLifeMs + 60000;
         for (int i = 0; i < 100; ++i) coordinator::Expire(c, now);
       },
       [&] { EXPECT_LE(c.log.size(), 40u) << "lines per address per minute, the rest counted"; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    c = Coordinator{};
    closed.clear();
    SetUp();
    row.attack();
    row.check();
  }
}

}  // namespace
