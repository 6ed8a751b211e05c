// Load on a coordinator of its own, on the loopback: thousands of hosts registered and
// kept alive, hundreds of pairs whose datagrams go through relays, a flood of forged
// datagrams of every kind from random loopback addresses while real sessions form, and
// the coordinator's cost per datagram with its tables empty and with every table
// (registrations, introductions, relays, buckets) filled to its cap by senders that
// proved their addresses. Every honest Register and Join goes twice: once for the cookie
// and once with it. Every loop is bounded in count and time, and nothing is sent outside
// 127.0.0.0/8. Prints the figures; exits 1 when a figure is not what it must be (a real
// session introduced a second or more after its first try, a table short of its cap).
//
// The forged parts need root (a raw socket); without it they are skipped.
//
// Usage: coordinator_load [--coordinator PATH] [--registrations N] [--relayed N]
//                         [--seconds N] [--forged N] [--forged-seconds S] [--sessions N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/coordinator_protocol.h"
#include "net/rendezvous.h"
#include "tools/coordinator/coordinator.h"

namespace {

using namespace net;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Honest addresses keep under the coordinator's holds: 20 sessions an address, 12
// addresses a /24 (240, under 256); two relayed sessions an address (24 relays a /24,
// under 32); 30 relayed guests a /24 and 50 sampling guests a /24 (pairs: 64).
constexpr int PerHostSocket = 20;
constexpr int HostAddressesPerNet = 12;
constexpr int RelayedPerHostAddress = 2;
constexpr int RelayGuestsPerNet = 30;
constexpr int SamplersPerNet = 50;
// Second octets of each kind of address, apart from one another; forged sources are
// anywhere in 127/8 but 127.0.0.0/24.
constexpr int HostNets = 10, RelayGuestNets = 20, SamplerNets = 30, SessionNets = 40, DecoyNets = 45,
              CapCheckNets = 50, FillHostNets = 64, FillGuestNets = 80;
constexpr uint32_t Loopback = 0x7f000001;
// Requests go in bursts so many long, this far apart: thousands of hosts do not all
// speak in the same millisecond, and a socket's buffer holds only so many datagrams.
constexpr int Burst = 100;
constexpr useconds_t BurstPauseUs = 2000;
constexpr auto Retry = Ms(CoordResendMs);  // as the game's own client

// Every datagram the driver sends to the coordinator's ports, for its cost per datagram.
std::atomic<long> toCoordinator{0};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }
double MsSince(Clock::time_point since) { return Seconds(since) * 1000; }

// The `index`th address of a kind, `perNet` to a /24, from 127.base.0.1 on.
uint32_t Spread(int base, int index, int perNet) {
  const int net = index / perNet;
  return 0x7f000000u | static_cast<uint32_t>(base + net / 256) << 16 | static_cast<uint32_t>(net % 256) << 8 |
         static_cast<uint32_t>(index % perNet + 1);
}

int OpenOn(uint32_t address, int buffer = 1 << 20) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::perror("coordinator_load: socket");
    std::exit(1);
  }
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  return fd;
}

uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 ? ntohs(a.sin_port) : 0;
}

void SendRaw(int fd, const Endpoint& to, const void* data, size_t size) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(to.address);
  a.sin_port = htons(to.port);
  if (sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) >= 0) ++toCoordinator;
}

void Send(int fd, const Endpoint& to, const CoordMessage& m) {
  uint8_t b[CoordMaxBytes];
  SendRaw(fd, to, b, EncodeCoord(m, b));
}

// Every datagram waiting on `fd`: its decoded message (null when it is none).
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

// The record of that type in a message, or null.
template <class Record>
const Record* As(const CoordMessage* m) {
  return m ? std::get_if<Record>(m) : nullptr;
}

// A message's nonce, whichever type holds one (0 for the rest).
uint64_t NonceOf(const CoordMessage& m) {
  return std::visit([](const auto& r) -> uint64_t {
    if constexpr (requires { r.nonce; }) return r.nonce;
    else return 0;
  }, m);
}

template <class Record>
Record WithInvite(Record m, const char* invite) {
  std::memcpy(m.invite, invite, InviteIdLength);
  return m;
}

// A Register or Join on its way: sent without a cookie, answered by one, sent again
// with it; after Retry without an answer, from the start.
struct Handshake {
  uint64_t nonce = 0, cookie = 0;
  bool echoed = false, done = false;
  int restarts = 0;  // answers that never came
  Clock::time_point at{};
};

// Whether to send now, and with which cookie (0: none).
bool Due(Handshake& h, Clock::time_point now, uint64_t& cookie) {
  if (h.done) return false;
  if (h.cookie != 0 && !h.echoed) {
    h.echoed = true, h.at = now, cookie = h.cookie;
    return true;
  }
  if (h.at != Clock::time_point{}) {
    if (now - h.at < Retry) return false;
    ++h.restarts;
  }
  h.cookie = 0, h.echoed = false, h.at = now, cookie = 0;
  return true;
}

void TakeCookie(Handshake& h, const CoordMessage& m) {
  if (const auto* c = std::get_if<coord::Cookie>(&m); c && c->nonce == h.nonce && !h.done && h.cookie == 0)
    h.cookie = c->cookie;
}

struct Registered {
  int socket = -1;
  Handshake ask;
  uint64_t key = 0;
  char invite[InviteIdLength] = {};
};

struct RelayPair {
  int guest = -1, host = -1;  // the guest's socket, and one on the host's address for its relay
  size_t session = 0;         // its registration
  Handshake join;
  uint64_t token = 0, key = 0;
  uint16_t port = 0;
  bool hostBound = false, ready = false;
  long received = 0;
};

// A real session formed from scratch: the host registers, the guest joins, asks for a
// relay, and both bind to it.
struct RealSession {
  int host = -1, guest = -1;
  Handshake reg, join;
  char invite[InviteIdLength] = {};
  uint64_t key = 0, token = 0, relayKey = 0;
  uint16_t relayPort = 0;
  bool hostBound = false, bound = false, started = false;
  Clock::time_point startAt{}, firstTry{}, stepAt{};
  double introducedMs = -1, boundMs = -1;
};

