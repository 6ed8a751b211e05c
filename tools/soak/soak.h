// The soak run: the game started in the kit's test mode, driven for a number of passes
// of the frame loop by the seeded player, every pass checked.
#pragma once

#include <cstdint>
#include <string>

namespace soak {

struct Options {
  long passes = 100000;
  uint64_t seed = 1;
  int maxPlugs = 200;    // pads plugged in a run: each SDL virtual attach is slower than the last
  int maxPads = 4;       // plugged at once; a fifth waits for a slot
  int escOneIn = 4000;   // a random Esc, once in this many passes that read input
  std::string dataDir;   // the folder with Image/, SE/ and BGM/
  bool replugBursts = false;  // several pads plugged or unplugged between two reads
  long traceFrom = -1;   // from this pass on, one line per pass on standard error
  int syncBack = 0;      // frames gone back and played again after every pass; 0: none
  // Writes the run as a recording the game replays. A recording holds one start of the
  // program and nothing but input, so the run ends at the first program end and the
  // match clock never jumps.
  std::string record;
  // Hashes every presented picture and the sound log, to show a change draws and sounds
  // exactly as before.
  bool pictures = false;
};

struct Report {
  long passes = 0;
  double seconds = 0;
  long peakRssKb = 0;
  long rssAtTenthKb = 0;   // after a tenth of the run, to see whether memory grows
  long rssAtEndKb = 0;
  long scenePasses[5] = {};  // by shell::Scene Title..KeyConfig
  long sceneVisits[5] = {};
  long matchesStarted = 0;
  long talliesReached = 0;
  long talliesDecided = 0;
  long matchesLeftByEsc = 0;
  long clockJumps = 0;
  long wipes = 0;
  long escPresses = 0;
  long programEnds = 0;    // the title's exit, Esc on the title, a closed window
  long windowCloses = 0;
  long padsPlugged = 0;
  long padsUnplugged = 0;
  long plugsInWipes = 0;   // plugged or unplugged while a sweep ran
  long keysAssigned = 0;
  long timeLimitsSet = 0;
  long musicStarts = 0;
  long silentMenus = 0;    // the entry started a match and went back to the title in one frame
  long soundStarts = 0;
  long phases[4] = {};
  long computerSeats[3] = {};  // at match starts, by strength: weak, normal, strong
  long eventsForecast = 0;
  // The sync test's (tools/soak/sync_test.h): frames played again whole, by screen;
  // those played again up to what cannot be taken back; those taken as first played.
  long framesReplayed = 0;
  long replayedOn[6] = {};
  long framesUpToAsking = 0;
  long framesTaken = 0;
  int peakPictures = 0;
  bool tracksDistinct = true;
  bool stoppedEarly = false;
  uint64_t picturesHash = 0;  // with Options::pictures: FNV-1a over the frames and sounds
  long pictureFrames = 0;
  // Set when an invariant broke: the pass it broke after and what broke.
  long failedPass = -1;
  std::string failure;
};

// Asks a running soak to stop after the pass under way and report what it saw; safe
// to call from a signal handler.
void StopSoak();
bool SoakStopAsked();

// This process's resident memory now, and at its peak.
long ResidentKb();
long PeakResidentKb();

// Nonzero when the kit could not start; the report says what broke otherwise.
int RunSoak(const Options& options, Report& report, std::string& error);

}  // namespace soak
