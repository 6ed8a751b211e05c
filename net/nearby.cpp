/*
 * Finds hosts by sending UDP queries and by browsing DNS-SD, and keeps one list of games from
 * both. StartNearbyScan opens the socket, and each StepNearbyScan reads answers, takes in
 * services, drops silent games and then queries again if due. Since the query goes out last, its
 * answers are read by a later step. Both sources check addresses against the subnets read at the
 * latest query.
 */
#include "net/nearby.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace net {

namespace {

constexpr int ReadsPerStep = 256;

void SendQueries(NearbyScan& scan, uint32_t now) {
  scan.lastQueryMs = now;
  // Addresses are kept in host order here and turned by htonl when sent. Interfaces that share a
  // broadcast address get one query between them.
  std::vector<uint32_t> to{INADDR_LOOPBACK};
  scan.subnets = AttachedSubnets();
  for (const Subnet& s : scan.everyNetwork ? scan.subnets : std::vector<Subnet>{})
    if (s.broadcast != 0 && std::find(to.begin(), to.end(), s.broadcast) == to.end()) to.push_back(s.broadcast);
  uint8_t query[NearbyQueryBytes];
  const size_t size = EncodeNearbyQuery(query);
  for (uint32_t address : to) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(address);
    at.sin_port = htons(scan.port);
    // A network that refuses is one fewer to ask; the others still are.
    sendto(scan.socket, query, size, 0, reinterpret_cast<const sockaddr*>(&at), sizeof at);
  }
}

void Heard(NearbyScan& scan, const NearbyAnswer& a, uint32_t from, uint32_t now) {
  // One host heard at two addresses (the loopback and its network's) is one game.
  for (NearbyGame& g : scan.games)
    if (g.instance == a.instance && g.port == a.port && g.name == a.name) {
      g.seats = a.seats;
      g.underway = a.underway;
      g.lastHeardMs = now;
      return;
    }
  // The limit comes after the search, so a full list still refreshes the games it already holds.
  if (scan.games.size() >= NearbyListLimit) return;
  scan.games.push_back({a.name, from, a.port, a.seats, a.underway, now, a.instance});
  scan.fresh.push_back(scan.games.back());
}

// A service the daemon sees is heard at every step; it drops as a silent beacon does
// once the daemon says it has gone. One host both answers and publishes: one game.
void HeardByDnsSd(NearbyScan& scan, uint32_t now) {
  for (const ServiceSeen& s : ServicesSeen(*scan.dnssd)) {
    if (!OnAttachedSubnet(scan.subnets, s.address)) continue;
    auto same = [&](const NearbyGame& g) { return g.port == s.port && (g.address == s.address || g.name == s.name); };
    if (auto it = std::find_if(scan.games.begin(), scan.games.end(), same); it != scan.games.end()) {
      it->lastHeardMs = now;
      continue;
    }
    if (scan.games.size() >= NearbyListLimit) return;
    scan.games.push_back({s.name, s.address, s.port, s.seats, s.underway, now, 0});
    scan.fresh.push_back(scan.games.back());
  }
}

}  // namespace

bool StartNearbyScan(NearbyScan& scan, uint32_t nowMs, std::string& error, uint16_t port) {
  // A running scan must be ended first, as the reset forgets its socket without closing it. The
  // reset also puts everyNetwork back to true, so a loopback-only caller sets it after this call
  // and before the first step.
  scan = NearbyScan{};
  scan.port = port;
  scan.socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int yes = 1;
  if (scan.socket < 0 || setsockopt(scan.socket, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes) != 0) {
    // The message is built before close, which may change errno.
    error = std::string("cannot open a socket to look for games nearby (") + std::strerror(errno) + ")";
    if (scan.socket >= 0) close(scan.socket);
    scan.socket = -1;
    return false;
  }
  scan.on = true;
  // Backdated so that the first step queries at once. Unsigned wrap does no harm: at nowMs 200 the
  // later subtraction still gives 1000.
  scan.lastQueryMs = nowMs - NearbyQueryEveryMs;
  return true;
}

void StepNearbyScan(NearbyScan& scan, uint32_t nowMs) {
  scan.fresh.clear();
  if (!scan.on) return;
  for (int i = 0; i < ReadsPerStep; ++i) {
    // One byte more than the longest answer: an oversized datagram is cut to NearbyQueryBytes + 1
    // and refused for its size, where an exact buffer would make it look whole.
    uint8_t bytes[NearbyQueryBytes + 1];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(scan.socket, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) break;
    const uint32_t address = ntohl(from.sin_addr.s_addr);
    NearbyAnswer a;
    if (!OnAttachedSubnet(scan.subnets, address) || !DecodeNearbyAnswer(bytes, static_cast<size_t>(n), a)) {
      ++scan.strays;
      continue;
    }
    Heard(scan, a, address, nowMs);
  }
  if (scan.everyNetwork && !scan.dnssdTried) {
    scan.dnssdTried = true;
    scan.dnssd = BrowseDnsSd();
  }
  if (scan.dnssd) {
    StepDnsSd(*scan.dnssd);
    HeardByDnsSd(scan, nowMs);
  }
  // Runs after both sources have renewed lastHeardMs, so a game heard in this step is kept.
  std::erase_if(scan.games, [&](const NearbyGame& g) { return nowMs - g.lastHeardMs > NearbyForgetMs; });
  if (nowMs - scan.lastQueryMs >= NearbyQueryEveryMs) SendQueries(scan, nowMs);
}

void EndNearbyScan(NearbyScan& scan) {
  if (scan.socket >= 0) close(scan.socket);
  scan = NearbyScan{};
}

}  // namespace net
