// A small sequencer: parts of notes on a beat grid, each played by one instrument,
// mixed to stereo. The song is an intro followed by a loop body; the player jumps from
// the end back to the loop start, so no note may ring across either point.
#pragma once
#include <string>
#include <vector>

#include "tools/assetgen/audio.h"

namespace assetgen {

enum class Instrument { Lead, Brass, Bass, Pad, Bell, Pluck, Kick, Snare, HatClosed, HatOpen, Crash, Tambourine };

struct Note {
  double beat, length;  // in beats from the start of the song
  float midi, velocity;
};

struct Part {
  Instrument instrument;
  float gain, pan;  // pan -1 left .. 1 right
  std::vector<Note> notes;
};

struct Song {
  double bpm;
  int introBeats, bodyBeats;
  int loopStartMs;
  std::vector<Part> parts;
};

// "C5:1 E5:.5 r:.5 G#5:2": notes with lengths in beats, r a rest; returns the beat after.
double AddMelody(Part& part, double beat, const std::string& text, float velocity = 1.0f);
// One bar of sixteen steps per pattern: x hit, o soft hit, . rest.
void AddDrums(Part& part, double beat, const std::string& pattern, float midi = 60);
// The notes of a chord name such as "C", "Am", "G7", "Dm7" or "E", root in the given octave.
std::vector<int> ChordNotes(const std::string& name, int octave);
// A line moved along the scale (semitone steps listed from the key's tonic) by degrees.
Part Harmonise(const Part& line, int degrees, int tonic, const std::vector<int>& scale, float gain, float pan);

Clip RenderSong(const Song& song);
// The sample the loop starts at, as the player computes it from the milliseconds.
size_t LoopStartSample(int loopStartMs);

// The two tunes of the game.
Song TitleSong();
Song MatchSong();

}  // namespace assetgen
