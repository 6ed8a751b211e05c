// What the files of the machine half (window, input, sound) tell each other.
#pragma once

#include <SDL2/SDL.h>

#include <string>

// Set by KitSetTestMode before StartKit: offscreen video, injected input, audio mixed
// per frame instead of on a device, no pacing.
extern bool kitTestMode;
// PresentFrame calls since StartKit.
extern long kitFrameCount;

// Without a Wayland socket named, SDL's Wayland driver would still probe the default
// one and libwayland prints its complaint to stderr; use X11 alone then (unless the
// user asked for a driver).
void PickVideoDriver();
// Ends the program with one line and exit status 1 when the X display is lost, instead
// of Xlib's exit() under running threads. Call before SDL's video starts.
void WatchDisplay();
// SDL_InitSubSystem, tried a few times over a second: an X server under load now and
// then refuses a new connection for a moment ("x11 not available"), which is no reason
// to give up the question or the window. 0, or SDL's error.
int InitSubsystems(uint32_t flags);

// Window and present (video.cpp).
int VideoStart(bool windowed, std::string& error);
void VideoStop();
void VideoToggleFullScreen();
int VideoPresent();
void VideoSetTitle(const char* title);
void VideoSetResizable(bool resizable, bool stretch);

// Input (keyboard.cpp, pads.cpp): PumpMessages feeds them every event.
void KeyboardReset();
void KeyboardHandleEvent(const SDL_Event& event);
SDL_Scancode SdlScancodeOf(int scanCode);
void PadsReset();
void PadsHandleEvent(const SDL_Event& event);
void PadsClose();
// Each pass, after the events: phones that came or went take or leave their slots.
void PadsFollowPhones();
// Test mode: unplugs every virtual pad a test attached.
void VirtualPadsClose();

// Sound (audio.cpp). AudioStart never fails the kit: without a device it runs silent.
void AudioStart();
void AudioStop();
// Test mode: mixes the next 1/60 s into the test's buffer.
void AudioRenderFrame();
