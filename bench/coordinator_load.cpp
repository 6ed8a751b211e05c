// Load on a coordinator of its own, on the loopback: thousands of hosts registered and
// kept alive, hundreds of pairs whose datagrams go through relays, and one address
// flooding it with bogus registrations and joins while a real session forms. Every
// loop is bounded in count and time. Prints the figures: sessions held, datagrams
// relayed per second and per second of the coordinator's CPU, its memory.
//
// Usage: coordinator_load [--coordinator PATH] [--registrations N] [--relayed N]
//                         [--seconds N] [--flood N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/coordinator_protocol.h"

namespace {

using namespace net;
using Clock = std::chrono::steady_clock;

constexpr int PerHostSocket = 20;  // registrations from one address: under the coordinator's bucket
constexpr uint32_t Loopback = 0x7f000001;
// Requests go in bursts so many long, this far apart: thousands of hosts do not all
// speak in the same millisecond, and a socket's buffer holds only so many datagrams.
constexpr int Burst = 100;
constexpr useconds_t BurstPauseUs = 2000;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

uint32_t Address(int net, int i) { return 0x7f000000u | static_cast<uint32_t>(net) << 16 | static_cast<uint32_t>(i / 250) << 8 | static_cast<uint32_t>(i % 250 + 1); }

int OpenOn(uint32_t address) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::perror("coordinator_load: socket");
    std::exit(1);
  }
  const int size = 1 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return fd;
}

void SendRaw(int fd, const Endpoint& to, const void* data, size_t size) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(to.address);
  a.sin_port = htons(to.port);
  sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

void Send(int fd, const Endpoint& to, const CoordMessage& m) {
  uint8_t b[CoordMaxBytes];
  SendRaw(fd, to, b, EncodeCoord(m, b));
}

// Every datagram waiting on `fd`: its decoded message (type 0 when it is none).
template <typename Take>
int Drain(int fd, Take take) {
  uint8_t b[2048];
  int n = 0;
  for (; n < 4096; ++n) {
    const ssize_t got = recv(fd, b, sizeof b, 0);
    if (got < 0) break;
    CoordMessage m;
    const bool ok = DecodeCoord(b, static_cast<size_t>(got), m) == CoordDecoded::Ok;
    take(ok ? &m : nullptr);
  }
  return n;
}

CoordMessage Make(CoordType type) {
  CoordMessage m;
  m.type = type;
  return m;
}

struct Registered {
  int socket = -1;
  uint64_t nonce = 0, key = 0;
  char invite[InviteIdLength] = {};
  bool done = false;
};

struct RelayPair {
  int guest = -1, host = -1;  // the guest's socket, and one on the host's address for its relay
  uint64_t joinNonce = 0, token = 0, key = 0;
  uint16_t port = 0;
  bool hostBound = false, ready = false;
  long received = 0;
};

long ProcessCpuTicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  std::string field;
  for (size_t i = close + 2; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += line[i];
    }
  }
  return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : 0;  // utime + stime
}

