#include "platform/picture_decode.h"

#include "platform/background.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// A decoded file, in a pixel format that rows can be read from as 0xAARRGGBB.
struct Decoded {
  SDL_Surface* surface = nullptr;
  bool alpha = false;
  bool rgba = false;  // bytes R G B A (what PNGs with alpha decode to): swapped by hand

  explicit Decoded(const char* path) {
    if (!path) return;
    SDL_Surface* raw = IMG_Load(path);
    if (!raw) {
      // A missing file is the game's to name; one that is there but broken, ours.
      struct stat st;
      if (stat(path, &st) == 0 && S_ISREG(st.st_mode))
        std::fprintf(stderr, "kolbrin: cannot decode the picture %s: %s\n", path, SDL_GetError());
      return;
    }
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

std::mutex loadLock;  // guards the state and frames of every load
std::condition_variable loadDone;
Background loader;

// Decodes a load whose state the caller just set to Decoding, and publishes it.
void Run(PictureLoad& load, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::vector<Image> frames = DecodeFrames(load);
  lock.lock();
  load.frames = std::move(frames);
  load.state = PictureLoad::Done;
  loadDone.notify_all();
}

uint32_t BigEndian(const unsigned char* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

}  // namespace

std::vector<Image> DecodeFrames(const PictureLoad& load) {
  const Decoded file(load.path.c_str());
  if (file.w() <= 0 || file.h() <= 0) return {};
  if (load.count == 0) return {file.Cut(0, 0, file.w(), file.h())};
  if (file.w() < load.columns * load.w || file.h() < load.rows * load.h) return {};
  std::vector<Image> frames;
  frames.reserve(load.count);
  for (int i = 0; i < load.count; ++i)
    frames.push_back(file.Cut((i % load.columns) * load.w, (i / load.columns) * load.h, load.w, load.h));
  return frames;
}

bool PngSize(const char* path, int& w, int& h) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char head[24];
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (n < sizeof head || std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  const uint32_t width = BigEndian(head + 16), height = BigEndian(head + 20);
  if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15) return false;
  w = static_cast<int>(width);
  h = static_cast<int>(height);
  return true;
}

std::shared_ptr<PictureLoad> QueueLoad(PictureLoad load) {
  auto queued = std::make_shared<PictureLoad>(std::move(load));
  Post(loader, [queued] {
    std::unique_lock lock(loadLock);
    if (queued->state != PictureLoad::Queued) return;  // a draw already took it
    queued->state = PictureLoad::Decoding;
    Run(*queued, lock);
  });
  return queued;
}

std::vector<Image>& AwaitLoad(PictureLoad& load) {
  std::unique_lock lock(loadLock);
  if (load.state == PictureLoad::Queued) {
    load.state = PictureLoad::Decoding;
    Run(load, lock);
  }
  loadDone.wait(lock, [&] { return load.state == PictureLoad::Done; });
  return load.frames;
}

void StopLoads() { Stop(loader); }
