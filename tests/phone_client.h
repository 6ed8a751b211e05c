// A phone's side of the pad server, by hand on a TCP socket, for the tests: the page
// asked for, the WebSocket opened, messages sent as a browser masks them and the
// server's read back.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/phone_protocol.h"

namespace phones {

using Clock = std::chrono::steady_clock;

// From `from`, any loopback address, so that each caller counts as a machine of its own.
inline int Dial(uint16_t port, const char* from = "127.0.0.1") {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in here{};
  here.sin_family = AF_INET;
  inet_pton(AF_INET, from, &here.sin_addr);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&here), sizeof here), 0) << from;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  return fd;
}

// What the server says until it closes or `until` shows up, within 5 s.
inline std::string Hear(int fd, const std::string& until = "") {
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

inline void Say(int fd, const std::string& bytes) { ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

// Whether the server closes the connection within 5 s, whatever it says first.
inline bool Closed(int fd) {
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    if (read(fd, buffer, sizeof buffer) <= 0) return true;
  }
  return false;
}

inline std::string Upgrade(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// A WebSocket frame with its first byte (FIN and opcode) and its payload's length as given,
// masked as a browser masks it, and as much of the payload as there is.
inline std::string Frame(uint8_t first, uint64_t length, const std::vector<uint8_t>& payload, bool masked = true) {
  const uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
  const char maskBit = masked ? '\x80' : 0;
  std::string f{static_cast<char>(first)};
  if (length < 126) {
    f.push_back(static_cast<char>(maskBit | length));
  } else if (length < 65536) {
    f += {static_cast<char>(maskBit | 126), static_cast<char>(length >> 8), static_cast<char>(length)};
  } else {
    f.push_back(static_cast<char>(maskBit | 127));
    for (int shift = 56; shift >= 0; shift -= 8) f.push_back(static_cast<char>(length >> shift));
  }
  if (masked) f.append(reinterpret_cast<const char*>(mask), 4);
  for (size_t i = 0; i < payload.size(); ++i) f.push_back(static_cast<char>(payload[i] ^ (masked ? mask[i % 4] : 0)));
  return f;
}

// A binary WebSocket frame as a browser sends it: whole, masked.
inline std::string Frame(const std::vector<uint8_t>& payload) { return Frame(0x82, payload.size(), payload); }

inline std::vector<uint8_t> Encoded(const FromPhone& m) {
  uint8_t bytes[PhoneMessageMaxBytes];
  return {bytes, bytes + EncodeFromPhone(m, bytes)};
}

// A phone on the secret path from `from`, its WebSocket open and its hello said: -1 when
// the server will not have it.
inline int OpenPhone(uint16_t port, const std::string& path, const char* from = "127.0.0.1") {
  const int fd = Dial(port, from);
  Say(fd, Upgrade(path));
  if (Hear(fd, "\r\n\r\n").find(" 101 ") == std::string::npos) {
    close(fd);
    return -1;
  }
  Say(fd, Frame(Encoded(PhoneHello{})));
  return fd;
}

inline bool WaitFor(const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The server's next message to the phone from what `heard` holds after the handshake:
// false when there is none whole yet. Taken off `heard`.
inline bool NextToPhone(std::string& heard, ToPhone& out) {
  if (heard.size() < 2) return false;
  const size_t size = static_cast<uint8_t>(heard[1]) & 0x7f;
  if (heard.size() < 2 + size) return false;
  const bool ok = DecodeToPhone(reinterpret_cast<const uint8_t*>(heard.data()) + 2, size, out);
  heard.erase(0, 2 + size);
  return ok;
}

}  // namespace phones
