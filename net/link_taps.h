// The datagrams on a game's UDP port that are not the transport's: the coordinator's
// go to the rendezvous, nearby queries to the nearby answerer. ENet has one intercept
// a socket, so this is the one, and it sorts by each kind's magic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/coordinator_protocol.h"
#include "net/enet_link.h"

namespace net {

constexpr size_t InboxLimit = 256;  // datagrams kept between steps; a flood loses the rest

struct Datagram {
  Endpoint from;
  std::vector<uint8_t> bytes;
};

enum class TapKind : uint8_t { Coordinator, Nearby };

// From now on datagrams of that kind on the link's socket go to `inbox` (nullptr: they
// are dropped); either kind is kept from the transport either way.
void Tap(EnetLink& link, TapKind kind, std::vector<Datagram>* inbox);
// Every tap of the link gone, as it closes.
void Untap(EnetLink& link);

}  // namespace net
