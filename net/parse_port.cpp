/*
 * Admits only short digit strings, so std::stoi can neither throw nor overflow before the range
 * check.
 */
#include "net/parse_port.h"

namespace net {

bool ParsePort(const std::string& text, uint16_t& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int n = std::stoi(text);
  if (n < 1 || n > 65535) return false;
  port = static_cast<uint16_t>(n);
  return true;
}

}  // namespace net