// Drives `sessions` until each is bound to its relay or `limit` seconds passed; each
// starts at its startAt. `tick` runs once a pass (keep-alives).
template <typename Tick>
void FormSessions(std::vector<RealSession>& sessions, const Endpoint& coordinator, double limit, Tick tick) {
  const auto t0 = Clock::now();
  while (Seconds(t0) < limit) {
    const auto now = Clock::now();
    bool all = true;
    for (RealSession& s : sessions) {
      if (s.bound) continue;
      all = false;
      if (now < s.startAt) continue;
      if (!s.started) s.started = true, s.firstTry = now;
      uint64_t cookie = 0;
      if (!s.reg.done) {
        if (Due(s.reg, now, cookie)) {
          Send(s.host, coordinator, coord::Register{.nonce = s.reg.nonce, .cookie = cookie});
        }
      } else if (!s.join.done) {
        if (Due(s.join, now, cookie)) {
          Send(s.guest, coordinator, WithInvite(coord::Join{.nonce = s.join.nonce, .cookie = cookie}, s.invite));
        }
      } else if (now - s.stepAt >= Ms(200)) {
        s.stepAt = now;
        if (s.relayPort == 0) {
          Send(s.guest, coordinator, coord::RelayAsk{.token = s.token});
        } else {
          Send(s.guest, {Loopback, s.relayPort}, coord::RelayBind{.key = s.relayKey, .side = 1});
          if (!s.hostBound) Send(s.host, {Loopback, s.relayPort}, coord::RelayBind{.key = s.relayKey, .side = 0});
        }
      }
      Drain(s.host, [&](const CoordMessage* m) {
        if (!m) return;
        TakeCookie(s.reg, *m);
        if (const auto* a = As<coord::Registered>(m); a && a->nonce == s.reg.nonce && !s.reg.done) {
          s.reg.done = true, s.key = a->key;
          std::memcpy(s.invite, a->invite, InviteIdLength);
        }
        if (const auto* a = As<coord::RelayBound>(m); a && s.relayPort && a->key == s.relayKey) s.hostBound = true;
      });
      Drain(s.guest, [&](const CoordMessage* m) {
        if (!m) return;
        TakeCookie(s.join, *m);
        if (const auto* a = As<coord::Introduce>(m); a && a->nonce == s.join.nonce && !s.join.done) {
          s.join.done = true, s.token = a->token, s.introducedMs = MsSince(s.firstTry);
          s.stepAt = Clock::time_point{};
        }
        if (const auto* a = As<coord::RelayOffer>(m); a && a->token == s.token && s.relayPort == 0) {
          s.relayKey = a->key, s.relayPort = a->port, s.stepAt = Clock::time_point{};
        }
        if (const auto* a = As<coord::RelayBound>(m); a && s.relayPort && a->key == s.relayKey && a->both && !s.bound)
          s.bound = true, s.boundMs = MsSince(s.firstTry);
      });
    }
    if (all) return;
    tick();
    usleep(2000);  // the driver's own polling takes no CPU from the coordinator's share
  }
}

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

// Datagrams the kernel dropped at a full receive buffer of the UDP socket on `port`.
long SocketDrops(uint16_t port) {
  std::ifstream f("/proc/net/udp");
  std::string line;
  char want[8];
  std::snprintf(want, sizeof want, ":%04X ", port);
  long drops = 0;
  while (std::getline(f, line)) {
    const size_t at = line.find(want);
    if (at == std::string::npos || at > 24) continue;  // the local address comes first
    std::istringstream fields(line);
    std::string last;
    for (std::string field; fields >> field;) last = field;
    drops += std::atol(last.c_str());
  }
  return drops;
}

double CpuSeconds(long ticks) { return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)); }

long StatusKb(pid_t pid, const char* key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
  return 0;
}

// Datagrams from addresses the driver chooses, headers and all, in batches.
struct RawSender {
  static constexpr int Batch = 64;
  static constexpr size_t Headers = 28;  // IPv4 without options, and UDP
  int fd = -1;
  uint8_t packets[Batch][Headers + 128] = {};
  iovec iov[Batch] = {};
  sockaddr_in to[Batch] = {};
  mmsghdr msgs[Batch] = {};
  int queued = 0;
  long sent = 0;
};

// A raw socket, or -1 (not root).
int OpenRawSocket() {
  const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, IPPROTO_IP, IP_HDRINCL, &on, sizeof on);
  const int size = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size);
  return fd;
}

void Flush(RawSender& r) {
  int at = 0;
  // Bounded: a batch that the kernel keeps refusing is given up.
  for (int tries = 0; at < r.queued && tries < 100; ++tries) {
    const int n = sendmmsg(r.fd, r.msgs + at, static_cast<unsigned>(r.queued - at), 0);
    if (n > 0) {
      at += n;
    } else if (errno == ENOBUFS || errno == EAGAIN || errno == EINTR) {
      usleep(50);
    } else {
      break;
    }
  }
  r.sent += at;
  toCoordinator += at;
  r.queued = 0;
}

