// The replay file: the start-up seed, then every change of what the devices said, by
// pass, and the whole-game state hash once a second, closed by a line that counts the
// passes and hashes everything before it. Text, so a person can read one.
//
//   kolbrin replay 1
//   seed 1765843200
//   settings 18000 1 5        optional: the options the game starts with (time limit in
//                             frames, events 0/1, miss rate %) where they are not the
//                             defaults: an online session's
//   0 n1                      passes since the last change, then the fields that changed:
//   37 k1000                  k keys (bit i: GameKeys[i]), 0:..3: pad state words,
//   12 k0 1:20                n pads connected, s their slots (bit p: pad p + 1),
//                             q the window was closed
//   h 59 8c1f0e2d4b6a7390     the state hash after pass 59
//   c 1200 2                  before pass 1200 the seats of bit s (seat s + 1) go to
//                             the computer: their machine left an online session
//   end 3602 5e0c97a1d2b3f481 passes, FNV-1a of every byte before this line
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "match/state.h"
#include "shell/input.h"

namespace game {

constexpr const char* ReplayMagic = "kolbrin replay 1";
constexpr int ReplayHashInterval = 60;
constexpr long MaxReplayBytes = 64L << 20;  // far beyond any session; refuses a runaway file

struct InputChange {
  long pass;
  shell::RawInput raw;  // the whole input from this pass on
};
struct HashMark {
  long pass;
  uint64_t hash;
};
struct SeatsHandedOver {
  long pass;
  int seats;  // bit s: seat s + 1
};

struct Recording {
  uint32_t seed = 0;
  match::MatchSettings settings;  // as the game starts
  std::vector<InputChange> changes;
  std::vector<HashMark> hashes;
  std::vector<SeatsHandedOver> handovers;
  long passes = 0;
};

// Writes as the session goes, so a recording costs no memory.
struct ReplayWriter {
  FILE* file = nullptr;
  uint64_t hash = 0xcbf29ce484222325ull;
  long lastChange = 0;
  shell::RawInput last;
  bool failed = false;
};

// False (with a line in `error`) when the file cannot be made.
bool BeginRecording(ReplayWriter& writer, const std::string& path, uint32_t seed, std::string& error);
// The options the game starts with, right after BeginRecording.
void RecordSettings(ReplayWriter& writer, const match::MatchSettings& settings);
// The input read in pass `pass`; written only when it differs from the last.
void RecordInput(ReplayWriter& writer, long pass, const shell::RawInput& raw);
void RecordHash(ReplayWriter& writer, long pass, uint64_t hash);
// Seats that go to the computer before pass `pass`.
void RecordSeatsToComputer(ReplayWriter& writer, long pass, int seats);
// The closing line; false when anything could not be written.
bool EndRecording(ReplayWriter& writer, long passes);

// Reads and checks a whole file. False, with one line in `error` saying what is wrong
// (not a replay, damaged, truncated), for anything but an intact recording.
bool ReadRecording(const std::string& path, Recording& recording, std::string& error);
bool ParseRecording(const std::string& text, Recording& recording, std::string& error);

}  // namespace game
