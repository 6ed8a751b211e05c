// The soft-edged sweep between menu screens, and the remembered pictures of the
// screens it sweeps in. The frame loop runs it one step per pass.
#pragma once

#include "shell/effects.h"

namespace shell {

// The last picture of each screen as it handed over; 0 until the first capture, and a
// wipe brings in black for 0.
struct Snapshots {
  int titleSnapshot = 0;
  int entrySnapshot = 0;
  int keyConfigSnapshot = 0;
  int optionsSnapshot = 0;
};
// The handle a Snapshot names; Black is always 0.
int SnapshotPicture(const Snapshots& snapshots, Snapshot which);
int* SnapshotSlot(Snapshots& snapshots, Snapshot which);

constexpr int WipeSteps = 56;
constexpr int WipeEdgeWidth = 256;
constexpr int WipeEdgeAdvance = 16;

// Copies the whole back buffer into a fresh 640 x 480 picture and stores it in
// `snapshot`, freeing the picture it replaces.
void CaptureSnapshot(int& snapshot);

// Draws one step of the sweep of `newPicture` (0: black) over `oldPicture`, from the
// right edge (fromRight nonzero) or the left; `transparent` is the flag the new picture
// is drawn with.
void DrawWipeStep(int step, int oldPicture, int newPicture, int transparent, int fromRight);

// The fields, for match/describe.h: pictures are this machine's own.
template <class V>
void Describe(V& v, Snapshots& s) {
  v.Local("titleSnapshot", s.titleSnapshot);
  v.Local("entrySnapshot", s.entrySnapshot);
  v.Local("keyConfigSnapshot", s.keyConfigSnapshot);
  v.Local("optionsSnapshot", s.optionsSnapshot);
}

}  // namespace shell
