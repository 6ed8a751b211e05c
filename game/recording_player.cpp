#include "game/recording_player.h"

#include <algorithm>
#include <array>
#include <set>

#include "game/game.h"
#include "game/recordings_list.h"
#include "game/unpresented_pass.h"
#include "platform/kit.h"
#include "shell/music.h"

namespace game {

using namespace shell;

namespace {

constexpr int Width = 640, Height = 480;

void PlainDrawing() {
  SetBlend(BlendNone, 0);
  SetTint(255, 255, 255);
  SetClip(0, 0, Width, Height);
}

std::array<int*, 4> Pictures(Snapshots& s) {
  return {&s.titleSnapshot, &s.entrySnapshot, &s.keyConfigSnapshot, &s.optionsSnapshot};
}

// A picture the game captured (opaque, the screen's size), copied through the back
// buffer: called only where the next picture is drawn from scratch.
int CopyPicture(int picture) {
  ClearTarget();
  PlainDrawing();
  DrawImage(0, 0, picture, 0);
  const int copy = MakeOffscreen(Width, Height, 0);
  CaptureTarget(0, 0, Width, Height, copy, 1);
  return copy;
}

void FreePictures(Walk& w) {
  for (int* picture : Pictures(w.game->snapshots))
    if (*picture != 0) FreeImage(*picture);
  if (w.game->wipe.oldPicture != 0) FreeImage(w.game->wipe.oldPicture);
}

void Keep(PlayerState& p, const Walk& w) {
  KeptGame k;
  k.pass = w.played;
  k.game = std::make_unique<Game>(*w.game);
  k.playback = w.playback;
  for (int* picture : Pictures(k.game->snapshots))
    if (*picture != 0 && !p.copies.count(*picture)) p.copies[*picture] = CopyPicture(*picture);
  p.kept.push_back(std::move(k));
}

// Only past the last kept game, and never inside a sweep, whose pictures are not kept.
void KeepIfDue(PlayerState& p, const Walk& w) {
  if (w.game->wipe.step < 0 && w.played >= p.kept.back().pass + p.keepEvery) Keep(p, w);
}

// The walk's game put back as it was kept; its own pictures go, and the kept ones come
// back as copies it owns, known as the pictures they copy.
void LoadKept(PlayerState& p, Walk& w, const KeptGame& k) {
  FreePictures(w);
  Game& g = *w.game;
  g = *k.game;
  for (int* picture : Pictures(g.snapshots)) {
    if (*picture == 0) continue;
    const int copy = p.copies.at(*picture);
    *picture = CopyPicture(copy);
    p.copies[*picture] = copy;
  }
  w.playback = k.playback;
  w.played = k.pass;
}

// One pass of the recording. False when the game ends there (or parts from its
// recording): that pass shows nothing, and the recording ends before it.
bool PlayOne(PlayerState& p, Walk& w, const Assets& a, PassMode mode) {
  KeepIfDue(p, w);
  if (!TakeRecordedPass(*w.game, p.recording, w.playback, w.played) ||
      !UnpresentedPass(*w.game, a, w.playback.raw, mode)) {
    p.end = std::min(p.end, w.played);
    return false;
  }
  ++w.played;
  return true;
}

// The second game, a few seconds of the recording a frame further from the last kept
// game, where the shown one is not: once it is through, every position is near one.
void PlayAhead(PlayerState& p, const Assets& a) {
  Walk& w = p.ahead;
  if (w.played >= p.end) return;
  if (w.played < p.kept.back().pass) LoadKept(p, w, p.kept.back());
  for (long i = 0; i < PlayerAheadPasses && w.played < p.end; ++i)
    if (!PlayOne(p, w, a, PassMode::Pictured)) return;
}

// The music as the game has it, heard while the player plays: started again where a
// jump or the passes played unheard changed it, halted while paused.
void SyncMusic(PlayerState& p, const Assets& a, const Music& before, bool jumped) {
  const Music& now = p.shown.game->music;
  if (p.paused) {
    ::HaltSound(before.musicHandle);
    ::HaltSound(now.musicHandle);
    p.musicOn = false;
    return;
  }
  const bool changed = jumped || before.musicHandle != now.musicHandle || before.musicState != now.musicState;
  if (p.musicOn && !changed) return;
  ::HaltSound(before.musicHandle);
  ResumeMusic(*p.shown.game, a);
  p.musicOn = true;
}

bool PressedOnce(const Input& in, int slot, int key) {
  for (int pad = 0; pad < PadSlots; ++pad)
    if (PadSlotCounter(in, pad, slot) == 1) return true;
  return in.keyCounters[key] == 1;
}

}  // namespace

bool OpenPlayer(PlayerState& p, const Assets& a, const std::string& path, std::string& error) {
  ClosePlayer(p);
  if (!ReadRecording(path, p.recording, error) || !StartPlayback(*p.shown.game, a, p.recording, error)) return false;
  p.musicOn = true;
  p.end = p.recording.passes;
  p.keepEvery = std::max(PlayerKeepEvery, p.end / PlayerMostKept + 1);
  Keep(p, p.shown);
  LoadKept(p, p.ahead, p.kept.front());
  SeekPlayer(p, a, 1);
  if (p.end < 1) {
    error = "the recording ends before anything is shown";
    ClosePlayer(p);
    return false;
  }
  return true;
}

void ClosePlayer(PlayerState& p) {
  ::HaltSound(p.shown.game->music.musicHandle);
  FreePictures(p.shown);
  FreePictures(p.ahead);
  std::set<int> copies;
  for (const auto& [picture, copy] : p.copies) copies.insert(copy);
  for (int copy : copies) FreeImage(copy);
  if (p.picture != 0) FreeImage(p.picture);
  // Field by field: the line stays as it was asked for.
  std::string().swap(p.recording.text);
  p.recording.start.clear();
  p.recording.passes = 0;
  p.shown = Walk{};
  p.ahead = Walk{};
  p.keepEvery = PlayerKeepEvery;
  p.end = 0;
  p.paused = false;
  p.speed = 1;
  p.target = -1;
  p.kept.clear();
  p.copies.clear();
  p.picture = 0;
  p.musicOn = false;
}

void SeekPlayer(PlayerState& p, const Assets& a, long position) {
  Walk& w = p.shown;
  p.target = -1;
  const Music before = w.game->music;
  bool jumped = false;
  for (int tries = 0; tries < 2; ++tries) {
    position = std::clamp(position, 1L, std::max(1L, p.end));
    const long last = position - 1;
    // The nearest kept game at or before the pass before it, unless the game is nearer.
    auto k = std::upper_bound(p.kept.begin(), p.kept.end(), last,
                              [](long pass, const KeptGame& kept) { return pass < kept.pass; });
    --k;  // the first is kept at 0
    if (w.played > last || k->pass > w.played) {
      LoadKept(p, w, *k);
      jumped = true;
    }
    bool going = true;
    while (going && w.played < last) going = PlayOne(p, w, a, PassMode::Pictured);
    if (going && PlayOne(p, w, a, PassMode::Shown)) {
      if (p.picture == 0) p.picture = MakeOffscreen(Width, Height, 0);
      CaptureTarget(0, 0, Width, Height, p.picture, 1);
      break;
    }
    // The game ended before the position: the last picture is the pass before.
    position = p.end;
    if (p.end < 1) return;
  }
  SyncMusic(p, a, before, jumped);
}

bool UpdatePlayer(PlayerState& p, const Input& in) {
  if (AnyCancelPressed(in) || in.keyCounters[KeyEsc] == 1) return false;
  const long at = p.target >= 0 ? p.target : p.shown.played;
  if (AnyDecidePressed(in)) {
    p.paused = !p.paused;
    p.speed = 1;
    if (!p.paused && p.shown.played >= p.end) p.target = 1;  // played to its end: again from the start
  }
  if (PressedOnce(in, SlotRight, KeyRight)) {
    if (p.paused) p.target = std::min(p.end, at + 1);
    else p.speed = p.speed >= PlayerTopSpeed ? 1 : p.speed * 2;
  }
  if (PressedOnce(in, SlotLeft, KeyLeft)) p.target = std::max(1L, at - PlayerBackPasses);
  if (PressedOnce(in, SlotUp, KeyUp)) p.target = std::min(p.end, (at / PassesPerMinute + 1) * PassesPerMinute);
  if (PressedOnce(in, SlotDown, KeyDown))
    p.target = std::max(1L, (at - 1) / PassesPerMinute * PassesPerMinute);
  return true;
}

void AdvancePlayer(PlayerState& p, const Assets& a) {
  if (p.target >= 0) {
    SeekPlayer(p, a, p.target);
  } else if (!p.paused && p.shown.played >= p.end) {
    p.paused = true;
    SyncMusic(p, a, p.shown.game->music, false);
  } else if (!p.paused) {
    SeekPlayer(p, a, std::min(p.end, p.shown.played + p.speed));
  }
  PlayAhead(p, a);
}

void DrawPlayer(const PlayerState& p, const Assets& a) {
  ClearTarget();
  PlainDrawing();
  DrawImage(0, 0, p.picture, 0);
  if (!p.line) return;
  SetBlend(BlendAlpha, 190);
  DrawRect(0, Height - 52, Width, Height, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 0);
  const unsigned white = MakeColor(255, 255, 255);
  const std::string at = PassesAsTime(p.shown.played), end = PassesAsTime(p.end);
  DrawTextF(10, Height - 50, white, "%s / %s", at.c_str(), end.c_str());
  DrawTextF(160, Height - 50, MakeColor(160, 160, 160), Say(Text::PlayerFrame, a.language), p.shown.played);
  if (p.paused)
    DrawTextF(330, Height - 50, MakeColor(255, 255, 100), "%s", Say(Text::PlayerPaused, a.language));
  else if (p.speed > 1)
    DrawTextF(330, Height - 50, MakeColor(100, 255, 100), Say(Text::PlayerSpeed, a.language), p.speed);
  SetTextSize(14);
  DrawTextF(10, Height - 22, MakeColor(200, 200, 200), "%s",
            Say(p.paused ? Text::PlayerStepHelp : Text::PlayerHelp, a.language));
  SetTextSize(22);
  PlainDrawing();
}

}  // namespace game
