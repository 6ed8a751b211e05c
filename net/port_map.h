// The host's UDP port mapped on the home router by the host itself: NAT-PMP first
// (libnatpmp, unicast to the default gateway), else UPnP-IGD (miniupnpc, found by SSDP
// multicast on the LAN). It runs on a thread of its own that only prints: nothing the
// game decides depends on it, and the game's first frames never wait for a router.
//
// One line on standard output tells how it went, flushed at once:
//   kolbrin: reachable at ADDRESS:PORT           the router maps its public ADDRESS:PORT here
//   kolbrin: no router maps ports here ...       or the router refused: the game goes on as before
// The mapping is held for a lease, renewed half way through it while the host runs,
// and removed when the host ends (EndPortMapping: a normal end, Ctrl-C and SIGTERM
// through the game's quit, and a lost display through its last-moment hook).
#pragma once

#include <cstdint>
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
// less than a second; 0 for a lease that never ends (UPnP's "permanent" mapping).
uint32_t RenewAfter(uint32_t leaseSeconds);
// Seconds until a renewal that failed is tried again: soon, and before the lease ends.
uint32_t RetryAfter(uint32_t leaseSeconds);
// The line that says where guests reach the host: "reachable at 203.0.113.7:7777".
std::string ReachableLine(const std::string& address, uint16_t port);
// Whether a router's own outside address (dotted IPv4) says another router stands
// beyond it: an address of the private blocks, of the block ISPs share out behind their
// own NAT, loopback, link-local, unspecified, or none that reads as one.
bool BehindAnotherRouter(const std::string& dotted);

// Begins mapping `port` (UDP) for a host; returns at once. Once per program.
void StartPortMapping(uint16_t port);
// Stops renewing and removes the mapping, waiting for that (bounded: a few seconds at
// the very most). Safe to call more than once, and when nothing was started.
void EndPortMapping();

}  // namespace net
