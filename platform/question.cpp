// The start-up question, in SDL's own message box.
#include "platform/kit.h"
#include "platform/system_internal.h"

int AskYesNo(const char* caption, const char* text) {
  if (kitTestMode) return -1;
  // Asked before the kit starts: video is brought up just for the box.
  PickVideoDriver();
  WatchDisplay();
  const bool ownVideo = SDL_WasInit(SDL_INIT_VIDEO) == 0;
  if (ownVideo && InitSubsystems(SDL_INIT_VIDEO) != 0) return -1;
  // Without these flags the keyboard does nothing in the box.
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  const SDL_MessageBoxData box = {
      SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, nullptr, caption, text, 2, buttons, nullptr,
  };
  int answer = -1;
  const int shown = SDL_ShowMessageBox(&box, &answer);
  return shown == 0 && answer >= 0 ? answer : -1;
}
