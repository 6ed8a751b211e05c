// The desktop's clipboard, for codes pasted into the game.
#pragma once

#include <string>

// The clipboard's text, at most `limit` bytes of it; empty when there is none.
std::string ClipboardText(size_t limit);
