// The way between this machine and the others: the host's port, registered with a
// coordinator when one is named; a guest's connection, straight to HOST:PORT or found
// through the coordinator from an invite code. Prints, and flushes, each line the
// player reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/run.h"
#include "net/enet_link.h"
#include "net/rendezvous.h"
#include "net/session.h"

namespace game {

struct OnlineLink {
  net::EnetLink link;
  net::Rendezvous rendezvous;
  std::string code;    // the session code
  uint16_t port = 0;   // the host's, or the one a guest asked for
  std::string corner;  // the host's port and codes, for the title
  std::string route;   // a guest's way to the host
};

// False with one line in `error`: no port, no host, no way through.
bool OpenOnlineLink(const RunOptions& options, OnlineLink& o, const std::function<uint32_t()>& now,
                    std::string& error);
// Each pass: the transport, and the host's side of the coordinator.
void PumpOnlineLink(OnlineLink& o, net::Session& s, uint32_t now, uint32_t waitMs);
void CloseOnlineLink(OnlineLink& o, net::Session& s);

}  // namespace game
