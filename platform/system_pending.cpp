// Window, input and sound not yet on SDL: every call does nothing.
// Each definition leaves this file as its real one lands.
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {
// Nothing here adds to either vector, so the test getters hand out references to empty lists.
std::vector<SoundEvent> soundLog;
std::vector<int16_t> mixed;
}
// 0 is the value AskYesNo in question.cpp gives for "No"; -1 there means no answer.
int AskYesNo(const char*, const char*) { return 0; }
int SetWindowedMode(int) { return 0; }
int SetKitLogEnabled(int) { return 0; }
int StartKit() { return 0; }
int EndKit() { return 0; }
const char* KitError() { return ""; }
int SetWindowTitle(const char*) { return 0; }
int SetWindowResizable(int, int) { return 0; }
// 0 means no quit was requested, so a loop waiting for 1 keeps running.
int PumpMessages() { return 0; }
int PresentFrame() { return 0; }
// All 256 entries are cleared, so a caller's uninitialised or old buffer reads as no key down.
int ReadKeyboard(char keys[256]) {
  for (int i = 0; i < 256; ++i) keys[i] = 0;
  return 0;
}
int PadCount() { return 0; }
int ReadPad(int) { return 0; }
int LoadSoundFile(const char*, int, int) { return -1; }
int StartSound(int, int, int) { return 0; }
int HaltSound(int) { return 0; }
int FreeSound(int, int) { return 0; }
int IsSoundPlaying(int) { return 0; }
int SetSoundVolume(int, int) { return 0; }
int SetLoopStart(int, int) { return 0; }
void KitSetTestMode(bool) {}
void KitSetKey(int, bool) {}
void KitRequestQuit() {}
// -1 matches the failure result in test_mode.cpp, where a successful attach returns the pad's
// instance id.
int KitAttachVirtualPad() { return -1; }
void KitDetachVirtualPad(int) {}
void KitSetVirtualPadButton(int, int, bool) {}
void KitSetVirtualPadAxis(int, int, int) {}
const std::vector<SoundEvent>& KitSoundLog() { return soundLog; }
void KitClearSoundLog() { soundLog.clear(); }
const std::vector<int16_t>& KitMixedAudio() { return mixed; }
void KitClearMixedAudio() { mixed.clear(); }
int KitAudioRate() { return 48000; }
long KitFrameCount() { return 0; }
