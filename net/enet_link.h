// Carries a session's packets over UDP with ENet: a host listens, a guest connects.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/session.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace net {

constexpr uint16_t DefaultPort = 7777;

// Far more connections than machines, and only a few strangers from any one address,
// so that strangers cannot take every place a real guest needs.
constexpr size_t MaxPeers = 64;
constexpr int StrangersPerAddress = 4;
// A house of guests behind one router, or everyone who comes through one relay.
constexpr size_t PeersPerAddress = MaxMachines + MaxWatchers + StrangersPerAddress;
constexpr uint32_t StrangerGraceMs = 5000;  // a connection that joins nothing is let go after
// An address refused or let go is ignored for a while, twice as long each time. Machines
// that come through a relay share its address: each of them is told apart by its port.
constexpr uint32_t FirstBackOffMs = 1000;
constexpr uint32_t LongestBackOffMs = 60000;
constexpr uint32_t ForgiveMs = 600000;  // a quiet address starts afresh after
constexpr int RememberedAddresses = 64;

struct Offender {
  uint64_t key = 0;  // see KeyOf
  uint32_t ignoredUntilMs = 0;
  uint32_t lastMs = 0;
  int strikes = 0;
};

struct EnetLink {
  ENetHost* host = nullptr;
  ENetPeer* server = nullptr;  // a guest's host
  // Where a guest dialled its host, to dial the same again when the session asks.
  uint32_t serverAddress = 0;
  uint16_t serverPort = 0;
  uint32_t redials = 0;  // as many as the session has asked for
  int nextPeerId = 1;
  uint32_t now = 0;
  // The host's, by ENet's peer index: when it connected, and whether it ever joined.
  uint32_t connectedAt[MaxPeers] = {};
  bool joined[MaxPeers] = {};
  Offender offenders[RememberedAddresses];
  long ignored = 0;  // connections from an ignored address, or one too many from one
  // How machines from an address reached this host ("punched", "via relay"), as the
  // coordinator's introductions tell, by address << 16 | port; any other came directly.
  std::vector<std::pair<uint64_t, std::string>> routes;
};

// False with one line in `error` when the port cannot be had or the name not resolved.
bool OpenHost(EnetLink& link, uint16_t port, std::string& error);
bool OpenGuest(EnetLink& link, const std::string& hostName, uint16_t port, std::string& error);
// OpenGuest in two steps, for a guest that first learns from a coordinator where the
// host is: the socket, then the connection (an IPv4 address in host order).
bool OpenGuestSocket(EnetLink& link, std::string& error);
bool ConnectTo(EnetLink& link, uint32_t address, uint16_t port, std::string& error);
// Hands every packet and lost peer to the session; waits up to `waitMs` for the first.
// A host lets go of connections that have joined nothing for StrangerGraceMs, and at
// once of those from an address it ignores or with too many strangers already.
void Pump(EnetLink& link, Session& s, uint32_t now, uint32_t waitMs);
// The host's connections, whoever they are.
int ConnectedPeers(const EnetLink& link);
// What the host's back-off and stranger counts go by: the address and port of a
// connection that came through a relay (every one through it shares the address), the
// address alone of any other. `address` and `port` as ENet has them.
uint64_t KeyOf(const EnetLink& link, uint32_t address, uint16_t port);
// Sends the session's outbox; a refused machine is let go as soon as its refusal is
// delivered (or within a second), and its address ignored for a while.
void Flush(EnetLink& link, Session& s);
// Sends what is queued and lets go of the port.
void Close(EnetLink& link);

}  // namespace net
