/*
 * Draws a soft-edged sweep from one full-screen picture to another and keeps the captured screens.
 * SnapshotSlot maps a name to its handle, which CaptureSnapshot can replace and SnapshotPicture
 * reads. DrawWipeStep keeps no state: the step number alone fixes the edge.
 */
#include "shell/wipe.h"

#include "platform/kit.h"

namespace shell {

namespace {
constexpr int Width = 640;
constexpr int Height = 480;

void DrawNewPicture(int newPicture, int transparent) {
  if (newPicture == 0)
    DrawRect(0, 0, Width, Height, MakeColor(0, 0, 0), 1);
  else
    DrawImage(0, 0, newPicture, transparent);
}
}  // namespace

int* SnapshotSlot(Snapshots& s, Snapshot which) {
  switch (which) {
    case Snapshot::Title: return &s.titleSnapshot;
    case Snapshot::Entry: return &s.entrySnapshot;
    case Snapshot::KeyConfig: return &s.keyConfigSnapshot;
    case Snapshot::Options: return &s.optionsSnapshot;
    case Snapshot::Black: break;
  }
  return nullptr;
}

int SnapshotPicture(const Snapshots& s, Snapshot which) {
  // SnapshotSlot needs a mutable reference, so the lookup runs on a copy, and the handle is read
  // before that copy goes away.
  Snapshots copy = s;
  const int* slot = SnapshotSlot(copy, which);
  return slot ? *slot : 0;
}

void CaptureSnapshot(int& snapshot) {
  const int picture = MakeOffscreen(Width, Height, 0);
  CaptureTarget(0, 0, Width, Height, picture, 1);
  // Handle 0 means "no picture", so a capture never frees it.
  if (snapshot != 0) FreeImage(snapshot);
  snapshot = picture;
}

void DrawWipeStep(int step, int oldPicture, int newPicture, int transparent, int fromRight) {
  // Steps 0 to 56 move the edge from -256 to 640: the first shows only the old picture, the last
  // only the new one.
  const int edge = WipeEdgeAdvance * step - WipeEdgeWidth;
  ClearTarget();
  DrawImage(0, 0, oldPicture, 0);

  for (int k = 0; k < WipeEdgeWidth; ++k) {
    const int column = edge + k;
    if (column < 0 || column >= Width) continue;  // off the screen: nothing to blend
    const int x = fromRight ? Width - 1 - column : column;
    SetClip(x, 0, x + 1, Height);
    // Opacity falls from 255 beside the solid part to 0 at the leading column.
    SetBlend(BlendAlpha, 255 - k);
    DrawNewPicture(newPicture, transparent);
  }
  SetBlend(BlendNone, 0);

  if (edge > 0) {
    if (fromRight)
      SetClip(Width - edge, 0, Width, Height);
    else
      SetClip(0, 0, edge, Height);
    DrawNewPicture(newPicture, transparent);
  }
  SetClip(0, 0, Width, Height);
}

}  // namespace shell
