// The messages between a phone's pad page and the game: each type goes and comes back
// whole, and anything of another length, type or range is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/phone_protocol.h"

namespace {

using namespace phones;

TEST(PhoneProtocol, EveryMessageComesBackAsItWent) {
  uint8_t bytes[PhoneMessageMaxBytes];
  PhoneHello hello;
  for (size_t i = 0; i < PhoneSecretBytes; ++i) hello.secret[i] = static_cast<uint8_t>(i * 17 + 3);
  FromPhone from = hello;
  FromPhone back;
  ASSERT_TRUE(DecodeFromPhone(bytes, EncodeFromPhone(from, bytes), back));
  EXPECT_EQ(0, std::memcmp(std::get<PhoneHello>(back).secret, hello.secret, PhoneSecretBytes));
  from = PhoneState{0xfffffffe, 0x2021};
  ASSERT_TRUE(DecodeFromPhone(bytes, EncodeFromPhone(from, bytes), back));
  EXPECT_EQ(std::get<PhoneState>(back).sequence, 0xfffffffeu);
  EXPECT_EQ(std::get<PhoneState>(back).buttons, 0x2021);

  ToPhone to = PhoneSeat{3, 2, {9, 9}};
  ToPhone came;
  ASSERT_TRUE(DecodeToPhone(bytes, EncodeToPhone(to, bytes), came));
  EXPECT_EQ(std::get<PhoneSeat>(came).slot, 3);
  EXPECT_EQ(std::get<PhoneSeat>(came).seat, 2);
  to = PhoneBuzz{Buzz::ChainCut};
  ASSERT_TRUE(DecodeToPhone(bytes, EncodeToPhone(to, bytes), came));
  EXPECT_EQ(std::get<PhoneBuzz>(came).what, Buzz::ChainCut);
}

TEST(PhoneProtocol, AnythingElseIsRefusedWhole) {
  const std::vector<std::vector<uint8_t>> refused = {
      {},
      {0x02, 1, 0, 0, 0, 0},                     // a state one byte short
      {0x02, 1, 0, 0, 0, 0, 0, 0},               // one byte long
      {0x02, 0, 0, 0, 0, 1, 0},                  // numbered 0
      {0x02, 1, 0, 0, 0, 0, 0x40},               // a button no pad has
      {0x01, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // another version
      {0x03, 1, 0, 0, 0, 0, 0},                  // no such type
      {0x81, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // a game's message, to the game
  };
  for (const std::vector<uint8_t>& bytes : refused) {
    FromPhone out;
    EXPECT_FALSE(DecodeFromPhone(bytes.data(), bytes.size(), out)) << "message of " << bytes.size() << " bytes";
  }
  ToPhone to;
  const uint8_t badSlot[] = {0x81, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t badBuzz[] = {0x82, 4};
  EXPECT_FALSE(DecodeToPhone(badSlot, sizeof badSlot, to));
  EXPECT_FALSE(DecodeToPhone(badBuzz, sizeof badBuzz, to));
}

TEST(PhoneProtocol, OnlyANewerStateCounts) {
  struct Case {
    uint32_t sequence, last;
    bool newer;
  };
  const Case cases[] = {
      {1, 0, true}, {5, 4, true}, {4, 4, false}, {3, 4, false}, {2, 0xffffffff, true}, {0xffffffff, 2, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Newer(c.sequence, c.last), c.newer) << c.sequence << " after " << c.last;
}

}  // namespace
