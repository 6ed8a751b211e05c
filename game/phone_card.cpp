#include "game/phone_card.h"

#include "game/overlay.h"
#include "platform/kit.h"

namespace game {

namespace {
constexpr int CardRight = 636, CardBottom = 448;  // above the title's hint line
constexpr int UrlTextSize = 18, TextSize = 22;    // the game's text is 22 pixels
}  // namespace

int DrawPhoneCard(const PhoneCard& card, const Game& g, const shell::Assets& a, int line) {
  if (card.url.empty() || (g.scene != shell::Scene::Title && g.scene != shell::Scene::Entry)) return line;
  const unsigned white = MakeColor(255, 255, 255);
  OverlayLine(line++, white, shell::Say(shell::Text::PhonesLine, a.language));
  // The address whole on one line: it is long, and a phone's user may type it.
  SetTextSize(UrlTextSize);
  OverlayLine(line++, white, card.url);
  SetTextSize(TextSize);
  // As large as fits the corner, whole pixels a module so no edge blurs.
  const int module = screens::QrWidth(card.code, 3) <= 130 ? 3 : 2;
  const int width = screens::QrWidth(card.code, module);
  screens::DrawQrCode(card.code, CardRight - width, CardBottom - width, module);
  return line;
}

}  // namespace game
