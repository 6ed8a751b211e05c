// Text: the one font, found through fontconfig and rendered anti-aliased by SDL2_ttf.
// Rendering is slow and the game redraws the same strings every frame, so rendered
// strings are kept, a bounded number of them, least recently used dropped first.
#include "platform/text.h"

#include <SDL2/SDL_ttf.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/compositor.h"
#include "platform/kit.h"

namespace {

constexpr size_t CacheEntries = 256;
constexpr int BoldFrom = 6;  // kit weights 0..9; from here on the bold face

struct Rendered {
  std::string text;
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;  // white, the glyphs' coverage in the top byte
};

struct FontState {
  std::string face;
  bool faceSet = false;
  int size = 16;
  int weight = 0;
  bool stale = true;  // a setting changed since the font was opened
  TTF_Font* font = nullptr;
  void* file = MAP_FAILED;  // the font file, mapped while the font is open
  size_t fileSize = 0;
  bool ttfStarted = false;
  std::list<Rendered> recent;  // most recently drawn first
  std::unordered_map<std::string, std::list<Rendered>::iterator> byText;
};
FontState fonts;

void Forget() {
  fonts.recent.clear();
  fonts.byText.clear();
}

void CloseFont() {
  if (fonts.font) TTF_CloseFont(fonts.font);
  fonts.font = nullptr;
  if (fonts.file != MAP_FAILED) munmap(fonts.file, fonts.fileSize);
  fonts.file = MAP_FAILED;
  Forget();
}

// The font read from memory: read from the file, every glyph not yet seen costs a
// handful of seeks and reads, and a frame that first shows a digit pays for them.
TTF_Font* OpenMapped(const std::string& path, int size, int index) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < (1ll << 31)) {
    fonts.fileSize = static_cast<size_t>(st.st_size);
    fonts.file = mmap(nullptr, fonts.fileSize, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  close(fd);
  if (fonts.file == MAP_FAILED) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(fonts.file, static_cast<int>(fonts.fileSize));
  return rw ? TTF_OpenFontIndexRW(rw, 1, size, index) : nullptr;
}

// What the game writes with numbers in, rendered once when the font opens, so no frame
// later loads these glyphs (the finish tally counts up in digits no screen showed yet).
constexpr const char* WarmUpText = "0123456789 :%/.-+P";

// The file and face index fontconfig offers for the face name in Japanese (by the name
// alone a Latin-only fallback wins), and whether that face is bold itself.
bool Resolve(const std::string& face, bool bold, std::string& file, int& index, bool& isBold) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  if (!face.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcLangSet* ja = FcLangSetCreate();
  FcLangSetAdd(ja, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pattern, FC_LANG, ja);
  FcLangSetDestroy(ja);
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) file = reinterpret_cast<const char*>(path);
  index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  isBold = weight >= FC_WEIGHT_DEMIBOLD;
  FcPatternDestroy(match);
  return found;
}

// The font for the current settings, opened when they changed; nullptr without one.
TTF_Font* Font() {
  if (!fonts.stale) return fonts.font;
  fonts.stale = false;
  CloseFont();
  if (!fonts.faceSet || fonts.size <= 0) return nullptr;
  if (!fonts.ttfStarted) {
    if (TTF_Init() != 0) return nullptr;
    fonts.ttfStarted = true;
  }
  const bool bold = fonts.weight >= BoldFrom;
  std::string file;
  int index = 0;
  bool isBold = false;
  if (!Resolve(fonts.face, bold, file, index, isBold)) return nullptr;
  fonts.font = OpenMapped(file, fonts.size, index);
  if (!fonts.font) {
    CloseFont();
    fonts.font = TTF_OpenFontIndex(file.c_str(), fonts.size, index);
  }
  if (!fonts.font) return nullptr;
  // A family without a bold face is emboldened instead.
  if (bold && !isBold) TTF_SetFontStyle(fonts.font, TTF_STYLE_BOLD);
  if (SDL_Surface* warm = TTF_RenderUTF8_Blended(fonts.font, WarmUpText, SDL_Color{255, 255, 255, 255}))
    SDL_FreeSurface(warm);
  return fonts.font;
}

const Rendered* Render(TTF_Font* font, const std::string& text) {
  const auto hit = fonts.byText.find(text);
  if (hit != fonts.byText.end()) {
    fonts.recent.splice(fonts.recent.begin(), fonts.recent, hit->second);
    return &*hit->second;
  }
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surface) return nullptr;  // nothing to show, e.g. an empty string
  Rendered r;
  r.text = text;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(surface);
  if (!argb) return nullptr;
  if (SDL_LockSurface(argb) == 0) {
    r.w = argb->w;
    r.h = argb->h;
    r.pixels.resize(size_t(r.w) * r.h);
    for (int y = 0; y < r.h; ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + size_t(y) * argb->pitch);
      for (int x = 0; x < r.w; ++x) r.pixels[size_t(y) * r.w + x] = (row[x] & 0xFF000000u) | White;
    }
    SDL_UnlockSurface(argb);
  }
  SDL_FreeSurface(argb);
  if (fonts.recent.size() >= CacheEntries) {
    fonts.byText.erase(fonts.recent.back().text);
    fonts.recent.pop_back();
  }
  fonts.recent.push_front(std::move(r));
  fonts.byText[fonts.recent.front().text] = fonts.recent.begin();
  return &fonts.recent.front();
}

}  // namespace

int SetFontFace(const char* face, int) {
  fonts.face = face ? face : "";
  fonts.faceSet = true;
  fonts.stale = true;
  return 0;
}

int SetTextSize(int size) {
  fonts.size = size;
  fonts.stale = true;
  return 0;
}

int SetFontWeight(int weight) {
  fonts.weight = weight;
  fonts.stale = true;
  return 0;
}

int DrawTextF(int x, int y, unsigned colour, const char* format, ...) {
  if (!format) return -1;
  TTF_Font* font = Font();
  if (!font) return -1;
  char small[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return -1;
  std::string text;
  if (n < static_cast<int>(sizeof small)) {
    text.assign(small, n);
  } else {
    text.resize(n + 1);
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(n);
  }
  if (text.empty()) return 0;
  const Rendered* r = Render(font, text);
  if (!r) return -1;
  PaintClipped(SourceAlpha, colour & White, x, y, r->w, r->h, r->pixels.data(), r->w);
  return 0;
}

void ReleaseFonts() {
  CloseFont();
  if (fonts.ttfStarted) TTF_Quit();
  fonts = FontState{};
}
