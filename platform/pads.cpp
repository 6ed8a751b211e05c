// Joypads: up to four, each bound on connect to the first free slot and keeping it
// until unplugged, so the other players' pads never shift. A pad plugged while all four
// slots are taken waits, and takes the next slot that frees up. A phone whose pad page
// is open is a pad as well: it comes and goes with its page, and one that comes back
// (its page keeps the secret it was given) takes its own slot again if it is still free.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/kit.h"
#include "platform/phone_pads.h"
#include "platform/system_internal.h"

namespace {
constexpr int Slots = 4;
constexpr int DeadZone = 8192;        // a quarter of the stick's range
constexpr int TriggerPressed = 16384;  // half of the trigger's travel
// Buttons past this would reach the state word's sign bit.
constexpr int RawButtonLimit = 27;

struct PadSlot {
  SDL_JoystickID id = -1;                  // -1: no device
  SDL_GameController* controller = nullptr;  // a pad SDL knows the layout of
  SDL_Joystick* joystick = nullptr;        // one without a mapping: raw buttons
  int phone = -1;                          // or the phone the server knows by this number
  uint32_t phoneConnection = 0;            // on this connection of the server's
  uint8_t secret[phones::PhoneSecretBytes] = {};  // the last phone's here: it may come back
};
PadSlot slots[Slots];
bool Free(const PadSlot& p) { return p.id < 0 && p.phone < 0; }

phones::PhoneServer* phoneServer = nullptr;
struct WaitingPhone {
  int phone;
  uint32_t connection;
};
std::vector<WaitingPhone> waitingPhones;  // in the order they came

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

int FreeSlot() {
  for (int s = 0; s < Slots; ++s)
    if (Free(slots[s])) return s;
  return -1;
}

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
  for (const PadSlot& p : slots) count += !Free(p);
  return count;
}

int ReadPad(int pad) {
  if (pad < 1 || pad > Slots) return 0;
  const PadSlot& p = slots[pad - 1];
  if (p.phone >= 0) return phoneServer ? phones::ReadPhone(*phoneServer, p.phone).buttons : 0;
  if (p.controller) return ControllerState(p.controller);
  if (p.joystick) return JoystickState(p.joystick);
  return 0;
}

int IsPadConnected(int pad) { return pad >= 1 && pad <= Slots && !Free(slots[pad - 1]) ? 1 : 0; }

namespace {

int SlotOfPhone(int phone) {
  for (int s = 0; s < Slots; ++s)
    if (slots[s].phone == phone) return s;
  return -1;
}

// A phone takes its own slot back if it is free, else the first free one; it is told
// which, and the secret that brings it back there.
void BindPhone(int phone, const phones::PhoneView& view) {
  int slot = -1;
  static const uint8_t none[phones::PhoneSecretBytes] = {};
  if (std::memcmp(view.secret, none, sizeof none) != 0)
    for (int s = 0; s < Slots && slot < 0; ++s)
      if (Free(slots[s]) && std::memcmp(slots[s].secret, view.secret, sizeof none) == 0) slot = s;
  if (slot < 0) slot = FreeSlot();
  if (slot < 0) return;
  PadSlot& p = slots[slot];
  p.phone = phone;
  p.phoneConnection = view.connection;
  phones::PhoneSeat seat{static_cast<uint8_t>(slot + 1), static_cast<uint8_t>(slot + 1), {}};
  if (std::memcmp(view.secret, none, sizeof none) != 0 && std::memcmp(view.secret, p.secret, sizeof none) == 0) {
    std::memcpy(seat.secret, p.secret, sizeof none);
  } else {
    static std::random_device random;
    for (uint8_t& b : seat.secret) b = static_cast<uint8_t>(random());
    std::memcpy(p.secret, seat.secret, sizeof none);
  }
  phones::TellPhone(*phoneServer, phone, seat);
}

}  // namespace

void KitBuzzPad(int pad, phones::Buzz what) {
  if (pad < 1 || pad > Slots || !phoneServer || slots[pad - 1].phone < 0) return;
  phones::TellPhone(*phoneServer, slots[pad - 1].phone, phones::PhoneBuzz{what});
}

void KitUsePhones(phones::PhoneServer* server) {
  for (PadSlot& p : slots) p.phone = -1;
  waitingPhones.clear();
  phoneServer = server;
}

void PadsFollowPhones() {
  if (!phoneServer) return;
  for (int k = 0; k < phones::MostPhones; ++k) {
    const phones::PhoneView view = phones::ReadPhone(*phoneServer, k);
    // A connection gone, or another under its number since the last pass: the phone that
    // was there has left, whatever came since.
    int slot = SlotOfPhone(k);
    if (slot >= 0 && (!view.on || slots[slot].phoneConnection != view.connection)) {
      slots[slot].phone = -1;  // its secret stays: the phone may come back
      SeatWaitingPads(-1);
      slot = -1;
    }
    std::erase_if(waitingPhones, [&](const WaitingPhone& w) { return w.phone == k && w.connection != view.connection; });
    const bool waiting = std::any_of(waitingPhones.begin(), waitingPhones.end(), [&](const WaitingPhone& w) { return w.phone == k; });
    if (view.on && slot < 0 && !waiting) {
      waitingPhones.push_back({k, view.connection});
      phones::TellPhone(*phoneServer, k, phones::PhoneSeat{});  // it waits for a slot
    }
  }
  // Pads plugged first, then phones, in the order they came.
  while (!waitingPhones.empty() && FreeSlot() >= 0) {
    const int phone = waitingPhones.front().phone;
    waitingPhones.erase(waitingPhones.begin());
    BindPhone(phone, phones::ReadPhone(*phoneServer, phone));
  }
}
