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
  EXPECT_EQ(net::ReachableLine("203.0.113.7", 7777), "reachable at 203.0.113.7:7777");
  EXPECT_EQ(net::ReachableLine("198.51.100.9", 65535), "reachable at 198.51.100.9:65535");
}

// Addresses that stand for the internet here are the documentation and benchmarking
// blocks: nothing a test names may lie beyond this machine.
TEST(PortMap, APrivateOutsideAddressMeansAnotherRouterBeyond) {
  for (const char* a : {"192.0.2.1", "198.51.100.7", "203.0.113.1", "198.18.0.1"})
    EXPECT_FALSE(net::BehindAnotherRouter(a)) << a;
  for (const char* a : {"0.0.0.0", "10.0.0.1", "10.255.255.255", "127.0.0.1", "172.16.0.1",
                        "172.31.255.255", "192.168.0.0", "192.168.255.255", "", "10.0.0", "10.0.0.256", "::1", "host"})
    EXPECT_TRUE(net::BehindAnotherRouter(a)) << a;
}

}  // namespace
