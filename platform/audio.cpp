// Sounds on SDL2_mixer: SDL_mixer only decodes (WAV, MP3, OGG, to the mixer's format)
// and drives the device; one music hook runs our own mixer over every voice.
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <string>

#include "platform/background.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/mixer.h"
#include "platform/system_internal.h"

namespace {
// A handle is an index here; a freed sound leaves a null and its index is never reused.
std::vector<std::unique_ptr<Sound>> sounds;
// Guards `sounds` and the voices against the device's callback thread.
std::mutex soundLock;
uint64_t startOrder = 0;
bool mixerOpen = false;     // SDL_mixer opened (on a real device or the dummy driver)
bool hooked = false;        // our mixer feeds the device
std::vector<int32_t> sums;  // the callback's scratch, only touched under the lock

std::vector<SoundEvent> soundLog;
std::vector<int16_t> testAudio;

Sound* Find(int handle) {
  if (handle < 0 || handle >= static_cast<int>(sounds.size())) return nullptr;
  return sounds[handle].get();
}

void Log(int handle, bool start) {
  if (kitTestMode) soundLog.push_back({static_cast<int>(kitFrameCount), handle, start});
}

// Mixes `frames` frames of every sound into out; the caller holds the lock.
void MixAll(int16_t* out, int frames) {
  sums.assign(static_cast<size_t>(frames) * MixChannels, 0);
  for (size_t h = 0; h < sounds.size(); ++h)
    if (sounds[h] && MixSound(*sounds[h], sums.data(), frames)) Log(static_cast<int>(h), false);
  ClampSamples(sums.data(), out, frames * MixChannels);
}

void DeviceCallback(void*, Uint8* stream, int bytes) {
  std::lock_guard lock(soundLock);
  MixAll(reinterpret_cast<int16_t*>(stream), bytes / static_cast<int>(sizeof(int16_t) * MixChannels));
}

// Decoding a music track takes a quarter of a second or more: outside tests one thread
// decodes in the background while the game goes on, and a play waits silently for it.
Background decoder;

// The whole file in the mixer's format; empty when it cannot be decoded or holds no sound.
std::vector<int16_t> Decode(const char* path) {
  Mix_Chunk* chunk = Mix_LoadWAV(path);
  if (!chunk) return {};
  const size_t count = chunk->alen / (sizeof(int16_t) * MixChannels) * MixChannels;
  const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
  std::vector<int16_t> out(samples, samples + count);
  Mix_FreeChunk(chunk);
  return out;
}

// A file that does not even start like a WAV, OGG or MP3 fails at once.
bool LooksLikeSound(const char* path) {
  unsigned char head[12]{};
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) return true;
  if (n >= 4 && std::memcmp(head, "OggS", 4) == 0) return true;
  if (n >= 3 && std::memcmp(head, "ID3", 3) == 0) return true;
  return n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;  // an MPEG frame
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own complaints on stderr when there is no sound card; the kit logs
// nothing. SDL loads the library itself, so it is only looked up, never loaded here.
void SilenceAlsa() {
  const char* driver = SDL_GetCurrentAudioDriver();
  if (!driver || SDL_strcmp(driver, "alsa") != 0) return;
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaError);
  dlclose(alsa);
}

bool OpenMixer() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SilenceAlsa();
  // No format changes allowed: SDL converts for the device, and every decoded sound is
  // in the mixer's own format.
  if (Mix_OpenAudioDevice(MixRate, AUDIO_S16SYS, MixChannels, 1024, nullptr, 0) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}
}  // namespace

void AudioStart() {
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  // Tests never touch a sound card. Without one the dummy driver keeps the clock, so
  // sounds still decode and still last their length.
  if (!kitTestMode) mixerOpen = OpenMixer();
  if (!mixerOpen) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    mixerOpen = OpenMixer();
  }
  if (mixerOpen && !kitTestMode) {
    Mix_HookMusic(DeviceCallback, nullptr);
    hooked = true;
  }
}

void AudioStop() {
  Stop(decoder);
  if (hooked) Mix_HookMusic(nullptr, nullptr);
  hooked = false;
  {
    std::lock_guard lock(soundLock);
    sounds.clear();
  }
  if (mixerOpen) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  mixerOpen = false;
  Mix_Quit();
}

void AudioRenderFrame() {
  constexpr int frames = MixRate / 60;
  const size_t at = testAudio.size();
  testAudio.resize(at + frames * MixChannels);
  std::lock_guard lock(soundLock);
  MixAll(testAudio.data() + at, frames);
}

