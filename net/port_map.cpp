#include "net/port_map.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "net/public_address.h"

namespace net {

uint32_t RenewAfter(uint32_t leaseSeconds) {
  if (leaseSeconds == 0) return 0;
  return std::max<uint32_t>(1, leaseSeconds / 2);
}

uint32_t RetryAfter(uint32_t leaseSeconds) {
  return std::min(RenewRetrySeconds, std::max<uint32_t>(1, leaseSeconds / 4));
}

std::string ReachableLine(const std::string& address, uint16_t port) {
  return "reachable at " + address + ":" + std::to_string(port);
}

bool BehindAnotherRouter(const std::string& dotted) {
  in_addr a{};
  if (inet_pton(AF_INET, dotted.c_str(), &a) != 1) return true;
  return LocalNetworkAddress(ntohl(a.s_addr));
}

UpnpAnswer AskUpnpPorts(const UpnpRouter& router, uint16_t localPort, uint32_t lease) {
  UpnpAnswer a;
  const std::string leaseText = std::to_string(lease);
  // Another machine may hold the same outside port: the next few are tried.
  for (int k = 0; k < 8; ++k) {
    const uint16_t publicPort = static_cast<uint16_t>(localPort + k);
    if (publicPort == 0) break;
    const int r = router.add(publicPort, leaseText);
    if (r == UPNPCOMMAND_SUCCESS) return {true, publicPort, false, ""};
    a.refused = true;
    // OnlyPermanentLeasesSupported: a permanent mapping would outlive a host that dies
    // (nothing renews it, nothing takes it back), so none is asked for.
    if (r == 725) {
      a.why = "the router offers only permanent mappings, which would outlive the game";
      break;
    }
    const char* said = strupnperror(r);
    a.why = said ? std::string(said) : "error " + std::to_string(r);
    if (r != 718) break;  // ConflictInMappingEntry
  }
  return a;
}

bool UpnpEntryIsOurs(const std::string& client, const std::string& port, const std::string& lan, uint16_t localPort) {
  in_addr shown{}, ours{};
  if (inet_pton(AF_INET, client.c_str(), &shown) != 1 || inet_pton(AF_INET, lan.c_str(), &ours) != 1 ||
      shown.s_addr != ours.s_addr)
    return false;
  char* end = nullptr;
  const long p = std::strtol(port.c_str(), &end, 10);
  return !port.empty() && *end == '\0' && p == localPort;
}

bool RemoveUpnpMapping(const UpnpRouter& router, uint16_t publicPort, const std::string& lan, uint16_t localPort) {
  std::string client, port;
  // No entry (the lease lapsed), or none the router will show: left alone, to lapse.
  if (router.entry(publicPort, client, port) != UPNPCOMMAND_SUCCESS) return false;
  if (!UpnpEntryIsOurs(client, port, lan, localPort)) return false;
  return router.remove(publicPort) == UPNPCOMMAND_SUCCESS;
}

namespace {

using Clock = std::chrono::steady_clock;

void Say(const std::string& line) {
  std::printf("kolbrin: %s\n", line.c_str());
  std::fflush(stdout);
}

// address << 16 | port of the mapping guests reach; 0: none.
std::atomic<uint64_t> outside{0};

// Says where guests reach the host, and keeps it for MappedFromOutside: after the line,
// so that the invite code made from it comes after it too.
void SayReachable(const std::string& address, uint16_t port) {
  Say(ReachableLine(address, port));
  in_addr a{};
  if (inet_pton(AF_INET, address.c_str(), &a) == 1) outside = static_cast<uint64_t>(ntohl(a.s_addr)) << 16 | port;
}

struct Mapping {
  enum class Via { None, NatPmp, Upnp } via = Via::None;
  uint16_t localPort = 0;
  uint32_t asked = MapLeaseSeconds;  // the lease asked for
  uint16_t publicPort = 0;
  uint32_t lease = 0;  // granted; 0: until removed
  std::string address;  // the router's outside address
  // NAT-PMP: the socket to the gateway.
  natpmp_t pmp{};
  bool pmpOpen = false;
  // UPnP: the router's control address and the address it maps to.
  UPNPUrls urls{};
  IGDdatas data{};
  bool haveUrls = false;
  std::string lan;
  std::string leaseText;
};

// --- NAT-PMP ---------------------------------------------------------------------

constexpr int NoAnswer = -1000;

// Waits at most `waitMs` for the answer to the request just sent, resending on
// libnatpmp's schedule. NoAnswer when none came; a refusal or a socket error (a
// gateway that does not listen answers with ICMP) as libnatpmp says it.
int PmpAnswer(natpmp_t& n, natpmpresp_t& answer, uint32_t waitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    timeval retry{};
    getnatpmprequesttimeout(&n, &retry);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return NoAnswer;
    const long retryMs = static_cast<long>(retry.tv_sec) * 1000 + retry.tv_usec / 1000;
    pollfd p{n.s, POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::clamp<long>(retryMs, 1, static_cast<long>(left))));
    const int r = readnatpmpresponseorretry(&n, &answer);
    if (r != NATPMP_TRYAGAIN) return r;
  }
}

