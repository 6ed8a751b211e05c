// Carries a session's packets over UDP with ENet: a host listens, a guest connects.
#pragma once

#include <cstdint>
#include <string>

#include "net/session.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace net {

constexpr uint16_t DefaultPort = 7777;

struct EnetLink {
  ENetHost* host = nullptr;
  ENetPeer* server = nullptr;  // a guest's host
  int nextPeerId = 1;
};

// False with one line in `error` when the port cannot be had or the name not resolved.
bool OpenHost(EnetLink& link, uint16_t port, std::string& error);
bool OpenGuest(EnetLink& link, const std::string& hostName, uint16_t port, std::string& error);
// Hands every packet and lost peer to the session; waits up to `waitMs` for the first.
void Pump(EnetLink& link, Session& s, uint32_t now, uint32_t waitMs);
// Sends the session's outbox.
void Flush(EnetLink& link, Session& s);
// Sends what is queued and lets go of the port.
void Close(EnetLink& link);

}  // namespace net
