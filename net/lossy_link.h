// A link between sessions in one process that delays, jitters, drops, duplicates and
// so reorders packets, on a clock its user moves: what the tests, the benchmarks and the
// online soak put between machines. Machine 0 is the host; the host knows guest k as
// peer k, every guest knows the host as peer 0. Reliable packets come late, never not at
// all, as the transport sends them again.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "net/session.h"

namespace net {

struct LinkConditions {
  int delayMs = 0;   // one way
  int jitterMs = 0;  // added at random, so later packets can overtake
  int lossPercent = 0;
  int duplicatePercent = 0;
};

struct Relay {
  LinkConditions link;
  std::mt19937 rng{7};
  struct InFlight {
    uint32_t at;
    int from, to;
    std::vector<uint8_t> bytes;
  };
  std::vector<InFlight> flight;
  long sent = 0, bytes = 0;

  // Takes a machine's outbox onto the link.
  void Collect(int machine, Session& s, uint32_t now) {
    for (Outgoing& out : s.outbox) {
      const int to = machine == 0 ? out.peer : 0;
      ++sent;
      bytes += static_cast<long>(out.bytes.size());
      const int copies = static_cast<int>(rng() % 100) < link.duplicatePercent ? 2 : 1;
      for (int c = 0; c < copies; ++c) {
        // Reliable packets come late, never not at all: the transport sends them again.
        const bool lost = static_cast<int>(rng() % 100) < link.lossPercent;
        if (lost && !out.reliable) continue;
        uint32_t jitter = link.jitterMs ? rng() % static_cast<uint32_t>(link.jitterMs + 1) : 0;
        if (lost) jitter += 2 * static_cast<uint32_t>(link.delayMs) + 50;  // a round trip and a resend later
        flight.push_back({now + static_cast<uint32_t>(link.delayMs) + jitter, machine, to, out.bytes});
      }
    }
    s.outbox.clear();
  }
  // A machine that starts again is a new connection: nothing in flight reaches it.
  void Forget(int machine) {
    std::erase_if(flight, [machine](const InFlight& p) { return p.from == machine || p.to == machine; });
  }
  // Hands over every packet due by `now`; `alive[k]` false: machine k is gone.
  template <typename SessionOf>
  void Deliver(uint32_t now, SessionOf sessionOf, const std::vector<bool>& alive) {
    std::vector<InFlight> due;
    for (size_t i = 0; i < flight.size();) {
      if (flight[i].at <= now) {
        due.push_back(std::move(flight[i]));
        flight[i] = std::move(flight.back());
        flight.pop_back();
      } else {
        ++i;
      }
    }
    for (InFlight& p : due) {
      if (p.to >= static_cast<int>(alive.size()) || !alive[p.to] || !alive[p.from]) continue;  // no such machine
      const int peer = p.to == 0 ? p.from : 0;
      Receive(sessionOf(p.to), peer, p.bytes.data(), p.bytes.size(), now);
    }
  }
};

}  // namespace net
