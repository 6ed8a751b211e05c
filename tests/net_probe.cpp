// The port map test's helper on the far side of the routers (tests/port_map_netns_test.sh):
//   net_probe stun ADDRESS PORT PUBLIC SECONDS   a STUN responder on ADDRESS:PORT that tells
//       every asker it is PUBLIC, at its own source port: a router's miniupnpd learns
//       there its outside address (RFC 5389 binding answers, with the RFC 5780
//       attributes miniupnpd asks for); it stops by itself after SECONDS
//   net_probe listen PORT SECONDS    exits 0 as soon as a datagram reaches UDP PORT,
//       1 when none came within SECONDS
//   net_probe send ADDRESS PORT      five datagrams to ADDRESS:PORT from a fresh port
// Every wait is bounded; nothing here talks to any address it was not given.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool Parse(const char* text, sockaddr_in& a, int port) {
  a = sockaddr_in{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  return inet_pton(AF_INET, text, &a.sin_addr) == 1;
}

int Fail(const char* what) {
  std::perror(what);
  return 2;
}

// An IPv4 address attribute: family 1, the port and the address, XORed with the magic
// cookie for XOR-MAPPED-ADDRESS.
size_t PutAddress(uint8_t* p, uint16_t type, in_addr address, uint16_t port, bool xored) {
  uint32_t host = ntohl(address.s_addr);
  if (xored) {
    port ^= 0x2112;
    host ^= 0x2112A442;
  }
  const uint8_t bytes[12] = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0, 8, 0, 1,
                             static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port),
                             static_cast<uint8_t>(host >> 24), static_cast<uint8_t>(host >> 16),
                             static_cast<uint8_t>(host >> 8), static_cast<uint8_t>(host)};
  std::memcpy(p, bytes, sizeof bytes);
  return sizeof bytes;
}

int Stun(const char* address, int port, const char* publicAddress, int seconds) {
  sockaddr_in me{}, pub{};
  if (!Parse(address, me, port) || !Parse(publicAddress, pub, 0)) return Fail("stun: an address");
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return Fail("stun: bind");
  std::printf("stun: answering on %s:%d\n", address, port);
  std::fflush(stdout);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    uint8_t in[548];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(s, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A binding request with the magic cookie.
    if (n < 20 || in[0] != 0x00 || in[1] != 0x01 || in[4] != 0x21 || in[5] != 0x12 || in[6] != 0xA4 || in[7] != 0x42)
      continue;
    uint8_t out[20 + 4 * 12];
    out[0] = 0x01;
    out[1] = 0x01;  // binding success
    std::memcpy(out + 4, in + 4, 16);  // the cookie and the transaction
    size_t at = 20;
    const uint16_t fromPort = ntohs(from.sin_port);
    at += PutAddress(out + at, 0x0001, pub.sin_addr, fromPort, false);  // MAPPED-ADDRESS
    at += PutAddress(out + at, 0x0020, pub.sin_addr, fromPort, true);   // XOR-MAPPED-ADDRESS
    at += PutAddress(out + at, 0x802b, me.sin_addr, static_cast<uint16_t>(port), false);  // RESPONSE-ORIGIN
    at += PutAddress(out + at, 0x802c, me.sin_addr, static_cast<uint16_t>(port + 1), false);  // OTHER-ADDRESS
    out[2] = static_cast<uint8_t>((at - 20) >> 8);
    out[3] = static_cast<uint8_t>(at - 20);
    sendto(s, out, at, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
  }
  close(s);
  return 0;
}

int Listen(int port, int seconds) {
  sockaddr_in me{};
  Parse("0.0.0.0", me, port);
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return Fail("listen: bind");
  std::printf("listening\n");
  std::fflush(stdout);
  pollfd p{s, POLLIN, 0};
  const bool got = poll(&p, 1, seconds * 1000) > 0;
  if (got) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    char text[INET_ADDRSTRLEN] = {};
    uint8_t in[64];
    recvfrom(s, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    std::printf("got a datagram from %s:%u\n", text, ntohs(from.sin_port));
  } else {
    std::printf("nothing came in %d s\n", seconds);
  }
  close(s);
  return got ? 0 : 1;
}

int Send(const char* address, int port) {
  sockaddr_in to{};
  if (!Parse(address, to, port)) return Fail("send: the address");
  const int s = socket(AF_INET, SOCK_DGRAM, 0);  // an unbound socket: a fresh source port
  if (s < 0) return Fail("send: socket");
  for (int k = 0; k < 5; ++k) {
    sendto(s, "probe", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  close(s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "stun" && argc == 6) return Stun(argv[2], std::atoi(argv[3]), argv[4], std::atoi(argv[5]));
  if (what == "listen" && argc == 4) return Listen(std::atoi(argv[2]), std::atoi(argv[3]));
  if (what == "send" && argc == 4) return Send(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr,
               "usage: net_probe stun ADDRESS PORT PUBLIC SECONDS | listen PORT SECONDS | send ADDRESS PORT\n");
  return 2;
}
