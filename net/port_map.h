// The host's UDP port mapped on the home router by the host itself: NAT-PMP first
// (libnatpmp, unicast to the default gateway), else UPnP-IGD (miniupnpc, found by SSDP
// multicast on the LAN). It runs on a thread of its own that only prints: nothing the
// game decides depends on it, and the game's first frames never wait for a router.
//
// One line on standard output tells how it went, flushed at once:
//   kolbrin: reachable at ADDRESS:PORT           the router maps its public ADDRESS:PORT here
//   kolbrin: no router maps ports here ...       or the router refused: the game goes on as before
// The mapping is held for a lease, renewed half way through it while the host runs,
// and removed when the host ends (EndPortMapping: a normal end, Ctrl-C, SIGTERM and
// SIGHUP through the game's quit, and a lost display through its last-moment hook).
// It is never asked for as permanent, and removed only while the router still shows it
// as this machine's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace net {

// The lease asked for: a host that dies without removing its mapping leaves it behind
// for at most this long. KOLBRIN_MAP_LEASE=SECONDS (2 or more) in the environment asks
// for another, so that a test sees renewals.
constexpr uint32_t MapLeaseSeconds = 600;
// The most the mapping's first answer may take: each of NAT-PMP and UPnP gives up after
// its share of it.
constexpr uint32_t NatPmpWaitMs = 1500;
constexpr int SsdpWaitMs = 2000;
// After a renewal fails, the next try comes this much later (or sooner, at the lease's end).
constexpr uint32_t RenewRetrySeconds = 30;

// Seconds from a grant of `leaseSeconds` until it is renewed: half way through, never
// less than a second; 0 for a lease that never ends (none is asked for, but a router may grant one).
uint32_t RenewAfter(uint32_t leaseSeconds);
// Seconds until a renewal that failed is tried again: soon, and before the lease ends.
uint32_t RetryAfter(uint32_t leaseSeconds);
// The line that says where guests reach the host: "reachable at 203.0.113.7:7777".
std::string ReachableLine(const std::string& address, uint16_t port);
// Whether a router's own outside address (dotted IPv4) says another router stands
// beyond it: an address of the private blocks, of the block ISPs share out behind their
// own NAT, loopback, link-local, unspecified, or none that reads as one.
bool BehindAnotherRouter(const std::string& dotted);

// The router's UPnP actions as the mapping calls them, each returning the router's answer
// (0: done, else its UPnP error code): the real ones ask the router, a test's answer as
// it likes.
struct UpnpRouter {
  // Maps outside `publicPort` (UDP) to this machine's port for `lease` seconds.
  std::function<int(uint16_t publicPort, const std::string& lease)> add;
  // The internal client and port the router shows for outside `publicPort`.
  std::function<int(uint16_t publicPort, std::string& client, std::string& port)> entry;
  std::function<int(uint16_t publicPort)> remove;
};

struct UpnpAnswer {
  bool mapped = false;
  uint16_t publicPort = 0;
  bool refused = false;  // the router said no (else: nothing answered)
  std::string why;       // when not mapped
};

// Asks for `localPort` outside, or the next few ports when another machine holds one,
// for a lease of `lease` seconds and never for less: a router that offers only
// permanent mappings (error 725) is refused, as a mapping that would outlive a host
// that dies.
UpnpAnswer AskUpnpPorts(const UpnpRouter& router, uint16_t localPort, uint32_t lease);
// Whether the router's entry (internal client and port, as it shows them) is this
// machine's mapping: `lan` its address on the router's network, `localPort` the host's.
bool UpnpEntryIsOurs(const std::string& client, const std::string& port, const std::string& lan, uint16_t localPort);
// Removes the mapping of outside `publicPort` only while the router shows it as this
// machine's: once the lease has lapsed, another machine may have mapped that port since.
// True when removed.
bool RemoveUpnpMapping(const UpnpRouter& router, uint16_t publicPort, const std::string& lan, uint16_t localPort);

// Begins mapping `port` (UDP) for a host; returns at once. Once per program.
void StartPortMapping(uint16_t port);
// Stops renewing and removes the mapping, waiting for that (bounded: a few seconds at
// the very most). Safe to call more than once, and when nothing was started.
void EndPortMapping();
// The public address and port (host order) of the last "reachable at" line, for the
// host's direct invite code; false before it, when the router maps none or only behind
// another router, and once the mapping has ended. Any thread may ask.
bool MappedFromOutside(uint32_t& address, uint16_t& port);

}  // namespace net
