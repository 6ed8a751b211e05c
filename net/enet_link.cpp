/*
 * Moves packets between a Session and an ENet host. After an Open call, Pump brings connections,
 * packets and losses to the session, and Flush sends what the session left in its outbox; Close
 * ends the link and resets it. On a host, each accepted connection gets a number by which the
 * session knows it, while connectedAt and joined go by ENet's slot. Connections that join nothing
 * and machines that are refused earn strikes, and Pump turns their address away while its back-off
 * lasts.
 */
#include "net/enet_link.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdint>

#include "net/link_taps.h"
#include "net/local_subnets.h"

namespace net {

namespace {

bool Init(std::string& error) {
  // Runs once in the process; later calls return the first outcome, a failure included.
  static const bool ok = enet_initialize() == 0;
  if (!ok) error = "the network layer could not start";
  return ok;
}

// The number is kept in the data pointer itself, so nothing is allocated. A guest's host has null
// there and reads as 0; a host numbers its peers from 1.
int PeerId(ENetPeer* peer) { return static_cast<int>(reinterpret_cast<intptr_t>(peer->data)); }

// Nothing a peer sends may make ENet hold more than this: every message fits a datagram.
void Bound(ENetHost* host) {
  host->maximumPacketSize = 2 * MaxPacketBytes;
  host->maximumWaitingData = 64 * MaxPacketBytes;
  // ENet counts these by address alone, so everyone behind one relay shares the limit.
  host->duplicatePeers = PeersPerAddress;
}

// The peer must belong to this link's host. The index fits connectedAt and joined because OpenHost
// makes MaxPeers slots.
size_t IndexOf(const EnetLink& link, const ENetPeer* peer) { return static_cast<size_t>(peer - link.host->peers); }

Offender* Find(EnetLink& link, uint64_t key) {
  // No strikes marks an unused entry, whose key of 0 must not match.
  for (Offender& o : link.offenders)
    if (o.strikes > 0 && o.key == key) return &o;
  return nullptr;
}

bool Ignored(EnetLink& link, uint64_t key) {
  const Offender* o = Find(link, key);
  // The signed difference still works when the millisecond clock wraps. With an end at 1000, the
  // address is ignored at 400 (600 left) and heard again at 1000.
  return o && static_cast<int32_t>(o->ignoredUntilMs - link.now) > 0;
}

uint64_t KeyOf(const EnetLink& link, const ENetAddress& a) { return KeyOf(link, a.host, a.port); }

// One more offence of an address: it is ignored twice as long as the last time.
void Strike(EnetLink& link, uint64_t key) {
  Offender* o = Find(link, key);
  if (!o) {
    o = &link.offenders[0];
    // Ends on an unused entry if there is one, otherwise on the one struck longest ago, which is
    // forgotten.
    for (Offender& c : link.offenders)
      if (c.strikes == 0 || c.lastMs < o->lastMs) o = &c;
    *o = Offender{key};
  }
  if (link.now - o->lastMs > ForgiveMs) o->strikes = 0;
  // Capped so that the shift below stays in range: 1000 << 15 still fits 32 bits.
  o->strikes = std::min(o->strikes + 1, 16);
  o->lastMs = link.now;
  // One strike gives 1000 ms, two 2000, six 32000; the seventh would give 64000 and is held to
  // 60000.
  o->ignoredUntilMs = link.now + std::min(LongestBackOffMs, FirstBackOffMs << (o->strikes - 1));
}

int StrangersFrom(const EnetLink& link, uint64_t key, const ENetPeer* except) {
  int n = 0;
  for (size_t i = 0; i < link.host->peerCount; ++i) {
    const ENetPeer* p = &link.host->peers[i];
    // `except` is the connection being judged, which ENet already shows as connected.
    n += p != except && p->state == ENET_PEER_STATE_CONNECTED && !link.joined[i] && KeyOf(link, p->address) == key;
  }
  return n;
}

std::string RouteOf(const EnetLink& link, uint32_t address, uint16_t port) {
  // The layout of `routes`: address in host order, shifted by 16. KeyOf shifts by 17, so the two
  // keys cannot be compared.
  const uint64_t key = static_cast<uint64_t>(ENET_NET_TO_HOST_32(address)) << 16 | port;
  for (const auto& [k, route] : link.routes)
    if (k == key) return route;
  return "direct";
}

std::string RouteOf(const EnetLink& link, const ENetAddress& a) { return RouteOf(link, a.host, a.port); }

// The session asked for a new connection to its host: the old one is dropped unsaid.
void Redial(EnetLink& link) {
  // The reset raises no disconnect event, so the session hears of no lost peer. It must come
  // before the connect, as a guest's host has a single slot.
  if (link.server) enet_peer_reset(link.server);
  ENetAddress address{};
  address.host = ENET_HOST_TO_NET_32(link.serverAddress);
  address.port = link.serverPort;
  link.server = enet_host_connect(link.host, &address, 1, 0);
  if (link.server) link.server->data = nullptr;  // peer 0
}

}  // namespace

uint64_t KeyOf(const EnetLink& link, uint32_t address, uint16_t port) {
  const bool relayed = RouteOf(link, address, port) == "via relay";
  // Bit 16 marks a relayed connection and the port fills the bits below: port 40000 gives 65536 +
  // 40000 = 105536 there. For any other connection those 17 bits are 0, so all its ports share one
  // key.
  return static_cast<uint64_t>(ENET_NET_TO_HOST_32(address)) << 17 | (relayed ? uint64_t{1} << 16 | port : 0);
}

bool OpenHost(EnetLink& link, uint16_t port, std::string& error) {
  if (!Init(error)) return false;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  link.host = enet_host_create(&address, MaxPeers, 1, 0, 0);
  if (!link.host) {
    error = "cannot listen on UDP port " + std::to_string(port) + " (in use?)";
    return false;
  }
  Bound(link.host);
  return true;
}

bool OpenGuest(EnetLink& link, const std::string& hostName, uint16_t port, std::string& error) {
  if (!Init(error)) return false;
  ENetAddress address{};
  // The name is resolved before a socket is opened, so an unknown host leaves none behind.
  if (enet_address_set_host(&address, hostName.c_str()) != 0) {
    error = "cannot find the host '" + hostName + "'";
    return false;
  }
  return OpenGuestSocket(link, error) && ConnectTo(link, ENET_NET_TO_HOST_32(address.host), port, error);
}

bool OpenGuestSocket(EnetLink& link, std::string& error) {
  if (!Init(error)) return false;
  // No address means a port of the system's choosing, and one slot is enough for the host.
  link.host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (!link.host) {
    error = "cannot open a UDP socket";
    return false;
  }
  Bound(link.host);
  return true;
}

// Only starts the connection; it is completed while Pump runs. The address is kept on success, and
// Redial relies on it.
bool ConnectTo(EnetLink& link, uint32_t host, uint16_t port, std::string& error) {
  ENetAddress address{};
  address.host = ENET_HOST_TO_NET_32(host);
  address.port = port;
  link.server = enet_host_connect(link.host, &address, 1, 0);
  if (!link.server) {
    error = "cannot connect to the host";
    return false;
  }
  link.server->data = nullptr;  // peer 0
  link.serverAddress = host;
  link.serverPort = port;
  return true;
}

void Pump(EnetLink& link, Session& s, uint32_t now, uint32_t waitMs) {
  if (!link.host) return;
  // Kept for Ignored and Strike, which read the time from the link; Flush strikes by the time of
  // the latest Pump.
  link.now = now;
  if (s.role == Role::Guest && s.guest.redials != link.redials && link.serverPort != 0) {
    // Catches up with the session's count at once, so several requests between two pumps make one
    // redial.
    link.redials = s.guest.redials;
    Redial(link);
  }
  ENetEvent event;
  // Only this call may wait; the later ones take events that are already there.
  int got = enet_host_service(link.host, &event, waitMs);
  for (int i = 0; got > 0 && i < 512; ++i) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (s.role == Role::Host) {
          const uint64_t key = KeyOf(link, event.peer->address);
          if (Ignored(link, key) || StrangersFrom(link, key, event.peer) >= StrangersPerAddress) {
            ++link.ignored;
            // Raises no disconnect event, which suits a peer the session was never told of.
            enet_peer_disconnect_now(event.peer, 0);
            break;
          }
          // A fresh number rather than the slot's index: ENet reuses slots, and a newcomer must
          // not pass for the machine before it.
          event.peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(link.nextPeerId++));
          const std::string route = RouteOf(link, event.peer->address);
          NoteRoute(s, PeerId(event.peer), route);
          // Straight from this machine's own network: it may join without a code.
          if (route == "direct" && OnAttachedSubnet(AttachedSubnets(), ENET_NET_TO_HOST_32(event.peer->address.host)))
            NotePeerNearby(s, PeerId(event.peer));
          link.connectedAt[IndexOf(link, event.peer)] = now;
          // The slot may have held a machine that joined; left set, it would spare this one its
          // strike.
          link.joined[IndexOf(link, event.peer)] = false;
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        // The bytes belong to the packet, which is destroyed right after, so the session may not
        // hold on to the pointer.
        Receive(s, PeerId(event.peer), event.packet->data, event.packet->dataLength, now);
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        PeerGone(s, PeerId(event.peer));
        // A forgotten server makes Flush skip the guest's packets until a redial sets it again.
        if (event.peer == link.server) link.server = nullptr;
        break;
      case ENET_EVENT_TYPE_NONE: break;
    }
    got = enet_host_check_events(link.host, &event);
  }
  if (s.role != Role::Host) return;
  for (size_t i = 0; i < link.host->peerCount; ++i) {
    ENetPeer* p = &link.host->peers[i];
    if (p->state != ENET_PEER_STATE_CONNECTED) continue;
    if (KnowsPeer(s, PeerId(p))) {
      // Stays set after the session forgets the peer. The grace period runs from the connection,
      // so a machine that leaves after it is let go on the next pass, without a strike.
      link.joined[i] = true;
    } else if (now - link.connectedAt[i] > StrangerGraceMs) {
      if (!link.joined[i]) Strike(link, KeyOf(link, p->address));  // a machine that left is no stranger
      enet_peer_disconnect_now(p, 0);
    }
  }
}

