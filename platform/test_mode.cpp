// Input for tests: keys become SDL key events and pads SDL virtual joysticks, so what a
// test injects takes the same road through PumpMessages as a real keyboard and pad.
#include <map>

#include "platform/kit_test.h"
#include "platform/system_internal.h"

namespace {
constexpr int VirtualAxes = 6, VirtualButtons = 15;
constexpr int TriggerAxes[2] = {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
// The kit's device buttons 0..9 as buttons of SDL's virtual controller (-1: a trigger).
constexpr int VirtualButtonOf[10] = {
    SDL_CONTROLLER_BUTTON_X,    SDL_CONTROLLER_BUTTON_A,    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_Y,    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    -1,                         -1,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START,
};

// token (the joystick's instance id) -> the test's own reference, used to move it
std::map<int, SDL_Joystick*> virtualPads;

SDL_Joystick* PadOf(int token) {
  const auto it = virtualPads.find(token);
  return it == virtualPads.end() ? nullptr : it->second;
}
}  // namespace

void KitSetKey(int scanCode, bool down) {
  const SDL_Scancode sdl = SdlScancodeOf(scanCode);
  if (sdl == SDL_SCANCODE_UNKNOWN) return;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sdl;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sdl);
  e.key.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

void KitRequestQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  e.quit.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

int KitAttachVirtualPad() {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, VirtualAxes, VirtualButtons, 0);
  if (index < 0) return -1;
  SDL_Joystick* j = SDL_JoystickOpen(index);
  if (!j) {
    SDL_JoystickDetachVirtual(index);
    return -1;
  }
  // A virtual trigger axis rests at 0, which a controller reads as half pressed.
  for (int axis : TriggerAxes) SDL_JoystickSetVirtualAxis(j, axis, -32768);
  const int token = SDL_JoystickInstanceID(j);
  virtualPads[token] = j;
  return token;
}

void KitDetachVirtualPad(int token) {
  SDL_Joystick* j = PadOf(token);
  if (!j) return;
  virtualPads.erase(token);
  SDL_JoystickClose(j);
  // Detaching goes by device index, which moves as other pads come and go.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == token) {
      SDL_JoystickDetachVirtual(i);
      return;
    }
}

void VirtualPadsClose() {
  while (!virtualPads.empty()) KitDetachVirtualPad(virtualPads.begin()->first);
}

void KitSetVirtualPadButton(int token, int button, bool down) {
  SDL_Joystick* j = PadOf(token);
  if (!j || button < 0 || button >= 10) return;
  if (VirtualButtonOf[button] >= 0)
    SDL_JoystickSetVirtualButton(j, VirtualButtonOf[button], down ? 1 : 0);
  else
    SDL_JoystickSetVirtualAxis(j, TriggerAxes[button - 6], down ? 32767 : -32768);
}

void KitSetVirtualPadAxis(int token, int axis, int value) {
  SDL_Joystick* j = PadOf(token);
  if (!j || axis < 0 || axis > 1) return;
  SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(value < -32768 ? -32768 : value > 32767 ? 32767 : value));
}
