#include "screens/key_config.h"

#include "shell/assets.h"
#include "shell/input.h"
#include "shell/scene.h"
#include "shell/wipe.h"
#include "platform/kit.h"
#include "screens/title.h"

int ConfigPad = NoConfigPad;
int ConfigRow = 0;
const int ConfigRowSlots[ConfigRowCount] = {SlotDecide, SlotCancel, SlotMap, SlotRecall};

namespace {
int ColumnLeft(int pad) { return 100 + 125 * pad; }
int ColumnRight(int pad) { return 225 + 125 * pad; }
int RowTop(int row) { return 219 + 25 * row; }
constexpr int HeaderTop = 169;

// A pad counted as not connected is drawn dimmed.
void TintForPad(int pad) {
  if (pad >= ConnectedPads)
    SetTint(150, 150, 150);
  else
    SetTint(255, 255, 255);
}

void FillHeader(int pad, unsigned colour) {
  DrawRect(ColumnLeft(pad), HeaderTop, ColumnRight(pad), RowTop(0), colour, 1);
}
void FillRow(int pad, int row, unsigned colour) {
  DrawRect(ColumnLeft(pad), RowTop(row), ColumnRight(pad), RowTop(row + 1), colour, 1);
}

void Assign() {
  for (int input = 0; input < AssignablePadInputs; ++input) {
    if (PadCounters[ConfigPad][input] != 1) continue;
    KeyConfig[ConfigPad][ConfigRowSlots[ConfigRow]] = input;
    StartSound(CrystalSound, PlayOnce, 1);
    ++ConfigRow;
    break;
  }
  if (ConfigRow == ConfigRowCount) {
    ConfigRow = 0;
    ConfigPad = NoConfigPad;
  }
}

void Draw() {
  SetTint(150, 150, 150);
  DrawImageCentred(320, 240, 1.0, 0, DotsImage, 1, 0);
  SetTint(255, 255, 255);
  DrawImageCentred(320, 90, 1.5, 0, MenuImages[EntryConfig], 1, 0);

  SetBlend(BlendAlpha, 160);
  for (int p = 0; p < PadSlots; ++p) {
    TintForPad(p);
    FillHeader(p, MakeColor(222, 222, 255));
  }
  if (ConfigPad < NoConfigPad) {
    TintForPad(ConfigPad);
    FillHeader(ConfigPad, MakeColor(255, 222, 222));
  }
  for (int p = 0; p < PadSlots; ++p) {
    TintForPad(p);
    for (int row = 0; row < ConfigRowCount; ++row) FillRow(p, row, MakeColor(255, 255, 255));
  }
  if (ConfigPad < NoConfigPad) {
    TintForPad(ConfigPad);
    FillRow(ConfigPad, ConfigRow, MakeColor(255, 255, 180));
  }

  SetBlend(BlendNone, 0);
  const unsigned outline = MakeColor(70, 70, 70);
  for (int p = 0; p < PadSlots; ++p) {
    TintForPad(p);
    DrawRect(ColumnLeft(p), HeaderTop, ColumnRight(p), RowTop(0), outline, 0);
    for (int row = 0; row < ConfigRowCount; ++row)
      DrawRect(ColumnLeft(p), RowTop(row), ColumnRight(p), RowTop(row + 1), outline, 0);
  }

  for (int p = 0; p < PadSlots; ++p) {
    TintForPad(p);
    DrawImageCentred(162 + 125 * p, 195, 0.4, 0, PlayerSignImages[p], 1, 0);
    for (int row = 0; row < ConfigRowCount; ++row)
      DrawTextF(125 + 125 * p, RowTop(row), MakeColor(0, 0, 0), "ボタン%d", KeyConfig[p][ConfigRowSlots[row]] + 1);
  }

  SetTint(255, 255, 255);
  for (int row = 0; row < ConfigRowCount; ++row)
    DrawImageCentred(65, 232 + 25 * row, 1.0, 0, ConfigRowImages[row], 1, 0);
  DrawTextF(30, 420, MakeColor(255, 255, 255), "ボタン１で変更、ボタン２で決定！");
}

bool LeavePressed() {
  for (int p = 0; p < PadSlots; ++p)
    if (PadSlotCounter(p, SlotCancel) == 1) return true;
  return KeyCounters[KeyZ] == 1;
}
}  // namespace

void UpdateKeyConfig() {
  if (ConfigPad < NoConfigPad) Assign();
  // Assigning runs first, so the press that picks a pad is not also taken for row 0.
  for (int p = 0; p < PadSlots; ++p) {
    if (ConfigPad != NoConfigPad) break;
    if (PadSlotCounter(p, SlotDecide) == 1) {
      ConfigPad = p;
      StartSound(DecideSound, PlayOnce, 1);
    }
  }

  Draw();

  if (ConfigPad == NoConfigPad && LeavePressed()) {
    Scene = SceneTitle;
    StartSound(DecideSound, PlayOnce, 1);
    CaptureSnapshot(KeyConfigSnapshot);
    ScreenWipe(TitleSnapshot, 0, 1);
  }
}
