#include "game/overlay_line.h"

#include "platform/kit.h"

namespace game {

void OverlayLine(int line, unsigned colour, const std::string& text) {
  const int y = 2 + 26 * line;
  SetBlend(BlendAlpha, 150);
  DrawRect(0, y, 640, y + 26, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 255);
  DrawTextF(4, y, colour, "%s", text.c_str());
}

}  // namespace game
