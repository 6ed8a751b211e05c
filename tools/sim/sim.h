// kolbrin-sim: whole matches of computer seats without a window or sound, in the match
// scene's order, with points, timelines, a final-state dump and a per-frame state hash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "match/state.h"

constexpr int NoSeat = -1;

struct SimOptions {
  int seats[4] = {NoSeat, NoSeat, NoSeat, NoSeat};  // computer level, or NoSeat
  int minutes = 3;
  bool events = true;
  int miss = 1;
  uint32_t seed = 1;
  int matches = 1;
  bool timeline = false;
  std::string dump;
  bool trace = false;
  bool plainSearch = false;  // the reference scan for nearest targets
};

// False with a one-line reason in `error` when the arguments are unusable.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& options, std::string& error);

// From program-start state: the seats and settings, the seed, set-up, links, no forecast.
void StartHeadlessMatch(match::Match& m, const SimOptions& options, uint32_t seed);
// One play frame as the match scene runs it, with no one at the controls.
void PlayFrame(match::Match& m);

// The whole program; returns the exit status (2 for bad arguments).
int RunSim(int argc, const char* const* argv, FILE* out, FILE* err);
