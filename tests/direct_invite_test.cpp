// Direct invite codes: the host's public address, port and session code in eighteen
// characters that are never taken for a coordinator's sixteen; every mistyped character
// is refused, and so is a code that would send a guest off the internet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "net/direct_invite.h"
#include "net/public_address.h"
#include "net/rendezvous.h"

namespace {

using namespace net;

// The first number lands in the highest byte: Ip(81, 2, 69, 160) is 0x510245A0.
constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

// The format written out again from its description, apart from the game's encoder: a
// code any host could never make (an address off the internet, port 0, the high bits
// set) but whose check adds up, as a stranger would forge it.
std::string Forge(uint64_t place, const std::string& code) {
  std::string s(DirectInviteLength, 'A');
  // Ten characters of five bits hold 50 bits, filled from the last character back, so s[9] takes
  // the lowest five. Address and port need 48, which leaves the top two bits of s[0] zero in a
  // genuine code.
  for (int k = 9; k >= 0; --k, place >>= 5) s[k] = CodeAlphabet[place & 31];
  s.replace(12, 6, code);
  unsigned sum = 0, weight = 1;
  // The check's own two places are skipped without using up a weight, so s[9] weighs 10 and s[12]
  // weighs 11. The sixteen characters that count have weights 1 to 16.
  for (int k = 0; k < DirectInviteLength; ++k)
    if (k != 10 && k != 11) sum += weight++ * static_cast<unsigned>(std::strchr(CodeAlphabet, s[k]) - CodeAlphabet);
  // The remainder is at most 1020, so it fits two base-32 characters. A sum of 1100 leaves 79,
  // written as alphabet entries 2 and 15.
  s[10] = CodeAlphabet[sum % 1021 / 32];
  s[11] = CodeAlphabet[sum % 1021 % 32];
  return s;
}
uint64_t Place(uint32_t address, uint16_t port) { return static_cast<uint64_t>(address) << 16 | port; }

TEST(DirectInvite, RoundTripsAndIsNeverACoordinatorsCode) {
  const std::pair<Endpoint, const char*> cases[] = {
      {{Ip(1, 0, 0, 1), 1}, "AAAAAA"},
      {{Ip(8, 8, 4, 4), 7777}, "K7QX2M"},
      {{Ip(198, 18, 0, 1), 20000}, "WXYZ23"},  // the block for testing network devices
      {{Ip(223, 255, 255, 254), 65535}, "999999"},
  };
  for (const auto& [host, code] : cases) {
    const std::string invite = MakeDirectInvite({host, code});
    // An assertion that stops the test, because substr(12) below throws on a string shorter than
    // twelve characters, such as the empty one a refused invite gives.
    ASSERT_EQ(invite.size(), static_cast<size_t>(DirectInviteLength)) << code;
    EXPECT_EQ(invite.substr(12), code);  // the code the host printed, last
    const std::string shown = ShowDirectInvite(invite);
    EXPECT_EQ(shown, invite.substr(0, 6) + "-" + invite.substr(6, 6) + "-" + invite.substr(12));
    // A dash goes before, between and after all the characters, in lower case, so the reader has
    // to ignore dashes wherever they stand, not just at the two places ShowDirectInvite puts them.
    std::string lower = "-";
    for (char c : invite) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c))), lower += "-";
    for (const std::string& typed : {invite, shown, lower}) {
      DirectInvite read;
      ASSERT_EQ(ReadDirectInvite(typed, read), DirectRead::Ok) << typed;
      EXPECT_EQ(read.host, host) << typed;
      EXPECT_EQ(read.code, code) << typed;
      EXPECT_EQ(ReadInviteCode(typed), "") << typed;
    }
  }
  // The other way: a coordinator's code is no direct one.
  DirectInvite read;
  // Without its dashes this is sixteen characters, two short of a direct code.
  EXPECT_EQ(ReadDirectInvite("QWERT-YUPAS-ABCDEF", read), DirectRead::NotOne);
}

// The weighted check makes this hold. A wrong character outside the check moves the sum by its
// weight times the difference, at most 16 * 31 = 496, which is never a multiple of 1021. Swapping
// two neighbours inside the place or the code moves it by their difference alone, at most 31.
TEST(DirectInvite, EveryMistypedCharacterAndNeighbourSwapIsRefused) {
  const std::string good = MakeDirectInvite({{Ip(81, 2, 69, 160), 7777}, "K7QX2M"});
  ASSERT_FALSE(good.empty());
  DirectInvite read;
  for (int k = 0; k < DirectInviteLength; ++k) {
    for (const char* c = CodeAlphabet; *c; ++c) {
      if (*c == good[k]) continue;
      std::string typed = good;
      typed[k] = *c;
      // Misread is expected even where the new character changes the address or port, so a failed
      // check has to be reported ahead of NotPublic or NoPort.
      EXPECT_EQ(ReadDirectInvite(typed, read), DirectRead::Misread) << typed;
    }
    // Equal neighbours are left out: swapping them gives back the same valid code.
    if (k + 1 < DirectInviteLength && good[k] != good[k + 1]) {
      std::string swapped = good;
      std::swap(swapped[k], swapped[k + 1]);
      EXPECT_NE(ReadDirectInvite(swapped, read), DirectRead::Ok) << swapped;
    }
  }
}