// Queues one UDP datagram from `from` to `to` (both in 127/8: the only place it sends).
void Queue(RawSender& r, const Endpoint& from, const Endpoint& to, const uint8_t* payload, size_t size) {
  if ((from.address >> 24) != 127 || (to.address >> 24) != 127 || size > 128) return;
  uint8_t* p = r.packets[r.queued];
  const size_t total = RawSender::Headers + size;
  std::memset(p, 0, RawSender::Headers);
  p[0] = 0x45;  // version 4, five words of header
  p[2] = static_cast<uint8_t>(total >> 8), p[3] = static_cast<uint8_t>(total);
  p[8] = 64, p[9] = IPPROTO_UDP;  // the kernel fills the id and the header checksum
  const uint32_t s = htonl(from.address), d = htonl(to.address);
  std::memcpy(p + 12, &s, 4), std::memcpy(p + 16, &d, 4);
  const uint16_t sp = htons(from.port), dp = htons(to.port), len = htons(static_cast<uint16_t>(8 + size));
  std::memcpy(p + 20, &sp, 2), std::memcpy(p + 22, &dp, 2), std::memcpy(p + 24, &len, 2);  // checksum 0: none
  std::memcpy(p + RawSender::Headers, payload, size);
  sockaddr_in& a = r.to[r.queued];
  a = sockaddr_in{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = d;
  r.iov[r.queued] = {p, total};
  msghdr& h = r.msgs[r.queued].msg_hdr;
  h = msghdr{};
  h.msg_name = &a, h.msg_namelen = sizeof a, h.msg_iov = &r.iov[r.queued], h.msg_iovlen = 1;
  if (++r.queued == RawSender::Batch) Flush(r);
}

void QueueMessage(RawSender& r, const Endpoint& from, const Endpoint& to, const CoordMessage& m) {
  uint8_t b[CoordMaxBytes];
  Queue(r, from, to, b, EncodeCoord(m, b));
}

// What the forger sends, and where its answers go: ports of the driver's own sockets
// bound to 0.0.0.0, so every cookie sent to a forged source comes back to the driver
// and never to another program on the machine.
struct Forgery {
  long perSecond = 100000;
  double seconds = 5;
  Endpoint coordinator;
  std::vector<uint16_t> relayPorts;
  std::vector<uint16_t> sourcePorts;
  long sent = 0, drops = 0;  // drops: at the coordinator's full buffer meanwhile
  double took = 0;
};

void Forge(int raw, Forgery& f) {
  RawSender r;
  r.fd = raw;
  std::mt19937_64 rng(7);
  auto invite = [&](char* out) {
    for (int i = 0; i < InviteIdLength; ++i) out[i] = CodeAlphabet[rng() % 32];
  };
  const auto t0 = Clock::now();
  long queued = 0, skipped = 0;
  for (;;) {
    const double t = Seconds(t0);
    if (t >= f.seconds) break;
    // Behind by more than 20 ms (the machine was busy): what is missed is let go, not
    // sent in one burst that would fill the coordinator's buffer.
    long due = static_cast<long>(t * static_cast<double>(f.perSecond)) - skipped - queued;
    if (due > f.perSecond / 50) skipped += due - f.perSecond / 50, due = f.perSecond / 50;
    for (long n = 0; n < due; ++n, ++queued) {
      uint32_t source;
      do source = static_cast<uint32_t>(rng()) & 0xffffff;
      while ((source >> 8) == 0);  // not 127.0.0.0/24, where the coordinator is
      const Endpoint from{0x7f000000u | source, f.sourcePorts[rng() % f.sourcePorts.size()]};
      Endpoint to = f.coordinator;
      CoordMessage m;
      const int kind = static_cast<int>(queued % 10);
      switch (kind) {
        case 0:
        case 1: {
          const uint64_t nonce = rng();
          m = coord::Register{.nonce = nonce, .cookie = kind == 1 ? rng() | 1 : 0};
          break;
        }
        case 2:
        case 3: {
          coord::Join j{.nonce = rng()};
          j.cookie = kind == 3 ? rng() | 1 : 0, invite(j.invite);
          m = j;
          break;
        }
        case 4:
        case 5:
        case 6: {
          // Drawn in one order whatever the type, as the flood always was.
          const uint64_t key = rng();
          const auto side = static_cast<uint8_t>(rng() & 1);
          char id[InviteIdLength];
          invite(id);
          if (kind == 4) m = WithInvite(coord::KeepAlive{.key = key}, id);
          else if (kind == 5) m = WithInvite(coord::Unregister{.key = key}, id);
          else m = WithInvite(coord::ProbeSeen{.key = key, .side = side}, id);
          break;
        }
        case 7: m = coord::RelayAsk{.token = rng()}; break;
        case 8: {
          const uint64_t key = rng();
          m = coord::RelayBind{.key = key, .side = static_cast<uint8_t>(rng() & 1)};
          if (!f.relayPorts.empty()) to.port = f.relayPorts[rng() % f.relayPorts.size()];
          break;
        }
        default: {
          uint8_t junk[64];
          for (uint8_t& b : junk) b = static_cast<uint8_t>(rng());
          Queue(r, from, to, junk, 1 + rng() % sizeof junk);
          continue;
        }
      }
      QueueMessage(r, from, to, m);
    }
    Flush(r);
    if (due <= 0) usleep(200);
  }
  Flush(r);
  f.sent = r.sent;
  f.took = Seconds(t0);
}

// The answers the forged sources get, thrown away.
struct Sinks {
  std::vector<int> fds;
  std::vector<uint16_t> ports;
};

Sinks OpenSinks(int n) {
  Sinks s;
  for (int i = 0; i < n; ++i) {
    s.fds.push_back(OpenOn(INADDR_ANY, 1 << 16));
    s.ports.push_back(PortOf(s.fds.back()));
  }
  return s;
}

void DrainSinks(const Sinks& s) {
  uint8_t b[256];
  for (int fd : s.fds)
    for (int k = 0; k < 100000 && recv(fd, b, sizeof b, 0) > 0; ++k) {}
}

// A forged-source sender that proves its address: it sends from 127.a.b.c:port and
// reads the answers on a socket bound to 0.0.0.0:port, which the loopback delivers there.
struct Filler {
  uint32_t address = 0;
  uint64_t invite = 0, key = 0, cookie = 0;
  uint32_t atMs = 0;
  uint8_t state = 0;  // 0 not yet, 1 asked, 2 cookie in hand, 3 sent with it, 4 answered, 5 refused
};

constexpr uint64_t FillRegisterTag = 0xf1ull << 56, FillJoinTag = 0xf2ull << 56, CapCheckTag = 0xf3ull << 56;

struct FillCounts {
  long answered = 0, refusedFull = 0, refusedOther = 0;
};

// Runs every filler's handshake, a window of them at a time, until each is answered or
// refused or `limit` seconds passed. `request` makes a filler's message; `tick` runs once
// a pass.
template <typename Request, typename Tick>
FillCounts Fill(RawSender& raw, int fd, uint16_t port, const Endpoint& coordinator, std::vector<Filler>& fillers,
                uint64_t tag, double limit, Request request, Tick tick) {
  constexpr long Window = 3000;
  FillCounts counts;
  const auto t0 = Clock::now();
  auto ms = [&] { return static_cast<uint32_t>(MsSince(t0)); };
  std::vector<uint32_t> echo;
  size_t next = 0;
  long open = 0;
  uint32_t lastSweep = 0;
  auto send = [&](size_t i, uint64_t cookie) {
    Filler& f = fillers[i];
    CoordMessage m = request(i, f);
    std::visit([&](auto& r) {
      if constexpr (requires { r.nonce, r.cookie; }) r.nonce = tag | i, r.cookie = cookie;
    }, m);
    f.atMs = ms();
    QueueMessage(raw, {f.address, port}, coordinator, m);
  };
  while (counts.answered + counts.refusedFull + counts.refusedOther < static_cast<long>(fillers.size()) &&
         Seconds(t0) < limit) {
    uint8_t b[256];
    for (int k = 0; k < 8192; ++k) {
      const ssize_t got = recv(fd, b, sizeof b, 0);
      if (got < 0) break;
      CoordMessage m;
      if (DecodeCoord(b, static_cast<size_t>(got), m) != CoordDecoded::Ok || (NonceOf(m) & (0xffull << 56)) != tag)
        continue;
      const size_t i = NonceOf(m) & 0xffffffffu;
      if (i >= fillers.size()) continue;
      Filler& f = fillers[i];
      const auto* registered = std::get_if<coord::Registered>(&m);
      const auto* introduced = std::get_if<coord::Introduce>(&m);
      if (const auto* c = std::get_if<coord::Cookie>(&m); c && f.state == 1) {
        f.state = 2, f.cookie = c->cookie;
        echo.push_back(static_cast<uint32_t>(i));
      } else if (f.state < 4 && (registered || introduced)) {
        // A registration's key, or an introduction's token.
        f.state = 4, f.invite = registered ? PackInvite(registered->invite) : 0;
        f.key = introduced ? introduced->token : registered->key;
        --open, ++counts.answered;
      } else if (const auto* no = std::get_if<coord::Refused>(&m); no && f.state < 4) {
        f.state = 5, --open;
        ++(no->reason == CoordRefusal::Full ? counts.refusedFull : counts.refusedOther);
      }
    }
    for (uint32_t i : echo) {
      fillers[i].state = 3;
      send(i, fillers[i].cookie);
    }
    echo.clear();
    for (int k = 0; k < 512 && open < Window && next < fillers.size(); ++k, ++next, ++open) {
      fillers[next].state = 1;
      send(next, 0);
    }
    // Those whose answer was lost start again.
    if (ms() - lastSweep >= 1000) {
      lastSweep = ms();
      for (size_t i = 0; i < next; ++i)
        if ((fillers[i].state == 1 || fillers[i].state == 3) && lastSweep - fillers[i].atMs >= 1000) {
          fillers[i].state = 1;
          send(i, 0);
        }
    }
    Flush(raw);
    tick();
    usleep(200);
  }
  return counts;
}


struct RelayFill {
  long opened = 0, bound = 0, refusedFull = 0, asked = 0;
};

// Relays to their cap: the guests of `chosen` fill pairs ask for one with their token and
// both sides bind to it from their own forged addresses, so none closes unbound.
template <typename Tick>
RelayFill FillRelays(RawSender& raw, int fd, uint16_t port, const Endpoint& coordinator,
                     const std::vector<Filler>& guests, const std::vector<uint32_t>& hostOf,
                     const std::vector<size_t>& chosen, double limit, Tick tick) {
  struct Ask {
    uint64_t key = 0;
    uint16_t relayPort = 0;
    uint32_t atMs = 0;
    uint8_t state = 0;  // 0 not yet, 1 asked, 2 offered and binding, 3 bound, 4 refused
  };
  RelayFill counts;
  std::vector<Ask> asks(chosen.size());
  std::unordered_map<uint64_t, size_t> byToken, byKey;  // by the pair's token, by the relay's key
  for (size_t k = 0; k < chosen.size(); ++k) byToken[guests[chosen[k]].key] = k;
  const auto t0 = Clock::now();
  auto ms = [&] { return static_cast<uint32_t>(MsSince(t0)); };
  auto ask = [&](size_t k) {
    if (asks[k].state == 0) ++counts.asked;
    asks[k].atMs = ms(), asks[k].state = 1;
    QueueMessage(raw, {guests[chosen[k]].address, port}, coordinator, coord::RelayAsk{.token = guests[chosen[k]].key});
  };
  auto bind = [&](size_t k) {
    asks[k].atMs = ms();
    for (uint8_t side : {0, 1}) {
      const coord::RelayBind m{.key = asks[k].key, .side = side};
      QueueMessage(raw, {side ? guests[chosen[k]].address : hostOf[chosen[k]], port}, {Loopback, asks[k].relayPort}, m);
    }
  };
  size_t next = 0;
  long open = 0;
  uint32_t lastSweep = 0;
  while (counts.bound + counts.refusedFull < static_cast<long>(chosen.size()) && Seconds(t0) < limit) {
    uint8_t b[256];
    for (int n = 0; n < 8192; ++n) {
      const ssize_t got = recv(fd, b, sizeof b, 0);
      if (got < 0) break;
      CoordMessage m;
      if (DecodeCoord(b, static_cast<size_t>(got), m) != CoordDecoded::Ok) continue;
      const auto* offer = std::get_if<coord::RelayOffer>(&m);
      const auto* refused = std::get_if<coord::Refused>(&m);
      if (offer || refused) {
        auto it = byToken.find(refused ? refused->nonce : offer->token);
        if (it == byToken.end() || asks[it->second].state != 1) continue;
        Ask& a = asks[it->second];
        if (refused) {
          a.state = 4, --open, ++counts.refusedFull;
          continue;
        }
        a.state = 2, a.key = offer->key, a.relayPort = offer->port, ++counts.opened;
        byKey[offer->key] = it->second;
        bind(it->second);
      } else if (const auto* bound = std::get_if<coord::RelayBound>(&m); bound && bound->both) {
        auto it = byKey.find(bound->key);
        if (it == byKey.end() || asks[it->second].state != 2) continue;
        asks[it->second].state = 3, --open, ++counts.bound;
      }
    }
    for (int k = 0; k < 256 && open < 1000 && next < chosen.size(); ++k, ++next, ++open) ask(next);
    if (ms() - lastSweep >= 1000) {
      lastSweep = ms();
      for (size_t k = 0; k < next; ++k) {
        if (asks[k].state == 1 && lastSweep - asks[k].atMs >= 1000) ask(k);
        if (asks[k].state == 2 && lastSweep - asks[k].atMs >= 1000) bind(k);
      }
    }
    Flush(raw);
    tick();
    usleep(200);
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = KOLBRIN_COORDINATOR_BINARY;
  int registrations = 5000, relayed = 300, seconds = 10, sessionCount = 20;
  long forged = 100000;
  double forgedSeconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--coordinator") binary = argv[i + 1];
    else if (arg == "--registrations") registrations = std::atoi(argv[i + 1]);
    else if (arg == "--relayed") relayed = std::atoi(argv[i + 1]);
    else if (arg == "--seconds") seconds = std::atoi(argv[i + 1]);
    else if (arg == "--forged") forged = std::atol(argv[i + 1]);
    else if (arg == "--forged-seconds") forgedSeconds = std::atof(argv[i + 1]);
    else if (arg == "--sessions") sessionCount = std::atoi(argv[i + 1]);
    else return std::fprintf(stderr, "coordinator_load: unknown option %s\n", arg.c_str()), 2;
  }
  if (relayed < 1 || relayed * PerHostSocket / RelayedPerHostAddress > registrations || seconds < 1 ||
      seconds > 600 || registrations > 100000 || forged < 1000 || forged > 2000000 || !(forgedSeconds >= 1) ||
      forgedSeconds > 60 || sessionCount < 1 || sessionCount > 200) {
    std::fprintf(stderr,
                 "coordinator_load: 1 <= relayed <= registrations / 10, registrations <= 100000, 1 to 600 seconds, "
                 "--forged 1000 to 2000000 a second for 1 to 60 seconds, 1 to 200 sessions\n");
    return 2;
  }
  rlimit l{};
  if (getrlimit(RLIMIT_NOFILE, &l) == 0) {
    l.rlim_cur = l.rlim_max;
    setrlimit(RLIMIT_NOFILE, &l);
  }
  const int raw = OpenRawSocket();
  const uint16_t port = static_cast<uint16_t>(61000 + getpid() % 4000);  // above the ephemeral ports
  const Endpoint coordinator{Loopback, port};
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(1);
    const std::string p = std::to_string(port);
    execl(binary.c_str(), binary.c_str(), "--port", p.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::mt19937_64 rng(42);
  bool ok = true;
  auto alive = [&] { return waitpid(child, nullptr, WNOHANG) == 0; };

  // Up when it answers a Register with a cookie.
  {
    const int fd = OpenOn(Spread(CapCheckNets, 1, 1));
    const coord::Register m{.nonce = rng()};
    bool up = false;
    for (int k = 0; k < 100 && !up && alive(); ++k) {
      Send(fd, coordinator, m);
      usleep(50000);
      Drain(fd, [&](const CoordMessage* a) {
        up = up || (As<coord::Cookie>(a) && As<coord::Cookie>(a)->nonce == m.nonce);
      });
    }
    close(fd);
    if (!up) {
      std::fprintf(stderr, "coordinator_load: the coordinator %s did not answer\n", binary.c_str());
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      return 1;
    }
  }

  // A session whose relay port the forged RelayBinds aim at; kept alive throughout.
  std::vector<RealSession> decoy(1);
  decoy[0].host = OpenOn(Spread(DecoyNets, 0, 2)), decoy[0].guest = OpenOn(Spread(DecoyNets, 1, 2));
  decoy[0].reg.nonce = rng(), decoy[0].join.nonce = rng();
  FormSessions(decoy, coordinator, 5, [] {});
  if (!decoy[0].bound) ok = false;
  auto lastDecoy = Clock::now();
  auto keepDecoy = [&] {
    if (Seconds(lastDecoy) < 4 || !decoy[0].bound) return;
    lastDecoy = Clock::now();
    Send(decoy[0].host, coordinator, WithInvite(coord::KeepAlive{.key = decoy[0].key}, decoy[0].invite));
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SendRaw(decoy[0].guest, {Loopback, decoy[0].relayPort}, payload, sizeof payload);
    for (int fd : {decoy[0].host, decoy[0].guest}) Drain(fd, [](const CoordMessage*) {});
  };

  Sinks sinks;
  if (raw >= 0) sinks = OpenSinks(16);
  else std::printf("forged sources: skipped (a raw socket needs root)\n");

  // The forged flood with the tables empty (but for the decoy), and real sessions
  // forming in the middle of it.
  Forgery emptyFlood;
  std::vector<RealSession> sessions(static_cast<size_t>(sessionCount));
  double emptyCpu = 0;
  long emptyDatagrams = 0;
  if (raw >= 0) {
    emptyFlood.perSecond = forged, emptyFlood.seconds = forgedSeconds, emptyFlood.coordinator = coordinator;
    if (decoy[0].bound) emptyFlood.relayPorts = {decoy[0].relayPort};
    emptyFlood.sourcePorts = sinks.ports;
    const auto start = Clock::now();
    for (int i = 0; i < sessionCount; ++i) {
      RealSession& s = sessions[static_cast<size_t>(i)];
      s.host = OpenOn(Spread(SessionNets, 2 * i, 2)), s.guest = OpenOn(Spread(SessionNets, 2 * i + 1, 2));
      s.reg.nonce = rng(), s.join.nonce = rng();
      // Spread over the middle of the flood.
      s.startAt = start + std::chrono::microseconds(static_cast<long>(
                              forgedSeconds * 1e6 * (0.2 + 0.5 * i / std::max(1, sessionCount - 1))));
    }
    const long cpu0 = ProcessCpuTicks(child), sent0 = toCoordinator, drops0 = SocketDrops(port);
    std::thread forger(Forge, raw, std::ref(emptyFlood));
    // The forged sources' answers are left to overflow the sinks: the kernel dropping them costs least.
    FormSessions(sessions, coordinator, forgedSeconds + 3, keepDecoy);
    forger.join();
    emptyCpu = CpuSeconds(ProcessCpuTicks(child) - cpu0);
    emptyDatagrams = toCoordinator - sent0;
    emptyFlood.drops = SocketDrops(port) - drops0;
    DrainSinks(sinks);
    for (RealSession& s : sessions) {
      if (s.introducedMs < 0 || s.introducedMs >= 1000) ok = false;
      if (!s.reg.done) continue;
      // Their places go back to the fill below.
      Send(s.host, coordinator, WithInvite(coord::Unregister{.key = s.key}, s.invite));
    }
  }

  // Hosts register, at most 20 from an address.
  const auto t0 = Clock::now();
  std::vector<int> hostSockets;
  std::vector<Registered> regs(static_cast<size_t>(registrations));
  std::unordered_map<uint64_t, size_t> byNonce;
  for (int i = 0; i < registrations; ++i) {
    if (i % PerHostSocket == 0)
      hostSockets.push_back(OpenOn(Spread(HostNets, i / PerHostSocket, HostAddressesPerNet)));
    regs[i].socket = hostSockets.back();
    regs[i].ask.nonce = rng();
    byNonce[regs[i].ask.nonce] = static_cast<size_t>(i);
  }
  int got = 0;
  auto takeRegistered = [&] {
    for (int fd : hostSockets)
      Drain(fd, [&](const CoordMessage* m) {
        if (!m) return;
        auto it = byNonce.find(NonceOf(*m));
        if (it == byNonce.end()) return;
        Registered& r = regs[it->second];
        TakeCookie(r.ask, *m);
        const auto* a = As<coord::Registered>(m);
        if (!a || r.ask.done) return;
        r.ask.done = true;
        r.key = a->key;
        std::memcpy(r.invite, a->invite, InviteIdLength);
        ++got;
      });
  };
  while (got < registrations && Seconds(t0) < 20) {
    int burst = 0;
    const auto now = Clock::now();
    for (Registered& r : regs) {
      uint64_t cookie = 0;
      if (!Due(r.ask, now, cookie)) continue;
      Send(r.socket, coordinator, coord::Register{.nonce = r.ask.nonce, .cookie = cookie});
      if (++burst % Burst == 0) usleep(BurstPauseUs), takeRegistered();
    }
    takeRegistered();
    usleep(1000);
  }
  const double registerSeconds = Seconds(t0);
  if (got < registrations) ok = false;
  auto keepAlive = [&] {
    int burst = 0;
    for (const Registered& r : regs) {
      if (!r.ask.done) continue;
      Send(r.socket, coordinator, WithInvite(coord::KeepAlive{.key = r.key}, r.invite));
      if (++burst % Burst == 0) usleep(BurstPauseUs);
    }
  };
  std::vector<RelayPair> pairs(static_cast<size_t>(relayed));
  long sent = 0, delivered = 0;  // through the relays
  auto lastKeepAlive = Clock::now();
  auto keepAliveDue = [&] {
    keepDecoy();
    if (Seconds(lastKeepAlive) < 4) return;
    keepAlive();
    // A datagram through every relay, so none goes idle while the driver does other things.
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const RelayPair& p : pairs)
      if (p.ready) SendRaw(p.guest, {Loopback, p.port}, payload, sizeof payload), ++sent;
    lastKeepAlive = Clock::now();
    for (int fd : hostSockets) Drain(fd, [](const CoordMessage*) {});  // probes, offers already taken
    for (const RelayPair& p : pairs)
      for (int fd : {p.guest, p.host}) Drain(fd, [](const CoordMessage*) {});
  };

  // Guests join sessions spread over the hosts' addresses and ask for the relay; both sides bind.
  const auto t1 = Clock::now();
  for (int i = 0; i < relayed; ++i) {
    RelayPair& p = pairs[i];
    p.session = static_cast<size_t>(i / RelayedPerHostAddress * PerHostSocket + i % RelayedPerHostAddress);
    p.guest = OpenOn(Spread(RelayGuestNets, i, RelayGuestsPerNet));
    p.host = OpenOn(Spread(HostNets, static_cast<int>(p.session) / PerHostSocket, HostAddressesPerNet));
    p.join.nonce = rng();
  }
  int ready = 0;
  auto lastStep = Clock::now() - std::chrono::seconds(1);
  while (ready < relayed && Seconds(t1) < 15) {
    const auto now = Clock::now();
    const bool step = now - lastStep >= Ms(250);
    if (step) lastStep = now;
    for (RelayPair& p : pairs) {
      if (p.ready) continue;
      uint64_t cookie = 0;
      if (!p.join.done) {
        if (!Due(p.join, now, cookie)) continue;
        Send(p.guest, coordinator,
             WithInvite(coord::Join{.nonce = p.join.nonce, .cookie = cookie}, regs[p.session].invite));
      } else if (!step) {
        continue;
      } else if (p.port == 0) {
        Send(p.guest, coordinator, coord::RelayAsk{.token = p.token});
      } else {
        Send(p.guest, {Loopback, p.port}, coord::RelayBind{.key = p.key, .side = 1});
        if (!p.hostBound) Send(p.host, {Loopback, p.port}, coord::RelayBind{.key = p.key, .side = 0});
      }
    }
    for (RelayPair& p : pairs) {
      Drain(p.guest, [&](const CoordMessage* m) {
        if (!m) return;
        TakeCookie(p.join, *m);
        if (const auto* a = As<coord::Introduce>(m); a && a->nonce == p.join.nonce && !p.join.done) {
          p.join.done = true, p.token = a->token;
          lastStep = Clock::now() - std::chrono::seconds(1);
        }
        if (const auto* a = As<coord::RelayOffer>(m); a && a->token == p.token) p.key = a->key, p.port = a->port;
        if (const auto* a = As<coord::RelayBound>(m); a && a->key == p.key && a->both && !p.ready)
          p.ready = true, ++ready;
      });
      Drain(p.host, [&](const CoordMessage* m) {
        if (const auto* a = As<coord::RelayBound>(m); a && a->key == p.key) p.hostBound = true;
      });
    }
    usleep(1000);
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
    const auto until = Clock::now() + Ms(20);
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
  const long relayedSent = sent;
  const double cpuSeconds = CpuSeconds(ProcessCpuTicks(child) - cpuBefore);
  close(ep);

  // Every registration still held: a sample of them, each joined from an address of its own.
  keepAlive();
  int held = 0;
  const int sample = std::min(registrations, 200);
  std::vector<int> samplers;
  std::vector<Handshake> sampleJoins(static_cast<size_t>(sample));
  for (int i = 0; i < sample; ++i) {
    samplers.push_back(OpenOn(Spread(SamplerNets, i, SamplersPerNet)));
    sampleJoins[i].nonce = rng();
  }
  const auto t4 = Clock::now();
  while (held < sample && Seconds(t4) < 5) {
    const auto now = Clock::now();
    for (int i = 0; i < sample; ++i) {
      uint64_t cookie = 0;
      if (!Due(sampleJoins[i], now, cookie)) continue;
      Send(samplers[i], coordinator,
           WithInvite(coord::Join{.nonce = sampleJoins[i].nonce, .cookie = cookie},
                      regs[static_cast<size_t>(registrations - 1 - i)].invite));
    }
    for (int i = 0; i < sample; ++i)
      Drain(samplers[i], [&](const CoordMessage* m) {
        if (!m) return;
        TakeCookie(sampleJoins[i], *m);
        if (const auto* a = As<coord::Introduce>(m); a && a->nonce == sampleJoins[i].nonce && !sampleJoins[i].done)
          sampleJoins[i].done = true, ++held;
      });
    usleep(1000);
  }
  if (held < sample) ok = false;

  // Every table to its cap by senders that proved their addresses: registrations from
  // 800 /24s (5 addresses of 50 each), then one join from each of 65,536 more addresses
  // (64 a /24), for a bucket each; the first ones name a session, for a pair each.
  Forgery fullFlood;
  double fillSeconds = 0, fullCpu = 0;
  long fullDatagrams = 0, fullRss = 0, fullPeak = 0;
  FillCounts regFill, joinFill;
  RelayFill relayFill;
  bool capRefused = false;
  if (raw >= 0) {
    const int fillFd = OpenOn(INADDR_ANY, 64 << 20);
    const uint16_t fillPort = PortOf(fillFd);
    RawSender rawFill;
    rawFill.fd = raw;
    const auto t5 = Clock::now();
    std::vector<Filler> hosts(coordinator::MaxRegistrations);
    for (size_t i = 0; i < hosts.size(); ++i) hosts[i].address = Spread(FillHostNets, static_cast<int>(i / 50), 5);
    auto lastFillAlive = Clock::now();
    auto keepFillAlive = [&](bool now) {
      if (!now && Seconds(lastFillAlive) < 10) return;
      lastFillAlive = Clock::now();
      long queued = 0;
      for (const Filler& f : hosts) {
        if (f.state != 4) continue;
        coord::KeepAlive m{.key = f.key};
        UnpackInvite(f.invite, m.invite);
        QueueMessage(rawFill, {f.address, fillPort}, coordinator, m);
        if (++queued % 256 == 0) usleep(2560);  // 100,000 a second at most: under the coordinator's buffer
      }
      Flush(rawFill);
    };
    auto drainFill = [&] {
      uint8_t b[256];
      for (int k = 0; k < 100000 && recv(fillFd, b, sizeof b, 0) > 0; ++k) {}
    };
    auto keepAllAlive = [&] {
      keepAliveDue();
      keepFillAlive(false);
    };
    regFill = Fill(rawFill, fillFd, fillPort, coordinator, hosts, FillRegisterTag, 60,
                   [](size_t, const Filler&) { return CoordMessage(coord::Register{}); }, keepAllAlive);
    std::vector<size_t> heldSlots;  // fill registrations answered
    for (size_t i = 0; i < hosts.size(); ++i)
      if (hosts[i].state == 4) heldSlots.push_back(i);
    std::vector<Filler> guests(coordinator::MaxBuckets);
    for (size_t i = 0; i < guests.size(); ++i) guests[i].address = Spread(FillGuestNets, static_cast<int>(i), 64);
    joinFill = Fill(rawFill, fillFd, fillPort, coordinator, guests, FillJoinTag, 30,
                    [&](size_t i, const Filler&) {
                      coord::Join m;
                      if (i < coordinator::MaxPairs && i < heldSlots.size()) {
                        UnpackInvite(hosts[heldSlots[i]].invite, m.invite);
                      } else {
                        for (char& c : m.invite) c = CodeAlphabet[(i * 7 + 3) % 32];  // named by nobody
                      }
                      return CoordMessage(m);
                    },
                    keepAllAlive);
    // Relays: for 6 of every host address's 50 sessions, so a host address holds 6 and a
    // /24 of hosts 30, and no /24 of guests more than 18 (a relay counts on both sides).
    std::vector<uint32_t> hostOf(guests.size());
    std::vector<size_t> chosen;
    for (size_t i = 0; i < guests.size() && i < heldSlots.size(); ++i) {
      hostOf[i] = hosts[heldSlots[i]].address;
      if (guests[i].state == 4 && heldSlots[i] % 50 < 6) chosen.push_back(i);
    }
    relayFill = FillRelays(rawFill, fillFd, fillPort, coordinator, guests, hostOf, chosen, 20, keepAllAlive);
    fillSeconds = Seconds(t5);
    keepFillAlive(true);
    // What that left in the coordinator's buffer is not the flood's cost.
    for (int k = 0; k < 50; ++k) usleep(10000), drainFill();

    fullFlood = emptyFlood;
    fullFlood.relayPorts.clear();
    if (decoy[0].bound) fullFlood.relayPorts.push_back(decoy[0].relayPort);
    for (const RelayPair& p : pairs)
      if (p.ready) fullFlood.relayPorts.push_back(p.port);
    const long cpu0 = ProcessCpuTicks(child), sent0 = toCoordinator, drops0 = SocketDrops(port);
    std::thread forger(Forge, raw, std::ref(fullFlood));
    const auto t6 = Clock::now();
    while (Seconds(t6) < forgedSeconds + 2) {
      keepAliveDue();
      keepFillAlive(false);
      drainFill();
      usleep(2000);
      if (Seconds(t6) >= forgedSeconds) break;
    }
    forger.join();
    fullCpu = CpuSeconds(ProcessCpuTicks(child) - cpu0);
    fullDatagrams = toCoordinator - sent0;
    fullFlood.drops = SocketDrops(port) - drops0;
    fullRss = StatusKb(child, "VmRSS:"), fullPeak = StatusKb(child, "VmHWM:");

    // Still full: one more proven registration, from a /24 of its own, is refused.
    std::vector<Filler> one(1);
    one[0].address = Spread(CapCheckNets, 0, 1);
    const FillCounts c = Fill(rawFill, fillFd, fillPort, coordinator, one, CapCheckTag, 3,
                              [](size_t, const Filler&) { return CoordMessage(coord::Register{}); }, [] {});
    capRefused = c.refusedFull == 1;
    if (!capRefused || relayFill.refusedFull == 0 || relayFill.bound + relayFill.refusedFull < relayFill.asked || regFill.answered + got < static_cast<long>(coordinator::MaxRegistrations) - 64 ||
        joinFill.answered + joinFill.refusedFull + joinFill.refusedOther < static_cast<long>(guests.size()))
      ok = false;
    close(fillFd);
  }

  const long rss = StatusKb(child, "VmRSS:"), peak = StatusKb(child, "VmHWM:");
  kill(child, SIGTERM);
  int status = 0;
  bool stopped = false;
  for (int k = 0; k < 500 && !stopped; ++k) {
    stopped = waitpid(child, &status, WNOHANG) == child;
    if (!stopped) usleep(10000);
  }
  if (!stopped) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  const bool stoppedCleanly = stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!stoppedCleanly) ok = false;
  if (raw >= 0) close(raw);
  for (int fd : sinks.fds) close(fd);

  std::printf("registrations: %d of %d answered (each after its cookie) in %.2f s; %d of %d sampled still held at the end\n",
              got, registrations, registerSeconds, held, sample);
  std::printf("relays: %d of %d pairs bound in %.2f s\n", ready, relayed, relaySetupSeconds);
  std::printf("relayed: %ld of %ld datagrams in %.1f s: %.0f a second; the coordinator's CPU %.2f s: %.0f per CPU-second\n",
              delivered, relayedSent, relaySeconds, static_cast<double>(delivered) / relaySeconds, cpuSeconds,
              cpuSeconds > 0 ? static_cast<double>(delivered) / cpuSeconds : 0.0);
  if (raw >= 0) {
    double worst = 0, worstBound = 0, sum = 0;
    int introduced = 0, bound = 0, restarts = 0;
    for (const RealSession& s : sessions) {
      restarts += s.reg.restarts + s.join.restarts;
      if (s.introducedMs >= 0) ++introduced, sum += s.introducedMs, worst = std::max(worst, s.introducedMs);
      if (s.bound) ++bound, worstBound = std::max(worstBound, s.boundMs);
    }
    std::printf("forged: %ld datagrams from random sources in 127/8 in %.1f s (%.0f a second, asked %ld), every kind\n",
                emptyFlood.sent, emptyFlood.took, static_cast<double>(emptyFlood.sent) / emptyFlood.took, forged);
    std::printf("real sessions in the flood: %d of %d introduced, %.0f ms on average and %.0f ms at most after the "
                "host's first try; %d bound to their relay, %.0f ms at most; %d requests sent again after %lld ms "
                "without an answer\n",
                introduced, sessionCount, introduced ? sum / introduced : 0.0, worst, bound, worstBound, restarts,
                static_cast<long long>(Retry.count()));
    auto cost = [](const char* tables, long datagrams, const Forgery& f, double cpu) {
      const long taken = datagrams - f.drops;
      std::printf("cost, tables %s: %ld datagrams sent to it (%ld forged in %.1f s), %ld of them dropped at its full "
                  "buffer; the coordinator's CPU %.2f s: %.2f µs a datagram sent, %.2f µs a datagram taken in\n",
                  tables, datagrams, f.sent, f.took, f.drops, cpu,
                  datagrams > 0 ? cpu * 1e6 / static_cast<double>(datagrams) : 0.0,
                  taken > 0 ? cpu * 1e6 / static_cast<double>(taken) : 0.0);
    };
    cost("empty", emptyDatagrams, emptyFlood, emptyCpu);
    std::printf("fill: %ld registrations proven and held (%d honest besides; %ld more refused as full), %ld joins from "
                "as many addresses, a bucket each (the table holds %zu; %ld introduced, %ld refused as full, %ld named "
                "no session) in %.1f s; one more registration refused as full: %s\n",
                regFill.answered, got, regFill.refusedFull, joinFill.answered + joinFill.refusedFull + joinFill.refusedOther,
                coordinator::MaxBuckets, joinFill.answered, joinFill.refusedFull, joinFill.refusedOther, fillSeconds,
                capRefused ? "yes" : "no");
    std::printf("fill: %ld relays asked for by proven guests, %ld opened and bound by both sides, %ld refused as full "
                "(%d honest besides)\n",
                relayFill.asked, relayFill.bound, relayFill.refusedFull, ready);
    cost("full", fullDatagrams, fullFlood, fullCpu);
    std::printf("coordinator memory with the tables full: %ld KB resident, %ld KB at most\n", fullRss, fullPeak);
  }
  std::printf("coordinator memory: %ld KB resident at the end, %ld KB at most; stopped cleanly on SIGTERM: %s\n", rss,
              peak, stoppedCleanly ? "yes" : "no");
  return ok ? 0 : 1;
}
