// Whole online sessions in one process over a lossy link, for as long as asked: four
// machines play title to tally again and again while guests drop out and come back
// with the same join and a watcher comes and goes, all at seeded random moments.
#pragma once

#include <cstdint>
#include <string>

#include "net/lossy_link.h"

namespace soak {

struct OnlineOptions {
  double minutes = 60;  // of the session's own clock
  uint64_t seed = 1;
  net::LinkConditions link{50, 10, 5, 0};  // 100 ms round trips, 5 % loss
  std::string dataDir;
};

struct OnlineReport {
  long steps = 0;           // 16 ms steps of every machine
  long passes = 0;          // of all machines together
  double seconds = 0;       // of this process's time
  long matches = 0;         // tallies the host reached
  long dropOuts = 0, comebacks = 0;
  long watcherJoins = 0, watcherLeaves = 0;
  long rollbacks = 0;
  int longestRollback = 0;  // frames played again at once, at most
  long longestWait = 0;     // passes a machine in the session found no frame to play, at most
  int longestStand = 0;     // passes the match stood still on a player's screen in plain play, at most
  long comparedStates = 0;  // games compared byte for byte with the host's at checked frames
  long bytesSent = 0;
  long rssAtTenthKb = 0, rssAtEndKb = 0, peakRssKb = 0;
  std::string failure;      // empty: every check held
  long failedStep = -1;
};

// Nonzero when the kit could not start.
int RunOnlineSoak(const OnlineOptions& options, OnlineReport& report, std::string& error);

}  // namespace soak
