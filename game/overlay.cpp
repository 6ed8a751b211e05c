/*
 * Stacks lines of text from the top of the screen down: each part takes the next free line and
 * returns the one after its last, so a part with nothing to show leaves no gap. The notice lives
 * in the Overlay as a text and a count of passes, set by Notice, lowered by AgeNotice and read by
 * DrawOverlay. Drawing changes nothing in the Overlay.
 */
#include "game/overlay.h"

#include <algorithm>
#include <cstdio>

#include "game/game.h"
#include "platform/kit.h"

namespace game {

void OverlayLine(int line, unsigned colour, const std::string& text) {
  const int y = 2 + 26 * line;
  SetBlend(BlendAlpha, 150);
  DrawRect(0, y, 640, y + 26, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 255);
  DrawTextF(4, y, colour, "%s", text.c_str());
}

namespace {

// One clause a line: the longest texts are wider than the screen. Returns the next line.
int OverlayClauses(int line, unsigned colour, const std::string& text) {
  // The step of 2 skips the "; " that `at` was left on. "a; bc" gives "a" from 0 to 1, then "bc"
  // from 3; an empty text takes no line.
  for (size_t at = 0; at < text.size(); at += 2) {
    const size_t end = std::min(text.find("; ", at), text.size());
    OverlayLine(line++, colour, text.substr(at, end - at));
    at = end;
  }
  return line;
}

}  // namespace

void Notice(Overlay& o, const std::string& line, bool failure) {
  o.notice = line;
  o.noticePasses = NoticePasses;
  FILE* to = failure ? stderr : stdout;
  std::fprintf(to, "kolbrin: %s\n", line.c_str());
  std::fflush(to);
}

void AgeNotice(Overlay& o) {
  if (o.noticePasses > 0) --o.noticePasses;
}

void DrawOnlineHint(const shell::Assets& a) {
  const char* hint = shell::Say(shell::Text::OnlineHint, a.language);
  SetBlend(BlendAlpha, 120);
  DrawRect(0, 452, 640, 480, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 255);
  DrawTextF(8, 453, MakeColor(255, 255, 255), "%s", hint);
}

void DrawOverlay(const Overlay& o, const Game& g, const shell::Assets& a) {
  if (o.hint && !o.panel && g.scene == shell::Scene::Title) DrawOnlineHint(a);
  if (o.panel) {
    screens::DrawOnlineMenu(*o.panel, a);
    return;
  }
  const unsigned white = MakeColor(255, 255, 255);
  int line = 0;
  if (o.shown && g.scene == shell::Scene::Title && !o.corner.empty()) line = OverlayClauses(line, white, o.corner);
  // `session` must be set whenever `shown` is true on these two scenes.
  if (o.shown && (g.scene == shell::Scene::Title || g.scene == shell::Scene::Entry))
    line = OverlayClauses(line, white, net::StatusLine(*o.session));
  if (o.phones) line = DrawPhoneCard(*o.phones, g, a, line);
  // The notice comes last so that its coming and going moves no other line.
  if (o.noticePasses <= 0) return;
  OverlayClauses(line, MakeColor(255, 220, 120), o.notice);
}

bool PassWithOverlay(Game& g, const shell::Assets& a, const shell::RawInput& raw, const Overlay& o) {
  return FramePass(g, a, raw, [&] { DrawOverlay(o, g, a); });
}

}  // namespace game
