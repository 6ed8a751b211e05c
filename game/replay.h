// The replay file: the start-up seed, then every change of what the devices said, by
// pass, and the whole-game state hash once a second, closed by a line that counts the
// passes and hashes everything before it. Text, so a person can read one.
//
//   kolbrin replay 1
//   seed 1765843200
//   layout 489898ee           optional: the fields its state hashes cover, where they
//                             are not those of the builds that wrote no such line
//   settings 18000 1 5        optional: the options the game starts with (time limit in
//                             frames, events 0/1, miss rate %) where they are not the
//                             defaults: an online session's
//   g 4b4c4253...             optional, any number: the game as it stood at the start, as
//                             saved bytes in hex (96 a line): a machine that joined an
//                             online session in the middle of it
//   0 n1                      passes since the last change, then the fields that changed:
//   37 k1000                  k keys (bit i: GameKeys[i]), 0:..3: pad state words,
//   12 k0 1:20                n pads connected, s their slots (bit p: pad p + 1),
//                             q the window was closed
//   h 59 8c1f0e2d4b6a7390     the state hash after pass 59
//   c 1200 2                  before pass 1200 the seats of bit s (seat s + 1) go to
//                             the computer: their machine left an online session; bit
//                             s + 4: back to their players, whose machine came back
//   end 3602 5e0c97a1d2b3f481 passes, FNV-1a of every byte before this line
//
// A recording is written out at every hash line, so a program that dies leaves a file
// cut off after its last hash line (or inside a line): such a file plays up to its last
// state hash. Whatever a file says, reading it takes bounded time and memory: at most
// MaxReplayBytes, a day of passes, each kind of line in ascending passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "match/state.h"
#include "shell/input.h"

namespace game {

static_assert(sizeof(long) == 8, "passes and offsets are counted in 64 bits");

constexpr const char* ReplayMagic = "kolbrin replay 1";
constexpr int ReplayHashInterval = 60;
// Far beyond any session (ten busy minutes are 140 KB, a busy day 20 MB).
constexpr int64_t MaxReplayBytes = int64_t{64} << 20;
// 24 hours of passes at 60 a second.
constexpr int64_t MaxReplayPasses = int64_t{24} * 60 * 60 * 60;
// The longest line the writer makes is under 60 characters.
constexpr size_t MaxReplayLine = 200;
constexpr size_t StartStateBytesPerLine = 96;
constexpr size_t MaxStartStateBytes = size_t{1} << 16;  // a saved game is about 25 KB

struct InputChange {
  long pass;
  shell::RawInput raw;  // the whole input from this pass on
};

// A recording read and checked whole; its lines are read again as the passes are
// played (RecordingCursor), so it takes no more memory than its file.
struct Recording {
  std::string text;  // the whole file
  uint32_t seed = 0;
  uint32_t layout = 0;            // the fields its hashes cover; 0: unnamed, an earlier build's
  match::MatchSettings settings;  // as the game starts
  std::string start;              // the saved game it starts from; empty: the start-up's
  long passes = 0;                // passes to play
  bool cutOff = false;            // no closing line: `passes` ends after its last state hash
  size_t body = 0, bodyEnd = 0;   // the lines after the header, up to the closing line or the cut
};

// What a recording holds for one pass.
struct RecordedPass {
  bool input = false;  // the input changes at this pass ...
  shell::RawInput raw;  // ... to this, for this pass and on
  int seats = 0;        // before the pass these go to the computer (bit s: seat s + 1) ...
  int back = 0;         // ... and these back to their players
  bool hashed = false;  // the state hash after the pass ...
  uint64_t hash = 0;    // ... was this
};

// Where the reading of each kind of line has got to.
struct RecordingCursor {
  struct Next {
    size_t at = 0;       // the text after the line read
    bool started = false, ended = false;
    long pass = 0;       // the line read: its pass ...
    uint64_t value = 0;  // ... and the hash or the seats it holds
  };
  Next change, hash, handover;
  shell::RawInput raw;  // what the change line read makes of the input
};

// What the recording holds for pass `pass`; asked for every pass in order from 0.
RecordedPass ReadRecordedPass(const Recording& recording, RecordingCursor& cursor, long pass);

// Writes as the session goes, so a recording costs no memory; what it holds goes out at
// every hash line. A failure to write is said at once on standard error (one line) and
// ends the writing: the file then holds the session up to its last state hash.
struct ReplayWriter {
  FILE* file = nullptr;  // open while recording
  std::string path;      // the recording
  std::string part;      // written under this name, put in place of `path` at the end; empty: in place
  std::string pending;   // lines not yet written
  uint64_t hash = 0xcbf29ce484222325ull;
  long lastChange = 0;
  shell::RawInput last;
  long written = -1;   // the last pass whose state hash is written out; -1: none yet
  long lastPass = -1;  // the last pass any line names
  bool failed = false;
};

// --record FILE: writes FILE.part, made here (never an existing file, never through a
// symbolic link), and EndRecording puts it in place of FILE, so an old FILE stays until
// the new recording is complete. False (with a line in `error`) when it cannot be made.
bool BeginRecording(ReplayWriter& writer, const std::string& path, uint32_t seed, std::string& error);
// A recording into a file the caller made and holds open (it owns `fd` from here on,
// and may hold a lock on it): written in place.
bool BeginRecordingInto(ReplayWriter& writer, int fd, const std::string& path, uint32_t seed, std::string& error);
// The options the game starts with, right after BeginRecording.
void RecordSettings(ReplayWriter& writer, const match::MatchSettings& settings);
// The game as it stands at the start, saved, right after RecordSettings.
void RecordStartState(ReplayWriter& writer, const std::string& bytes);
// The input read in pass `pass`; written only when it differs from the last.
void RecordInput(ReplayWriter& writer, long pass, const shell::RawInput& raw);
// Writes everything out: a copy of the file then holds all of the session up to here.
void RecordHash(ReplayWriter& writer, long pass, uint64_t hash);
// Seats that go to the computer, and back to their players, before pass `pass`.
void RecordSeats(ReplayWriter& writer, long pass, int toComputer, int back);
// Writes out what is pending; false once writing failed.
bool FlushRecording(ReplayWriter& writer);
// The line that would close the recording after `passes` passes now: empty when it
// cannot (writing failed, or a line names a later pass).
std::string ClosingLine(const ReplayWriter& writer, long passes);
// The closing line, then the file closed (and a .part put in place). False when
// anything could not be written (said on standard error); a .part is then left as it
// is: a cut-off recording, with FILE as it was.
bool EndRecording(ReplayWriter& writer, long passes);

// Reads and checks a whole file. False, with one line in `error` saying what is wrong
// (not a replay, damaged, truncated, too large, beyond a day), for anything but a
// recording that can be played: an intact one, or one cut off after a state hash.
bool ReadRecording(const std::string& path, Recording& recording, std::string& error);
// The same for a file held in memory.
bool ParseRecording(std::string text, Recording& recording, std::string& error);

}  // namespace game
