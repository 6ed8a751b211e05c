// What a frame is played on: every machine's input for it.
#pragma once

#include <cstdint>

#include "net/protocol.h"

namespace net {

constexpr int MaxRollback = 24;  // frames played on predicted input at most: a 250 ms round trip and room

// Every machine's input for one frame, in machine order (the host first).
struct FrameRecord {
  uint32_t frame = 0;
  int machines = 0;
  MachineInput m[MaxMachines];
};

}  // namespace net
