// The hold counters, fed through the kit in test mode as the frame loop feeds them.
#include "shell/input.h"
#include "tests/kit_session.h"

namespace {
using namespace shell;

// The input record lives as long as the fixture, so counts carry over from one Pass to the next
// within a test. GoogleTest builds a new fixture for each test, so no count leaks into another.
struct Counters : KitSession {
  Input in;
  // One pass of the loop up to the scene.
  void Pass() {
    // Messages are pumped before the devices are read, so a key set through the kit just before
    // Pass already shows in this pass.
    PumpMessages();
    const RawInput raw = ReadDevices();
    UpdateKeyCounters(in, raw);
    UpdatePadCounters(in, raw);
    PresentFrame();
  }
};

TEST_F(Counters, KeysCountPressHoldAndRelease) {
  const int keys[] = {KeyEsc, KeyQ, KeyA, KeyZ, KeyComma, KeyPeriod, KeyUp, KeyLeft, KeyRight, KeyDown};
  for (int key : keys) KitSetKey(key, true);
  // Frames start at 1 because the pass that first sees a key down already counts it: after three
  // passes each key stands at 3.
  for (int frame = 1; frame <= 3; ++frame) {
    Pass();
    for (int key : keys) EXPECT_EQ(in.keyCounters[key], frame) << key;
  }
  // A release clears the count in a single pass instead of stepping it down, while A, still held,
  // goes from 3 to 4.
  KitSetKey(KeyQ, false);
  Pass();
  EXPECT_EQ(in.keyCounters[KeyQ], 0);
  EXPECT_EQ(in.keyCounters[KeyA], 4);
  int down = 0;
  for (int c : in.keyCounters) down += c > 0;
  EXPECT_EQ(down, 9) << "no other key counts";
}

TEST_F(Counters, ScanCodesOfTheWholeKeyboard) {
  struct Key {
    int code;
    const char* name;
  };
  // The arrows, right Ctrl and Delete are extended keys, with 0x80 added to the base scan code:
  // right Ctrl is 0x1D + 0x80 = 0x9D.
  const Key table[] = {{0x01, "Esc"},  {0x02, "1"},      {0x0B, "0"},      {0x10, "Q"},    {0x19, "P"},
                       {0x1E, "A"},    {0x26, "L"},      {0x2C, "Z"},      {0x32, "M"},    {0x33, "comma"},
                       {0x34, "period"}, {0x1C, "Return"}, {0x39, "Space"}, {0xC8, "Up"},   {0xCB, "Left"},
                       {0xCD, "Right"}, {0xD0, "Down"},   {0x3B, "F1"},     {0x9D, "RCtrl"}, {0xD3, "Delete"}};
  for (const Key& k : table) {
    KitSetKey(k.code, true);
    PumpMessages();
    char state[256];
    ReadKeyboard(state);
    // Comparing all 256 entries shows both that the key appears at its own code and that it
    // appears nowhere else.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(state[i] != 0, i == k.code) << k.name << " shows at " << i;
    KitSetKey(k.code, false);
    PumpMessages();
  }
}

TEST_F(Counters, AnUnpluggedPadDropsToZeroTheNextFrame) {
  const int pad = KitAttachVirtualPad();
  KitSetVirtualPadButton(pad, 1, true);  // south: decide by default
  Pass();
  Pass();
  EXPECT_EQ(PadSlotCounter(in, 0, SlotDecide), 2);
  KitDetachVirtualPad(pad);
  Pass();
  EXPECT_EQ(PadSlotCounter(in, 0, SlotDecide), 0);
  for (int c : in.padCounters[0]) EXPECT_EQ(c, 0);
}

TEST_F(Counters, OneButtonOnTwoSlotsAndOnTwoPadsCountsForAll) {
  const int one = KitAttachVirtualPad();
  const int two = KitAttachVirtualPad();
  // Only the first pad's cancel slot is remapped. The second keeps its own configuration, so the
  // same button leaves its cancel slot at 0.
  in.keyConfig[0][SlotCancel] = in.keyConfig[0][SlotDecide];
  KitSetVirtualPadButton(one, 1, true);
  KitSetVirtualPadButton(two, 1, true);
  Pass();
  EXPECT_EQ(PadSlotCounter(in, 0, SlotDecide), 1);
  EXPECT_EQ(PadSlotCounter(in, 0, SlotCancel), 1);
  EXPECT_EQ(PadSlotCounter(in, 1, SlotDecide), 1);
  EXPECT_EQ(PadSlotCounter(in, 1, SlotCancel), 0);
  EXPECT_TRUE(AnyDecidePressed(in));
  EXPECT_TRUE(AnyCancelPressed(in));
  Pass();
  EXPECT_FALSE(AnyDecidePressed(in)) << "a held button is no new press";
}

TEST_F(Counters, AnyDecideAndAnyCancelTakePadsAndZX) {
  struct Case {
    int key;     // keyboard key pressed, or 0
    int button;  // device button of the first pad pressed, or -1
    bool decide, cancel;
  };
  const int pad = KitAttachVirtualPad();
  for (const Case c : {Case{KeyZ, -1, true, false}, Case{KeyX, -1, false, true}, Case{0, 1, true, false},
                       Case{0, 2, false, true}, Case{KeyA, -1, false, false}, Case{0, 3, false, false}}) {
    if (c.key) KitSetKey(c.key, true);
    if (c.button >= 0) KitSetVirtualPadButton(pad, c.button, true);
    Pass();
    EXPECT_EQ(AnyDecidePressed(in), c.decide) << c.key << "/" << c.button;
    EXPECT_EQ(AnyCancelPressed(in), c.cancel) << c.key << "/" << c.button;
    // The release gets its own pass, so the counters return to zero and the next row's press is a
    // new one.
    if (c.key) KitSetKey(c.key, false);
    if (c.button >= 0) KitSetVirtualPadButton(pad, c.button, false);
    Pass();
  }
}
}  // namespace
