// Phones as pads: each phone whose page opens takes the next free slot as a plugged pad
// does, and is read as one; a fifth waits; a phone that comes back with the secret it
// was given takes its own slot again when it is free.
#include <cstring>

#include "platform/phone_pads.h"
#include "tests/kit_session.h"
#include "tests/phone_client.h"

namespace {

using namespace phones;
// The kit with a pad server whose phones are its pads.
struct PhonePads : KitSession {
  PhoneServer* server = nullptr;
  uint16_t port = 0;
  void SetUp() override {
    KitSession::SetUp();
    std::string error;
    server = StartPhoneServer({"127.0.0.1", 0, "pad", "<script></script><p>pad</p>"}, error);
    ASSERT_NE(server, nullptr) << error;
    KitUsePhones(server);
    port = PhonePort(*server);
  }
  void TearDown() override {
    KitUsePhones(nullptr);
    if (server) StopPhoneServer(server);
    KitSession::TearDown();
  }
};

struct Phone {
  int fd = -1;
  std::string heard;  // the server's messages not yet taken
  PhoneSeat seat;     // the last it was told
  void Open(uint16_t port, const uint8_t* secret = nullptr) {
    fd = Dial(port);
    Say(fd, Upgrade("/pad"));
    heard = Hear(fd, "\r\n\r\n");
    ASSERT_NE(heard.find("101"), std::string::npos);
    heard.erase(0, heard.find("\r\n\r\n") + 4);
    PhoneHello hello;
    if (secret) std::memcpy(hello.secret, secret, PhoneSecretBytes);
    Say(fd, Frame(Encoded(hello)));
  }
  void Hold(uint32_t sequence, uint16_t buttons) { Say(fd, Frame(Encoded(PhoneState{sequence, buttons}))); }
  // Passes until the server has told this phone slot `slot` (0: waiting).
  bool Told(uint8_t slot) {
    return WaitFor([&] {
      KitSession::Frame();
      pollfd p{fd, POLLIN, 0};
      char buffer[256];
      if (poll(&p, 1, 0) > 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) heard.append(buffer, static_cast<size_t>(n));
      }
      for (ToPhone m; NextToPhone(heard, m);)
        if (const PhoneSeat* s = std::get_if<PhoneSeat>(&m)) seat = *s;
      return seat.slot == slot;
    });
  }
  void Close() {
    close(fd);
    fd = -1;
  }
};

TEST_F(PhonePads, PhonesTakeSlotsAsPadsDoAndComeBackToTheirOwn) {
  Phone a, b;
  a.Open(port);
  ASSERT_TRUE(a.Told(1));
  a.Hold(1, 0x20 | 0x4);
  ASSERT_TRUE(WaitFor([] { KitSession::Frame(); return ReadPad(1) == (0x20 | 0x4); }));
  b.Open(port);
  ASSERT_TRUE(b.Told(2));
  EXPECT_EQ(PadCount(), 2);

  // Two more fill the slots; a fifth waits, and takes the slot the first leaves.
  Phone c, d, e;
  c.Open(port);
  ASSERT_TRUE(c.Told(3));
  d.Open(port);
  ASSERT_TRUE(d.Told(4));
  e.Open(port);
  ASSERT_TRUE(e.Told(0));
  a.Close();
  ASSERT_TRUE(e.Told(1));
  EXPECT_EQ(PadCount(), 4);

  // The second phone's page sleeps and wakes: its slot is still free, so it is its again,
  // though another is free too (its slot's number is not the lowest).
  const PhoneSeat bSeat = b.seat;
  b.Close();
  c.Close();
  ASSERT_TRUE(WaitFor([] { KitSession::Frame(); return PadCount() == 2; }));
  Phone back;
  back.Open(port, bSeat.secret);
  ASSERT_TRUE(back.Told(2));
  for (Phone* p : {&d, &e, &back}) p->Close();
  ASSERT_TRUE(WaitFor([] { KitSession::Frame(); return PadCount() == 0; }));
}

// A page that reloads comes back on a new connection, and is told its own seat again:
// whether its new connection says hello while the old one still looks open, or comes
// under the old one's number before the game's next pass.
TEST_F(PhonePads, APageThatReloadsIsToldItsSeatAgain) {
  Phone first;
  first.Open(port);
  ASSERT_TRUE(first.Told(1));
  Phone early;  // the old connection still open
  early.Open(port, first.seat.secret);
  ASSERT_TRUE(early.Told(1));
  first.Close();

  // No pass between the old connection's end and the new one's hello.
  early.Close();
  ASSERT_TRUE(WaitFor([&] { return !ReadPhone(*server, 0).on && !ReadPhone(*server, 1).on; }));
  Phone quick;
  quick.Open(port, early.seat.secret);
  ASSERT_TRUE(WaitFor([&] { return ReadPhone(*server, 0).on; })) << "the reloaded page is not the server's first";
  ASSERT_TRUE(quick.Told(1));
  EXPECT_EQ(PadCount(), 1);
  quick.Close();
  ASSERT_TRUE(WaitFor([] { KitSession::Frame(); return PadCount() == 0; }));
}

}  // namespace
