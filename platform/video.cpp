// The window and the present: the 640 x 480 back buffer goes to the screen scaled to the
// window or the screen, keeping its shape with black bars, at 60 frames per second.
#include <unistd.h>

#include <cstring>

#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/pacing.h"
#include "platform/system_internal.h"

namespace {
constexpr int PictureW = 640, PictureH = 480;

struct Screen {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // null: the window-surface path
  SDL_Texture* texture = nullptr;
  SDL_Surface* picture = nullptr;    // the back buffer seen as a surface, for blits
  bool fullScreen = false;
  bool stretch = true;
  bool vsync = false;
  bool windowedSizeDue = false;  // created full screen: the first switch to a window sizes it
  int quickFrames = 0;  // vsync presents in a row that returned far too early
  std::string pathName;
};
Screen screen;
Pacer pacer;
int requestedPath = RenderPathAuto;
bool pacing = true;

bool IsSoftwareGl(const char* glRenderer) {
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (std::strstr(glRenderer, soft)) return true;
  return false;
}

// The GL renderer string of the current context, or "" when the renderer is not GL.
std::string GlRendererName(const SDL_RendererInfo& info) {
  if (std::strncmp(info.name, "opengl", 6) != 0) return "";
  using GetString = const unsigned char* (*)(unsigned);
  auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = glGetString ? glGetString(0x1F01 /* GL_RENDERER */) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

bool DisplayRunsAt60() {
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(screen.window), &mode) != 0) return false;
  return mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
}

// Without a GPU device node any GL is software: spare the quarter second a software GL
// renderer takes to start only to be thrown away.
bool MachineHasGpu() {
  return access("/dev/dri", F_OK) == 0 || access("/dev/nvidia0", F_OK) == 0;
}

// A renderer on a real GPU, or none: software GL costs more than blitting ourselves.
void ChooseRenderPath() {
  screen.pathName = "window surface";
  if (requestedPath == RenderPathSurface || (requestedPath == RenderPathAuto && !MachineHasGpu())) return;
  SDL_Renderer* r = SDL_CreateRenderer(screen.window, -1, 0);
  if (!r) return;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  const std::string gl = GlRendererName(info);
  const bool software = (info.flags & SDL_RENDERER_SOFTWARE) || IsSoftwareGl(gl.c_str());
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, PictureW, PictureH);
  if (!t || (software && requestedPath != RenderPathRenderer)) {
    if (t) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    return;
  }
  screen.renderer = r;
  screen.texture = t;
  screen.pathName = std::string(info.name) + (gl.empty() ? "" : ": " + gl);
  screen.vsync = DisplayRunsAt60() && SDL_RenderSetVSync(r, 1) == 0;
}

// Where the picture goes in an output of w x h.
SDL_Rect PictureRect(int w, int h) {
  if (!screen.fullScreen && !screen.stretch) return {(w - PictureW) / 2, (h - PictureH) / 2, PictureW, PictureH};
  // Scaled to a window or a screen of any shape, the picture keeps 4:3: the largest such
  // rectangle, centred, with black bars.
  int pw = w, ph = w * 3 / 4;
  if (ph > h) {
    ph = h;
    pw = h * 4 / 3;
  }
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

int PresentRenderer() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(screen.renderer, &w, &h);
  const SDL_Rect dst = PictureRect(w, h);
  if (SDL_UpdateTexture(screen.texture, nullptr, KitBackBuffer(), PictureW * 4) != 0) return -1;
  SDL_SetRenderDrawColor(screen.renderer, 0, 0, 0, 255);
  SDL_RenderClear(screen.renderer);
  SDL_RenderCopy(screen.renderer, screen.texture, nullptr, &dst);
  SDL_RenderPresent(screen.renderer);
  return 0;
}

int PresentSurface() {
  // Fetched every frame: a resize replaces the window's surface.
  SDL_Surface* out = SDL_GetWindowSurface(screen.window);
  if (!out) return -1;
  const SDL_Rect dst = PictureRect(out->w, out->h);
  if (dst.x > 0 || dst.y > 0) {  // the bars only: clearing the whole surface costs a frame's worth
    const SDL_Rect bars[] = {{0, 0, out->w, dst.y},
                             {0, dst.y + dst.h, out->w, out->h - dst.y - dst.h},
                             {0, dst.y, dst.x, dst.h},
                             {dst.x + dst.w, dst.y, out->w - dst.x - dst.w, dst.h}};
    SDL_FillRects(out, bars, 4, 0);
  }
  SDL_Rect to = dst;
  const int blit = (dst.w == PictureW && dst.h == PictureH) ? SDL_BlitSurface(screen.picture, nullptr, out, &to)
                                                            : SDL_BlitScaled(screen.picture, nullptr, out, &to);
  if (blit != 0) return -1;
  return SDL_UpdateWindowSurface(screen.window) == 0 ? 0 : -1;
}

