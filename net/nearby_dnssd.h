// Games nearby by DNS-SD as well, where the Avahi daemon runs: a host publishes
// _kolbrin._udp with its name, free seats and whether a match is under way; a scan
// browses for them. Where no daemon runs the beacon alone finds games.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace net {

constexpr const char* DnsSdType = "_kolbrin._udp";

// A service the browse sees now, resolved to an IPv4 address (host order).
struct ServiceSeen {
  std::string name;
  uint32_t address = 0;
  uint16_t port = 0;
  int seats = 0;
  bool underway = false;
  bool operator==(const ServiceSeen&) const = default;
};

struct DnsSd;
struct DnsSdEnd {
  void operator()(DnsSd* d) const;
};
// The daemon's client and what it publishes or browses; freed with it.
using DnsSdLink = std::unique_ptr<DnsSd, DnsSdEnd>;

// Both nullptr where no Avahi daemon answers.
DnsSdLink BrowseDnsSd();
DnsSdLink PublishDnsSd(const std::string& name, uint16_t port, int seats, bool underway);
// Takes what the daemon said; never blocks.
void StepDnsSd(DnsSd& d);
// The host's TXT record, when what it says has changed.
void UpdateDnsSd(DnsSd& d, int seats, bool underway);
// What the browse sees now (empty once the daemon has gone).
const std::vector<ServiceSeen>& ServicesSeen(const DnsSd& d);

// A TXT record's "key=value" strings read as a service's fields: the name made
// printable and bounded, seats 0 to MaxMachines, underway 0 or 1; false when one is
// missing or out of range.
bool ReadTxt(const std::vector<std::string>& txt, ServiceSeen& out);

}  // namespace net
