/*
 * Lists the games heard on the local networks for a fixed time. ListNearby starts a scan, steps it
 * about every 20 ms, prints what each step newly found and ends the scan when the time is up.
 */
#include "game/nearby_list.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "net/nearby.h"

namespace game {

std::string NearbyLine(const net::NearbyGame& g) {
  char address[INET_ADDRSTRLEN] = {};
  // inet_ntop expects network byte order, while g.address is in host order.
  const in_addr a{htonl(g.address)};
  inet_ntop(AF_INET, &a, address, sizeof address);
  return "nearby " + g.name + " at " + address + ":" + std::to_string(g.port) + ", " + std::to_string(g.seats) +
         " seats free, " + (g.underway ? "match under way" : "waiting");
}

int ListNearby() {
  const auto start = std::chrono::steady_clock::now();
  auto now = [&] {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
  net::NearbyScan scan;
  std::string error;
  if (!net::StartNearbyScan(scan, now(), error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    return 1;
  }
  for (;;) {
    const uint32_t at = now();
    net::StepNearbyScan(scan, at);
    for (const net::NearbyGame& g : scan.fresh) {
      std::printf("%s\n", NearbyLine(g).c_str());
      // Flushed per game so that a reader behind a pipe sees each line at once.
      std::fflush(stdout);
    }
    // Tested after the step, so a last step runs at or past the limit: 2990, then about 3010, then
    // out.
    if (at >= NearbyListMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  net::EndNearbyScan(scan);
  return 0;
}

}  // namespace game
