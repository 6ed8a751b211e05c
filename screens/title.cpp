#include "screens/title.h"

#include <algorithm>

#include "platform/kit.h"  // drawing only: the updates make no kit call

namespace screens {

using namespace shell;

namespace {
// What one frame of the title works on.
struct Frame {
  TitleState& t;
  const Input& in;
  const Assets& a;
  Effects& out;
};

constexpr int IntroLength = 100;  // decide opens the menu only once this frame is shown
constexpr int AttractFrom = 50;   // the intro shows the attract picture from this frame on
constexpr int EntryCentreY[TitleEntryCount] = {250, 300, 350, 420};

void DrawImageAt(int x, int y, int image) { DrawImageCentred(x, y, 1.0, 0, image, 1, 0); }

// Called exactly in the frames DrawTitle draws the circles: they drift only when drawn.
void DriftCircles(TitleState& t) {
  for (int i = 0; i < TitleCircleCount; ++i) {
    TitleCircle& c = t.titleCircles[i];
    t.titleShown.circleY[i] = c.y;
    c.y -= c.speed;
    if (c.y < -2 * c.radius) c.y = 480 + 2 * c.radius;
  }
}

void DrawCircles(const TitleState& t) {
  for (int i = 0; i < TitleCircleCount; ++i) {
    const TitleCircle& c = t.titleCircles[i];
    DrawDisc(int(c.x), int(t.titleShown.circleY[i]), int(c.radius), MakeColor(c.r, c.g, c.b), 1, 1);
  }
}

void UpdateIntro(const Frame& f) {
  auto& [t, in, a, out] = f;
  if (t.titleFrameCount >= IntroLength && (PadSlotCounter(in, 0, SlotDecide) == 1 || in.keyCounters[KeyZ] == 1)) {
    PlaySound(out, a.decideSound);
    t.titlePhase = TitleMenu;  // the menu draws from the next frame on
  }
  ++t.titleFrameCount;
  if (PadSlotCounter(in, 0, SlotSkip) == 1) t.titleFrameCount = IntroLength;
  if (t.titleFrameCount >= AttractFrom) DriftCircles(t);
}

void DrawIntro(const TitleState& t, const Assets& a) {
  const int n = t.titleFrameCount;
  SetTint(255, 255, 255);
  if (n >= AttractFrom) {
    DrawImageAt(320, 240, a.dotsImage);
    DrawImageAt(320, 120, a.logoImage);
    SetBlend(BlendAdd, 160);
    SetTint(122, 122, 122);
    DrawCircles(t);
    SetBlend(BlendNone, 255);
    SetTint(255, 255, 255);
  }
  if (n >= IntroLength && n % 120 < 60) DrawImageAt(320, 240, a.titlePauseImage);

  // Fades up to white, then the white fades off the attract picture.
  SetTint(255, 255, 255);
  SetBlend(BlendAlpha, n < 50 ? 6 * n : 6 * (100 - std::min(n, 200)));
  DrawImageAt(320, 240, a.whiteOutImage);
  SetBlend(BlendNone, 0);
}

void MoveCursor(const Frame& f, int steps) {
  auto& [t, in, a, out] = f;
  t.titleCursor = (t.titleCursor + steps) % TitleEntryCount;
  PlaySound(out, a.cursorSound);
}

void Decide(const Frame& f) {
  auto& [t, in, a, out] = f;
  switch (t.titleCursor) {
    case EntryGameStart:
      PlaySound(out, a.decideSound);
      HandOver(out, Scene::Entry);
      Capture(out, Snapshot::Title);
      Wipe(out, Snapshot::Entry, 0, 1);
      break;
    case EntryConfig:
      if (in.connectedPads <= 0) {
        PlaySound(out, a.cancelSound);
        break;
      }
      PlaySound(out, a.decideSound);
      HandOver(out, Scene::KeyConfig);
      Capture(out, Snapshot::Title);
      Wipe(out, Snapshot::KeyConfig, 0, 1);
      break;
    case EntryOption:
      PlaySound(out, a.decideSound);
      HandOver(out, Scene::Options);
      t.titleCursor = EntryGameStart;  // leaving the options by decide puts it back on its entry
      Capture(out, Snapshot::Title);
      Wipe(out, Snapshot::Options, 0, 1);
      break;
    case EntryExit:
      HandOver(out, Scene::Quit);
      Wipe(out, Snapshot::Black, 1, 0);
      break;
  }
}

void UpdateMenu(const Frame& f) {
  auto& [t, in, a, out] = f;
  for (int p = 0; p < PadSlots; ++p) {
    if (PadSlotCounter(in, p, SlotDown) == 1) MoveCursor(f, 1);
    if (PadSlotCounter(in, p, SlotUp) == 1) MoveCursor(f, 3);
  }
  if (in.keyCounters[KeyDown] == 1) MoveCursor(f, 1);
  if (in.keyCounters[KeyUp] == 1) MoveCursor(f, 3);

  t.titleShown.cursor = t.titleCursor;  // a decide on the options entry moves it back
  ++t.titleFrameCount;
  DriftCircles(t);

  if (AnyDecidePressed(in)) Decide(f);
  if (AnyCancelPressed(in)) {
    t.titlePhase = TitleIntro;
    PlaySound(out, a.cancelSound);
  }
}

void DrawMenu(const TitleState& t, const Input& in, const Assets& a) {
  SetTint(150, 150, 150);
  DrawImageAt(320, 240, a.dotsImage);
  SetTint(255, 255, 255);
  SetBlend(BlendAdd, 160);
  DrawCircles(t);
  SetBlend(BlendNone, 255);
  DrawImageAt(320, 120, a.logoImage);

  const int cursor = t.titleShown.cursor;
  for (int i = 0; i < TitleEntryCount; ++i) {
    const int y = EntryCentreY[i];
    if (i == cursor) {
      SetBlend(BlendAlpha, 130);
      DrawImageQuad(180, y - 30, 460, y - 30, 460, y + 30, 180, y + 30, a.selectImage, 1);
      SetBlend(BlendNone, 255);
    } else {
      SetBlend(BlendAlpha, 160);
    }
    DrawImageAt(320, y, a.menuImages[i]);
  }
  SetBlend(BlendNone, 255);

  if (cursor == EntryConfig && in.connectedPads <= 0)
    DrawTextF(30, 420, MakeColor(0, 0, 0), "%s", Say(Text::NoPad, a.language));
}
}  // namespace

void UpdateTitle(TitleState& title, const Input& input, const Assets& assets, Effects& out) {
  title.titleShown.phase = title.titlePhase;  // a decide or cancel changes it after the frame is drawn
  const Frame f{title, input, assets, out};
  if (title.titlePhase == TitleIntro)
    UpdateIntro(f);
  else
    UpdateMenu(f);
}

void DrawTitle(const TitleState& title, const Input& input, const Assets& assets) {
  if (title.titleShown.phase == TitleIntro)
    DrawIntro(title, assets);
  else
    DrawMenu(title, input, assets);
}

}  // namespace screens
