// A QR code of a line of text, made once and drawn in whole pixels, so that a phone's
// camera reads it off the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screens {

struct QrCode {
  int side = 0;                  // modules along a side; 0: none could be made
  std::vector<uint8_t> modules;  // side * side, row by row, 1 dark
};

QrCode MakeQrCode(const std::string& text);
// The light border a reader needs around the code, in modules.
constexpr int QrQuietModules = 4;
// The code's width with its border, at `module` pixels a module.
inline int QrWidth(const QrCode& code, int module) { return (code.side + 2 * QrQuietModules) * module; }
// The code with its border, its top-left corner at (left, top).
void DrawQrCode(const QrCode& code, int left, int top, int module);

}  // namespace screens
