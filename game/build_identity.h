// What this build is, to the machines it plays with, and the codes it gives out.
#pragma once

#include <cstdint>
#include <string>

#include "net/session.h"

namespace game {

// One word for the data files the game plays with: machines that differ are refused.
uint32_t AssetSetId();
// What this build is: its data files, and the rules it plays by with the layout of the
// game it sends a joining machine.
net::Identity BuildIdentity();
// Six characters of the codes' alphabet from the kernel's random source; empty when the
// source fails.
std::string NewSessionCode();

}  // namespace game
