#include "game/recording_player.h"

#include <algorithm>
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

void Keep(PlayerState& p) {
  KeptGame k;
  k.pass = p.played;
  k.game = std::make_unique<Game>(*p.game);
  k.playback = p.playback;
  for (int* picture : Pictures(k.game->snapshots))
    if (*picture != 0 && !p.copies.count(*picture)) p.copies[*picture] = CopyPicture(*picture);
  p.kept.push_back(std::move(k));
}

void KeepIfDue(PlayerState& p) {
  if (p.game->wipe.step < 0 && p.played >= p.kept.back().pass + PlayerKeepEvery) Keep(p);
}

// The game put back as it was kept; its own pictures go, and the kept ones come back as
// copies it owns (and frees as it replaces them), known as the pictures they copy.
void LoadKept(PlayerState& p, const KeptGame& k) {
  Game& g = *p.game;
  for (int* picture : Pictures(g.snapshots))
    if (*picture != 0) FreeImage(*picture);
  if (g.wipe.oldPicture != 0) FreeImage(g.wipe.oldPicture);
  g = *k.game;
  for (int* picture : Pictures(g.snapshots)) {
    if (*picture == 0) continue;
    const int copy = p.copies.at(*picture);
    *picture = CopyPicture(copy);
    p.copies[*picture] = copy;
  }
  p.playback = k.playback;
  p.played = k.pass;
}

// One pass of the recording. False when the game ends there (or parts from its
// recording): that pass shows nothing, and the recording ends before it.
bool PlayOne(PlayerState& p, const Assets& a, PassMode mode) {
  KeepIfDue(p);
  if (!TakeRecordedPass(*p.game, p.recording, p.playback, p.played) ||
      !UnpresentedPass(*p.game, a, p.playback.raw, mode)) {
    p.end = p.played;
    return false;
  }
  ++p.played;
  return true;
}

// The music as the game has it, heard while the player plays: started again where a
// jump or the passes played unheard changed it, halted while paused.
void SyncMusic(PlayerState& p, const Assets& a, const Music& before, bool jumped) {
  const Music& now = p.game->music;
  if (p.paused) {
    ::HaltSound(before.musicHandle);
    ::HaltSound(now.musicHandle);
    p.musicOn = false;
    return;
  }
  const bool changed = jumped || before.musicHandle != now.musicHandle || before.musicState != now.musicState;
  if (p.musicOn && !changed) return;
  ::HaltSound(before.musicHandle);
  ResumeMusic(*p.game, a);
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
  if (!ReadRecording(path, p.recording, error) || !StartPlayback(*p.game, a, p.recording, error)) return false;
  p.musicOn = true;
  p.end = p.recording.passes;
  Keep(p);
  SeekPlayer(p, a, 1);
  if (p.end < 1) {
    error = "the recording ends before anything is shown";
    ClosePlayer(p);
    return false;
  }
  return true;
}

void ClosePlayer(PlayerState& p) {
  Game& g = *p.game;
  ::HaltSound(g.music.musicHandle);
  for (int* picture : Pictures(g.snapshots))
    if (*picture != 0) FreeImage(*picture);
  if (g.wipe.oldPicture != 0) FreeImage(g.wipe.oldPicture);
  std::set<int> copies;
  for (const auto& [picture, copy] : p.copies) copies.insert(copy);
  for (int copy : copies) FreeImage(copy);
  if (p.shown != 0) FreeImage(p.shown);
  // Field by field: the line stays as it was asked for.
  std::string().swap(p.recording.text);
  p.recording.start.clear();
  p.recording.passes = 0;
  *p.game = Game{};
  p.playback = Playback{};
  p.played = p.end = 0;
  p.paused = false;
  p.speed = 1;
  p.target = -1;
  p.kept.clear();
  p.copies.clear();
  p.shown = 0;
  p.musicOn = false;
}

void SeekPlayer(PlayerState& p, const Assets& a, long position) {
  p.target = -1;
  const Music before = p.game->music;
  bool jumped = false;
  for (int tries = 0; tries < 2; ++tries) {
    position = std::clamp(position, 1L, std::max(1L, p.end));
    const long last = position - 1;
    // The nearest kept game at or before the pass before it, unless the game is nearer.
    auto k = std::upper_bound(p.kept.begin(), p.kept.end(), last,
                              [](long pass, const KeptGame& kept) { return pass < kept.pass; });
    --k;  // the first is kept at 0
    if (p.played > last || k->pass > p.played) {
      LoadKept(p, *k);
      jumped = true;
    }
    bool going = true;
    while (going && p.played < last) going = PlayOne(p, a, PassMode::Pictured);
    if (going && PlayOne(p, a, PassMode::Shown)) {
      if (p.shown == 0) p.shown = MakeOffscreen(Width, Height, 0);
      CaptureTarget(0, 0, Width, Height, p.shown, 1);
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
  const long at = p.target >= 0 ? p.target : p.played;
  if (AnyDecidePressed(in)) {
    p.paused = !p.paused;
    p.speed = 1;
    if (!p.paused && p.played >= p.end) p.target = 1;  // played to its end: again from the start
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
    return;
  }
  if (p.paused) return;
  if (p.played >= p.end) {
    p.paused = true;
    SyncMusic(p, a, p.game->music, false);
    return;
  }
  SeekPlayer(p, a, std::min(p.end, p.played + p.speed));
}

void DrawPlayer(const PlayerState& p, const Assets& a) {
  ClearTarget();
  PlainDrawing();
  DrawImage(0, 0, p.shown, 0);
  if (!p.line) return;
  SetBlend(BlendAlpha, 190);
  DrawRect(0, Height - 52, Width, Height, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 0);
  const unsigned white = MakeColor(255, 255, 255);
  const std::string at = PassesAsTime(p.played), end = PassesAsTime(p.end);
  DrawTextF(10, Height - 50, white, "%s / %s", at.c_str(), end.c_str());
  DrawTextF(190, Height - 50, MakeColor(160, 160, 160), "%ld", p.played);
  if (p.paused)
    DrawTextF(300, Height - 50, MakeColor(255, 255, 100), "%s", Say(Text::PlayerPaused, a.language));
  else if (p.speed > 1)
    DrawTextF(300, Height - 50, MakeColor(100, 255, 100), Say(Text::PlayerSpeed, a.language), p.speed);
  SetTextSize(14);
  DrawTextF(10, Height - 22, MakeColor(200, 200, 200), "%s",
            Say(p.paused ? Text::PlayerStepHelp : Text::PlayerHelp, a.language));
  SetTextSize(22);
  PlainDrawing();
}

}  // namespace game
