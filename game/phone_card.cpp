#include "game/phone_card.h"

#include <qrencode.h>

#include "game/overlay.h"
#include "platform/kit.h"

namespace game {

namespace {

constexpr int QuietModules = 4;  // the light border a reader needs around the code
constexpr int CardRight = 636, CardBottom = 448;  // above the title's hint line
constexpr int UrlTextSize = 18, TextSize = 22;    // the game's text is 22 pixels

}  // namespace

PhoneCard MakePhoneCard(const std::string& url) {
  PhoneCard card;
  card.url = url;
  // Level M: a phone reads it off a screen at an angle, across a room.
  QRcode* code = QRcode_encodeString(url.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) return card;
  card.side = code->width;
  card.modules.resize(static_cast<size_t>(code->width) * code->width);
  for (size_t i = 0; i < card.modules.size(); ++i) card.modules[i] = code->data[i] & 1;
  QRcode_free(code);
  return card;
}

int DrawPhoneCard(const PhoneCard& card, const Game& g, const shell::Assets& a, int line) {
  if (card.url.empty() || (g.scene != shell::Scene::Title && g.scene != shell::Scene::Entry)) return line;
  const unsigned white = MakeColor(255, 255, 255);
  OverlayLine(line++, white, shell::Say(shell::Text::PhonesLine, a.language));
  // The address whole on one line: it is long, and a phone's user may type it.
  SetTextSize(UrlTextSize);
  OverlayLine(line++, white, card.url);
  SetTextSize(TextSize);
  if (card.side == 0) return line;
  // As large as fits the corner, whole pixels a module so no edge blurs.
  const int module = card.side + 2 * QuietModules <= 41 ? 3 : 2;
  const int width = (card.side + 2 * QuietModules) * module;
  const int left = CardRight - width, top = CardBottom - width;
  DrawRect(left, top, CardRight, CardBottom, MakeColor(255, 255, 255), 1);
  const unsigned dark = MakeColor(0, 0, 0);
  const int x0 = left + QuietModules * module, y0 = top + QuietModules * module;
  for (int row = 0; row < card.side; ++row)
    for (int column = 0; column < card.side; ++column)
      if (card.modules[static_cast<size_t>(row) * card.side + column])
        DrawRect(x0 + column * module, y0 + row * module, x0 + (column + 1) * module, y0 + (row + 1) * module, dark, 1);
  return line;
}

}  // namespace game