int LoadSoundFile(const char* path, int voices, int) {
  if (!mixerOpen || !path || voices < 1) return -1;
  auto sound = std::make_unique<Sound>();
  sound->voices.resize(voices);
  if (!LooksLikeSound(path)) return -1;
  if (kitTestMode) {
    // Tests see every sound decoded at once, and a broken one fail here.
    FinishDecode(*sound, Decode(path));
    if (sound->frames == 0) return -1;
  } else {
    sound->pending = true;
    sound->path = path;
  }
  int handle;
  {
    std::lock_guard lock(soundLock);
    sounds.push_back(std::move(sound));
    handle = static_cast<int>(sounds.size()) - 1;
  }
  if (!kitTestMode)
    Post(decoder, [handle, file = std::string(path)] {
      std::vector<int16_t> samples = Decode(file.c_str());
      std::lock_guard lock(soundLock);
      Sound* s = Find(handle);
      // Not pending any more: a length asked for decoded it first.
      if (s && s->pending && FinishDecode(*s, std::move(samples))) Log(handle, false);
    });
  return handle;
}

int StartSound(int handle, int mode, int fromStart) {
  if (mode != PlayOnce && mode != PlayLoop) return -1;
  std::lock_guard lock(soundLock);
  Sound* s = Find(handle);
  if (!s || (s->frames == 0 && !s->pending)) return -1;
  const int64_t from = fromStart ? 0 : s->resumeAt;
  s->resumeAt = 0;
  StartVoice(*s, mode == PlayLoop, from, ++startOrder);
  Log(handle, true);
  return 0;
}

int HaltSound(int handle) {
  std::lock_guard lock(soundLock);
  Sound* s = Find(handle);
  if (!s) return -1;
  if (AnyVoiceActive(*s)) Log(handle, false);
  HaltVoices(*s);
  return 0;
}

int FreeSound(int handle, int) {
  std::unique_ptr<Sound> gone;
  {
    std::lock_guard lock(soundLock);
    if (!Find(handle)) return -1;
    if (AnyVoiceActive(*sounds[handle])) Log(handle, false);
    gone = std::move(sounds[handle]);
  }
  // A decoded track is tens of megabytes, and handing its pages back to the system takes
  // milliseconds: the decoder's thread releases them, not the frame loop (and never
  // under the lock the sound device waits on).
  if (!kitTestMode) Post(decoder, [released = std::shared_ptr<Sound>(std::move(gone))] {});
  return 0;
}

int IsSoundPlaying(int handle) {
  std::lock_guard lock(soundLock);
  const Sound* s = Find(handle);
  return s && AnyVoiceActive(*s) ? 1 : 0;
}

int GetSoundFrames(int handle) {
  // A sound still waiting for the background decoder is decoded here and now: the
  // answer must not depend on how far the decoder got, nor wait for the tracks ahead.
  std::string path;
  {
    std::lock_guard lock(soundLock);
    const Sound* s = Find(handle);
    if (!s) return 0;
    if (!s->pending) return static_cast<int>((s->frames * 60 + MixRate - 1) / MixRate);
    path = s->path;
  }
  std::vector<int16_t> samples = Decode(path.c_str());
  std::lock_guard lock(soundLock);
  Sound* s = Find(handle);
  if (!s) return 0;
  if (s->pending && FinishDecode(*s, std::move(samples))) Log(handle, false);
  return static_cast<int>((s->frames * 60 + MixRate - 1) / MixRate);
}

int SetSoundVolume(int volume, int handle) {
  std::lock_guard lock(soundLock);
  Sound* s = Find(handle);
  if (!s) return -1;
  s->volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
  s->gain = GainOfVolume(s->volume);
  return 0;
}

int SetLoopStart(int milliseconds, int handle) {
  std::lock_guard lock(soundLock);
  Sound* s = Find(handle);
  if (!s) return -1;
  s->loopStart = FrameAtMs(milliseconds, MixRate);
  return 0;
}

const std::vector<SoundEvent>& KitSoundLog() { return soundLog; }
void KitClearSoundLog() { soundLog.clear(); }
const std::vector<int16_t>& KitMixedAudio() { return testAudio; }
void KitClearMixedAudio() { testAudio.clear(); }
int KitAudioRate() { return MixRate; }
