// The port map's pure parts: when a lease is renewed, the line that tells guests where
// to go, and which outside addresses a guest on the internet could reach at all. The
// mapping itself, against a real miniupnpd behind real NAT, is port_map_netns_test.sh's.
#include "net/port_map.h"

#include <gtest/gtest.h>

namespace {

TEST(PortMap, RenewsHalfWayThroughTheLease) {
  EXPECT_EQ(net::RenewAfter(net::MapLeaseSeconds), net::MapLeaseSeconds / 2);
  EXPECT_EQ(net::RenewAfter(7200), 3600u);
  EXPECT_EQ(net::RenewAfter(3), 1u);
  EXPECT_EQ(net::RenewAfter(1), 1u) << "never at once, never spinning";
  EXPECT_EQ(net::RenewAfter(0), 0u) << "a permanent mapping is never renewed";
}

TEST(PortMap, AFailedRenewalIsTriedAgainBeforeTheLeaseEnds) {
  for (uint32_t lease : {1u, 2u, 10u, 61u, 600u, 7200u, 86400u}) {
    EXPECT_GE(net::RetryAfter(lease), 1u) << lease;
    EXPECT_LE(net::RetryAfter(lease), net::RenewRetrySeconds) << lease;
    // The renewal and one retry both come before the lease runs out (whole seconds:
    // a lease of 2 s or less cannot do better than 1 s each).
    if (lease > 2) {
      EXPECT_LT(net::RenewAfter(lease) + net::RetryAfter(lease), lease) << lease;
    }
  }
}

TEST(PortMap, TheReachableLine) {
  EXPECT_EQ(net::ReachableLine("1.2.3.4", 7777), "reachable at 1.2.3.4:7777");
  EXPECT_EQ(net::ReachableLine("81.2.69.160", 65535), "reachable at 81.2.69.160:65535");
}

TEST(PortMap, OnlyPublicAddressesAreReachableFromTheInternet) {
  for (const char* a : {"1.2.3.4", "8.8.8.8", "81.2.69.160", "100.63.255.255", "100.128.0.0", "172.15.255.255",
                        "172.32.0.0", "192.167.255.255", "198.17.255.255", "198.20.0.0", "223.255.255.255"})
    EXPECT_TRUE(net::IsPublicAddress(a)) << a;
  for (const char* a : {"0.0.0.0", "10.0.0.1", "100.64.0.1", "100.127.255.255", "127.0.0.1", "169.254.1.1",
                        "172.16.0.1", "172.31.255.255", "192.0.0.9", "192.0.2.1", "192.168.1.1", "198.18.0.1",
                        "198.19.255.255", "198.51.100.7", "203.0.113.1", "224.0.0.1", "239.255.255.250",
                        "255.255.255.255", "", "1.2.3", "1.2.3.4.5", "::1", "host"})
    EXPECT_FALSE(net::IsPublicAddress(a)) << a;
}

}  // namespace
