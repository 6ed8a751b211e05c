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

// The values each of an effect's a, b and c may hold, by its kind.
struct EffectBounds {
  int lo[3], hi[3];
};
constexpr EffectBounds BoundsOf(EffectKind kind) {
  constexpr int any = INT32_MIN, most = INT32_MAX, handle = -1;
  constexpr int snapshot = static_cast<int>(Snapshot::Options);
  switch (kind) {
    case EffectKind::Sound:
    case EffectKind::HaltSound: return {{handle, any, any}, {most, most, most}};
    case EffectKind::Volume: return {{handle, 0, any}, {most, 255, most}};
    case EffectKind::PlayMusic: return {{0, any, any}, {static_cast<int>(Track::Match), most, most}};
    case EffectKind::StopMusic: break;
    // A screen (one of the enumeration's, see IsScene) and the title's menu entry or -1.
    case EffectKind::Handover: return {{0, -1, any}, {static_cast<int>(Scene::Quit), 3, most}};
    case EffectKind::Capture: return {{0, any, any}, {snapshot, most, most}};
    case EffectKind::Wipe: return {{0, 0, 0}, {snapshot, 1, 1}};
  }
  return {{any, any, any}, {most, most, most}};
}
constexpr bool IsScene(int scene) {
  return (scene >= static_cast<int>(Scene::Title) && scene <= static_cast<int>(Scene::KeyConfig)) ||
         scene == static_cast<int>(Scene::Quit);
}

// The fields, for match/describe.h.
template <class V>
void Describe(V& v, Effect& e) {
  v("kind", e.kind, 0, EffectKind::Wipe);
  const EffectBounds r = BoundsOf(e.kind);  // of the kind just described
  v("a", e.a, r.lo[0], r.hi[0]);
  v("b", e.b, r.lo[1], r.hi[1]);
  v("c", e.c, r.lo[2], r.hi[2]);
}
template <class V>
void Describe(V& v, Effects& e) {
  v("list", e.list);
  v("count", e.count, 0, Effects::Capacity);
}

}  // namespace shell