void Pace() {
  const int64_t now = MonotonicNs();
  if (screen.vsync) {
    // A driver may accept vsync and not wait; then the timer takes over.
    const int64_t since = pacer.deadline ? now - (pacer.deadline - FramePeriodNs) : FramePeriodNs;
    pacer.deadline = now + FramePeriodNs;
    screen.quickFrames = since < FramePeriodNs * 3 / 4 ? screen.quickFrames + 1 : 0;
    if (screen.quickFrames >= 30) {
      SDL_RenderSetVSync(screen.renderer, 0);
      screen.vsync = false;
    }
    return;
  }
  const int64_t when = NextReturnTime(pacer, now);
  if (when > now) SleepUntil(when);
}
}  // namespace

int VideoStart(bool windowed, std::string& error) {
  screen = Screen{};
  screen.fullScreen = !windowed;
  pacer = Pacer{};
  if (!kitTestMode) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Full screen starts as a window already covering the desktop: without a window
  // manager (a bare X server) nothing else would make it cover the screen.
  SDL_Rect at{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PictureW, PictureH};
  if (!windowed) SDL_GetDisplayBounds(0, &at);
  const Uint32 flags = SDL_WINDOW_SHOWN | (windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  screen.window = SDL_CreateWindow("", at.x, at.y, at.w, at.h, flags);
  screen.windowedSizeDue = !windowed;
  if (!screen.window) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return -1;
  }
  screen.picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(KitBackBuffer()), PictureW, PictureH, 32,
                                                      PictureW * 4, SDL_PIXELFORMAT_RGB888);
  if (!screen.picture) {
    error = std::string("cannot wrap the back buffer: ") + SDL_GetError();
    return -1;
  }
  SDL_SetSurfaceBlendMode(screen.picture, SDL_BLENDMODE_NONE);
  if (kitTestMode)
    screen.pathName = "none (test mode)";
  else
    ChooseRenderPath();
  return 0;
}

void VideoStop() {
  if (screen.texture) SDL_DestroyTexture(screen.texture);
  if (screen.renderer) SDL_DestroyRenderer(screen.renderer);
  if (screen.picture) SDL_FreeSurface(screen.picture);
  if (screen.window) SDL_DestroyWindow(screen.window);
  screen = Screen{};
}

void VideoToggleFullScreen() {
  if (!screen.window) return;
  const bool full = !screen.fullScreen;
  if (SDL_SetWindowFullscreen(screen.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  screen.fullScreen = full;
  if (!full && screen.windowedSizeDue) {
    SDL_SetWindowSize(screen.window, PictureW, PictureH);
    SDL_SetWindowPosition(screen.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    screen.windowedSizeDue = false;
  }
}

void VideoSetTitle(const char* title) {
  if (screen.window) SDL_SetWindowTitle(screen.window, title);
}

void VideoSetResizable(bool resizable, bool stretch) {
  if (!screen.window) return;
  SDL_SetWindowResizable(screen.window, resizable ? SDL_TRUE : SDL_FALSE);
  screen.stretch = stretch;
}

int PresentFrame() {
  if (!screen.window) return -1;
  if (kitTestMode) {
    AudioRenderFrame();
    ++kitFrameCount;
    return 0;
  }
  // A present that fails (a window caught mid-resize, say) is not the end of the game.
  if (screen.renderer)
    PresentRenderer();
  else
    PresentSurface();
  if (pacing) Pace();
  ++kitFrameCount;
  return 0;
}

void KitSetRenderPath(int path) { requestedPath = path; }
const char* KitRenderPathName() { return screen.pathName.c_str(); }
void KitSetPacing(bool on) { pacing = on; }
void KitResizeWindow(int w, int h) {
  if (screen.window) SDL_SetWindowSize(screen.window, w, h);
}
