// Start-up, shutdown and the message pump of the kit.
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/system_internal.h"

bool kitTestMode = false;
long kitFrameCount = 0;

namespace {
bool started = false;
bool windowed = false;
bool quitRequested = false;
std::string error;

constexpr Uint32 Subsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

int Fail(std::string cause) {
  error = std::move(cause);
  // KitError promises one line.
  for (char& c : error)
    if (c == '\n' || c == '\r') c = ' ';
  VideoStop();
  SDL_QuitSubSystem(Subsystems);
  return -1;
}

// SDL falls back to a driver without a screen when there is no display; only tests
// (or a user who asks for one by name) may run on it.
bool IsHeadless(const char* driver) {
  if (!driver || kitTestMode) return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && SDL_strcasecmp(asked, driver) == 0) return false;
  return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
}

bool IsAltEnter(const SDL_Event& e) {
  return e.type == SDL_KEYDOWN && !e.key.repeat && (e.key.keysym.mod & KMOD_ALT) &&
         (e.key.keysym.scancode == SDL_SCANCODE_RETURN || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER);
}
}  // namespace

void PickVideoDriver() {
  if (kitTestMode || SDL_getenv("SDL_VIDEODRIVER") || SDL_getenv("WAYLAND_DISPLAY")) return;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

int InitSubsystems(uint32_t flags) {
  constexpr int Tries = 5;
  for (int tried = 1;; ++tried) {
    if (SDL_InitSubSystem(flags) == 0) return 0;
    // No display named or none that is X11 at all is not a moment's refusal.
    if (tried == Tries || !SDL_getenv("DISPLAY")) return -1;
    SDL_Delay(200);
  }
}

int SetWindowedMode(int on) {
  if (started) return -1;
  windowed = on != 0;
  return 0;
}

int SetKitLogEnabled(int) { return 0; }

int StartKit() {
  if (started) return 0;
  error.clear();
  if (kitTestMode) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  }
  // Buttons by position (south, east, ...) whatever is printed on them.
  PickVideoDriver();
  if (!kitTestMode) WatchDisplay();
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  // Players hold their pads, not the window's focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (InitSubsystems(Subsystems) != 0) return Fail(std::string("cannot open the display: ") + SDL_GetError());
  if (IsHeadless(SDL_GetCurrentVideoDriver()))
    return Fail("cannot open the display: no X11 or Wayland display (DISPLAY and WAYLAND_DISPLAY unset or unreachable)");
  if (VideoStart(windowed, error) != 0) return Fail(error);
  KeyboardReset();
  PadsReset();
  AudioStart();
  kitFrameCount = 0;
  quitRequested = false;
  started = true;
  return 0;
}

int EndKit() {
  if (!started) return 0;
  KitReleaseDrawing();
  AudioStop();
  PadsClose();
  VirtualPadsClose();
  VideoStop();
  SDL_QuitSubSystem(Subsystems);
  SDL_Quit();
  started = false;
  return 0;
}

const char* KitError() { return error.c_str(); }

int SetWindowTitle(const char* title) {
  if (!started || !title) return -1;
  VideoSetTitle(title);
  return 0;
}

int SetWindowResizable(int resizable, int stretch) {
  if (!started) return -1;
  VideoSetResizable(resizable != 0, stretch != 0);
  return 0;
}

int PumpMessages() {
  if (!started) return -1;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) quitRequested = true;  // the window closed, SIGINT or SIGTERM
    if (IsAltEnter(e)) VideoToggleFullScreen();
    KeyboardHandleEvent(e);
    PadsHandleEvent(e);
  }
  PadsFollowPhones();
  return quitRequested ? 1 : 0;
}

void KitSetTestMode(bool on) { kitTestMode = on; }
long KitFrameCount() { return kitFrameCount; }
