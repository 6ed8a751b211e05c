// The phones' pad server on the loopback: the page only on its secret path, with its
// policy; a phone's WebSocket taken only there; its newest state read as a pad's; and
// what no phone sends (another path, a message of no known shape) closed at once.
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

constexpr const char* Page = "<!DOCTYPE html><title>pad</title>";

struct Server {
  PhoneServer* s;
  Server() {
    std::string error;
    s = StartPhoneServer({"127.0.0.1", 0, "s3cret", Page}, error);
    EXPECT_NE(s, nullptr) << error;
  }
  ~Server() { StopPhoneServer(s); }
};

TEST(PhoneServer, ThePageOnlyOnItsSecretPathWithItsPolicy) {
  Server server;
  ASSERT_NE(server.s, nullptr);
  const int fd = Dial(PhonePort(*server.s));
  Say(fd, "GET /s3cret HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const std::string answer = Hear(fd, Page);
  close(fd);
  EXPECT_NE(answer.find("200"), std::string::npos) << answer;
  EXPECT_NE(answer.find("default-src 'none'"), std::string::npos) << answer;
  EXPECT_NE(answer.find(Page), std::string::npos);
  for (const std::string path : {"/", "/s3cre", "/s3cret2", "/s3cret/../etc"}) {
    const int other = Dial(PhonePort(*server.s));
    Say(other, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(Hear(other).find("200"), std::string::npos) << path;
    close(other);
  }
}

TEST(PhoneServer, APhonesNewestStateIsReadAsAPadsAndAStrangeMessageEndsIt) {
  Server server;
  ASSERT_NE(server.s, nullptr);
  const int stranger = Dial(PhonePort(*server.s));
  Say(stranger, Upgrade("/elsewhere"));
  EXPECT_EQ(Hear(stranger).find("101"), std::string::npos);
  close(stranger);

  const int fd = Dial(PhonePort(*server.s));
  Say(fd, Upgrade("/s3cret"));
  ASSERT_NE(Hear(fd, "\r\n\r\n").find("101"), std::string::npos);
  PhoneHello hello;
  hello.secret[0] = 7;
  Say(fd, Frame(Encoded(hello)));
  Say(fd, Frame(Encoded(PhoneState{2, 0x21})));
  Say(fd, Frame(Encoded(PhoneState{1, 0x04})));  // late: dropped
  ASSERT_TRUE(WaitFor([&] { return ReadPhone(*server.s, 0).sequence == 2; }));
  PhoneView v = ReadPhone(*server.s, 0);
  EXPECT_TRUE(v.on);
  EXPECT_EQ(v.buttons, 0x21);
  EXPECT_EQ(v.secret[0], 7);

  const long refusedBefore = PhoneRefusals(*server.s);
  Say(fd, Frame(std::vector<uint8_t>(40, 0x02)));  // longer than any message
  EXPECT_TRUE(WaitFor([&] { return !ReadPhone(*server.s, 0).on; }));
  EXPECT_GT(PhoneRefusals(*server.s), refusedBefore);
  close(fd);
}

}  // namespace
