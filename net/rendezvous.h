// A game's side of the coordinator: the host registers its port and keeps it
// registered, answers probes and punches back to introduced guests; a guest names an
// invite id and reaches the host directly, by punching, or through a relay. Everything
// travels on the transport's own UDP socket, so the router keeps one mapping for both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/coordinator_protocol.h"
#include "net/enet_link.h"
#include "net/link_taps.h"
#include "net/session.h"

namespace net {

constexpr uint32_t CoordResendMs = 500;
constexpr uint32_t CoordAnswerMs = 5000;   // a coordinator silent this long is not there (said once)
constexpr uint32_t LongestRetryMs = 30000;  // a host asks again ever more slowly, for as long as it hosts
constexpr uint32_t KeepAliveEveryMs = 5000;
constexpr uint32_t PunchEveryMs = 100;
constexpr uint32_t PunchForMs = 2500;      // a guest then asks for the relay
// A host punches an introduced guest so many times, this far apart, and no more once
// the guest's own punch has come: nobody can make it send much to anyone.
constexpr int HostPunches = 6;
constexpr uint32_t HostPunchEveryMs = 200;
constexpr uint32_t BindEveryMs = 200;
constexpr uint32_t JoinGiveUpMs = 15000;
constexpr int InviteCodeLength = InviteIdLength + CodeLength;
constexpr size_t MaxIntroduced = 16;

// A guest the coordinator introduced to this host.
struct Introduced {
  uint64_t token = 0;
  Endpoint guest;
  bool punch = false;
  int punches = 0;        // sent
  bool answered = false;  // its punch came
  uint32_t sinceMs = 0, lastPunchMs = 0;
  uint64_t relayKey = 0;
  Endpoint relay;
  bool bound = false;
  uint32_t lastBindMs = 0;
};

enum class JoinPhase : uint8_t { Asking, Punching, Relaying, Ready, Failed };

struct Rendezvous {
  bool on = false;
  Role role = Role::Host;
  Endpoint coordinator;
  uint64_t nonce = 0;
  uint64_t cookie = 0;  // the coordinator's for this address: requests echo it
  uint32_t startMs = 0, phaseMs = 0, lastSentMs = 0;
  std::vector<Datagram> inbox;  // what the transport set aside for us
  std::vector<std::string> lines;  // for the player, in order
  // The host's
  bool registered = false;
  char inviteId[InviteIdLength] = {};  // kept while the coordinator is asked again: the same code then
  std::string invite;  // the whole invite code: the id and the session code, once registered
  std::string watchInvite;  // the id and the watch code
  std::string sessionCode, watchCode;
  uint64_t key = 0;
  uint32_t retryMs = CoordResendMs;  // between Registers, longer each time once the coordinator is silent
  bool toldSilent = false;
  uint16_t mappedPort = 0;
  std::vector<Introduced> guests;
  // The guest's
  JoinPhase phase = JoinPhase::Asking;
  uint64_t token = 0;
  Endpoint hostAt;   // as the coordinator named it
  Endpoint reached;  // where the transport connects, once Ready
  std::string route;
  bool redirected = false;  // sent on once to the coordinator that holds the session
  uint64_t relayKey = 0;
  Endpoint relay;
  std::string error;  // why it Failed
};

// "NAME" or "NAME:PORT" resolved to an IPv4 endpoint; false with one line in `error`.
bool ResolveCoordinator(const std::string& text, Endpoint& out, std::string& error);
// The 16 characters of an invite code from what a player typed (upper or lower case,
// dashes anywhere); empty when it is no invite code.
std::string ReadInviteCode(const std::string& typed);
// For a code typed with a character that codes never use, as a person reads it: which
// one, and what it may have been ("O is not used in codes: it may be a Q or a D");
// empty when every character is one of the codes' or not a look-alike.
std::string LookAlikeLine(const std::string& typed);
// An invite code as it is shown: grouped for reading aloud.
std::string ShowInviteCode(const std::string& code);

// On the link's open host port: registers with the coordinator, and goes on asking for
// as long as it hosts. `watchCode`: empty when there is none. `mappedPort`: a port the
// router forwards to this one (0: none), for the coordinator to try.
void StartRegistering(Rendezvous& r, EnetLink& link, const Endpoint& coordinator, const std::string& sessionCode,
                      const std::string& watchCode, uint16_t mappedPort, uint32_t now);
// On the link's open guest socket: asks for the host behind an invite id.
void StartJoining(Rendezvous& r, EnetLink& link, const Endpoint& coordinator, const std::string& inviteId,
                  uint32_t now);
// Takes what came in (after the transport's Pump) and sends what is due.
void StepRendezvous(Rendezvous& r, EnetLink& link, uint32_t now);
// The host leaves the coordinator's list; the link stops setting datagrams aside.
void EndRendezvous(Rendezvous& r, EnetLink& link);

}  // namespace net
