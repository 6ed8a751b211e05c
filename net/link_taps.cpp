/*
 * Takes coordinator and nearby datagrams off a link's socket before ENet reads them, and copies
 * them into inboxes. Tap enters the link in a shared table and installs Intercept, which ENet then
 * calls for what it receives and which finds the inbox by host. Untap must come while the link
 * still has its host, as the host is the key.
 */
#include "net/link_taps.h"

#include <enet/enet.h>

#include "net/nearby_protocol.h"

namespace net {

namespace {

// The transport calls back with no word of whose link it is: a few taps, by host.
struct Taps {
  ENetHost* host = nullptr;
  std::vector<Datagram>* coordinator = nullptr;
  std::vector<Datagram>* nearby = nullptr;
};
Taps taps[4];

void Keep(ENetHost* host, std::vector<Datagram>* inbox, size_t largest) {
  if (!inbox || inbox->size() >= InboxLimit || host->receivedDataLength > largest) return;
  // ENet keeps the address in network order but the port in the machine's own.
  inbox->push_back({{ntohl(host->receivedAddress.host), host->receivedAddress.port},
                    std::vector<uint8_t>(host->receivedData, host->receivedData + host->receivedDataLength)});
}

int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
  const bool coordinator = IsCoordPacket(host->receivedData, host->receivedDataLength);
  if (!coordinator && !IsNearbyPacket(host->receivedData, host->receivedDataLength)) return 0;
  for (const Taps& t : taps)
    if (t.host == host) Keep(host, coordinator ? t.coordinator : t.nearby, coordinator ? CoordMaxBytes : NearbyQueryBytes);
  return 1;  // ours, whether anybody listens or not
}

}  // namespace

void Tap(EnetLink& link, TapKind kind, std::vector<Datagram>* inbox) {
  if (!link.host) return;
  Taps* at = nullptr;
  for (Taps& t : taps)
    if (t.host == link.host) at = &t;
  for (Taps& t : taps)
    if (!at && (t.host == nullptr || (t.coordinator == nullptr && t.nearby == nullptr))) at = &t;
  if (!at) return;
  // Only a newly taken entry is cleared, so tapping one kind leaves the other's inbox in place.
  if (at->host != link.host) *at = Taps{link.host};
  (kind == TapKind::Coordinator ? at->coordinator : at->nearby) = inbox;
  link.host->intercept = Intercept;
}

void Untap(EnetLink& link) {
  for (Taps& t : taps)
    if (t.host == link.host) t = Taps{};
}

}  // namespace net
