// The online screen's input: its on-screen keyboard reaches every key with a pad, and
// typing a code never lets the letters of codes act as the keyboard seats' decide and cancel.
#include <gtest/gtest.h>

#include "net/coordinator_protocol.h"
#include "screens/online_menu.h"

namespace {

using namespace screens;
using shell::Input;

// One pass with `key` (a DirectInput code) just pressed, or none.
OnlineChoice Pass(OnlineMenuState& m, int key = 0, const std::string& typed = "", bool enter = false) {
  Input in;
  shell::ResetKeyConfig(in);
  if (key) in.keyCounters[key] = 1;
  shell::Assets a;
  shell::Effects out;
  return UpdateOnlineMenu(m, in, typed, false, enter, a, out);
}

OnlineMenuState CodePage() {
  OnlineMenuState m;
  m.alphabet = net::CodeAlphabet;
  OpenOnlinePage(m, OnlinePage::Code);
  return m;
}

TEST(OnlineMenu, EveryKeyOfTheOnScreenKeyboardIsReachedFromEveryOther) {
  const int keys = static_cast<int>(std::string(net::CodeAlphabet).size()) + 2;
  for (int from = 0; from < keys; ++from) {
    for (int to = 0; to < keys; ++to) {
      OnlineMenuState m = CodePage();
      m.keyCursor = from;
      // Down to the row, then right along it: never more presses than the keyboard has keys.
      for (int press = 0; press < 16 && m.keyCursor / CodeKeyColumns != to / CodeKeyColumns &&
                          !(m.keyCursor >= 32 && to >= 32);
           ++press)
        Pass(m, shell::KeyDown);
      for (int press = 0; press < 16 && m.keyCursor != to; ++press) Pass(m, shell::KeyRight);
      EXPECT_EQ(m.keyCursor, to) << "from key " << from;
    }
  }
}

TEST(OnlineMenu, TypingACodeTakesOnlyItsAlphabetAndZAndXAreLetters) {
  OnlineMenuState m = CodePage();
  EXPECT_EQ(Pass(m, shell::KeyZ, "Z"), OnlineChoice::None);  // the keyboard's decide, typed
  EXPECT_EQ(Pass(m, shell::KeyX, "X"), OnlineChoice::None);  // and its cancel
  Pass(m, 0, "O0I1Q7");
  EXPECT_EQ(m.code, "ZXQ7");
  EXPECT_EQ(m.page, OnlinePage::Code);
  EXPECT_EQ(Pass(m, 0, "", true), OnlineChoice::JoinCode);
  // Nothing typed: enter asks for nothing.
  OnlineMenuState empty = CodePage();
  EXPECT_EQ(Pass(empty, 0, "", true), OnlineChoice::None);
}

}  // namespace
