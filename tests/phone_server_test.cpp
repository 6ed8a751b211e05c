// The phones' pad server on the loopback: the page only on its secret path, under a policy
// that allows its own inline script and style by their hashes; a phone's WebSocket taken
// only there; its newest state read as a pad's; and whatever no phone sends (another path,
// a bad upgrade, a message of no known shape, too many connections or phones) closed at
// once and counted, while an honest phone connected all along keeps working.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/phone_server.h"
#include "tests/phone_client.h"

namespace {

using namespace phones;

// Its style's line ends are CR LF, which a browser's parser makes LF before it hashes.
constexpr const char* Page =
    "<!DOCTYPE html><title>pad</title><style>\r\n  p{color:red}\r\n</style>"
    "<!-- <p onclick=\"no()\"> --><script>console.log(1)</script><p class=x>pad</p>";
// printf '%s' TEXT | openssl dgst -sha256 -binary | base64, with the style's line ends LF.
constexpr const char* ScriptHash = "'sha256-CihokcEcBW4atb/CW/XWsvWwbTjqwQlE9nj9ii5ww5M='";
constexpr const char* StyleHash = "'sha256-oxtzxpY8Qjbs4DyznOQLKcFS96bYJO1eUkFciKTQll8='";

struct Server {
  PhoneServer* s;
  explicit Server(const std::string& page = Page) {
    std::string error;
    s = StartPhoneServer({"127.0.0.1", 0, "s3cret", page}, error);
    EXPECT_NE(s, nullptr) << error;
  }
  ~Server() { StopPhoneServer(s); }
  uint16_t Port() const { return PhonePort(*s); }
};

TEST(PhoneServer, ThePageOnlyOnItsSecretPathUnderAPolicyOfItsOwnHashes) {
  Server server;
  ASSERT_NE(server.s, nullptr);
  const int fd = Dial(server.Port());
  Say(fd, "GET /s3cret HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const std::string answer = Hear(fd, Page);
  close(fd);
  EXPECT_NE(answer.find("200"), std::string::npos) << answer;
  const std::string policy = std::string("content-security-policy: default-src 'none'; script-src ") + ScriptHash +
                             "; style-src " + StyleHash + "; connect-src ws://127.0.0.1:" +
                             std::to_string(server.Port()) +
                             "; img-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n";
  for (const std::string& header : {policy, std::string("x-content-type-options: nosniff\r\n"),
                                   std::string("referrer-policy: no-referrer\r\n"), std::string("cache-control: no-store\r\n")})
    EXPECT_NE(answer.find(header), std::string::npos) << header << " in\n" << answer;
  EXPECT_NE(answer.find(Page), std::string::npos);
  for (const std::string path : {"/", "/s3cre", "/s3cret2", "/s3cret/../etc"}) {
    const int other = Dial(server.Port());
    Say(other, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(Hear(other).find("200"), std::string::npos) << path;
    close(other);
  }
}

TEST(PhoneServer, APageItsPolicyWouldBreakIsRefusedAtStartInOneLine) {
  const struct {
    const char* page;
    const char* said;
  } refused[] = {
      {"<p>pad</p><style>p{}</style>", "no inline script"},
      {"<script src=\"pad.js\"></script><script>go()</script>", "from elsewhere"},
      {"<script>go()</script><button id=b onClick='go()'>go</button>", "onclick on <button>"},
      {"<script>go()</script><div class=a style=\"color:red\">", "style attribute (on <div>)"},
      {"<script>go()", "never ends"},
      {"<script>go()</script><p title='x", "never ends"},
  };
  for (const auto& r : refused) {
    std::string error;
    PhoneServer* s = StartPhoneServer({"127.0.0.1", 0, "s3cret", r.page}, error);
    EXPECT_EQ(s, nullptr) << r.page;
    StopPhoneServer(s);
    EXPECT_NE(error.find(r.said), std::string::npos) << r.page << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // What only looks like a handler or a style attribute, and a page of no style at all.
  Server server("<script>b.innerHTML = '<i style=x onclick=y>'</script><p data-onclick=1 title=\"style=x\">");
  ASSERT_NE(server.s, nullptr);
  const int fd = Dial(server.Port());
  Say(fd, "GET /s3cret HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_NE(Hear(fd, "<p data").find("style-src 'none';"), std::string::npos);
  close(fd);
}

TEST(PhoneServer, APhonesNewestStateIsReadAsAPads) {
  Server server;
  ASSERT_NE(server.s, nullptr);
  const int fd = Dial(server.Port());
  Say(fd, Upgrade("/s3cret"));
  ASSERT_NE(Hear(fd, "\r\n\r\n").find("101"), std::string::npos);
  PhoneHello hello;
  hello.secret[0] = 7;
  // All in one write, as a phone's quick press and release can come: each one is taken
  // then, none left waiting for a later message.
  Say(fd, Frame(Encoded(PhoneState{1, 0x08})) +  // before its hello: not yet a phone's
              Frame(Encoded(hello)) + Frame(Encoded(PhoneState{3, 0x21})) +
              Frame(Encoded(PhoneState{2, 0x04})));  // late: dropped
  ASSERT_TRUE(WaitFor([&] { return ReadPhone(*server.s, 0).sequence == 3; }));
  PhoneView v = ReadPhone(*server.s, 0);
  EXPECT_TRUE(v.on);
  EXPECT_EQ(v.buttons, 0x21);
  EXPECT_EQ(v.secret[0], 7);
  // Far more than a read takes at once: the last still read, nothing held back.
  std::string burst;
  for (uint32_t k = 4; k <= 2000; ++k) burst += Frame(Encoded(PhoneState{k, static_cast<uint16_t>(k & 0xff)}));
  Say(fd, burst);
  EXPECT_TRUE(WaitFor([&] { return ReadPhone(*server.s, 0).sequence == 2000; }));
  EXPECT_EQ(ReadPhone(*server.s, 0).buttons, 2000 & 0xff);
  // A message the network brings in two pieces is put together, not refused. The pause
  // only makes it likely that the server reads the first piece alone.
  const std::string split = Frame(Encoded(PhoneState{2001, 0x10}));
  Say(fd, split.substr(0, 8));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Say(fd, split.substr(8));
  EXPECT_TRUE(WaitFor([&] { return ReadPhone(*server.s, 0).sequence == 2001; }));
  EXPECT_EQ(PhoneRefusals(*server.s), 0);
  close(fd);
  EXPECT_TRUE(WaitFor([&] { return !ReadPhone(*server.s, 0).on; }));
}

// One honest phone, connected all along; a state it sends is read.
struct Honest {
  PhoneServer& server;
  int fd;
  uint32_t sequence = 0;
  explicit Honest(PhoneServer& s) : server(s), fd(OpenPhone(PhonePort(s), "/s3cret")) {}
  ~Honest() { close(fd); }
  bool StillReads() {
    ++sequence;
    Say(fd, Frame(Encoded(PhoneState{sequence, static_cast<uint16_t>(sequence & PhoneButtonMask)})));
    return WaitFor([&] { return ReadPhone(server, 0).sequence == sequence; });
  }
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(PhoneServer, WhatNoPhoneSendsIsClosedAndCountedAndAnHonestPhoneGoesOn) {
  Server server;
  ASSERT_NE(server.s, nullptr);
  Honest honest(*server.s);
  ASSERT_GE(honest.fd, 0);
  ASSERT_TRUE(honest.StillReads());
  const std::vector<uint8_t> state = Encoded(PhoneState{1, 1});
  std::vector<uint8_t> unknown = state;
  unknown[0] = 0x09;
  const std::string keyless = "GET /s3cret HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Version: 13\r\n\r\n";
  std::string otherVersion = Upgrade("/s3cret");
  otherVersion.replace(otherVersion.find("Version: 13"), 11, "Version: 99");
  const struct {
    const char* what;
    bool asPhone;       // sent on a phone's open WebSocket, after its hello
    std::string bytes;
  } hostile[] = {
      {"the page without the secret", false, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
      {"the page with a wrong secret", false, "GET /s3creT HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
      {"a WebSocket with a wrong secret", false, Upgrade("/secret")},
      {"a WebSocket without its key", false, keyless},
      {"a WebSocket of another version", false, otherVersion},
      {"a message longer than any", true, Frame(std::vector<uint8_t>(PhoneMessageMaxBytes + 1, 0x02))},
      {"a frame of a terabyte, begun", true, Frame(0x82, uint64_t{1} << 40, std::vector<uint8_t>(64, 0x02))},
      {"a message of no known type", true, Frame(unknown)},
      {"a state too short", true, Frame(std::vector<uint8_t>(state.begin(), state.end() - 1))},
      {"a state as text", true, Frame(0x81, 7, Bytes("\x02" "123456"))},
      {"a state in two fragments", true,
       Frame(0x02, 3, {state.begin(), state.begin() + 3}) + Frame(0x80, 4, {state.begin() + 3, state.end()})},
  };
  int from = 10;
  for (const auto& h : hostile) {
    SCOPED_TRACE(h.what);
    const std::string address = "127.0.0." + std::to_string(++from);  // each its own machine
    const long refusedBefore = PhoneRefusals(*server.s);
    int fd = -1;
    if (h.asPhone) {
      fd = OpenPhone(server.Port(), "/s3cret", address.c_str());
      ASSERT_GE(fd, 0);
    } else {
      fd = Dial(server.Port(), address.c_str());
    }
    Say(fd, h.bytes);
    EXPECT_TRUE(Closed(fd));
    close(fd);
    EXPECT_TRUE(WaitFor([&] { return PhoneRefusals(*server.s) > refusedBefore; }));
    EXPECT_TRUE(honest.StillReads());
    for (int k = 1; k < MostPhones; ++k) EXPECT_FALSE(ReadPhone(*server.s, k).on) << k;
  }
}

TEST(PhoneServer, AFloodFromOneAddressIsRefusedAndOthersStillServed) {
  Server server;
  ASSERT_NE(server.s, nullptr);
  Honest honest(*server.s);
  ASSERT_GE(honest.fd, 0);
  const std::string get = "GET /s3cret HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // As fast as it can: some NewConnectionsPerSecond + 1 of them fall within one second.
  bool refused = false;
  for (int k = 0; k < 20 * NewConnectionsPerSecond && !refused; ++k) {
    const int fd = Dial(server.Port(), "127.0.0.2");
    Say(fd, get);
    refused = Hear(fd, "</p>").find(" 200 ") == std::string::npos;
    close(fd);
  }
  EXPECT_TRUE(refused);
  EXPECT_GT(PhoneRefusals(*server.s), 0);
  const int other = Dial(server.Port(), "127.0.0.3");
  Say(other, get);
  EXPECT_NE(Hear(other, "</p>").find(" 200 "), std::string::npos);
  close(other);
  EXPECT_TRUE(honest.StillReads());
}

TEST(PhoneServer, NoMoreThanMostPhonesAndALeavingOnesPlaceIsTaken) {
  Server server;
  ASSERT_NE(server.s, nullptr);
  Honest honest(*server.s);
  ASSERT_GE(honest.fd, 0);
  std::vector<int> others;
  for (int k = 1; k < MostPhones; ++k) {
    others.push_back(OpenPhone(server.Port(), "/s3cret", ("127.0.0." + std::to_string(10 + k)).c_str()));
    ASSERT_GE(others.back(), 0) << k;
  }
  ASSERT_TRUE(WaitFor([&] { return ReadPhone(*server.s, MostPhones - 1).on; }));
  EXPECT_EQ(PhoneRefusals(*server.s), 0);
  EXPECT_EQ(OpenPhone(server.Port(), "/s3cret", "127.0.0.50"), -1);
  EXPECT_EQ(PhoneRefusals(*server.s), 1);
  EXPECT_TRUE(honest.StillReads());

  close(others[2]);  // phone 3 goes: its place is the next phone's
  ASSERT_TRUE(WaitFor([&] { return !ReadPhone(*server.s, 3).on; }));
  const int next = OpenPhone(server.Port(), "/s3cret", "127.0.0.51");
  ASSERT_GE(next, 0);
  EXPECT_TRUE(WaitFor([&] { return ReadPhone(*server.s, 3).on; }));
  close(next);
  for (int fd : others) close(fd);
}

TEST(PhoneServer, APhoneBackWithItsSecretLetsItsStaleConnectionGo) {
  Server server;
  ASSERT_NE(server.s, nullptr);
  PhoneHello hello;
  hello.secret[3] = 9;
  const int stale = Dial(server.Port());
  Say(stale, Upgrade("/s3cret"));
  ASSERT_NE(Hear(stale, "\r\n\r\n").find(" 101 "), std::string::npos);
  Say(stale, Frame(Encoded(hello)) + Frame(Encoded(PhoneState{5, 0x01})));  // held as its page slept
  ASSERT_TRUE(WaitFor([&] { return ReadPhone(*server.s, 0).sequence == 5; }));
  const int other = OpenPhone(server.Port(), "/s3cret", "127.0.0.2");  // a phone new to the game
  ASSERT_GE(other, 0);

  const int back = Dial(server.Port(), "127.0.0.3");
  Say(back, Upgrade("/s3cret"));
  ASSERT_NE(Hear(back, "\r\n\r\n").find(" 101 "), std::string::npos);
  Say(back, Frame(Encoded(hello)));
  ASSERT_TRUE(WaitFor([&] { return ReadPhone(*server.s, 2).on; }));
  EXPECT_FALSE(ReadPhone(*server.s, 0).on);  // let go with the same hello, not a pass later
  EXPECT_EQ(ReadPhone(*server.s, 0).buttons, 0);
  EXPECT_TRUE(Closed(stale));
  EXPECT_TRUE(ReadPhone(*server.s, 1).on);
  EXPECT_EQ(ReadPhone(*server.s, 2).secret[3], 9);
  EXPECT_EQ(PhoneRefusals(*server.s), 0);
  for (int fd : {stale, other, back}) close(fd);
}

}  // namespace
