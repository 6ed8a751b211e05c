// The lines the game writes over its own picture, at the top of the screen.
#pragma once

#include <string>

namespace game {

// One line at the top of the screen (line 0 the first), on a dark band so that it reads
// over any picture.
void OverlayLine(int line, unsigned colour, const std::string& text);

}  // namespace game
