// The port map's pure parts: when a lease is renewed, the line that tells guests where
// to go, which outside addresses a guest on the internet could reach at all, and what
// the host asks a UPnP router for given its answers (a router scripted here: miniupnpd
// never answers 725). The mapping itself, against a real miniupnpd behind real NAT, is
// port_map_netns_test.sh's.
#include "net/port_map.h"

#include <gtest/gtest.h>

#include <vector>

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

// A router that gives the answers it is scripted with, in turn, and notes what it was asked.
struct ScriptedRouter {
  std::vector<int> addAnswers;
  int entryAnswer = 0;
  std::string client, port;
  std::vector<std::pair<uint16_t, std::string>> added;  // (outside port, lease)
  std::vector<uint16_t> removed;

  net::UpnpRouter Router() {
    net::UpnpRouter r;
    r.add = [this](uint16_t publicPort, const std::string& lease) {
      added.emplace_back(publicPort, lease);
      return added.size() <= addAnswers.size() ? addAnswers[added.size() - 1] : 0;
    };
    r.entry = [this](uint16_t, std::string& c, std::string& p) {
      c = client;
      p = port;
      return entryAnswer;
    };
    r.remove = [this](uint16_t publicPort) {
      removed.push_back(publicPort);
      return 0;
    };
    return r;
  }
};

TEST(PortMap, UpnpIsNeverAskedForAPermanentMapping) {
  struct Case {
    std::vector<int> answers;
    bool mapped;
    uint16_t publicPort;
    size_t asks;
    const char* why;  // part of it
  };
  const Case cases[] = {
      {{0}, true, 7777, 1, ""},
      {{718, 718, 0}, true, 7779, 3, ""},  // the next ports, when others hold them
      {{725}, false, 0, 1, "only permanent mappings"},
      {{718, 725}, false, 0, 2, "only permanent mappings"},
      {{606}, false, 0, 1, "authorized"},
      {std::vector<int>(8, 718), false, 0, 8, "Conflict"},
  };
  for (const Case& c : cases) {
    ScriptedRouter router;
    router.addAnswers = c.answers;
    const net::UpnpAnswer a = net::AskUpnpPorts(router.Router(), 7777, 600);
    SCOPED_TRACE(testing::PrintToString(c.answers));
    EXPECT_EQ(a.mapped, c.mapped);
    EXPECT_EQ(a.publicPort, c.publicPort);
    EXPECT_EQ(a.refused, !c.mapped);
    EXPECT_NE(a.why.find(c.why), std::string::npos) << a.why;
    ASSERT_EQ(router.added.size(), c.asks);
    for (size_t i = 0; i < router.added.size(); ++i) {
      EXPECT_EQ(router.added[i].first, 7777 + i);
      EXPECT_EQ(router.added[i].second, "600") << "every ask is for the lease, never 0 (permanent)";
    }
  }
  // The top of the port range: no wrap to port 0.
  ScriptedRouter top;
  top.addAnswers = std::vector<int>(8, 718);
  EXPECT_FALSE(net::AskUpnpPorts(top.Router(), 65534, 600).mapped);
  EXPECT_EQ(top.added.size(), 2u);
}

// Once the lease has lapsed (a host stalled, say), another machine on the network may
// have mapped the same outside port: only the router's word that it is still ours lets
// the host remove it.
TEST(PortMap, UpnpRemovesOnlyAMappingTheRouterShowsAsThisMachines) {
  struct Case {
    int entryAnswer;
    const char* client;
    const char* port;
    bool removed;
  };
  const Case cases[] = {
      {0, "192.168.77.2", "7777", true},
      {0, "192.168.77.3", "7777", false},   // another machine's now
      {0, "192.168.77.2", "7778", false},   // another program's on this machine
      {0, "192.168.77.2", "7777x", false},
      {0, "", "", false},
      {0, "host", "7777", false},
      {714, "", "", false},                 // NoSuchEntryInArray: lapsed, nothing to remove
      {714, "192.168.77.2", "7777", false},  // whatever else it says
      {401, "", "", false},                 // a router that will not show its entries
  };
  for (const Case& c : cases) {
    ScriptedRouter router;
    router.entryAnswer = c.entryAnswer;
    router.client = c.client;
    router.port = c.port;
    SCOPED_TRACE(std::to_string(c.entryAnswer) + " " + c.client + ":" + c.port);
    EXPECT_EQ(net::RemoveUpnpMapping(router.Router(), 7777, "192.168.77.2", 7777), c.removed);
    EXPECT_EQ(router.removed.size(), c.removed ? 1u : 0u);
  }
}

}  // namespace
