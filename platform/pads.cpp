// Joypads: up to four, each bound on connect to the first free slot and keeping it
// until unplugged, so the other players' pads never shift. A pad plugged while all four
// slots are taken waits, and takes the next slot that frees up.
#include "platform/kit.h"
#include "platform/system_internal.h"

namespace {
constexpr int Slots = 4;
constexpr int DeadZone = 8192;        // a quarter of the stick's range
constexpr int TriggerPressed = 16384;  // half of the trigger's travel
// Buttons past this would reach the state word's sign bit.
constexpr int RawButtonLimit = 27;

struct PadSlot {
  SDL_JoystickID id = -1;                  // -1: free
  SDL_GameController* controller = nullptr;  // a pad SDL knows the layout of
  SDL_Joystick* joystick = nullptr;        // one without a mapping: raw buttons
};
PadSlot slots[Slots];

// Device buttons 0..9 of the state word.
constexpr SDL_GameControllerButton ButtonOrder[] = {
    SDL_CONTROLLER_BUTTON_X,            SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,            SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,      SDL_CONTROLLER_BUTTON_INVALID,  // the triggers, axes
    SDL_CONTROLLER_BUTTON_BACK,         SDL_CONTROLLER_BUTTON_START,
};

constexpr int Down = 0x1, Left = 0x2, Right = 0x4, Up = 0x8;

int SlotOf(SDL_JoystickID id) {
  for (int s = 0; s < Slots; ++s)
    if (slots[s].id == id) return s;
  return -1;
}

int FreeSlot() { return SlotOf(-1); }

void Bind(int deviceIndex) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  const int slot = FreeSlot();
  if (id < 0 || SlotOf(id) >= 0 || slot < 0) return;  // known already, or four pads in use
  PadSlot& p = slots[slot];
  if (SDL_IsGameController(deviceIndex)) {
    p.controller = SDL_GameControllerOpen(deviceIndex);
    if (!p.controller) return;
  } else {
    p.joystick = SDL_JoystickOpen(deviceIndex);
    if (!p.joystick) return;
  }
  p.id = id;
}

void Unbind(SDL_JoystickID id) {
  const int s = SlotOf(id);
  if (s < 0) return;
  if (slots[s].controller) SDL_GameControllerClose(slots[s].controller);
  if (slots[s].joystick) SDL_JoystickClose(slots[s].joystick);
  slots[s] = PadSlot{};
}

// SDL announces a pad only once: one that came while every slot was taken is found
// again here, in the order SDL lists the pads.
void SeatWaitingPads(SDL_JoystickID gone) {
  for (int i = 0; i < SDL_NumJoysticks() && FreeSlot() >= 0; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) != gone) Bind(i);
}

int StickBits(int x, int y) {
  int bits = 0;
  if (x < -DeadZone) bits |= Left;
  if (x > DeadZone) bits |= Right;
  if (y < -DeadZone) bits |= Up;
  if (y > DeadZone) bits |= Down;
  return bits;
}

int ControllerState(SDL_GameController* c) {
  int state = StickBits(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX),
                        SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) state |= Down;
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) state |= Left;
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) state |= Right;
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) state |= Up;
  for (int k = 0; k < 10; ++k) {
    bool down;
    if (k == 6 || k == 7)
      down = SDL_GameControllerGetAxis(c, k == 6 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >
             TriggerPressed;
    else
      down = SDL_GameControllerGetButton(c, ButtonOrder[k]);
    if (down) state |= 0x10 << k;
  }
  return state;
}

int JoystickState(SDL_Joystick* j) {
  int state = 0;
  if (SDL_JoystickNumAxes(j) >= 2) state = StickBits(SDL_JoystickGetAxis(j, 0), SDL_JoystickGetAxis(j, 1));
  if (SDL_JoystickNumHats(j) >= 1) {
    const Uint8 hat = SDL_JoystickGetHat(j, 0);
    if (hat & SDL_HAT_DOWN) state |= Down;
    if (hat & SDL_HAT_LEFT) state |= Left;
    if (hat & SDL_HAT_RIGHT) state |= Right;
    if (hat & SDL_HAT_UP) state |= Up;
  }
  const int buttons = SDL_JoystickNumButtons(j);
  for (int k = 0; k < buttons && k < RawButtonLimit; ++k)
    if (SDL_JoystickGetButton(j, k)) state |= 0x10 << k;
  return state;
}
}  // namespace

void PadsReset() {
  for (PadSlot& p : slots) p = PadSlot{};
}

void PadsHandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Bind(event.cdevice.which);
      break;
    case SDL_JOYDEVICEADDED:
      // Mapped pads arrive as controllers too; Bind ignores the second sighting.
      if (!SDL_IsGameController(event.jdevice.which)) Bind(event.jdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_JOYDEVICEREMOVED:
      Unbind(event.jdevice.which);
      SeatWaitingPads(event.jdevice.which);
      break;
  }
}

void PadsClose() {
  for (PadSlot& p : slots) Unbind(p.id);
}

int PadCount() {
  int count = 0;
  for (const PadSlot& p : slots) count += p.id >= 0;
  return count;
}

int ReadPad(int pad) {
  if (pad < 1 || pad > Slots) return 0;
  const PadSlot& p = slots[pad - 1];
  if (p.controller) return ControllerState(p.controller);
  if (p.joystick) return JoystickState(p.joystick);
  return 0;
}

int IsPadConnected(int pad) { return pad >= 1 && pad <= Slots && slots[pad - 1].id >= 0 ? 1 : 0; }
