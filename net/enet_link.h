// Carries a session's packets over UDP with ENet: a host listens, a guest connects.
#pragma once

#include <cstdint>
#include <string>

#include "net/session.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace net {

constexpr uint16_t DefaultPort = 7777;

constexpr size_t MaxPeers = 8;  // room to refuse a few strangers while the session is full
constexpr uint32_t StrangerGraceMs = 5000;  // a connection that joins nothing is let go after

struct EnetLink {
  ENetHost* host = nullptr;
  ENetPeer* server = nullptr;  // a guest's host
  int nextPeerId = 1;
  uint32_t connectedAt[MaxPeers] = {};  // the host's, by ENet's peer index
};

// False with one line in `error` when the port cannot be had or the name not resolved.
bool OpenHost(EnetLink& link, uint16_t port, std::string& error);
bool OpenGuest(EnetLink& link, const std::string& hostName, uint16_t port, std::string& error);
// Hands every packet and lost peer to the session; waits up to `waitMs` for the first.
// A host lets go of connections that have joined nothing for StrangerGraceMs.
void Pump(EnetLink& link, Session& s, uint32_t now, uint32_t waitMs);
// The host's connections, whoever they are.
int ConnectedPeers(const EnetLink& link);
// Sends the session's outbox.
void Flush(EnetLink& link, Session& s);
// Sends what is queued and lets go of the port.
void Close(EnetLink& link);

}  // namespace net
