// The IPv4 networks this machine is directly attached to, as its interfaces say: what
// tells a neighbour on the same network from anyone else.
#pragma once

#include <cstdint>
#include <vector>

namespace net {

// Addresses in host order.
struct Subnet {
  uint32_t address = 0;    // this machine's on it
  uint32_t mask = 0;
  uint32_t broadcast = 0;  // 0: the interface has none
};

// Every IPv4 interface that is up; loopback's among them.
std::vector<Subnet> AttachedSubnets();
// Whether `address` is on one of `subnets`, or a loopback address.
bool OnAttachedSubnet(const std::vector<Subnet>& subnets, uint32_t address);

}  // namespace net
