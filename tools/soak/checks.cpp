/*
 * Judges one pass of the frame loop by setting the game it left behind, the kit's test counters
 * and the facts of the pass against what the Watch kept from before. The tracks are measured and
 * the picture count taken at the start; then each pass goes NotePassStart, the pass itself,
 * CheckPass, NotePassEnd. Each check returns an empty string when its rule holds and a sentence
 * naming the first break otherwise. CheckPass hands on the first such sentence, so the game is
 * read and never changed here.
 */
#include "tools/soak/checks.h"

#include <cstdio>
#include <set>

#include "platform/kit.h"
#include "platform/kit_test.h"
#include "present/match_scene.h"
#include "shell/asset_table.h"
#include "shell/music.h"

namespace soak {

using namespace shell;
using game::Game;

namespace {

// The three values arrive as long whatever the caller had, so a format may use only %ld, %lx and
// the like. Values the format does not name are ignored, and text past 199 characters is cut.
std::string Say(const char* format, long a = 0, long b = 0, long c = 0) {
  char line[200];
  std::snprintf(line, sizeof line, format, a, b, c);
  return line;
}

// Loads the track only to measure it and frees it at once, so no handle stays behind. A track that
// does not load gives 0, and CheckMusic then leaves out its rules on which track is due.
int TrackFrames(MusicFile track) {
  const int handle = LoadSoundFile(track.path, 1, -1);
  if (handle == -1) return 0;
  const int frames = GetSoundFrames(handle);
  FreeSound(handle, 0);
  return frames;
}

bool Menu(Scene s) { return s == Scene::Title || s == Scene::Entry || s == Scene::Options || s == Scene::KeyConfig; }

// The end is reached by Esc on the title or by the exit entry, whose sweep to black
// runs in it; the pass after that ends the program.
std::string CheckScene(const Watch& w, const Game& g, const PassFacts& f) {
  // Once the end scene is there at the start of a pass with no sweep left to run, that very pass
  // has to end the program. While the sweep still runs, going on is right.
  if (w.sceneBefore == Scene::Quit && !w.sweepBefore && !f.ended) return "the program went on after its end";
  if (Menu(g.scene) || g.scene == Scene::Match || g.scene == Scene::Quit) return {};
  return Say("scene %ld is no scene", static_cast<long>(g.scene));
}

std::string CheckReadBack(const PassFacts& f) {
  // The whole readings are compared first; the fields after that only find out which part to name.
  if (!f.read || f.raw == f.expected) return {};
  for (int p = 0; p < PadSlots; ++p)
    if (f.raw.pads[p] != f.expected.pads[p])
      return Say("pad slot %ld reads %#lx, the pad there holds %#lx", p + 1, f.raw.pads[p], f.expected.pads[p]);
  if (f.raw.padCount != f.expected.padCount)
    return Say("%ld pads counted, %ld plugged into slots", f.raw.padCount, f.expected.padCount);
  if (f.raw.padSlotsUsed != f.expected.padSlotsUsed)
    return Say("pad slots %#lx seen in use, %#lx plugged", f.raw.padSlotsUsed, f.expected.padSlotsUsed);
  if (f.raw.keys != f.expected.keys) return Say("keys read %#lx, held %#lx", f.raw.keys, f.expected.keys);
  // Pads, counts, slots and keys all matched by here and yet the readings differ, which leaves the
  // close request. A new field in RawInput needs its own test above, or its difference is reported
  // as this one.
  return "the window-close request was not read";
}

// A counter is one more than before while its input is down and 0 once up; a pass
// inside a sweep reads nothing and changes nothing.
std::string CheckCounters(const Watch& w, const Game& g, const PassFacts& f) {
  if (f.ended) return {};
  const Input& now = g.input;
  const Input& was = w.before;
  for (int i = 0; i < GameKeyCount; ++i) {
    const int key = GameKeys[i];
    // A counter at 4 must become 5 with its key down, 0 with it up, and stay 4 when the pass read
    // nothing. Bit i of the reading belongs to GameKeys[i], while the counters are indexed by the
    // key code itself.
    const int want = !f.read ? was.keyCounters[key] : (f.raw.keys >> i & 1u) ? was.keyCounters[key] + 1 : 0;
    if (now.keyCounters[key] != want)
      return Say("key %#lx counter %ld, expected %ld", key, now.keyCounters[key], want);
  }
  for (int p = 0; p < PadSlots; ++p)
    for (int i = 0; i < PadInputCount; ++i) {
      const int want = !f.read ? was.padCounters[p][i] : (f.raw.pads[p] & PadInputBits[i]) ? was.padCounters[p][i] + 1 : 0;
      // There are four values to report and Say takes three, so the sentence is joined from two.
      if (now.padCounters[p][i] != want)
        return Say("pad %ld input %ld counter off", p + 1, i) + Say(": %ld, expected %ld", now.padCounters[p][i], want);
    }
  if (f.read && now.connectedPads != f.raw.padCount)
    return Say("%ld pads connected in the game, %ld read", now.connectedPads, f.raw.padCount);
  if (!f.read && now.connectedPads != was.connectedPads) return "the pad count changed in a sweep";
  return {};
}

// One present per pass, none in the pass that ends; a sixtieth of a second of sound
// mixed for each.
std::string CheckPresents(const Watch& w, const PassFacts& f) {
  const long presents = KitFrameCount() - w.framesBefore;
  if (presents != (f.ended ? 0 : 1)) return Say("%ld presents in one pass", presents);
  const long samples = static_cast<long>(KitMixedAudio().size());
  // At a rate of 48000 one present wants 1 * 2 * 48000 / 60 = 1600 samples, and a pass without a
  // present wants 0. The whole buffer is counted, so it must hold the sound of this pass alone.
  const long want = presents * 2 * KitAudioRate() / 60;
  if (samples != want) return Say("%ld samples mixed for %ld presents, expected %ld", samples, presents, want);
  return {};
}

// Exactly the loaded pictures, the snapshots taken and a running sweep's old picture.
std::string CheckPictures(const Watch& w, const Game& g) {
  // A set, because a sweep's old picture may also be one of the snapshots and must then count
  // once. With snapshots 50 and 51 and a sweep from 51, two pictures are expected on top of the
  // base count.
  std::set<int> expected;
  for (int s : {g.snapshots.titleSnapshot, g.snapshots.entrySnapshot, g.snapshots.keyConfigSnapshot,
                g.snapshots.optionsSnapshot})
    if (s != 0) expected.insert(s);
  if (g.wipe.step >= 0) expected.insert(g.wipe.oldPicture);
  for (int h : expected)
    if (GetImageSize(h, nullptr, nullptr) != 0) return Say("picture %ld is held but not live", h);
  // The incoming picture is not added to the set. It has to be among the base pictures or the
  // snapshots already, or the total below comes out one too high.
  if (g.wipe.step >= 0 && g.wipe.newPicture != 0 && GetImageSize(g.wipe.newPicture, nullptr, nullptr) != 0)
    return Say("the sweep brings in picture %ld, which is gone", g.wipe.newPicture);
  const long live = KitLiveImageCount();
  const long want = w.baseImages + static_cast<long>(expected.size());
  if (live != want) return Say("%ld pictures live, expected %ld", live, want);
  return {};
}

// The title track plays on every screen but the match; the match track only from one
// second into play to the finish.
std::string CheckMusic(const Watch& w, const Game& g, const PassFacts& f) {
  const Music& m = g.music;
  if (m.musicState != MusicNone && m.musicState != MusicLoaded && m.musicState != MusicPlaying)
    return Say("music state %ld", m.musicState);
  int frames = 0;
  if (m.musicState == MusicPlaying) {
    frames = GetSoundFrames(m.musicHandle);
    if (frames <= 0) return Say("music plays from handle %ld, which holds no sound", m.musicHandle);
    if (IsSoundPlaying(m.musicHandle) != 1) return Say("music handle %ld is not playing", m.musicHandle);
  }
  // Without both lengths nothing can be said about which track is due, so only the state and the
  // handle have been checked by then.
  if (f.ended || w.titleTrackFrames == 0 || w.matchTrackFrames == 0) return {};
  const bool distinct = TracksDistinct(w);
  if (g.scene != Scene::Match) {
    // Covers the one pass in which the entry stops the music for a match and still ends up on the
    // title. In the passes after it, menusSilent carries the excuse.
    const bool startedAndLeft = w.sceneBefore == Scene::Entry && w.musicBefore == MusicPlaying && g.scene == Scene::Title;
    if (m.musicState == MusicNone && (w.menusSilent || startedAndLeft)) return {};
    if (m.musicState != MusicPlaying) return Say("no music on scene %ld", static_cast<long>(g.scene));
    if (distinct && frames != w.titleTrackFrames) return Say("the match track plays on scene %ld", static_cast<long>(g.scene));
    return {};
  }
  const int frame = g.match.matchFrame;
  // The comparison is strict: at MusicStartFrame itself there must still be no music, and one
  // frame later it must play.
  const bool due = g.matchScene.matchCountdown == 0 && frame > present::MusicStartFrame && !match::Finished(g.match);
  if (due && m.musicState != MusicPlaying) return Say("no match music at match frame %ld", frame);
  // Outside that stretch a track that is merely loaded is a break too.
  if (!due && m.musicState != MusicNone)
    return Say("music state %ld at match frame %ld, countdown %ld", m.musicState, frame, g.matchScene.matchCountdown);
  if (due && distinct && frames != w.matchTrackFrames) return "the title track plays in the match";
  return {};
}

// Every sound started is a sound effect or the track now playing.
std::string CheckSoundLog(const Game& g, const Assets& a) {
  const std::set<int> effects = {a.cancelSound, a.cursorSound, a.decideSound, a.crystalSound, a.signalSound,
                                 a.alarmSound, a.whistleSound, a.fanfareSound, a.eventSound};
  for (const SoundEvent& e : KitSoundLog()) {
    if (e.frame > KitFrameCount()) return Say("a sound logged in frame %ld, after the last present", e.frame);
    // Stops are passed over; only starts have to be accounted for.
    if (!e.start || effects.count(e.sound) != 0) continue;
    // The handle is compared with the music as the pass left it, not as it was when the sound
    // started.
    if (e.sound != g.music.musicHandle || g.music.musicState != MusicPlaying)
      return Say("sound %ld started, neither an effect nor the track playing", e.sound);
  }
  return {};
}

// Points on the edges count as inside.
bool Inside(float x, float y) {
  return x >= match::ArenaLeft && x <= match::ArenaMaxX && y >= match::ArenaTop && y <= match::ArenaMaxY;
}

std::string CheckMatch(const Game& g) {
  // The match is set up on the scene's first pass, not in the pass that hands over.
  if (g.scene != Scene::Match || g.matchScene.matchCountdown == present::CountdownFrames) return {};
  const match::Match& m = g.match;
  // Both ends are allowed, so a match standing at its time limit passes.
  if (m.matchFrame < 0 || m.matchFrame > m.settings.timeLimit)
    return Say("match frame %ld outside 0..%ld", m.matchFrame, m.settings.timeLimit);
  // Fewer than two seats can take part: presses later in the entry's start frame may
  // still make seats leave.
  for (int s = 0; s < match::SeatCount; ++s) {
    const match::PlayerSlot& seat = m.players[s];
    const int part = static_cast<int>(seat.participation);
    if (part < 0 || part > 2) return Say("seat %ld participation %ld", s + 1, part);
    // The most a seat can score is one point for each cell of the grid.
    if (m.scores[s] < 0 || m.scores[s] > match::GridSize * match::GridSize)
      return Say("seat %ld scores %ld", s + 1, m.scores[s]);
    // Seats that take no part still had their participation and score checked; their leader and
    // units are not looked at.
    if (!match::TakesPart(seat)) continue;
    // Say prints whole numbers, so the fraction is dropped: a leader just past an edge can be
    // reported with the edge's own value.
    if (!Inside(seat.leaderX, seat.leaderY))
      return Say("seat %ld's leader at %ld,%ld, outside the arena", s + 1, static_cast<long>(seat.leaderX),
                 static_cast<long>(seat.leaderY));
    for (const match::Unit& u : seat.units) {
      // An owner of -1 is accepted as well as the seat itself. Units without hit points may lie
      // anywhere.
      if (u.owner != -1 && u.owner != s) return Say("a unit of seat %ld owned by %ld", s + 1, u.owner);
      if (u.hp > 0 && !Inside(u.x, u.y))
        return Say("a unit of seat %ld at %ld,%ld, outside the arena", s + 1, static_cast<long>(u.x), static_cast<long>(u.y));
    }
  }
  return {};
}

}  // namespace

void StartWatch(Watch& w, const Game&) {
  w.titleTrackFrames = TrackFrames(files::TitleMusic);
  w.matchTrackFrames = TrackFrames(files::MatchMusic);
}

// CheckPictures adds the snapshots to this count, so taking it while one is live would make every
// later pass seem a picture short.
void NoteProgramStart(Watch& w) { w.baseImages = KitLiveImageCount(); }

void NotePassStart(Watch& w, const Game& g) {
  // A copy, since the pass moves the counters on in place and CheckCounters needs both the old and
  // the new ones.
  w.before = g.input;
  w.framesBefore = KitFrameCount();
  w.sceneBefore = g.scene;
  w.sweepBefore = g.wipe.step >= 0;
  w.musicBefore = g.music.musicState;
}

// Has to come after CheckPass, which reads menusSilent as the pass before left it; set earlier,
// the flag would excuse the very silence being checked. True comes back only in the pass where the
// silence begins, not while it lasts.
bool NotePassEnd(Watch& w, const Game& g) {
  const bool was = w.menusSilent;
  w.menusSilent = g.scene != Scene::Match && g.music.musicState == MusicNone;
  return w.menusSilent && !was;
}

bool TracksDistinct(const Watch& w) { return w.titleTrackFrames != w.matchTrackFrames; }

std::string CheckPass(const Watch& w, const Game& g, const Assets& a, const PassFacts& f) {
  // The list is built before the loop starts, so all the checks run on every pass, even when the
  // first one fails. Their order only decides which break is reported.
  for (const std::string& broke : {CheckScene(w, g, f), CheckReadBack(f), CheckCounters(w, g, f), CheckPresents(w, f),
                                   CheckPictures(w, g), CheckMusic(w, g, f), CheckSoundLog(g, a), CheckMatch(g)})
    if (!broke.empty()) return broke;
  return {};
}

}  // namespace soak
