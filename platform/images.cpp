// Pictures: loading PNGs and strips of frames, off-screen pictures and captures of the
// back buffer, and the handles that name them.
#include "platform/images.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>

#include "platform/compositor.h"
#include "platform/kit.h"

namespace {

// Handle h is slot h - 1 for the whole run: a freed slot stays empty, so a stale handle
// can never reach a newer picture. Handles start at 1 because the game reads 0 as "no
// picture".
struct Slot {
  bool live = false;
  Image image;
};
std::vector<Slot> slots;

int Issue(Image&& image) {
  slots.push_back({true, std::move(image)});
  return static_cast<int>(slots.size());
}

// A decoded file, in a pixel format that rows can be read from as 0xAARRGGBB.
struct Decoded {
  SDL_Surface* surface = nullptr;
  bool alpha = false;
  bool rgba = false;  // bytes R G B A (what PNGs with alpha decode to): swapped by hand

  explicit Decoded(const char* path) {
    if (!path) return;
    SDL_Surface* raw = IMG_Load(path);
    if (!raw) return;
    // Palette pictures with a transparent entry come with a colour key; converting
    // gives those pixels an alpha of 0.
    alpha = raw->format->Amask != 0 || SDL_HasColorKey(raw);
    const Uint32 format = raw->format->format;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888) {
      // SDL's general converter is slow on the big effect sheet; these two are easy.
      surface = raw;
      rgba = format == SDL_PIXELFORMAT_ABGR8888;
    } else {
      surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(raw);
    }
    if (surface && SDL_LockSurface(surface) != 0) {
      SDL_FreeSurface(surface);
      surface = nullptr;
    }
  }
  ~Decoded() {
    if (!surface) return;
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
  }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;

  int w() const { return surface ? surface->w : 0; }
  int h() const { return surface ? surface->h : 0; }

  // w pixels of row y from column x on.
  void Row(int x, int y, int w, uint32_t* out) const {
    const auto* in =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + size_t(y) * surface->pitch) +
        x;
    const uint32_t opaque = alpha ? 0 : 0xFF000000u;
    if (rgba)
      for (int i = 0; i < w; ++i) {
        const uint32_t p = in[i];
        out[i] = ((p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16) | opaque;
      }
    else
      for (int i = 0; i < w; ++i) out[i] = in[i] | opaque;
  }

  // The w x h picture whose top-left corner is (x, y).
  Image Cut(int x, int y, int w, int h) const {
    Image image;
    image.w = w;
    image.h = h;
    image.alpha = alpha;
    image.pixels.resize(size_t(w) * h);
    for (int r = 0; r < h; ++r) Row(x, y + r, w, &image.pixels[size_t(r) * w]);
    return image;
  }
};

Image* Find(int handle) {
  if (handle < 1 || handle > static_cast<int>(slots.size())) return nullptr;
  Slot& s = slots[handle - 1];
  return s.live ? &s.image : nullptr;
}

}  // namespace

const Image* FindImage(int handle) { return Find(handle); }

void ReleaseImages() {
  for (Slot& s : slots) s = Slot{};
}

int LoadPicture(const char* path, int) {
  const Decoded file(path);
  if (file.w() <= 0 || file.h() <= 0) return -1;
  return Issue(file.Cut(0, 0, file.w(), file.h()));
}

int LoadImageStrip(const char* path, int count, int columns, int rows, int w, int h, int* handles, int) {
  if (!handles || count <= 0) return -1;
  for (int i = 0; i < count; ++i) handles[i] = -1;
  if (columns <= 0 || rows <= 0 || w <= 0 || h <= 0 || count > columns * rows) return -1;
  const Decoded file(path);
  if (file.w() < columns * w || file.h() < rows * h) return -1;
  for (int i = 0; i < count; ++i) handles[i] = Issue(file.Cut((i % columns) * w, (i / columns) * h, w, h));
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
  Image* found = Find(image);
  if (!found) return -1;
  slots[image - 1] = Slot{};
  return 0;
}

int GetImageSize(int image, int* w, int* h) {
  const Image* found = Find(image);
  if (!found) return -1;
  if (w) *w = found->w;
  if (h) *h = found->h;
  return 0;
}
