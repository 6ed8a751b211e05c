// Which IPv4 addresses are on the internet, and this machine's own such address: a
// direct invite code carries only one of those, so a code can never send a guest to a
// machine on its own network or to an address nobody may use.
#pragma once

#include <cstdint>

namespace net {

// Whether `address` (host order) can be reached across the internet: not this network,
// the private blocks, the ISPs' shared block, loopback, link-local, the protocol and
// documentation blocks, multicast, the reserved block or broadcast. The block for testing
// network devices (198.18.0.0/15) counts as public, as the port mapping counts it: a lab
// router's outside address lives there, and the internet routes none of it anyway.
bool RoutableAddress(uint32_t address);
// Whether `address` (host order) stays on a local network: this network, the private
// blocks, the ISPs' shared block, loopback or link-local.
bool LocalNetworkAddress(uint32_t address);
// The first routable IPv4 address on an interface that is up; 0 when there is none
// (the usual case: a home machine has only its LAN address).
uint32_t PublicInterfaceAddress();

}  // namespace net
