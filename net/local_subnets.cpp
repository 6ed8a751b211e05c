/*
 * Reads the kernel's interface list into Subnet records and tests addresses against them. Values
 * leave network order as they are read, so the mask and shift tests work on plain integers.
 */
#include "net/local_subnets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace net {

std::vector<Subnet> AttachedSubnets() {
  std::vector<Subnet> subnets;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return subnets;
  for (const ifaddrs* i = all; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask || !(i->ifa_flags & IFF_UP)) continue;
    Subnet s;
    s.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    s.mask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
      s.broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
    subnets.push_back(s);
  }
  freeifaddrs(all);
  return subnets;
}

bool OnAttachedSubnet(const std::vector<Subnet>& subnets, uint32_t address) {
  if (address >> 24 == 127) return true;
  for (const Subnet& s : subnets)
    if (s.mask != 0 && (address & s.mask) == (s.address & s.mask)) return true;
  return false;
}

}  // namespace net
