// Games on this machine's own networks, found without a code: a guest asks every
// network it is on once a second and lists who answers; a host answers from its game
// port those that ask from its own networks, a few times a second each at most. Where
// the Avahi daemon runs, DNS-SD fills the same list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/enet_link.h"
#include "net/link_taps.h"
#include "net/local_subnets.h"
#include "net/nearby_dnssd.h"
#include "net/nearby_protocol.h"

namespace net {

constexpr uint32_t NearbyQueryEveryMs = 1000;
constexpr uint32_t NearbyForgetMs = 3000;  // a game unheard this long is off the list
constexpr int NearbyAnswersPerSecond = 4;  // to any one address
constexpr int NearbyAnswersPerSecondInAll = 64;  // however many addresses a flood makes up
constexpr size_t NearbyListLimit = 64;
constexpr size_t NearbyAskersKept = 64;
constexpr uint32_t NearbySubnetsEveryMs = 5000;  // a laptop changes networks: read again this often

struct NearbyGame {
  std::string name;
  uint32_t address = 0;  // IPv4, host order
  uint16_t port = 0;
  int seats = 0;          // free for another machine
  bool underway = false;  // a match is being played
  uint32_t lastHeardMs = 0;
  uint32_t instance = 0;  // the host program's, as it answered
};

struct NearbyScan {
  bool on = false;
  int socket = -1;
  uint16_t port = DefaultPort;  // where hosts are asked
  uint32_t lastQueryMs = 0;
  bool everyNetwork = true;  // false: this machine alone is asked, on the loopback
  std::vector<Subnet> subnets;  // as they were when it last asked: answers from elsewhere are strays
  bool dnssdTried = false;
  DnsSdLink dnssd;  // the browse, where the daemon runs
  std::vector<NearbyGame> games;
  std::vector<NearbyGame> fresh;  // first heard in the last step, for a caller that lists them as they come
  long strays = 0;  // datagrams that were no answer, or from off this machine's networks
};

// Opens the scan's socket; the first step asks. False with one line in `error`.
bool StartNearbyScan(NearbyScan& scan, uint32_t nowMs, std::string& error, uint16_t port = DefaultPort);
// Takes the answers that came, drops the games unheard for NearbyForgetMs and asks
// again when due. Never blocks.
void StepNearbyScan(NearbyScan& scan, uint32_t nowMs);
void EndNearbyScan(NearbyScan& scan);

// An address that asked lately, and how often in its current second.
struct NearbyAsker {
  uint32_t address = 0;
  uint32_t sinceMs = 0;
  int answers = 0;
};

// The host's side. The game sets seats and underway each pass.
struct NearbyAnswerer {
  bool on = false;
  std::string name;
  uint16_t port = 0;
  uint32_t instance = 0;
  int seats = 0;
  bool underway = false;
  DnsSdLink dnssd;  // the published service, where the daemon runs
  std::vector<Datagram> inbox;  // what the link set aside
  std::vector<NearbyAsker> askers;
  NearbyAsker everyone;  // the count of all answers this second
  std::vector<Subnet> subnets;
  uint32_t subnetsMs = 0;
  long answered = 0, refused = 0;
  bool toldForeign = false;
  std::vector<std::string> lines;  // for the player, in order
};

// On the link's open host port, answering as `name` (see MachineName); `publish`: by
// DNS-SD too.
void StartNearbyAnswerer(NearbyAnswerer& a, EnetLink& link, const std::string& name, uint16_t port, uint32_t now,
                         bool publish = true);
void SetNearbyState(NearbyAnswerer& a, int seats, bool underway);
// The answer to one datagram, written to `out` (room for NearbyQueryBytes): its size,
// or 0 when it goes unanswered (no query, a source off this machine's networks, or
// one that asked too often).
size_t AnswerFor(NearbyAnswerer& a, const Datagram& d, uint32_t now, uint8_t* out);
// Answers what came in (after the transport's Pump).
void StepNearbyAnswerer(NearbyAnswerer& a, EnetLink& link, uint32_t now);
void EndNearbyAnswerer(NearbyAnswerer& a, EnetLink& link);

}  // namespace net