TEST(DirectInvite, RefusalsSayWhy) {
  const std::string good = MakeDirectInvite({{Ip(81, 2, 69, 160), 7777}, "K7QX2M"});
  struct Case {
    std::string typed;
    DirectRead read;
    const char* said;  // in DirectReadLine; "" for none
  };
  // The first six rows fail on length or on a character outside the alphabet, and DirectReadLine
  // has nothing to say for them. The forged rows carry a correct check, so each is refused for its
  // content. The last sets bit 48, just above the address, and must still come back as Misread.
  const Case cases[] = {
      {good.substr(0, 17), DirectRead::NotOne, ""},
      {good + "A", DirectRead::NotOne, ""},
      {"", DirectRead::NotOne, ""},
      {good.substr(0, 17) + "O", DirectRead::NotOne, ""},  // a look-alike: LookAlikeLine's
      {good.substr(0, 5) + "1" + good.substr(6), DirectRead::NotOne, ""},
      {good.substr(0, 9) + " " + good.substr(9), DirectRead::NotOne, ""},
      {Forge(Place(Ip(192, 168, 1, 5), 7777), "K7QX2M"), DirectRead::NotPublic, "192.168.1.5"},
      {Forge(Place(Ip(10, 0, 0, 1), 7777), "K7QX2M"), DirectRead::NotPublic, "10.0.0.1"},
      {Forge(Place(Ip(127, 0, 0, 1), 7777), "K7QX2M"), DirectRead::NotPublic, "127.0.0.1"},
      {Forge(Place(Ip(0, 0, 0, 0), 7777), "K7QX2M"), DirectRead::NotPublic, "0.0.0.0"},
      {Forge(Place(Ip(224, 0, 0, 251), 7777), "K7QX2M"), DirectRead::NotPublic, "224.0.0.251"},
      {Forge(Place(Ip(255, 255, 255, 255), 7777), "K7QX2M"), DirectRead::NotPublic, "255.255.255.255"},
      {Forge(Place(Ip(203, 0, 113, 9), 7777), "K7QX2M"), DirectRead::NotPublic, "203.0.113.9"},
      {Forge(Place(Ip(81, 2, 69, 160), 0), "K7QX2M"), DirectRead::NoPort, "port 0"},
      {Forge(Place(Ip(81, 2, 69, 160), 7777) | uint64_t{1} << 48, "K7QX2M"), DirectRead::Misread, "does not add up"},
  };
  for (const Case& c : cases) {
    // A fresh result for each row, so an address named in the line below comes from this reading
    // and not from the row before. It also means the reader has to fill in the host even when it
    // refuses the code.
    DirectInvite read;
    EXPECT_EQ(ReadDirectInvite(c.typed, read), c.read) << c.typed;
    const std::string line = DirectReadLine(c.read, read);
    // Silence needs its own comparison, since searching for an empty string succeeds in any line.
    if (*c.said == '\0') EXPECT_EQ(line, "") << c.typed;
    else EXPECT_NE(line.find(c.said), std::string::npos) << c.typed << ": " << line;
  }
  EXPECT_EQ(LookAlikeLine(good.substr(0, 17) + "o"), "O is not used in codes: it may be a Q or a D");
  // Nor does a host make one.
  for (const DirectInvite& no : {DirectInvite{{Ip(192, 168, 1, 5), 7777}, "K7QX2M"},
                                 DirectInvite{{Ip(81, 2, 69, 160), 0}, "K7QX2M"},
                                 DirectInvite{{Ip(81, 2, 69, 160), 7777}, "K7QX2"},
                                 DirectInvite{{Ip(81, 2, 69, 160), 7777}, "K7QX2O"}})
    EXPECT_EQ(MakeDirectInvite(no), "") << no.code;
}

TEST(PublicAddress, OnlyAddressesTheInternetRoutes) {
  const std::pair<uint32_t, bool> cases[] = {
      {Ip(0, 1, 2, 3), false},         {Ip(1, 0, 0, 0), true},          {Ip(9, 255, 255, 255), true},
      {Ip(10, 0, 0, 0), false},        {Ip(10, 255, 255, 255), false},  {Ip(11, 0, 0, 0), true},
      {Ip(100, 63, 255, 255), true},   {Ip(100, 64, 0, 0), false},      {Ip(100, 127, 255, 255), false},
      {Ip(100, 128, 0, 0), true},      {Ip(127, 0, 0, 1), false},       {Ip(169, 254, 9, 9), false},
      {Ip(172, 15, 255, 255), true},   {Ip(172, 16, 0, 0), false},      {Ip(172, 31, 255, 255), false},
      {Ip(172, 32, 0, 0), true},       {Ip(192, 0, 0, 9), false},       {Ip(192, 0, 2, 1), false},
      {Ip(192, 0, 3, 1), true},        {Ip(192, 167, 255, 255), true},  {Ip(192, 168, 0, 1), false},
      {Ip(198, 18, 0, 1), true},       {Ip(198, 51, 100, 7), false},    {Ip(203, 0, 113, 9), false},
      {Ip(223, 255, 255, 255), true},  {Ip(224, 0, 0, 1), false},       {Ip(239, 255, 255, 250), false},
      {Ip(240, 0, 0, 1), false},       {Ip(255, 255, 255, 255), false},
  };
  for (const auto& [address, routable] : cases) {
    char text[16];
    EXPECT_EQ(RoutableAddress(address), routable) << AddressText(address, text);
  }
}

}  // namespace
