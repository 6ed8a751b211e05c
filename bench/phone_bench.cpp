// The phones' pad server on the loopback: how long a phone's state takes from the moment
// it is sent to the game's reading it (the reader polls ReadPhone for every phone, pass
// after pass, as the kit's pads follow the phones, until it sees the new number: median
// and 90th and 99th percentiles), and what that reading of eight phones costs a pass.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/phone_server.h"

namespace {

using namespace phones;
using Clock = std::chrono::steady_clock;

constexpr const char* Page = "<script></script>";

// A phone on a plain socket, as a browser is one: its WebSocket open, its hello said.
struct Phone {
  int fd = -1;
  explicit Phone(uint16_t port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string upgrade =
        "GET /bench HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 || !Send(upgrade) || !HeardHandshake()) {
      close(fd);
      fd = -1;
      return;
    }
    Send(Frame(PhoneHello{}));
  }
  ~Phone() {
    if (fd >= 0) close(fd);
  }
  bool Send(const std::string& bytes) const {
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  bool HeardHandshake() const {
    std::string heard;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end && heard.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return false;
      heard.append(buffer, static_cast<size_t>(n));
    }
    return heard.find(" 101 ") != std::string::npos;
  }
  // Masked, as a browser sends it.
  static std::string Frame(const FromPhone& m) {
    uint8_t bytes[PhoneMessageMaxBytes];
    const size_t size = EncodeFromPhone(m, bytes);
    std::string f{'\x82', static_cast<char>(0x80 | size), 1, 2, 3, 4};
    for (size_t i = 0; i < size; ++i) f.push_back(static_cast<char>(bytes[i] ^ (1 + i % 4)));
    return f;
  }
};

struct Server {
  PhoneServer* s = nullptr;
  Server() {
    std::string error;
    s = StartPhoneServer({"127.0.0.1", 0, "bench", Page}, error);
  }
  ~Server() { StopPhoneServer(s); }
};

// One pass of the game's reading: every phone, as the pads follow them.
uint32_t ReadPass(const PhoneServer& s, int phone) {
  uint32_t seen = 0;
  for (int k = 0; k < MostPhones; ++k) {
    const PhoneView v = ReadPhone(s, k);
    if (k == phone) seen = v.sequence;
  }
  return seen;
}

double Percentile(std::vector<double>& samples, double p) {
  const size_t at = std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
  std::nth_element(samples.begin(), samples.begin() + static_cast<long>(at), samples.end());
  return samples[at];
}

void BM_StateSentToRead(benchmark::State& state) {
  Server server;
  if (!server.s) return state.SkipWithError("the server did not start");
  Phone phone(PhonePort(*server.s));
  if (phone.fd < 0) return state.SkipWithError("the phone was not taken");
  uint32_t sequence = 0;
  std::vector<double> micros;
  for (auto _ : state) {
    const std::string frame = Phone::Frame(PhoneState{++sequence, static_cast<uint16_t>(sequence & 0xff)});
    const auto sent = Clock::now();
    if (!phone.Send(frame)) return state.SkipWithError("the phone's send failed");
    // Bounded: a state not seen in a second is a fault, not a figure.
    while (ReadPass(*server.s, 0) != sequence)
      if (Clock::now() - sent > std::chrono::seconds(1)) return state.SkipWithError("a state never arrived");
    const std::chrono::duration<double> took = Clock::now() - sent;
    state.SetIterationTime(took.count());
    micros.push_back(took.count() * 1e6);
  }
  state.counters["median_us"] = Percentile(micros, 0.5);
  state.counters["p90_us"] = Percentile(micros, 0.9);
  state.counters["p99_us"] = Percentile(micros, 0.99);
}
BENCHMARK(BM_StateSentToRead)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Eight phones connected: the reading of all of them in one pass.
void BM_ReadEightPhones(benchmark::State& state) {
  Server server;
  if (!server.s) return state.SkipWithError("the server did not start");
  std::vector<std::unique_ptr<Phone>> phones;
  for (int k = 0; k < MostPhones; ++k) phones.push_back(std::make_unique<Phone>(PhonePort(*server.s)));
  for (int k = 0; k < MostPhones; ++k) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!ReadPhone(*server.s, k).on && Clock::now() < end) {
    }
    if (!ReadPhone(*server.s, k).on) return state.SkipWithError("a phone was not taken");
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadPass(*server.s, -1));
}
BENCHMARK(BM_ReadEightPhones)->Unit(benchmark::kNanosecond);

}  // namespace