int ConnectedPeers(const EnetLink& link) {
  int n = 0;
  for (size_t i = 0; link.host && i < link.host->peerCount; ++i) n += link.host->peers[i].state == ENET_PEER_STATE_CONNECTED;
  return n;
}

void Flush(EnetLink& link, Session& s) {
  for (const Outgoing& out : s.outbox) {
    if (!link.host) break;
    ENetPeer* peer = nullptr;
    if (s.role == Role::Guest) {
      // A guest has one place to send to, so `out.peer` is not consulted.
      peer = link.server;
    } else {
      for (size_t i = 0; i < link.host->peerCount && !peer; ++i) {
        ENetPeer* p = &link.host->peers[i];
        if (p->state == ENET_PEER_STATE_CONNECTED && PeerId(p) == out.peer) peer = p;
      }
    }
    // A message for a peer that is gone or not yet connected is dropped, as the outbox is emptied
    // below.
    if (!peer || peer->state != ENET_PEER_STATE_CONNECTED) continue;
    ENetPacket* packet = enet_packet_create(out.bytes.data(), out.bytes.size(),
                                            out.reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    // ENet takes over the packet only when the send succeeds; otherwise it must be destroyed here.
    if (packet && enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
    if (out.closes) {
      // A refusal: delivered, or given up on within a second; the address waits a while.
      if (s.role == Role::Host) Strike(link, KeyOf(link, peer->address));
      enet_peer_timeout(peer, 0, 500, 1000);
      // Waits for the refusal queued above to go out; disconnecting now would discard it.
      enet_peer_disconnect_later(peer, 0);
    }
  }
  s.outbox.clear();
  if (link.host) enet_host_flush(link.host);
}

void Close(EnetLink& link) {
  if (!link.host) return;
  // Done while the ENet host still exists, before it is destroyed below.
  Untap(link);
  for (size_t i = 0; i < link.host->peerCount; ++i)
    if (link.host->peers[i].state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_later(&link.host->peers[i], 0);
  // Sends what is queued before the host and its peers are freed.
  enet_host_flush(link.host);
  enet_host_destroy(link.host);
  // Clears strikes, routes and numbering too, and leaves `host` null, so a second Close returns at
  // once.
  link = EnetLink{};
}

}  // namespace net