std::string PmpWhy(int r) {
  switch (r) {
    case NoAnswer: return "no answer";
    case NATPMP_ERR_CANNOTGETGATEWAY: return "no default gateway";
    case NATPMP_ERR_NOGATEWAYSUPPORT: return "the gateway does not speak it";
    case NATPMP_ERR_RECVFROM: return "the gateway cannot be reached";
    case NATPMP_ERR_NOTAUTHORIZED: return "not allowed";
    case NATPMP_ERR_NETWORKFAILURE: return "the router has no outside address";
    case NATPMP_ERR_OUTOFRESOURCES: return "out of ports";
    case NATPMP_ERR_UNSUPPORTEDOPCODE: case NATPMP_ERR_UNSUPPORTEDVERSION: return "not supported";
    default: return "error " + std::to_string(r);
  }
}

// An answer that is a refusal rather than silence.
bool PmpRefusal(int r) { return r <= NATPMP_ERR_UNSUPPORTEDVERSION && r >= NATPMP_ERR_OUTOFRESOURCES; }

int PmpMap(Mapping& m, uint16_t publicPort, uint32_t lease) {
  if (sendnewportmappingrequest(&m.pmp, NATPMP_PROTOCOL_UDP, m.localPort, publicPort, lease) < 0)
    return NATPMP_ERR_SENDERR;
  natpmpresp_t answer{};
  const int r = PmpAnswer(m.pmp, answer, NatPmpWaitMs);
  if (r < 0) return r;
  if (answer.type != NATPMP_RESPTYPE_UDPPORTMAPPING) return NATPMP_ERR_UNDEFINEDERROR;
  m.publicPort = answer.pnu.newportmapping.mappedpublicport;
  m.lease = answer.pnu.newportmapping.lifetime;
  return 0;
}

// True once mapped; else why not in `why`, and whether the router said no in `refused`.
bool MapNatPmp(Mapping& m, std::string& why, bool& refused) {
  int r = initnatpmp(&m.pmp, 0, 0);
  if (r < 0) return why = PmpWhy(r), false;
  m.pmpOpen = true;
  natpmpresp_t answer{};
  r = sendpublicaddressrequest(&m.pmp);
  if (r >= 0) r = PmpAnswer(m.pmp, answer, NatPmpWaitMs);
  if (r >= 0 && answer.type == NATPMP_RESPTYPE_PUBLICADDRESS) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &answer.pnu.publicaddress.addr, text, sizeof text);
    m.address = text;
    r = PmpMap(m, m.localPort, m.asked);
  }
  if (r < 0) {
    refused = PmpRefusal(r);
    why = PmpWhy(r);
    closenatpmp(&m.pmp);
    m.pmpOpen = false;
    return false;
  }
  m.via = Mapping::Via::NatPmp;
  return true;
}

// --- UPnP-IGD ---------------------------------------------------------------------

int UpnpAdd(Mapping& m, uint16_t publicPort) {
  const std::string external = std::to_string(publicPort), internal = std::to_string(m.localPort);
  return UPNP_AddPortMapping(m.urls.controlURL, m.data.first.servicetype, external.c_str(), internal.c_str(),
                             m.lan.c_str(), "Kolbrin", "UDP", nullptr, m.leaseText.c_str());
}

