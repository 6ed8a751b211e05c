// The two tunes: festive title music at 120 beats per minute (two bars of intro), and
// driving match music at 140 (four bars of intro). Both loop on whole bars.
#include <string>
#include <vector>

#include "shell/asset_table.h"
#include "tools/assetgen/music.h"

namespace assetgen {

namespace {

// MakeBand fills these members by position, so the order here and the order of its rows must
// change together.
struct Band {
  Part lead, counter, bass, pad, bell, pluck, kick, snare, hat, openHat, crash, tamb;
};

// Each row sets one part's instrument and mix levels and leaves its note list empty. The caller
// picks just the lead's voice; the song functions then append notes to the parts.
Band MakeBand(Instrument leadVoice) {
  return {{leadVoice, 0.34f, -0.1f, {}},         {Instrument::Lead, 0.2f, 0.35f, {}},
          {Instrument::Bass, 0.5f, 0.0f, {}},     {Instrument::Pad, 0.16f, 0.0f, {}},
          {Instrument::Bell, 0.12f, 0.45f, {}},   {Instrument::Pluck, 0.14f, -0.45f, {}},
          {Instrument::Kick, 0.75f, 0.0f, {}},    {Instrument::Snare, 0.42f, 0.05f, {}},
          {Instrument::HatClosed, 0.16f, 0.3f, {}}, {Instrument::HatOpen, 0.12f, 0.3f, {}},
          {Instrument::Crash, 0.17f, -0.25f, {}}, {Instrument::Tambourine, 0.12f, -0.35f, {}}};
}

// The parts are copied into the list, so a song calls this after its last note is added; notes put
// in the band later would not reach the song.
std::vector<Part> Parts(Band& b) {
  return {b.lead, b.counter, b.bass, b.pad, b.bell, b.pluck, b.kick, b.snare, b.hat, b.openHat, b.crash, b.tamb};
}

// All the chord's notes share one start and length, so they sound together. `len` is in beats, and
// a value below the chord's slot leaves a gap before the next one.
void Chord(Part& p, double beat, double len, const std::string& name, int octave, float vel = 1.0f) {
  for (int n : ChordNotes(name, octave)) p.notes.push_back({beat, len, float(n), vel});
}

// Bass lines from the chord's root: bouncing octaves, walking, driving eighths or held.
enum class BassStyle { Bounce, Walk, Drive, Hold };
// Takes the root and the fifth from the chord and writes `beats` beats of bass from `beat` on.
// Other chord notes are not used, so a minor chord gets the same line as a major one.
void Bass(Part& p, double beat, const std::string& chord, BassStyle style, double beats = 4) {
  int r = ChordNotes(chord, 2)[0], fifth = ChordNotes(chord, 2)[2];
  // Roots above 45 (A2) drop an octave. The fifth drops with them, which keeps its distance above
  // the root.
  if (r > 45) r -= 12, fifth -= 12;  // keep the bass low
  // `b` counts beats from the start of the line: whole beats for Walk, half beats for the rest.
  // `i` is the number of half beats, so the patterns below repeat every two or four of them.
  for (double b = 0; b < beats; b += style == BassStyle::Walk ? 1.0 : 0.5) {
    int i = int(b * 2);
    switch (style) {
      // Four half beats give root, octave, fifth, octave.
      case BassStyle::Bounce: p.notes.push_back({beat + b, 0.45, float(i % 2 ? r + 12 : (i % 4 == 2 ? fifth : r)), 1}); break;
      case BassStyle::Walk: {
        const int steps[4] = {r, fifth, r + 12, fifth};
        p.notes.push_back({beat + b, 0.9, float(steps[int(b) % 4]), 1});
        break;
      }
      // Three roots, then a jump up an octave on every fourth half beat. The notes between the
      // beats are softer, which gives the pulse its accent.
      case BassStyle::Drive: p.notes.push_back({beat + b, 0.4, float(i % 4 == 3 ? r + 12 : r), i % 2 ? 0.8f : 1.0f}); break;
      // One note covers 95% of the length, 3.325 beats out of 3.5. Setting `b` to `beats` then
      // ends the loop, or the note would be added again each half beat.
      case BassStyle::Hold: p.notes.push_back({beat, beats * 0.95, float(r), 1}), b = beats; break;
    }
  }
}

// A rising and falling run over the chord, one note per step.
void Arpeggio(Part& p, double beat, const std::string& chord, int octave, double step, double beats, float vel) {
  std::vector<int> n = ChordNotes(chord, octave);
  // Eight steps climb from the root to the fifth an octave up and come back, ending on the third
  // so that the next round starts on the root. Just the first three chord notes are used: the
  // seventh of G7 is not played.
  std::vector<int> cycle = {n[0], n[1], n[2], n[0] + 12, n[2] + 12, n[0] + 12, n[2], n[1]};
  // Each start is worked out from `i`, so no rounding error builds up. Over four beats a step of
  // 0.5 plays the cycle once, and 0.25 plays it twice.
  for (int i = 0; double(i) * step < beats; ++i) p.notes.push_back({beat + i * step, step * 0.9, float(cycle[i % 8]), vel});
}

}  // namespace

// Beats 0 to 8 are the intro, 8 to 40 section A and 40 to 72 section B, which makes the 64 beats
// of loop. The loop start in milliseconds comes from the asset table and is not worked out here,
// so a new tempo or intro length does not move it.
Song TitleSong() {
  Song song{120, 8, 64, shell::files::TitleMusic.loopStartMs, {}};
  Band b = MakeBand(Instrument::Brass);
  // Intro: a rising call and a dominant answer, then a breath before the loop.
  AddMelody(b.lead, 0, "G4:.5 C5:.5 E5:.5 G5:.5 C6:1.5 r:.5 A5:.5 G5:.5 F5:.5 D5:.5 B4:.5 D5:.5 G5:.75 r:.25");
  Chord(b.pad, 0, 3.5, "C", 4), Chord(b.pad, 4, 3.5, "G7", 3);
  Bass(b.bass, 0, "C", BassStyle::Hold, 3.5), Bass(b.bass, 4, "G", BassStyle::Walk, 4);
  // A drum pattern has sixteen characters for a bar of four beats, so each character is a quarter
  // of a beat and this kick falls on beats one and three.
  AddDrums(b.kick, 0, "x.......x.......");
  b.crash.notes.push_back({0, 1, 60, 0.8f});
  AddDrums(b.snare, 4, "........o.o.xxxx");
  AddDrums(b.hat, 0, "x.x.x.x.x.x.x.x.");
  AddDrums(b.hat, 4, "x.x.x.x.........");

  // One chord per bar. The melody strings below are split the same way, one row to a bar; each row
  // must add up to four beats, or all later notes slide against the chords.
  const std::vector<std::string> chordsA = {"C", "Am", "F", "G", "C", "Am", "F", "C"};
  const std::vector<std::string> chordsB = {"F", "G", "Em", "Am", "F", "G", "Dm7", "G7"};
  // Section A: the bouncy tune with off-beat stabs.
  double a = 8;
  AddMelody(b.lead, a,
            "E5:.5 G5:.5 C6:.75 B5:.25 A5:.5 G5:.5 E5:1 "
            "A4:.5 C5:.5 E5:.5 A5:.5 G5:1 E5:1 "
            "F5:.5 A5:.5 C6:.5 A5:.5 G5:.5 F5:.5 A5:1 "
            "G5:1.5 D5:.5 B4:1 D5:1 "
            "E5:.5 G5:.5 C6:.75 B5:.25 A5:.5 G5:.5 E6:1 "
            "D6:.5 C6:.5 A5:.5 E5:.5 G5:1.5 r:.5 "
            "F5:.5 A5:.5 C6:.5 F6:.5 D6:.5 B5:.5 G5:.5 B5:.5 "
            "C6:1.5 G5:.5 C6:1 r:1");
  // Section B: a singing line with bells, a walking bass and a fuller beat.
  double bb = a + 32;
  AddMelody(b.lead, bb,
            "A5:1.5 G5:.5 F5:1 C5:1 "
            "D5:.5 E5:.5 F5:.5 G5:.5 B5:2 "
            "G5:1.5 E5:.5 B4:1 E5:1 "
            "C6:1 B5:.5 A5:.5 E5:2 "
            "F5:.5 G5:.5 A5:1 C6:1 A5:1 "
            "B5:1 D6:1 G6:1 F6:.5 E6:.5 "
            "D6:1 C6:.5 A5:.5 F5:1 A5:1 "
            "G5:.5 A5:.5 B5:.5 D6:.5 F6:.5 D6:.5 B5:.5 G5:.25 r:.25");
  // The second half of A gets a counter line a third below.
  Part third = Harmonise(b.lead, -2, 60, {0, 2, 4, 5, 7, 9, 11}, 0.18f, 0.35f);
  // The harmony is made for the whole lead, but the counter part takes just the last four bars of
  // each section: beats 24 to 40 and 56 to 72. The upper bounds are exclusive, so the first note
  // of B stays unharmonised.
  for (const Note& n : third.notes)
    if ((n.beat >= a + 16 && n.beat < a + 32) || (n.beat >= bb + 16 && n.beat < bb + 32)) b.counter.notes.push_back(n);
  b.counter.instrument = Instrument::Lead;
  for (int bar = 0; bar < 8; ++bar) {
    double t = a + bar * 4;
    // The stabs fall halfway between the beats, where the kick and snare leave room.
    for (double off : {0.5, 1.5, 2.5, 3.5}) Chord(b.pad, t + off, 0.3, chordsA[bar], 4, 0.9f);
    // The melody of this bar moves from the notes of F to those of G halfway through, so the bass
    // changes root after two beats.
    if (bar == 6) {
      Bass(b.bass, t, "F", BassStyle::Bounce, 2), Bass(b.bass, t + 2, "G", BassStyle::Bounce, 2);
    } else {
      Bass(b.bass, t, chordsA[bar], BassStyle::Bounce);
    }
    AddDrums(b.kick, t, "x.......x.......");
    AddDrums(b.snare, t, bar == 7 ? "....x.......x.xx" : "....x.......x...");
    AddDrums(b.hat, t, "x.x.x.x.x.x.x.x.");
    AddDrums(b.tamb, t, "..x...x...x...x.");
  }
  b.crash.notes.push_back({a, 1, 60, 1});
  for (int bar = 0; bar < 8; ++bar) {
    double t = bb + bar * 4;
    Chord(b.pad, t, 3.8, chordsB[bar], 4, 0.8f);
    Bass(b.bass, t, chordsB[bar], BassStyle::Walk);
    Arpeggio(b.bell, t, chordsB[bar], 5, 0.5, 4, 0.8f);
    AddDrums(b.kick, t, "x.....x.x.......");
    AddDrums(b.snare, t, bar == 7 ? "....x...x.x.xxxx" : "....x.......x..o");
    AddDrums(b.hat, t, "xoxoxoxoxoxoxo..");
    // The open hat sounds in the gap that the closed hat's pattern leaves at the end of the bar.
    AddDrums(b.openHat, t, "..............x.");
    AddDrums(b.tamb, t, "x.x.x.x.x.x.x.x.");
  }
  b.crash.notes.push_back({bb, 1, 60, 0.9f});
  b.crash.notes.push_back({bb + 16, 1, 60, 0.8f});
  song.parts = Parts(b);
  return song;
}

// The intro fills beats 0 to 16, then come four sections of 32 beats: A at 16, A again at 48, B at
// 80 and C at 112. They end at 144, which is 16 plus the 128 beats of loop.
Song MatchSong() {
  Song song{140, 16, 128, shell::files::MatchMusic.loopStartMs, {}};
  Band b = MakeBand(Instrument::Lead);
  b.lead.gain = 0.3f;
  // Natural minor as semitones above the root; the harmony in the second pass of A uses it with
  // root 57 (A3).
  const std::vector<int> minor = {0, 2, 3, 5, 7, 8, 10};
  // Intro: the bass pulse alone, then the beat and a teaser of the riff.
  const std::vector<std::string> introChords = {"Am", "Am", "F", "G"};
  // The layers enter bar by bar: bass and hat first, a soft pad in the second bar, kick and lead
  // in the third, and a snare roll in the fourth.
  for (int bar = 0; bar < 4; ++bar) {
    double t = bar * 4;
    Bass(b.bass, t, introChords[bar], BassStyle::Drive);
    AddDrums(b.hat, t, bar < 2 ? "x.xxx.xxx.xxx.xx" : "xoxoxoxoxoxoxoxo");
    if (bar >= 2) AddDrums(b.kick, t, "x...x...x...x...");
    if (bar >= 1) Chord(b.pad, t, 3.8, introChords[bar], 4, bar == 1 ? 0.5f : 0.8f);
  }
  AddDrums(b.snare, 12, "o.o.o.o.xoxoxxxx");
  AddMelody(b.lead, 8, "E5:.5 A5:.5 B5:.5 C6:.5 B5:.5 A5:.5 G5:.5 E5:.5 D5:.5 E5:.5 G5:.5 A5:.5 B5:1 r:1", 0.9f);

  const std::string riff =
      "A5:.75 E5:.25 A5:.5 B5:.5 C6:.5 B5:.5 A5:.5 E5:.5 "
      "F5:.75 C5:.25 F5:.5 G5:.5 A5:1 G5:.5 F5:.5 "
      "G5:.75 D5:.25 G5:.5 A5:.5 B5:.5 D6:.5 B5:.5 G5:.5 "
      "E5:1.5 B4:.5 E5:.5 G5:.5 B5:1 "
      "A5:.75 E5:.25 A5:.5 B5:.5 C6:.5 D6:.5 E6:1 "
      "F6:.5 E6:.5 C6:.5 A5:.5 C6:1 A5:1 "
      "B5:.5 C6:.5 D6:.5 B5:.5 G5:.5 A5:.5 B5:1 "
      "G#5:1.5 B5:.5 E6:1 r:1";
  const std::vector<std::string> chordsA = {"Am", "F", "G", "Em", "Am", "F", "G", "E"};
  // A, then A again with a harmony line and busier drums.
  for (int pass = 0; pass < 2; ++pass) {
    double s = 16 + pass * 32;
    // The riff goes to a scratch part first, so that the harmony below is made from this pass
    // alone. Harmonising `b.lead` would also bring in the intro and the first pass.
    Part line{Instrument::Lead, 0, 0, {}};
    AddMelody(line, s, riff);
    b.lead.notes.insert(b.lead.notes.end(), line.notes.begin(), line.notes.end());
    if (pass == 1)
      for (const Note& n : Harmonise(line, -2, 57, minor, 0, 0).notes) b.counter.notes.push_back(n);
    for (int bar = 0; bar < 8; ++bar) {
      double t = s + bar * 4;
      Bass(b.bass, t, chordsA[bar], BassStyle::Drive);
      // The first pass holds each chord for nearly the whole bar; the second plays three short
      // stabs, at 0, 1.5 and 3 beats.
      if (pass == 0) Chord(b.pad, t, 3.8, chordsA[bar], 4, 0.7f);
      else for (double off : {0.0, 1.5, 3.0}) Chord(b.pad, t + off, 0.6, chordsA[bar], 4, 0.9f);
      AddDrums(b.kick, t, "x...x...x...x...");
      AddDrums(b.snare, t, bar == 7 ? "....x.......xxxx" : "....x.......x...");
      AddDrums(b.hat, t, pass ? "xxoxxxoxxxoxxxox" : "x.x.x.x.x.x.x.x.");
      AddDrums(b.openHat, t, "..x...x...x...x.");
    }
    b.crash.notes.push_back({s, 1, 60, 1});
  }
  // B: a soaring line over arpeggios, the snare on the third beat for a wider feel.
  double sb = 80;
  AddMelody(b.lead, sb,
            "C6:2 A5:1 C6:1 D6:2 B5:1 G5:1 E6:3 D6:.5 C6:.5 A5:4 "
            "C6:1 D6:1 E6:1 F6:1 G6:2 F6:1 D6:1 E6:2 D6:1 B5:1 G#5:2 B5:1 E6:.75 r:.25");
  const std::vector<std::string> chordsB = {"F", "G", "Am", "Am", "F", "G", "E", "E"};
  // F, G, Am and Am, then F, G, E and E: the last chord of each half lasts two bars, under the
  // long notes of the melody.
  for (int bar = 0; bar < 8; ++bar) {
    double t = sb + bar * 4;
    Bass(b.bass, t, chordsB[bar], BassStyle::Drive);
    Chord(b.pad, t, 3.8, chordsB[bar], 4, 0.8f);
    Arpeggio(b.pluck, t, chordsB[bar], 4, 0.25, 4, 0.9f);
    AddDrums(b.kick, t, "x.....x...x.....");
    AddDrums(b.snare, t, bar == 7 ? "........x.xxxxxx" : "........x.......");
    AddDrums(b.hat, t, "x.xxx.xxx.xxx.xx");
    AddDrums(b.tamb, t, "..x...x...x...x.");
  }
  b.crash.notes.push_back({sb, 1, 60, 1});
  // C: a call-and-answer tune, the beat stripped back and built up again into the loop.
  double sc = 112;
  AddMelody(b.lead, sc,
            "E5:.5 E5:.5 G5:.5 E5:.5 C6:1 B5:1 "
            "D5:.5 D5:.5 G5:.5 D5:.5 B5:1 A5:1 "
            "C5:.5 E5:.5 A5:.5 C6:.5 B5:.5 A5:.5 E5:1 "
            "F5:.5 A5:.5 C6:.5 F6:.5 E6:1 C6:1 "
            "G5:.5 C6:.5 E6:.5 C6:.5 G6:1 E6:1 "
            "D6:.5 G6:.5 B5:.5 D6:.5 G5:1 B5:1 "
            "A5:.5 C6:.5 F6:.5 C6:.5 A5:.5 F5:.5 C5:1 "
            "B4:.5 E5:.5 G#5:.5 B5:.5 E6:.25 D6:.25 C6:.25 B5:.25 G#5:.5 r:.5");
  const std::vector<std::string> chordsC = {"C", "G", "Am", "F", "C", "G", "F", "E"};
  for (int bar = 0; bar < 8; ++bar) {
    double t = sc + bar * 4;
    Chord(b.pad, t, 3.8, chordsC[bar], 4, 0.9f);
    Arpeggio(b.bell, t, chordsC[bar], 5, 0.5, 4, 0.7f);
    // The first four bars have held bass notes and no snare. The driving bass and the full kick
    // return in the fifth.
    if (bar < 4) {
      Bass(b.bass, t, chordsC[bar], BassStyle::Hold);
      AddDrums(b.kick, t, "x.........x.....");
      AddDrums(b.hat, t, "..x...x...x...x.");
    } else {
      Bass(b.bass, t, chordsC[bar], BassStyle::Drive);
      AddDrums(b.kick, t, "x...x...x...x...");
      // The snare thickens towards the loop point: two hits in a bar, then four, then eighths that
      // turn into sixteenths.
      AddDrums(b.snare, t, bar == 7 ? "x.x.x.x.xxxxxxxx" : bar == 6 ? "x...x...x...x..." : "....x.......x...",
               60);
      AddDrums(b.hat, t, "x.x.x.x.x.x.x.x.");
    }
  }
  song.parts = Parts(b);
  return song;
}

}  // namespace assetgen
