// A port number as a person types it on a command line or after a host's colon.
#pragma once

#include <cstdint>
#include <string>

namespace net {

// One to five decimal digits making 1 to 65535, nothing else (no sign, no spaces);
// `port` is set only then.
bool ParsePort(const std::string& text, uint16_t& port);

}  // namespace net
