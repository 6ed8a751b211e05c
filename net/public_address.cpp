/*
 * Sorts IPv4 addresses by comparing their leading bits with fixed tables of blocks, and walks the
 * system's interface list for the first address that passes the routable test.
 */
#include "net/public_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace net {

bool RoutableAddress(uint32_t address) {
  struct Block {
    uint32_t base;
    int bits;
  };
  static constexpr Block closed[] = {
      {0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},  {0xA9FE0000, 16},
      {0xAC100000, 12}, {0xC0000000, 24}, {0xC0000200, 24}, {0xC0A80000, 16}, {0xC6336400, 24},
      {0xCB007100, 24}, {0xE0000000, 4},  {0xF0000000, 4},
  };
  // Only a block's leading bits count: for {0xAC100000, 12} both sides shift by 20, so 0xAC1F0001
  // gives 0xAC1 and matches, while 0xAC200001 gives 0xAC2 and does not. An entry needs at least 1
  // bit, as a shift by 32 is undefined.
  for (const Block& b : closed)
    if ((address >> (32 - b.bits)) == (b.base >> (32 - b.bits))) return false;
  return true;
}

bool LocalNetworkAddress(uint32_t address) {
  struct Block {
    uint32_t base;
    int bits;
  };
  static constexpr Block inside[] = {
      {0x00000000, 8}, {0x0A000000, 8}, {0xAC100000, 12}, {0xC0A80000, 16},
      {0x64400000, 10}, {0x7F000000, 8}, {0xA9FE0000, 16},
  };
  for (const Block& b : inside)
    if ((address >> (32 - b.bits)) == (b.base >> (32 - b.bits))) return true;
  return false;
}

uint32_t PublicInterfaceAddress() {
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return 0;
  uint32_t found = 0;
  for (const ifaddrs* i = all; i && found == 0; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test comes first.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
      continue;
    const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    if (RoutableAddress(a)) found = a;
  }
  freeifaddrs(all);
  return found;
}

}  // namespace net
