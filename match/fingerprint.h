// What tells a build that plays by these rules from one that would play differently: a
// number two machines compare before they play together.
#pragma once

#include <cstdint>

namespace match {

// Raised whenever a rule changes what a match does.
constexpr uint32_t RulesVersion = 1;

// The rules' version and the hash of a short seeded match of four computers with an
// event, so that another rule, another data table or another compiler's arithmetic
// shows as another number. Computed once (a few milliseconds).
uint32_t RulesFingerprint();

}  // namespace match