// The router behind `m`'s control address.
UpnpRouter RouterOf(Mapping& m) {
  UpnpRouter r;
  r.add = [&m](uint16_t publicPort, const std::string& lease) {
    m.leaseText = lease;
    return UpnpAdd(m, publicPort);
  };
  r.entry = [&m](uint16_t publicPort, std::string& client, std::string& port) {
    const std::string external = std::to_string(publicPort);
    char intClient[40] = {}, intPort[6] = {}, desc[80] = {}, enabled[4] = {}, lease[16] = {};
#if MINIUPNPC_API_VERSION >= 18
    const int answer = UPNP_GetSpecificPortMappingEntry(m.urls.controlURL, m.data.first.servicetype, external.c_str(),
                                                        "UDP", nullptr, intClient, intPort, desc, sizeof desc, enabled,
                                                        lease);
#else
    const int answer = UPNP_GetSpecificPortMappingEntry(m.urls.controlURL, m.data.first.servicetype, external.c_str(),
                                                        "UDP", nullptr, intClient, intPort, desc, enabled, lease);
#endif
    client = intClient;
    port = intPort;
    return answer;
  };
  r.remove = [&m](uint16_t publicPort) {
    const std::string external = std::to_string(publicPort);
    return UPNP_DeletePortMapping(m.urls.controlURL, m.data.first.servicetype, external.c_str(), "UDP", nullptr);
  };
  return r;
}

bool MapUpnp(Mapping& m, std::string& why, bool& refused) {
  // Every kind of gateway asked for at once, and answers awaited once: SsdpWaitMs in
  // all where nothing answers (upnpDiscover would wait that long for each kind in turn).
  static const char* const kinds[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                      "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
                                      "urn:schemas-upnp-org:service:WANIPConnection:1",
                                      "urn:schemas-upnp-org:service:WANPPPConnection:1", nullptr};
  int error = 0;
  UPNPDev* devices = upnpDiscoverDevices(kinds, SsdpWaitMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error, 1);
  if (!devices) return why = "no answer", false;
  char lan[64] = {};
#if MINIUPNPC_API_VERSION >= 18
  char wan[64] = {};
  const int found = UPNP_GetValidIGD(devices, &m.urls, &m.data, lan, sizeof lan, wan, sizeof wan);
#else
  const int found = UPNP_GetValidIGD(devices, &m.urls, &m.data, lan, sizeof lan);
#endif
  freeUPNPDevlist(devices);
  if (found != 0) m.haveUrls = true;
  if (found != 1 && found != 2) return why = "no Internet gateway device", false;
  m.lan = lan;
  char address[64] = {};
  if (UPNP_GetExternalIPAddress(m.urls.controlURL, m.data.first.servicetype, address) != UPNPCOMMAND_SUCCESS ||
      address[0] == '\0') {
    refused = true;
    return why = "the router has no outside address", false;
  }
  m.address = address;
  m.lease = m.asked;
  m.leaseText = std::to_string(m.asked);
  const UpnpAnswer answer = AskUpnpPorts(RouterOf(m), m.localPort, m.asked);
  refused = answer.refused;
  if (!answer.mapped) return why = answer.why, false;
  m.publicPort = answer.publicPort;
  m.via = Mapping::Via::Upnp;
  return true;
}

// --- the thread ---------------------------------------------------------------------

bool Renew(Mapping& m) {
  if (m.via == Mapping::Via::NatPmp) return PmpMap(m, m.publicPort, m.asked) == 0;
  if (m.via == Mapping::Via::Upnp) return UpnpAdd(m, m.publicPort) == UPNPCOMMAND_SUCCESS;
  return false;
}

void Remove(Mapping& m) {
  if (m.via == Mapping::Via::NatPmp) {
    // A lifetime of 0 takes the mapping back. No check first: NAT-PMP removal is per
    // client by design (the router takes back only the asker's own mapping of its
    // internal port), so another machine's can never go with it.
    if (sendnewportmappingrequest(&m.pmp, NATPMP_PROTOCOL_UDP, m.localPort, m.publicPort, 0) >= 0) {
      natpmpresp_t answer{};
      PmpAnswer(m.pmp, answer, 1000);
    }
  } else if (m.via == Mapping::Via::Upnp) {
    RemoveUpnpMapping(RouterOf(m), m.publicPort, m.lan, m.localPort);
  }
  m.via = Mapping::Via::None;
}

