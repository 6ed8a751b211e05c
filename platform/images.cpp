// Pictures: loading PNGs and strips of frames, off-screen pictures and captures of the
// back buffer, and the handles that name them.
#include "platform/images.h"

#include <algorithm>
#include <cstring>

#include "platform/compositor.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/picture_decode.h"
#include "platform/system_internal.h"

namespace {

// Handle h is slot h - 1 for the whole run: a freed slot stays empty, so a stale handle
// can never reach a newer picture. Handles start at 1 because the game reads 0 as "no
// picture".
struct Slot {
  bool live = false;
  Image image;                        // only the size while the load is under way
  std::shared_ptr<PictureLoad> load;  // set until the frame is taken from it
  int frame = 0;
};
std::vector<Slot> slots;
bool backgroundInTests = false;

int Issue(Image&& image, std::shared_ptr<PictureLoad> load = nullptr, int frame = 0) {
  slots.push_back({true, std::move(image), std::move(load), frame});
  return static_cast<int>(slots.size());
}

// Tests decode at once unless they ask for the background, so what they draw is fixed.
bool InBackground() { return !kitTestMode || backgroundInTests; }

PictureLoad LoadOf(const char* path, int count, int columns, int rows, int w, int h) {
  PictureLoad load;
  load.path = path ? path : "";
  load.count = count;
  load.columns = columns;
  load.rows = rows;
  load.w = w;
  load.h = h;
  return load;
}

Image SizeOnly(int w, int h) {
  Image image;
  image.w = w;
  image.h = h;
  return image;
}

Slot* Live(int handle) {
  if (handle < 1 || handle > static_cast<int>(slots.size())) return nullptr;
  Slot& s = slots[handle - 1];
  return s.live ? &s : nullptr;
}

// The picture with its pixels, once its load is over.
Image* Find(int handle) {
  Slot* live = Live(handle);
  if (!live) return nullptr;
  Slot& s = *live;
  if (s.load) {
    std::vector<Image>& frames = AwaitLoad(*s.load);
    if (frames.empty()) {
      s = Slot{};  // the file broke after its header: as good as freed
      return nullptr;
    }
    s.image = std::move(frames[s.frame]);
    s.load.reset();
  }
  return s.live ? &s.image : nullptr;
}

}  // namespace

const Image* FindImage(int handle) { return Find(handle); }

void ReleaseImages() {
  StopLoads();
  for (Slot& s : slots) s = Slot{};
}

void KitSetBackgroundLoads(bool on) { backgroundInTests = on; }

int LoadPicture(const char* path, int) {
  int w, h;
  if (InBackground() && PngSize(path, w, h)) return Issue(SizeOnly(w, h), QueueLoad(LoadOf(path, 0, 1, 1, w, h)));
  std::vector<Image> frames = DecodeFrames(LoadOf(path, 0, 1, 1, 0, 0));
  return frames.empty() ? -1 : Issue(std::move(frames[0]));
}

int LoadImageStrip(const char* path, int count, int columns, int rows, int w, int h, int* handles, int) {
  if (!handles || count <= 0) return -1;
  for (int i = 0; i < count; ++i) handles[i] = -1;
  if (columns <= 0 || rows <= 0 || w <= 0 || h <= 0 || count > columns * rows) return -1;
  const PictureLoad load = LoadOf(path, count, columns, rows, w, h);
  int fileW, fileH;
  if (InBackground() && PngSize(path, fileW, fileH)) {
    if (fileW < columns * w || fileH < rows * h) return -1;
    const std::shared_ptr<PictureLoad> queued = QueueLoad(load);
    for (int i = 0; i < count; ++i) handles[i] = Issue(SizeOnly(w, h), queued, i);
    return 0;
  }
  std::vector<Image> frames = DecodeFrames(load);
  if (frames.empty()) return -1;
  for (int i = 0; i < count; ++i) handles[i] = Issue(std::move(frames[i]));
  return 0;
}

int MakeOffscreen(int w, int h, int alpha) {
  if (w <= 0 || h <= 0) return -1;
  Image image;
  image.w = w;
  image.h = h;
  image.alpha = alpha != 0;
  // Black; with an alpha channel, black and clear.
  image.pixels.assign(size_t(w) * h, image.alpha ? 0u : 0xFF000000u);
  return Issue(std::move(image));
}

int CaptureTarget(int x1, int y1, int x2, int y2, int image, int) {
  Image* to = Find(image);
  if (!to) return -1;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  const int w = std::min({x2, TargetW, x1 + to->w}) - x1;
  const int h = std::min({y2, TargetH, y1 + to->h}) - y1;
  for (int y = 0; y < h; ++y) {
    const uint32_t* from = &targetPixels[(y1 + y) * TargetW + x1];
    uint32_t* into = &to->pixels[size_t(y) * to->w];
    for (int x = 0; x < w; ++x) into[x] = from[x] | 0xFF000000u;
  }
  return 0;
}

int FreeImage(int image) {
  if (!Live(image)) return -1;
  slots[image - 1] = Slot{};
  return 0;
}

int KitLiveImageCount() {
  return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const Slot& s) { return s.live; }));
}

int GetImageSize(int image, int* w, int* h) {
  const Slot* live = Live(image);
  if (!live) return -1;
  const Image* found = &live->image;
  if (w) *w = found->w;
  if (h) *h = found->h;
  return 0;
}
