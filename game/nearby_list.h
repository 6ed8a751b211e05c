// `kolbrin --nearby`: the games on this machine's own networks, one line each as it is
// first heard, for NearbyListMs; status 0, or 1 when it cannot look.
#pragma once

#include <cstdint>
#include <string>

#include "net/nearby.h"

namespace game {

constexpr uint32_t NearbyListMs = 3000;

int ListNearby();
// A game as the list prints it: "nearby NAME at ADDRESS:PORT, N seats free, waiting".
std::string NearbyLine(const net::NearbyGame& game);

}  // namespace game
