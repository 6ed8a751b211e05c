// kolbrin-coordinator: hands out invite codes, introduces guests to hosts and relays
// where nothing else gets through. One thread, one epoll loop; what it decides is in
// coordinator.cpp.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "net/parse_port.h"
#include "tools/coordinator/coordinator.h"
#ifdef KOLBRIN_REDIS
#include "tools/coordinator/directory.h"
#endif

namespace {

constexpr const char* Usage =
    "usage: kolbrin-coordinator [--port N] [--relay-ports LOW-HIGH]\n"
    "                           [--redis HOST:PORT|SOCKET --public ADDRESS:PORT] [--version]";
// A socket with more than 64 datagrams waiting keeps the rest for the next round: epoll is
// level-triggered here, so it is reported again at once.
constexpr int BurstPerSocket = 64;
// Both the longest sleep of the loop and the least time between two calls of Expire.
constexpr uint32_t ExpireEveryMs = 100;
constexpr int ReceiveBuffer = 4 << 20;  // datagrams read from one socket before the others get a turn

// Gives an IPv4 socket bound on every interface, or -1; port 0 lets the system choose one. It must
// not block, since the read loops in main end only when a read fails on an empty socket. The
// caller closes it.
int OpenUdp(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  // Bursts of hosts and relayed datagrams wait here while the loop is busy; past the
  // system's ceiling only where the process may (root).
  const int size = ReceiveBuffer;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return fd;
}

// Asks the kernel which port a socket got, the only way to know it after OpenUdp(0). 0 means the
// question failed.
uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 ? ntohs(a.sin_port) : 0;
}

sockaddr_in ToSockaddr(const net::Endpoint& e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(e.address);
  a.sin_port = htons(e.port);
  return a;
}

// Relays hold a socket each: as many as the system lets this process have.
void RaiseFileLimit() {
  rlimit l{};
  // A process may raise its soft limit up to the hard one without privileges. If that fails, the
  // old limit simply stays.
  if (getrlimit(RLIMIT_NOFILE, &l) == 0 && l.rlim_cur < l.rlim_max) {
    l.rlim_cur = l.rlim_max;
    setrlimit(RLIMIT_NOFILE, &l);
  }
}

// "LOW-HIGH", both ports, LOW <= HIGH.
bool ParseRange(const char* text, uint16_t& low, uint16_t& high) {
  // A null text becomes an empty string, which has no dash and is refused. "5000-5100" is split at
  // the first dash.
  const std::string s = text ? text : "";
  const size_t dash = s.find('-');
  return dash != std::string::npos && net::ParsePort(s.substr(0, dash), low) &&
         net::ParsePort(s.substr(dash + 1), high) && low <= high;
}

}  // namespace

// Ends with 0 after a stop signal or --version, 2 for a wrong command line, 1 when starting or
// waiting for events fails.
int main(int argc, char** argv) {
  uint16_t port = net::DefaultCoordinatorPort;
  uint16_t relayLow = 0, relayHigh = 0;  // 0: the system's ephemeral ports
  std::string redis, publicAt;
  // An option is taken only together with a valid value. Otherwise it falls through to the end of
  // the loop body, where its name picks the message: "--port abc" ends in "--port takes 1 to
  // 65535".
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--version") {
      std::printf("kolbrin-coordinator %s\n", KOLBRIN_VERSION);
      return 0;
    }
    if (arg == "--port" && i + 1 < argc && net::ParsePort(argv[i + 1], port)) {
      ++i;
      continue;
    }
    if (arg == "--relay-ports" && i + 1 < argc && ParseRange(argv[i + 1], relayLow, relayHigh)) {
      ++i;
      continue;
    }
    if ((arg == "--redis" || arg == "--public") && i + 1 < argc && argv[i + 1][0] != '\0') {
      (arg == "--redis" ? redis : publicAt) = argv[++i];
      continue;
    }
    const std::string why = arg == "--port"          ? "--port takes 1 to 65535"
                            : arg == "--relay-ports" ? "--relay-ports takes LOW-HIGH, ports 1 to 65535"
                            : arg == "--redis"       ? "--redis takes HOST:PORT or the path of a Unix socket"
                            : arg == "--public"      ? "--public takes ADDRESS:PORT"
                                                     : "unknown option '" + arg + "'";
    std::fprintf(stderr, "kolbrin-coordinator: %s\n%s\n", why.c_str(), Usage);
    return 2;
  }
  // Shared mode: the group finds this coordinator by the address players reach it at.
  net::Endpoint self;
  if (!redis.empty() || !publicAt.empty()) {
    unsigned a, b, c, d, p;
    char tail;
    if (redis.empty() || std::sscanf(publicAt.c_str(), "%u.%u.%u.%u:%u%c", &a, &b, &c, &d, &p, &tail) != 5 ||
        a > 255 || b > 255 || c > 255 || d > 255 || p == 0 || p > 65535) {
      std::fprintf(stderr, "kolbrin-coordinator: --redis and --public ADDRESS:PORT (an IPv4 address) go together\n%s\n",
                   Usage);
      return 2;
    }
    self = {a << 24 | b << 16 | c << 8 | d, static_cast<uint16_t>(p)};
  }
