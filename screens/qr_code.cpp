/*
 * Turns text into a grid of dark and light modules with libqrencode, and paints that grid as
 * filled squares.
 */
#include "screens/qr_code.h"

#include <qrencode.h>

#include "platform/kit.h"

namespace screens {

QrCode MakeQrCode(const std::string& text) {
  QrCode code;
  // Level M: read off a screen at an angle, across a room.
  QRcode* made = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  // The empty code has side 0, which DrawQrCode skips.
  if (!made) return code;
  code.side = made->width;
  code.modules.resize(static_cast<size_t>(made->width) * made->width);
  // Only the lowest bit says dark or light; the library keeps other information in the rest.
  for (size_t i = 0; i < code.modules.size(); ++i) code.modules[i] = made->data[i] & 1;
  QRcode_free(made);
  return code;
}

void DrawQrCode(const QrCode& code, int left, int top, int module) {
  if (code.side == 0) return;
  SetBlend(BlendNone, 255);
  const int width = QrWidth(code, module);
  // White covers the border too, so only dark modules need drawing.
  DrawRect(left, top, left + width, top + width, MakeColor(255, 255, 255), 1);
  const unsigned dark = MakeColor(0, 0, 0);
  const int x0 = left + QrQuietModules * module, y0 = top + QrQuietModules * module;
  for (int row = 0; row < code.side; ++row)
    for (int column = 0; column < code.side; ++column)
      if (code.modules[static_cast<size_t>(row) * code.side + column])
        DrawRect(x0 + column * module, y0 + row * module, x0 + (column + 1) * module, y0 + (row + 1) * module, dark, 1);
}

}  // namespace screens
