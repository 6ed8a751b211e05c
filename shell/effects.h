// What a screen's frame asks of the world outside its own record, in the order it
// asked: sounds, music, and the hand-over to another screen with its snapshot and
// wipe. The frame loop carries them out; a wipe holds back the rest until it ends,
// just as a sweep run inside the screen's frame would.
#pragma once

#include <cstdint>

namespace shell {

enum class Scene : int { Title = 0, Match = 1, Entry = 2, Options = 3, KeyConfig = 4, Quit = 100 };

// The remembered pictures of the screens a wipe sweeps in; Black brings in black.
enum class Snapshot : int { Black = 0, Title, Entry, KeyConfig, Options };

enum class Track : int { Title = 0, Match = 1 };

enum class EffectKind : uint8_t {
  Sound,      // a: handle; started once from its beginning
  HaltSound,  // a: handle
  Volume,     // a: handle, b: volume 0..255
  PlayMusic,  // a: Track
  StopMusic,
  Handover,   // a: Scene, b: the title menu entry to open on (-1: as it was)
  Capture,    // a: Snapshot that takes a picture of the back buffer as drawn so far
  Wipe,       // a: Snapshot swept in, b: transparent, c: from the right
};

struct Effect {
  EffectKind kind = EffectKind::Sound;  // every entry a known value, used or not: the state is hashed whole
  int a = 0, b = 0, c = 0;
};

// A frame's requests. More than any frame can make: four pads and the keyboard each
// moving a cursor, and every seat handing over.
struct Effects {
  static constexpr int Capacity = 64;
  Effect list[Capacity];
  int count = 0;
};

inline void Add(Effects& out, Effect e) {
  if (out.count < Effects::Capacity) out.list[out.count++] = e;
}
inline void PlaySound(Effects& out, int handle) { Add(out, {EffectKind::Sound, handle}); }
inline void HaltSound(Effects& out, int handle) { Add(out, {EffectKind::HaltSound, handle}); }
inline void SoundVolume(Effects& out, int handle, int volume) { Add(out, {EffectKind::Volume, handle, volume}); }
inline void PlayMusic(Effects& out, Track track) { Add(out, {EffectKind::PlayMusic, static_cast<int>(track)}); }
inline void StopMusic(Effects& out) { Add(out, {EffectKind::StopMusic}); }
inline void HandOver(Effects& out, Scene next, int titleCursor = -1) {
  Add(out, {EffectKind::Handover, static_cast<int>(next), titleCursor});
}
inline void Capture(Effects& out, Snapshot into) { Add(out, {EffectKind::Capture, static_cast<int>(into)}); }
inline void Wipe(Effects& out, Snapshot in, int transparent, int fromRight) {
  Add(out, {EffectKind::Wipe, static_cast<int>(in), transparent, fromRight});
}

// The fields, for match/describe.h.
template <class V>
void Describe(V& v, Effect& e) {
  v("kind", e.kind);
  v("a", e.a);
  v("b", e.b);
  v("c", e.c);
}
template <class V>
void Describe(V& v, Effects& e) {
  v("list", e.list);
  v("count", e.count);
}

}  // namespace shell
