// An invite code that needs no coordinator: it carries the host's public IPv4 address
// and port and the session code itself. Eighteen characters of the codes' alphabet,
// shown as three groups of six (ABCDEF-GHJKLM-NPQRST), so it is never taken for a
// coordinator's sixteen (five, five and six):
//
//   characters 0-9    the address and the port, 5 bits each, most significant first
//                     (48 bits; the 2 bits above them are 0)
//   characters 10-11  a check of the other sixteen: sum of (k+1)·value(k) mod 1021, 10 bits
//   characters 12-17  the session code, the code the host printed
//
// The check catches every single mistyped character and every swap of two neighbours
// among the sixteen, so a misread code is refused rather than sending a guest to a
// stranger's address.
#pragma once

#include <string>

#include "net/coordinator_protocol.h"

namespace net {

constexpr int DirectInviteLength = 18;

struct DirectInvite {
  Endpoint host;     // public address and port, host order
  std::string code;  // the session code, six characters
};

enum class DirectRead {
  NotOne,     // not eighteen characters of the alphabet (dashes anywhere): some other word
  Ok,
  Misread,    // the check does not add up, or the unused bits are set
  NotPublic,  // an address off the internet (a private, reserved or special block)
  NoPort,     // port 0
};

// The eighteen characters, ungrouped; empty when `invite` is not one a host may give
// (an address off the internet, port 0, a code of another length or alphabet).
std::string MakeDirectInvite(const DirectInvite& invite);
// What a player typed (either case, dashes anywhere); `out` is filled from Ok on, and
// with the address and port from NotPublic and NoPort too, for the line that says why.
DirectRead ReadDirectInvite(const std::string& typed, DirectInvite& out);
// Why a code that read as `read` is refused, as one line; empty for Ok and NotOne.
std::string DirectReadLine(DirectRead read, const DirectInvite& readAs);
// Grouped for reading aloud: ABCDEF-GHJKLM-NPQRST.
std::string ShowDirectInvite(const std::string& invite);

}  // namespace net
