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

namespace {

using namespace phones;
using Clock = std::chrono::steady_clock;

constexpr const char* Page = "<!DOCTYPE html><title>pad</title>";

int Dial(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  return fd;
}

// What the server says until it closes or `until` shows up, within 5 s.
std::string Hear(int fd, const std::string& until = "") {
  std::string heard;
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end && (until.empty() || heard.find(until) == std::string::npos)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    heard.append(buffer, static_cast<size_t>(n));
  }
  return heard;
}

void Say(int fd, const std::string& bytes) { ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

std::string Upgrade(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// A binary WebSocket frame as a browser sends it: whole, masked.
std::string Frame(const std::vector<uint8_t>& payload) {
  const uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
  std::string f{'\x82', static_cast<char>(0x80 | payload.size())};
  f.append(reinterpret_cast<const char*>(mask), 4);
  for (size_t i = 0; i < payload.size(); ++i) f.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  return f;
}

std::vector<uint8_t> Encoded(const FromPhone& m) {
  uint8_t bytes[PhoneMessageMaxBytes];
  return {bytes, bytes + EncodeFromPhone(m, bytes)};
}

bool WaitFor(const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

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
