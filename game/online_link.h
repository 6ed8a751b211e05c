// The way between this machine and the others: the host's port, registered with a
// coordinator when one is named; a guest's connection, straight to HOST:PORT or found
// through the coordinator from an invite code. Prints, and flushes, each line the
// player reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/run_options.h"
#include "net/enet_link.h"
#include "net/nearby.h"
#include "net/rendezvous.h"
#include "net/session.h"

namespace game {

struct OnlineLink {
  net::EnetLink link;
  net::Rendezvous rendezvous;
  net::NearbyAnswerer nearby;  // the host's, for machines on its own networks that look for games
  std::string code;    // the session code
  std::string watchCode;  // the host's code for machines that only watch
  std::string hostName;   // a guest's host as it was asked for: its seat's secret is kept by it
  uint16_t port = 0;   // the host's, or the one a guest asked for
  std::string corner;  // the host's port and codes, for the title
  std::string route;   // a guest's way to the host
  bool registers = false;  // the host, with a coordinator to register with
  net::Endpoint coordinator;
  // The host's public address and port, from an interface or the router's mapping, and
  // the direct invite codes that carry them; empty while it has none.
  net::Endpoint outside;
  std::string directInvite, directWatchInvite;
};

// False with one line in `error`: no port, no host, no way through.
bool OpenOnlineLink(const RunOptions& options, OnlineLink& o, const std::function<uint32_t()>& now,
                    std::string& error);
// The host registers with its coordinator, if it has one, once it is ready to answer
// at every pass: a guest introduced while the host still starts up would punch at a
// host that does not punch back. The invite code line comes once the coordinator
// answers, through PumpOnlineLink.
void StartRegistration(OnlineLink& o, uint32_t now);
// Each pass: the transport, the host's side of the coordinator, its answers to machines
// nearby, and its direct invite code once the router's mapping says where guests reach it.
void PumpOnlineLink(OnlineLink& o, net::Session& s, uint32_t now, uint32_t waitMs);
void CloseOnlineLink(OnlineLink& o, net::Session& s);
// The host's invite code as it is shown: the direct one, else the coordinator's; empty
// while it has none.
std::string InviteOf(const OnlineLink& o);

}  // namespace game