#ifndef KOLBRIN_REDIS
  if (!redis.empty()) {
    std::fprintf(stderr, "kolbrin-coordinator: this build has no Redis (hiredis was missing)\n");
    return 2;
  }
#endif
  RaiseFileLimit();
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  // Blocked, the two signals wait for signalfd instead of ending the process. This has to come
  // before OpenDirectory starts its thread, which inherits the mask; a thread with them unblocked
  // could take the signal itself.
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  // Writing to a closed pipe or connection then fails with an error instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  const int stopFd = signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC);
  const int mainFd = OpenUdp(port);
  const int probeFd = OpenUdp(0);
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  if (mainFd < 0 || probeFd < 0 || stopFd < 0 || ep < 0) {
    std::fprintf(stderr, "kolbrin-coordinator: cannot listen on UDP port %u: %s\n", port, std::strerror(errno));
    return 1;
  }
  auto watch = [&](int fd) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    return epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e) == 0;
  };
  watch(stopFd), watch(mainFd), watch(probeFd);

  // The two maps mirror each other: openRelay adds to both, closeRelay takes from both. The first
  // finds the socket to send from, the second tells which relay an event belongs to.
  std::unordered_map<uint16_t, int> relayFds;  // by port
  std::unordered_map<int, uint16_t> relayPorts;  // by socket
  coordinator::Coordinator c;
  c.random = coordinator::KernelRandom;
  uint32_t nextRelay = relayLow;
  // Gives the port of the new relay socket, or 0 when none could be opened, named or watched.
  c.openRelay = [&]() -> uint16_t {
    int fd = -1;
    if (relayLow == 0) {
      fd = OpenUdp(0);
    } else {
      // The next free port of the range, round it: a port let go is taken again last.
      const uint32_t span = relayHigh - relayLow + 1u;
      for (uint32_t k = 0; k < span && fd < 0; ++k) {
        // With the range 5000-5003 and nextRelay at 5002, the tries are 5002, 5003, 5000, 5001. If
        // 5003 is the one that opens, nextRelay goes round to 5000.
        const uint16_t p = static_cast<uint16_t>(relayLow + (nextRelay - relayLow + k) % span);
        if (p == port || relayFds.count(p)) continue;
        fd = OpenUdp(p);
        if (fd >= 0) nextRelay = relayLow + (p - relayLow + 1u) % span;
      }
    }
    if (fd < 0) return 0;
    const uint16_t p = PortOf(fd);
    if (p == 0 || !watch(fd)) {
      close(fd);
      return 0;
    }
    relayFds[p] = fd;
    relayPorts[fd] = p;
    return p;
  };
  c.closeRelay = [&](uint16_t p) {
    auto it = relayFds.find(p);
    if (it == relayFds.end()) return;
    epoll_ctl(ep, EPOLL_CTL_DEL, it->second, nullptr);
    close(it->second);
    // Before the erase from relayFds, which makes `it` invalid.
    relayPorts.erase(it->second);
    relayFds.erase(it);
  };

  // Milliseconds since the start on a clock that never jumps. The 32 bits wrap after about 49
  // days, so times are compared by unsigned difference, as the expiry check below does, and not by
  // size.
  const auto start = std::chrono::steady_clock::now();
  auto now = [&] {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
#ifdef KOLBRIN_REDIS
  coordinator::RedisDirectory directory;
  if (!redis.empty()) {
    directory.where = redis;
    directory.self = publicAt;
    std::string error;
    if (!coordinator::OpenDirectory(directory, error)) {
      std::fprintf(stderr, "kolbrin-coordinator: %s\n", error.c_str());
      return 1;
    }
    c.shared = coordinator::DirectoryOf(directory);
    c.self = self;
    watch(directory.wake);
  }
#endif
  // Sends and prints what the coordinator has queued, then empties both queues so nothing goes out
  // twice. Whatever calls into the coordinator has to be followed by this, or its replies wait for
  // a later event. A failed send is not repeated.
  auto flushOut = [&] {
    for (const coordinator::Send& s : c.out) {
      // The count comes before the lookup because operator[] would add a missing port with socket
      // 0. A datagram for a relay closed since it was queued gets -1 and is dropped.
      const int fd = s.socket == coordinator::From::Main    ? mainFd
                     : s.socket == coordinator::From::Probe ? probeFd
                     : relayFds.count(s.relayPort)          ? relayFds[s.relayPort]
                                                            : -1;
      if (fd < 0) continue;
      const sockaddr_in to = ToSockaddr(s.to);
      sendto(fd, s.bytes, s.size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    c.out.clear();
    for (const std::string& line : c.log) std::printf("kolbrin-coordinator: %s\n", line.c_str());
    if (!c.log.empty()) std::fflush(stdout);
    c.log.clear();
  };

  // The joined string is a temporary that lives until printf returns, so its c_str() stays valid
  // for the call.
  std::printf("kolbrin-coordinator: listening on UDP port %u%s\n", port,
              redis.empty() ? "" : (", sharing sessions through Redis at " + redis + " as " + publicAt).c_str());
  std::fflush(stdout);
  uint32_t lastExpire = now();
  bool running = true;
  uint8_t buffer[2048];
  epoll_event events[64];
  while (running) {
    const int n = epoll_wait(ep, events, 64, ExpireEveryMs);
    // A wait cut short by a signal is no error: with n at -1 the event loop is skipped and only
    // the expiry check runs.
    if (n < 0 && errno != EINTR) {
      std::fprintf(stderr, "kolbrin-coordinator: %s\n", std::strerror(errno));
      return 1;
    }
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == stopFd) {
        // The other events of this batch are still handled before the loop ends.
        running = false;
        continue;
      }
#ifdef KOLBRIN_REDIS
      // Without --redis `wake` stays -1, which no event carries.
      if (fd == directory.wake) {
        std::vector<coordinator::DirectoryAnswer> answers;
        std::vector<std::string> lines;
        bool back = false;
        coordinator::TakeFromDirectory(directory, answers, lines, back);
        for (const coordinator::DirectoryAnswer& a : answers) coordinator::Answered(c, a, now());
        if (back) coordinator::DirectoryBack(c);
        // The worker's lines join the coordinator's own log, so flushOut prints them from this
        // thread.
        c.log.insert(c.log.end(), lines.begin(), lines.end());
        flushOut();
        continue;
      }
#endif
      const bool isRelay = relayPorts.count(fd) != 0;
      if (fd != mainFd && !isRelay) {  // the probe socket: nothing it hears matters
        // Still read, because unread datagrams would make epoll_wait return at once every time.
        while (recv(fd, buffer, sizeof buffer, 0) > 0) {}
        continue;
      }
      const uint16_t relayPort = isRelay ? relayPorts[fd] : 0;
      for (int k = 0; k < BurstPerSocket; ++k) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&a), &len);
        // An empty datagram gives 0 and is handled like the others; only an error, usually an
        // empty socket, ends the burst.
        if (got < 0) break;
        const net::Endpoint from{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
        const uint32_t t = now();
        if (!isRelay) {
          coordinator::HandleMain(c, from, buffer, static_cast<size_t>(got), t);
          continue;
        }
        net::Endpoint to;
        // A relayed datagram skips the queue: it leaves from `buffer` at once, through the socket
        // it came in on, to the address HandleRelay put in `to`.
        if (coordinator::HandleRelay(c, relayPort, from, buffer, static_cast<size_t>(got), t, to)) {
          const sockaddr_in dest = ToSockaddr(to);
          sendto(fd, buffer, static_cast<size_t>(got), 0, reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
        }
      }
      flushOut();
    }
    // Under steady traffic epoll_wait returns long before its timeout, so the clock decides when
    // expiry is due, not the wait.
    if (now() - lastExpire >= ExpireEveryMs) {
      lastExpire = now();
      coordinator::Expire(c, lastExpire);
      flushOut();
    }
  }
  std::printf("kolbrin-coordinator: stopping: %zu sessions registered, %zu relays open, %ld guests sent on to another, "
              "%ld cookies sent to unproven senders (%ld more withheld over the cap), %ld requests over their rate\n",
              c.registrations.size(), c.relays.size(), c.redirected, c.cookiesSent, c.cookiesWithheld, c.floodRefused);
  std::fflush(stdout);
  // Closed directly: closeRelay would erase from the map this loop walks.
  for (auto& [p, fd] : relayFds) close(fd);
#ifdef KOLBRIN_REDIS
  // The group stops sending guests here at once.
  std::vector<uint64_t> own;
  for (const auto& [invite, r] : c.registrations) own.push_back(invite);
  coordinator::CloseDirectory(directory, std::move(own));
#endif
  close(mainFd), close(probeFd), close(stopFd), close(ep);
  return 0;
}