long StatusKb(pid_t pid, const char* key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = KOLBRIN_COORDINATOR_BINARY;
  int registrations = 5000, relayed = 300, seconds = 10, flood = 200000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--coordinator") binary = argv[i + 1];
    else if (arg == "--registrations") registrations = std::atoi(argv[i + 1]);
    else if (arg == "--relayed") relayed = std::atoi(argv[i + 1]);
    else if (arg == "--seconds") seconds = std::atoi(argv[i + 1]);
    else if (arg == "--flood") flood = std::atoi(argv[i + 1]);
    else return std::fprintf(stderr, "coordinator_load: unknown option %s\n", arg.c_str()), 2;
  }
  if (registrations < relayed || relayed < 1 || seconds < 1 || seconds > 600 || registrations > 100000) {
    std::fprintf(stderr, "coordinator_load: 1 <= relayed <= registrations <= 100000, 1 to 600 seconds\n");
    return 2;
  }
  rlimit l{};
  if (getrlimit(RLIMIT_NOFILE, &l) == 0) {
    l.rlim_cur = l.rlim_max;
    setrlimit(RLIMIT_NOFILE, &l);
  }
  const uint16_t port = static_cast<uint16_t>(61000 + getpid() % 4000);  // above the ephemeral ports
  const Endpoint coordinator{Loopback, port};
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(1);
    const std::string p = std::to_string(port);
    execl(binary.c_str(), binary.c_str(), "--port", p.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  usleep(300000);
  std::mt19937_64 rng(42);
  bool ok = true;

  // Hosts register, at most 20 from an address.
  const auto t0 = Clock::now();
  std::vector<int> hostSockets;
  std::vector<Registered> regs(static_cast<size_t>(registrations));
  std::unordered_map<uint64_t, size_t> byNonce;
  for (int i = 0; i < registrations; ++i) {
    if (i % PerHostSocket == 0) hostSockets.push_back(OpenOn(Address(1, i / PerHostSocket)));
    regs[i].socket = hostSockets.back();
    regs[i].nonce = rng();
    byNonce[regs[i].nonce] = static_cast<size_t>(i);
  }
  int got = 0;
  auto takeRegistered = [&] {
    for (int fd : hostSockets)
      Drain(fd, [&](const CoordMessage* m) {
        if (!m || m->type != CoordType::Registered) return;
        auto it = byNonce.find(m->nonce);
        if (it == byNonce.end() || regs[it->second].done) return;
        Registered& r = regs[it->second];
        r.done = true;
        r.key = m->key;
        std::memcpy(r.invite, m->invite, InviteIdLength);
        ++got;
      });
  };
  for (int round = 0; round < 20 && got < registrations; ++round) {
    int burst = 0;
    for (Registered& r : regs)
      if (!r.done) {
        CoordMessage m = Make(CoordType::Register);
        m.nonce = r.nonce;
        Send(r.socket, coordinator, m);
        if (++burst % Burst == 0) usleep(BurstPauseUs);
      }
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < until && got < registrations) {
      takeRegistered();
      usleep(1000);
    }
  }
  const double registerSeconds = Seconds(t0);
  if (got < registrations) ok = false;
  auto keepAlive = [&] {
    int burst = 0;
    for (const Registered& r : regs) {
      if (!r.done) continue;
      CoordMessage m = Make(CoordType::KeepAlive);
      std::memcpy(m.invite, r.invite, InviteIdLength);
      m.key = r.key;
      Send(r.socket, coordinator, m);
      if (++burst % Burst == 0) usleep(BurstPauseUs);
    }
  };
  auto lastKeepAlive = Clock::now();
  auto keepAliveDue = [&] {
    if (Seconds(lastKeepAlive) < 4) return;
    keepAlive();
    lastKeepAlive = Clock::now();
    for (int fd : hostSockets) Drain(fd, [](const CoordMessage*) {});  // probes, offers already taken
  };

  // Guests join the first `relayed` sessions and ask for the relay; both sides bind.
  const auto t1 = Clock::now();
  std::vector<RelayPair> pairs(static_cast<size_t>(relayed));
  for (int i = 0; i < relayed; ++i) {
    pairs[i].guest = OpenOn(Address(2, i));
    pairs[i].host = OpenOn(Address(1, i / PerHostSocket));
    pairs[i].joinNonce = rng();
  }
  int ready = 0;
  for (int round = 0; round < 40 && ready < relayed; ++round) {
    for (int i = 0; i < relayed; ++i) {
      RelayPair& p = pairs[i];
      if (p.ready) continue;
      CoordMessage m;
      if (p.token == 0) {
        m = Make(CoordType::Join);
        m.nonce = p.joinNonce;
        std::memcpy(m.invite, regs[i].invite, InviteIdLength);
        Send(p.guest, coordinator, m);
      } else if (p.port == 0) {
        m = Make(CoordType::RelayAsk);
        m.token = p.token;
        Send(p.guest, coordinator, m);
      } else {
        m = Make(CoordType::RelayBind);
        m.key = p.key;
        m.side = 1;
        Send(p.guest, {Loopback, p.port}, m);
        if (!p.hostBound) {
          m.side = 0;
          Send(p.host, {Loopback, p.port}, m);
        }
      }
    }
    const auto until = Clock::now() + std::chrono::milliseconds(250);
    while (Clock::now() < until && ready < relayed) {
      for (RelayPair& p : pairs) {
        Drain(p.guest, [&](const CoordMessage* m) {
          if (!m) return;
          if (m->type == CoordType::Introduce && m->nonce == p.joinNonce) p.token = m->token;
          if (m->type == CoordType::RelayOffer && m->token == p.token) p.key = m->key, p.port = m->port;
          if (m->type == CoordType::RelayBound && m->key == p.key && m->both && !p.ready) p.ready = true, ++ready;
        });
        Drain(p.host, [&](const CoordMessage* m) {
          if (m && m->type == CoordType::RelayBound && m->key == p.key) p.hostBound = true;
        });
      }
      usleep(1000);
    }
    keepAliveDue();
  }
  const double relaySetupSeconds = Seconds(t1);
  if (ready < relayed) ok = false;

  // Datagrams both ways through every relay, as fast as they go, for `seconds`.
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  for (int i = 0; i < relayed; ++i)
    for (int fd : {pairs[i].guest, pairs[i].host}) {
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.u32 = static_cast<uint32_t>(i);
      epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
    }
  uint8_t payload[64];
  for (size_t i = 0; i < sizeof payload; ++i) payload[i] = static_cast<uint8_t>(i * 7 + 1);  // not a coordinator packet
  long sent = 0, delivered = 0;
  const long cpuBefore = ProcessCpuTicks(child);
  const auto t2 = Clock::now();
  while (Seconds(t2) < seconds) {
    for (const RelayPair& p : pairs) {
      if (!p.ready) continue;
      SendRaw(p.guest, {Loopback, p.port}, payload, sizeof payload);
      SendRaw(p.host, {Loopback, p.port}, payload, sizeof payload);
      sent += 2;
    }
    // Take what came through before the next round, so no buffer overflows.
    const auto until = Clock::now() + std::chrono::milliseconds(20);
    while (delivered < sent && Clock::now() < until) {
      epoll_event events[256];
      const int n = epoll_wait(ep, events, 256, 2);
      for (int k = 0; k < n; ++k) {
        RelayPair& p = pairs[events[k].data.u32];
        for (int fd : {p.guest, p.host}) {
          uint8_t b[2048];
          for (int j = 0; j < 256 && recv(fd, b, sizeof b, 0) > 0; ++j) ++delivered, ++p.received;
        }
      }
    }
    keepAliveDue();
  }
  const double relaySeconds = Seconds(t2);
  const double cpuSeconds = static_cast<double>(ProcessCpuTicks(child) - cpuBefore) / static_cast<double>(sysconf(_SC_CLK_TCK));
  close(ep);

  // One address floods bogus registrations, joins and junk; a real session forms meanwhile.
  const int flooder = OpenOn(Address(66, 0));
  const int realHost = OpenOn(Address(3, 0)), realGuest = OpenOn(Address(3, 1));
  const uint64_t hostNonce = rng(), guestNonce = rng();
  char realInvite[InviteIdLength] = {};
  bool hostDone = false, guestDone = false;
  double formedMs = -1;
  const auto t3 = Clock::now();
  auto lastTry = Clock::now() - std::chrono::seconds(1);
  Clock::time_point firstTry{};
  long flooded = 0;
  while ((flooded < flood || !guestDone) && Seconds(t3) < 20) {
    for (int k = 0; k < 500 && flooded < flood; ++k, ++flooded) {
      CoordMessage m = Make(k % 3 == 0 ? CoordType::Register : CoordType::Join);
      m.nonce = rng();
      for (char& c : m.invite) c = CodeAlphabet[rng() % 32];
      if (k % 3 == 2) {
        uint8_t junk[48];
        for (uint8_t& b : junk) b = static_cast<uint8_t>(rng());
        SendRaw(flooder, coordinator, junk, sizeof junk);
      } else {
        Send(flooder, coordinator, m);
      }
    }
    Drain(flooder, [](const CoordMessage*) {});
    if (flooded >= flood) usleep(1000);
    if (flooded < flood / 4 || guestDone) continue;
    if (std::chrono::duration<double>(Clock::now() - lastTry).count() > 0.2) {
      lastTry = Clock::now();
      if (firstTry == Clock::time_point{}) firstTry = lastTry;
      CoordMessage m = Make(hostDone ? CoordType::Join : CoordType::Register);
      m.nonce = hostDone ? guestNonce : hostNonce;
      std::memcpy(m.invite, realInvite, InviteIdLength);
      Send(hostDone ? realGuest : realHost, coordinator, m);
    }
    Drain(realHost, [&](const CoordMessage* m) {
      if (m && m->type == CoordType::Registered && m->nonce == hostNonce && !hostDone) {
        hostDone = true;
        std::memcpy(realInvite, m->invite, InviteIdLength);
        lastTry -= std::chrono::seconds(1);
      }
    });
    Drain(realGuest, [&](const CoordMessage* m) {
      if (m && m->type == CoordType::Introduce && m->nonce == guestNonce && !guestDone) {
        guestDone = true;
        formedMs = Seconds(firstTry) * 1000;
      }
    });
  }
  const double floodSeconds = Seconds(t3);
  if (!guestDone) ok = false;

  // Every registration still held: a sample of them, each joined from an address of its own.
  keepAlive();
  int held = 0;
  const int sample = std::min(registrations, 200);
  std::vector<int> samplers;
  for (int i = 0; i < sample; ++i) {
    samplers.push_back(OpenOn(Address(4, i)));
    CoordMessage m = Make(CoordType::Join);
    m.nonce = static_cast<uint64_t>(i) + 1;
    std::memcpy(m.invite, regs[static_cast<size_t>(registrations - 1 - i)].invite, InviteIdLength);
    Send(samplers.back(), coordinator, m);
    if ((i + 1) % Burst == 0) usleep(BurstPauseUs);
  }
  const auto t4 = Clock::now();
  std::vector<bool> answered(samplers.size());
  while (held < sample && Seconds(t4) < 3) {
    for (int i = 0; i < sample; ++i)
      Drain(samplers[i], [&](const CoordMessage* m) {
        if (m && m->type == CoordType::Introduce && !answered[i]) answered[i] = true, ++held;
      });
    usleep(1000);
  }
  if (held < sample) ok = false;

  const long rss = StatusKb(child, "VmRSS:"), peak = StatusKb(child, "VmHWM:");
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  const bool stoppedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!stoppedCleanly) ok = false;

  std::printf("registrations: %d of %d answered in %.2f s; %d of %d sampled still held at the end\n", got,
              registrations, registerSeconds, held, sample);
  std::printf("relays: %d of %d pairs bound in %.2f s\n", ready, relayed, relaySetupSeconds);
  std::printf("relayed: %ld of %ld datagrams in %.1f s: %.0f a second; the coordinator's CPU %.2f s: %.0f per CPU-second\n",
              delivered, sent, relaySeconds, static_cast<double>(delivered) / relaySeconds, cpuSeconds,
              cpuSeconds > 0 ? static_cast<double>(delivered) / cpuSeconds : 0.0);
  std::printf("flood: %ld bogus datagrams from one address in %.1f s; a real session formed %s%.0f ms after its host's first try, in the middle of it\n",
              flooded, floodSeconds, guestDone ? "" : "NOT (", guestDone ? formedMs : 0.0);
  std::printf("coordinator memory: %ld KB resident at the end, %ld KB at most; stopped cleanly on SIGTERM: %s\n", rss,
              peak, stoppedCleanly ? "yes" : "no");
  return ok ? 0 : 1;
}
