/*
 * Rebinds the pads' buttons, one pad at a time. While configPad is NoConfigPad the screen is
 * browsing, and a pad's decide press picks that pad; from then on its new presses fill the rows
 * from top to bottom, and the last row returns to browsing. Bindings go straight into the input's
 * keyConfig, which the drawing reads too, so there is no separate step to confirm or undo them.
 */
#include "screens/key_config.h"

#include "platform/kit.h"
#include "screens/title.h"

namespace screens {

using namespace shell;

// The order must match the row images DrawKeyConfig sets down the left side.
const int ConfigRowSlots[ConfigRowCount] = {SlotDecide, SlotCancel, SlotMap, SlotRecall};

namespace {
int ColumnLeft(int pad) { return 100 + 125 * pad; }
int ColumnRight(int pad) { return 225 + 125 * pad; }
int RowTop(int row) { return 219 + 25 * row; }
constexpr int HeaderTop = 169;

// A column whose pad is not there is drawn dimmed.
void TintForPad(const Input& in, int pad) {
  // One bit per pad: a value of 5, binary 101, leaves pads 0 and 2 bright and dims 1 and 3.
  if ((in.padSlotsUsed >> pad & 1) == 0)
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

// Takes at most one new press a frame; if two buttons go down together, the lower-numbered input
// wins. The same button may be given to several rows. Once the last row is filled, both fields are
// reset, so the next pad starts at row 0 and configRow stays a valid index.
void Assign(KeyConfigState& k, Input& in, const Assets& a, Effects& out) {
  for (int input = 0; input < AssignablePadInputs; ++input) {
    if (in.padCounters[k.configPad][input] != 1) continue;
    in.keyConfig[k.configPad][ConfigRowSlots[k.configRow]] = input;
    PlaySound(out, a.crystalSound);
    ++k.configRow;
    break;
  }
  if (k.configRow == ConfigRowCount) {
    k.configRow = 0;
    k.configPad = NoConfigPad;
  }
}

bool LeavePressed(const Input& in) {
  for (int p = 0; p < PadSlots; ++p)
    if (PadSlotCounter(in, p, SlotCancel) == 1) return true;
  return in.keyCounters[KeyZ] == 1;
}
}  // namespace

void DrawKeyConfig(const KeyConfigState& k, const Input& in, const Assets& a) {
  SetTint(150, 150, 150);
  DrawImageCentred(320, 240, 1.0, 0, a.dotsImage, 1, 0);
  SetTint(255, 255, 255);
  DrawImageCentred(320, 90, 1.5, 0, a.menuImages[EntryConfig], 1, 0);

  SetBlend(BlendAlpha, 160);
  for (int p = 0; p < PadSlots; ++p) {
    TintForPad(in, p);
    FillHeader(p, MakeColor(222, 222, 255));
  }
  // The highlight is laid over the plain header already drawn, and as both are translucent the
  // colours mix. The row highlight below works the same way.
  if (k.configPad < NoConfigPad) {
    TintForPad(in, k.configPad);
    FillHeader(k.configPad, MakeColor(255, 222, 222));
  }
  for (int p = 0; p < PadSlots; ++p) {
    TintForPad(in, p);
    for (int row = 0; row < ConfigRowCount; ++row) FillRow(p, row, MakeColor(255, 255, 255));
  }
  if (k.configPad < NoConfigPad) {
    TintForPad(in, k.configPad);
    FillRow(k.configPad, k.configRow, MakeColor(255, 255, 180));
  }

  SetBlend(BlendNone, 0);
  const unsigned outline = MakeColor(70, 70, 70);
  // Outlines follow the fills because neighbouring boxes share edges: column 0 ends at x 225,
  // where column 1 begins, and a later fill could cover the line.
  for (int p = 0; p < PadSlots; ++p) {
    TintForPad(in, p);
    DrawRect(ColumnLeft(p), HeaderTop, ColumnRight(p), RowTop(0), outline, 0);
    for (int row = 0; row < ConfigRowCount; ++row)
      DrawRect(ColumnLeft(p), RowTop(row), ColumnRight(p), RowTop(row + 1), outline, 0);
  }

  for (int p = 0; p < PadSlots; ++p) {
    TintForPad(in, p);
    DrawImageCentred(162 + 125 * p, 195, 0.4, 0, a.playerSignImages[p], 1, 0);
    // Inputs are stored from 0 but shown from 1, so a stored 0 reads as button 1.
    for (int row = 0; row < ConfigRowCount; ++row)
      DrawTextF(125 + 125 * p, RowTop(row), MakeColor(0, 0, 0), Say(Text::PadButton, a.language),
                in.keyConfig[p][ConfigRowSlots[row]] + 1);
  }

  SetTint(255, 255, 255);
  // The 232 is RowTop(0) + 13, about the middle of a 25-pixel row, so it must move with RowTop.
  for (int row = 0; row < ConfigRowCount; ++row)
    DrawImageCentred(65, 232 + 25 * row, 1.0, 0, a.configRowImages[row], 1, 0);
  DrawTextF(30, 420, MakeColor(255, 255, 255), "%s", Say(Text::KeyConfigHelp, a.language));
}

void UpdateKeyConfig(KeyConfigState& k, Input& in, const Assets& a, Effects& out) {
  if (k.configPad < NoConfigPad) Assign(k, in, a, out);
  // Assigning runs first, so the press that picks a pad is not also taken for row 0.
  for (int p = 0; p < PadSlots; ++p) {
    // Tested again for each pad because a pick changes it: if two pads press decide together, the
    // lower-numbered one is chosen.
    if (k.configPad != NoConfigPad) break;
    if (PadSlotCounter(in, p, SlotDecide) == 1) {
      k.configPad = p;
      PlaySound(out, a.decideSound);
    }
  }

  // Checked after the pick, so a pad chosen on this frame keeps the screen open even if cancel
  // came with it. While rows remain to be filled, cancel is just another button to assign.
  if (k.configPad == NoConfigPad && LeavePressed(in)) {
    HandOver(out, Scene::Title);
    PlaySound(out, a.decideSound);
    Capture(out, Snapshot::KeyConfig);
    Wipe(out, Snapshot::Title, 0, 1);
  }
}

}  // namespace screens