void Release(Mapping& m) {
  if (m.pmpOpen) closenatpmp(&m.pmp);
  m.pmpOpen = false;
  if (m.haveUrls) FreeUPNPUrls(&m.urls);
  m.haveUrls = false;
}

struct Mapper {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
  bool started = false;
  std::atomic<bool> ended{false};

  // Stops the thread, which removes the mapping; the first call waits for that.
  void End() {
    if (!started || ended.exchange(true)) return;
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
  // A program that ends through exit() without EndPortMapping still takes it back.
  ~Mapper() { End(); }
};

Mapper& TheMapper() {
  static Mapper mapper;
  return mapper;
}

bool Stopping(Mapper& mapper) {
  std::lock_guard lock(mapper.mutex);
  return mapper.stop;
}

void Run(Mapper& mapper, uint16_t port, uint32_t lease) {
  Mapping m;
  m.localPort = port;
  m.asked = lease;
  std::string pmpWhy, upnpWhy;
  bool pmpRefused = false, upnpRefused = false;
  bool mapped = MapNatPmp(m, pmpWhy, pmpRefused);
  if (!mapped && !Stopping(mapper)) {
    Mapping u;
    u.localPort = port;
    u.asked = lease;
    mapped = MapUpnp(u, upnpWhy, upnpRefused);
    Release(m);
    m = u;
  }
  const std::string portText = "UDP port " + std::to_string(port);
  if (!mapped) {
    Release(m);
    if (Stopping(mapper)) return;
    if (pmpRefused || upnpRefused)
      Say("the router refused to map " + portText + " (NAT-PMP: " + pmpWhy + "; UPnP: " + upnpWhy +
          "); guests beyond it need the port forwarded by hand");
    else
      Say("no router here maps ports (NAT-PMP: " + pmpWhy + "; UPnP: " + upnpWhy + "); guests beyond it need " +
          portText + " forwarded by hand");
    return;
  }
  if (!Stopping(mapper)) {
    if (!BehindAnotherRouter(m.address))
      SayReachable(m.address, m.publicPort);
    else
      Say("the router maps " + portText + " to its port " + std::to_string(m.publicPort) + ", but its own address " +
          m.address + " is not public: another router stands beyond it");
  }
  std::unique_lock lock(mapper.mutex);
  uint32_t wait = RenewAfter(m.lease);
  bool failing = false;
  const auto stopped = [&] { return mapper.stop; };
  while (!mapper.stop) {
    if (wait == 0) {
      mapper.wake.wait(lock, stopped);
      break;
    }
    if (mapper.wake.wait_for(lock, std::chrono::seconds(wait), stopped)) break;
    lock.unlock();
    const uint16_t before = m.publicPort;
    const bool renewed = Renew(m);
    // Said with the lock let go: a reader that is slow to take the line holds up nobody.
    if (renewed && m.publicPort != before && !BehindAnotherRouter(m.address)) SayReachable(m.address, m.publicPort);
    if (!renewed && !failing) Say("the router did not renew the mapping of " + portText + "; trying again");
    failing = !renewed;
    wait = renewed ? RenewAfter(m.lease) : RetryAfter(m.lease);
    lock.lock();
  }
  lock.unlock();
  outside = 0;
  Remove(m);
  Release(m);
}

}  // namespace

void StartPortMapping(uint16_t port) {
  Mapper& mapper = TheMapper();
  if (mapper.started) return;
  mapper.started = true;
  // A test asks for a short lease, to see it renewed.
  uint32_t lease = MapLeaseSeconds;
  if (const char* asked = std::getenv("KOLBRIN_MAP_LEASE")) {
    const long seconds = std::strtol(asked, nullptr, 10);
    if (seconds >= 2 && seconds <= 86400) lease = static_cast<uint32_t>(seconds);
  }
  try {
    mapper.thread = std::thread(Run, std::ref(mapper), port, lease);
  } catch (const std::system_error&) {
    Say("cannot start mapping the port on the router");
  }
}

void EndPortMapping() { TheMapper().End(); }

bool MappedFromOutside(uint32_t& address, uint16_t& port) {
  const uint64_t at = outside;
  if (at == 0) return false;
  address = static_cast<uint32_t>(at >> 16);
  port = static_cast<uint16_t>(at & 0xffff);
  return true;
}

}  // namespace net
