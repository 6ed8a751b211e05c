/*
 * Checks how attached pads map to numbered slots and how their buttons and stick become the bits
 * ReadPad returns. Tests change a virtual pad by the handle KitAttachVirtualPad gave, run
 * KitSession::Frame, then read by slot, 1 to 4. Handle and slot are separate numbers, so a pad
 * must be changed by the one and read by the other.
 */
#include "tests/kit_session.h"

namespace {
using Pads = KitSession;

TEST_F(Pads, EachDeviceButtonAndDirectionSetsItsBit) {
  const int pad = KitAttachVirtualPad();
  ASSERT_GE(pad, 0);
  KitSession::Frame();
  ASSERT_EQ(PadCount(), 1);
  EXPECT_EQ(ReadPad(1), 0);
  for (int k = 0; k < 10; ++k) {  // west, south, east, north, shoulders, triggers, back, start
    KitSetVirtualPadButton(pad, k, true);
    KitSession::Frame();
    // Buttons sit above the four direction bits: k = 0 gives 0x10, k = 9 gives 0x2000. An exact
    // match also shows that the button released last round has cleared.
    EXPECT_EQ(ReadPad(1), 0x10 << k) << "button " << k;
    KitSetVirtualPadButton(pad, k, false);
  }
  struct Stick {
    int x, y, bits;
  };
  // Up is negative y, and a diagonal sets two bits. 6000 lies inside the dead zone while 12000
  // counts as a full press.
  for (const Stick s : {Stick{-32768, 0, 0x2}, Stick{32767, 0, 0x4}, Stick{0, -32768, 0x8}, Stick{0, 32767, 0x1},
                        Stick{-32768, 32767, 0x2 | 0x1}, Stick{6000, -6000, 0}, Stick{12000, 0, 0x4}}) {
    KitSetVirtualPadAxis(pad, 0, s.x);
    KitSetVirtualPadAxis(pad, 1, s.y);
    KitSession::Frame();
    EXPECT_EQ(ReadPad(1), s.bits) << s.x << "," << s.y;
  }
  // Slots 2 and 4 are empty, the others out of range; both read as nothing held.
  for (int absent : {0, 2, 4, 5, -1}) EXPECT_EQ(ReadPad(absent), 0);
}

TEST_F(Pads, SlotsStayPutWhenAnotherPadLeaves) {
  const int first = KitAttachVirtualPad();
  const int second = KitAttachVirtualPad();
  KitSession::Frame();
  KitSetVirtualPadButton(second, 1, true);
  KitSession::Frame();
  EXPECT_EQ(ReadPad(1), 0);
  EXPECT_EQ(ReadPad(2), 0x20);

  KitDetachVirtualPad(first);
  KitSession::Frame();
  EXPECT_EQ(PadCount(), 1);
  EXPECT_EQ(ReadPad(1), 0);
  EXPECT_EQ(ReadPad(2), 0x20) << "the second pad keeps slot 2";

  const int third = KitAttachVirtualPad();  // takes the free slot 1
  KitSetVirtualPadButton(third, 3, true);
  KitSession::Frame();
  EXPECT_EQ(PadCount(), 2);
  EXPECT_EQ(ReadPad(1), 0x80);
  EXPECT_EQ(ReadPad(2), 0x20);

  const int fourth = KitAttachVirtualPad();
  const int fifth = KitAttachVirtualPad();
  const int sixth = KitAttachVirtualPad();  // no fifth slot: ignored until one frees up
  KitSetVirtualPadButton(sixth, 9, true);
  KitSession::Frame();
  EXPECT_EQ(PadCount(), 4);
  // 0x2000 is button 9, held only by the waiting pad.
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(ReadPad(p) & 0x2000, 0);

  // The waiting pad takes the slot the fourth pad frees, without being plugged again.
  KitDetachVirtualPad(fourth);
  KitSession::Frame();
  EXPECT_EQ(PadCount(), 4);
  EXPECT_EQ(ReadPad(3), 0x2000);
  EXPECT_EQ(ReadPad(1), 0x80);
  EXPECT_EQ(ReadPad(2), 0x20);
  (void)fifth;
}
}  // namespace

namespace {
// Pads plugged and unplugged between two reads of the devices, in either order: the
// new pad is seated all the same.
TEST_F(Pads, APadPluggedWhileAnotherLeavesWithinOneReadIsSeated) {
  for (int variant = 0; variant < 4; ++variant) {
    SCOPED_TRACE(variant);
    const int first = KitAttachVirtualPad();
    const int second = KitAttachVirtualPad();
    KitSession::Frame();
    // Odd variants drop the second pad, even ones the first; variants 0 and 1 plug before
    // unplugging.
    const int gone = variant % 2 ? second : first;
    int third = -1;
    if (variant < 2) {
      third = KitAttachVirtualPad();
      KitDetachVirtualPad(gone);
    } else {
      KitDetachVirtualPad(gone);
      third = KitAttachVirtualPad();
    }
    KitSetVirtualPadButton(third, 9, true);
    KitSession::Frame();
    KitSession::Frame();
    EXPECT_EQ(PadCount(), 2);
    int seen = 0;
    // Counted over all slots, since the seat may differ by variant.
    for (int p = 1; p <= 4; ++p) seen += (ReadPad(p) & 0x2000) != 0;
    EXPECT_EQ(seen, 1);
    KitDetachVirtualPad(third);
    // Removes the survivor, so the next variant starts with no pads.
    KitDetachVirtualPad(variant % 2 ? first : second);
    KitSession::Frame();
  }
}
}  // namespace
