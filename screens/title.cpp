#include "screens/title.h"

#include <algorithm>

#include "shell/assets.h"
#include "shell/input.h"
#include "shell/scene.h"
#include "shell/wipe.h"
#include "platform/kit.h"

uint8_t TitlePhase = TitleIntro;
int TitleFrameCount = 0;
int TitleCursor = 0;
TitleCircle TitleCircles[TitleCircleCount] = {
    {15, 100, 8, 1.8f, 255, 0, 0},      {490, 280, 28, 1.0f, 122, 122, 255},
    {355, 420, 16, 2.4f, 0, 255, 0},    {130, 80, 17, 1.5f, 255, 255, 0},
    {222, 330, 18, 2.0f, 122, 255, 255}, {590, 400, 24, 0.6f, 122, 255, 255},
    {85, 20, 35, 0.8f, 0, 122, 255},    {465, 370, 16, 2.2f, 122, 255, 122},
};

namespace {
constexpr int IntroLength = 100;  // decide opens the menu only once this frame is shown
constexpr int EntryCentreY[TitleEntryCount] = {250, 300, 350, 420};

void DrawImageAt(int x, int y, int image) { DrawImageCentred(x, y, 1.0, 0, image, 1, 0); }

// Circles drift only in frames that draw them.
void DrawCircles() {
  for (TitleCircle& c : TitleCircles) {
    DrawDisc(int(c.x), int(c.y), int(c.radius), MakeColor(c.r, c.g, c.b), 1, 1);
    c.y -= c.speed;
    if (c.y < -2 * c.radius) c.y = 480 + 2 * c.radius;
  }
}

void UpdateIntro() {
  if (TitleFrameCount >= IntroLength && (PadSlotCounter(0, SlotDecide) == 1 || KeyCounters[KeyZ] == 1)) {
    StartSound(DecideSound, PlayOnce, 1);
    TitlePhase = TitleMenu;  // the menu draws from the next frame on
  }
  int n = ++TitleFrameCount;
  if (PadSlotCounter(0, SlotSkip) == 1) n = TitleFrameCount = IntroLength;

  SetTint(255, 255, 255);
  if (n >= 50) {
    DrawImageAt(320, 240, DotsImage);
    DrawImageAt(320, 120, LogoImage);
    SetBlend(BlendAdd, 160);
    SetTint(122, 122, 122);
    DrawCircles();
    SetBlend(BlendNone, 255);
    SetTint(255, 255, 255);
  }
  if (n >= IntroLength && n % 120 < 60) DrawImageAt(320, 240, TitlePauseImage);

  // Fades up to white, then the white fades off the attract picture.
  SetTint(255, 255, 255);
  SetBlend(BlendAlpha, n < 50 ? 6 * n : 6 * (100 - std::min(n, 200)));
  DrawImageAt(320, 240, WhiteOutImage);
  SetBlend(BlendNone, 0);
}

void MoveCursor(int steps) {
  TitleCursor = (TitleCursor + steps) % TitleEntryCount;
  StartSound(CursorSound, PlayOnce, 1);
}

void Decide() {
  switch (TitleCursor) {
    case EntryGameStart:
      StartSound(DecideSound, PlayOnce, 1);
      Scene = SceneEntry;
      CaptureSnapshot(TitleSnapshot);
      ScreenWipe(EntrySnapshot, 0, 1);
      break;
    case EntryConfig:
      if (ConnectedPads <= 0) {
        StartSound(CancelSound, PlayOnce, 1);
        break;
      }
      StartSound(DecideSound, PlayOnce, 1);
      Scene = SceneKeyConfig;
      CaptureSnapshot(TitleSnapshot);
      ScreenWipe(KeyConfigSnapshot, 0, 1);
      break;
    case EntryOption:
      StartSound(DecideSound, PlayOnce, 1);
      Scene = SceneOptions;
      TitleCursor = EntryGameStart;  // the options screen puts it back on its entry
      CaptureSnapshot(TitleSnapshot);
      ScreenWipe(OptionsSnapshot, 0, 1);
      break;
    case EntryExit:
      Scene = SceneQuit;
      ScreenWipe(0, 1, 0);
      break;
  }
}

void UpdateMenu() {
  for (int p = 0; p < PadSlots; ++p) {
    if (PadSlotCounter(p, SlotDown) == 1) MoveCursor(1);
    if (PadSlotCounter(p, SlotUp) == 1) MoveCursor(3);
  }
  if (KeyCounters[KeyDown] == 1) MoveCursor(1);
  if (KeyCounters[KeyUp] == 1) MoveCursor(3);

  SetTint(150, 150, 150);
  DrawImageAt(320, 240, DotsImage);
  ++TitleFrameCount;
  SetTint(255, 255, 255);
  SetBlend(BlendAdd, 160);
  DrawCircles();
  SetBlend(BlendNone, 255);
  DrawImageAt(320, 120, LogoImage);

  for (int i = 0; i < TitleEntryCount; ++i) {
    const int y = EntryCentreY[i];
    if (i == TitleCursor) {
      SetBlend(BlendAlpha, 130);
      DrawImageQuad(180, y - 30, 460, y - 30, 460, y + 30, 180, y + 30, SelectImage, 1);
      SetBlend(BlendNone, 255);
    } else {
      SetBlend(BlendAlpha, 160);
    }
    DrawImageAt(320, y, MenuImages[i]);
  }
  SetBlend(BlendNone, 255);

  if (TitleCursor == EntryConfig && ConnectedPads <= 0)
    DrawTextF(30, 420, MakeColor(0, 0, 0), "ジョイパッドが接続されていません");

  if (AnyDecidePressed()) Decide();
  if (AnyCancelPressed()) {
    TitlePhase = TitleIntro;
    StartSound(CancelSound, PlayOnce, 1);
  }
}
}  // namespace

void UpdateTitle() {
  if (TitlePhase == TitleIntro)
    UpdateIntro();
  else
    UpdateMenu();
}
