/*
 * Packs a host's address, port and session code into eighteen characters and reads them back. Both
 * ways go through CheckOf, so what MakeDirectInvite writes is what ReadDirectInvite recomputes.
 * Reading goes from form to check to meaning: length and alphabet, then the check, then whether
 * the address and port can be a host's. DirectReadLine then words the refusal from the result and
 * the place that was read.
 */
#include "net/direct_invite.h"

#include <cctype>
#include <cstring>

#include "net/protocol.h"
#include "net/public_address.h"

namespace net {

namespace {

// Ten characters of 5 bits hold 50 bits, enough for 32 of address and 16 of port.
constexpr int PlaceChars = 10;  // address and port
constexpr int CheckAt = PlaceChars;
constexpr int CodeAt = PlaceChars + 2;
constexpr unsigned CheckModulus = 1021;  // prime, and below 32 * 32

// The character must be in the alphabet, or strchr gives null and the difference means nothing;
// callers check with InAlphabet first. 'A' is 0 and '9' is 31.
int ValueOf(char c) { return static_cast<int>(std::strchr(CodeAlphabet, c) - CodeAlphabet); }

// Over the sixteen characters that are not the check, each weighed by its place: a
// prime modulus above every weight times every difference of two values.
unsigned CheckOf(const std::string& s) {
  unsigned sum = 0, weight = 1;
  for (int k = 0; k < DirectInviteLength; ++k) {
    // The weight does not advance over the check's own places, so weights run from 1 to 16 and the
    // session code's first character has 11.
    if (k == CheckAt || k == CheckAt + 1) continue;
    // One wrong character moves the sum by at most 16 * 31 = 496, and swapping two unequal
    // neighbours by at most 31. Neither can be a multiple of 1021, so the remainder changes.
    sum += weight++ * static_cast<unsigned>(ValueOf(s[k]));
  }
  return sum % CheckModulus;
}

}  // namespace

std::string MakeDirectInvite(const DirectInvite& invite) {
  if (!RoutableAddress(invite.host.address) || invite.host.port == 0 ||
      invite.code.size() != static_cast<size_t>(CodeLength) || !InAlphabet(invite.code.data(), invite.code.size()))
    return "";
  std::string s(DirectInviteLength, 'A');
  // Widened before the shift, or the address's top 16 bits would be lost.
  uint64_t place = static_cast<uint64_t>(invite.host.address) << 16 | invite.host.port;
  // Filled from the last character back, five low bits at a time. The first is left with only 3
  // bits, so it lies between A and H.
  for (int k = PlaceChars - 1; k >= 0; --k, place >>= 5) s[k] = CodeAlphabet[place & 31];
  s.replace(CodeAt, CodeLength, invite.code);
  const unsigned check = CheckOf(s);
  // The check is at most 1020, which splits into 31 and 28 and so fits two characters.
  s[CheckAt] = CodeAlphabet[check / 32];
  s[CheckAt + 1] = CodeAlphabet[check % 32];
  return s;
}

DirectRead ReadDirectInvite(const std::string& typed, DirectInvite& out) {
  std::string s;
  for (char c : typed) {
    if (c == '-') continue;
    // Only a nineteenth character that is not a dash gets here; dashes are skipped before they
    // count.
    if (s.size() == static_cast<size_t>(DirectInviteLength)) return DirectRead::NotOne;
    // toupper is undefined for a negative char, hence the cast through unsigned char.
    s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (s.size() != static_cast<size_t>(DirectInviteLength) || !InAlphabet(s.data(), s.size())) return DirectRead::NotOne;
  uint64_t place = 0;
  for (int k = 0; k < PlaceChars; ++k) place = place << 5 | static_cast<uint64_t>(ValueOf(s[k]));
  const unsigned check = static_cast<unsigned>(ValueOf(s[CheckAt]) * 32 + ValueOf(s[CheckAt + 1]));
  // A first character past H sets one of the two bits above the address, which no made code has.
  if (place >> 48 != 0 || check != CheckOf(s)) return DirectRead::Misread;
  // Stored before the address and port are judged, because DirectReadLine names the address in its
  // refusal.
  out.host = {static_cast<uint32_t>(place >> 16), static_cast<uint16_t>(place & 0xffff)};
  out.code = s.substr(CodeAt);
  if (!RoutableAddress(out.host.address)) return DirectRead::NotPublic;
  if (out.host.port == 0) return DirectRead::NoPort;
  return DirectRead::Ok;
}

std::string DirectReadLine(DirectRead read, const DirectInvite& readAs) {
  char address[16];
  switch (read) {
    case DirectRead::Misread: return "the invite code does not add up: a character is misread, missing or swapped";
    case DirectRead::NotPublic:
      // The string takes a copy of the text, so the local buffer may end with the call.
      return std::string("the invite code leads to ") + AddressText(readAs.host.address, address) +
             ", which is not on the internet; no host gives such a code";
    case DirectRead::NoPort: return "the invite code leads to port 0, which no host has; no host gives such a code";
    default: return "";
  }
}

std::string ShowDirectInvite(const std::string& invite) {
  // Text of another length comes back ungrouped, including the empty string of a refused
  // MakeDirectInvite.
  if (invite.size() != static_cast<size_t>(DirectInviteLength)) return invite;
  return invite.substr(0, 6) + "-" + invite.substr(6, 6) + "-" + invite.substr(12);
}

}  // namespace net
