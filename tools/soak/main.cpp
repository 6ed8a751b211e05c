// kolbrin-soak: drives the game in the kit's test mode through many passes of seeded
// random and purposeful input, checks it after every pass, and says what it saw.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tools/soak/soak.h"
#include "tools/soak/sync_test.h"

namespace {

// The defaults are typed into this text and not taken from soak::Options, so a changed default has
// to be changed here too.
const char* const Usage =
    "usage: kolbrin-soak [--passes N] [--seed S] [--max-plugs K] [--max-pads P] [--esc-one-in N] [--data DIR]\n"
    "                    [--sync N]\n"
    "  --passes N      frame passes to run (default 100000)\n"
    "  --seed S        the seed of the input; the same seed replays the same run (default 1)\n"
    "  --max-plugs K   pads plugged in at most in the run (default 200)\n"
    "  --max-pads P    pads plugged in at once, 0..8 (default 4; a fifth waits for a free slot)\n"
    "  --esc-one-in N  a random Esc once in N passes that read input (default 4000; 0: none)\n"
    "  --data DIR      the data folder (default the build's)\n"
    "  --replug-bursts several pads plugged and unplugged between two reads of the devices\n"
    "  --trace-from N  from pass N on, one line per pass on standard error\n"
    "  --pictures      at the end, a hash of every presented frame and every sound start and stop\n"
    "  --record FILE   write the run as a recording for kolbrin --replay; the run then ends at\n"
    "                  the first program end, and match clocks run their course\n"
    "  --sync N        after every pass, go back N frames (1..60) and play them again on the same\n"
    "                  input: each must reach the state hash it reached when first played\n"
    "Ctrl-C ends a run early with its report.\n";

// A leading minus is turned away first because strtoull would wrap -1 round to the largest number.
// A missing value arrives as null and fails as well, and so does "12x", since the whole text must
// be used up. The number may already be written to out when the answer is false.
bool ParseCount(const char* text, unsigned long long max, unsigned long long& out) {
  if (!text || !*text || *text == '-') return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would spoil
  // a good number.
  errno = 0;
  out = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0' && out <= max;
}

// Runs as a signal handler, so StopSoak must keep to what a handler may do. The run then returns
// in the usual way and its report is printed.
void Stop(int) { soak::StopSoak(); }

// Indexed like scenePasses and sceneVisits in the report, so the order here must follow theirs.
const char* const SceneNames[5] = {"title", "match", "entry", "options", "key config"};

void PrintReport(const soak::Options& o, const soak::Report& r) {
  // A run of 6000 passes in 2 seconds prints 3000 passes/s; one that took no measurable time
  // prints 0 instead of dividing by it.
  std::printf("soak: seed %llu, %ld passes in %.1f s: %.0f passes/s\n", static_cast<unsigned long long>(o.seed),
              r.passes, r.seconds, r.seconds > 0 ? static_cast<double>(r.passes) / r.seconds : 0.0);
  std::printf("memory: peak resident %ld KiB; resident at the end %ld KiB", r.peakRssKb, r.rssAtEndKb);
  // A figure of 0 means there is nothing to show, and the clause is left out.
  if (r.rssAtTenthKb > 0) std::printf(", after a tenth of the run %ld KiB", r.rssAtTenthKb);
  std::printf("\n");
  std::printf("matches: %ld started, %ld tallies reached, %ld decided through, %ld left by Esc, %ld clocks jumped\n",
              r.matchesStarted, r.talliesReached, r.talliesDecided, r.matchesLeftByEsc, r.clockJumps);
  std::printf("wipes %ld, Esc presses %ld, program ends %ld (%ld by closing the window, which starts the kit again)\n",
              r.wipes, r.escPresses, r.programEnds, r.windowCloses);
  std::printf("pads: %ld plugged, %ld unplugged, %ld of these while a wipe ran\n", r.padsPlugged, r.padsUnplugged,
              r.plugsInWipes);
  if (r.silentMenus > 0)
    std::printf("the entry started a match and went back to the title in one frame %ld times: the menus were left"
                " without music\n", r.silentMenus);
  std::printf("keys assigned %ld, time limit changes %ld, sounds started %ld (music %ld), peak live pictures %d\n",
              r.keysAssigned, r.timeLimitsSet, r.soundStarts, r.musicStarts, r.peakPictures);
  std::printf("computer seats at match starts: weak %ld, normal %ld, strong %ld; events forecast %ld\n",
              r.computerSeats[0], r.computerSeats[1], r.computerSeats[2], r.eventsForecast);
  // The four counts stand in the fixed order mash, match, options, key config, which the code that
  // fills them has to share.
  std::printf("phases: mash %ld, match %ld, options %ld, key config %ld\n", r.phases[0], r.phases[1], r.phases[2],
              r.phases[3]);
  std::printf("scenes (passes / visits):");
  for (int s = 0; s < 5; ++s) std::printf("%s %s %ld/%ld", s ? "," : "", SceneNames[s], r.scenePasses[s], r.sceneVisits[s]);
  std::printf("\n");
  // The replay figures mean something only with --sync, so the line appears only then.
  if (o.syncBack > 0) {
    std::printf("sync test: back %d frames after every pass: %ld frames played again (", o.syncBack, r.framesReplayed);
    for (int s = 0; s < soak::ScreenCount; ++s)
      std::printf("%s%s %ld", s ? ", " : "", soak::ScreenNames[s], r.replayedOn[s]);
    std::printf("), %ld up to a hand-over or music change, %ld taken as first played (sweeps' steps, Esc)\n",
                r.framesUpToAsking, r.framesTaken);
  }
  if (!r.tracksDistinct) std::printf("note: the two music tracks are the same length, so which one plays goes unchecked\n");
}

}  // namespace

// The exit status is 0 when every check held, 1 when one broke, and 2 when the arguments were bad
// or the run could not be made.
int main(int argc, char** argv) {
  soak::Options o;
  // The build's folder stands unless --data replaces it below.
  o.dataDir = KOLBRIN_DATA_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Options without a value go on to the next argument from here, before the step at the end of
    // the loop that would skip the word after them.
    if (arg == "--replug-bursts") {
      o.replugBursts = true;
      continue;
    }
    if (arg == "--pictures") {
      o.pictures = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    // Only looked at here, not used up yet; it is null when the option is the last argument.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long long n = 0;
    bool ok = true;
    if (arg == "--passes") {
      ok = ParseCount(value, 1ull << 40, n);
      // The number is stored before ok is looked at. A refused one never reaches the run, because
      // the test after this chain returns first.
      o.passes = static_cast<long>(n);
    } else if (arg == "--seed") {
      ok = ParseCount(value, ~0ull, n);
      o.seed = n;
    } else if (arg == "--max-plugs") {
      ok = ParseCount(value, 1000000, n);
      o.maxPlugs = static_cast<int>(n);
    } else if (arg == "--max-pads") {
      ok = ParseCount(value, 8, n);
      o.maxPads = static_cast<int>(n);
    } else if (arg == "--esc-one-in") {
      ok = ParseCount(value, 1ull << 30, n);
      o.escOneIn = static_cast<int>(n);
    } else if (arg == "--trace-from") {
      ok = ParseCount(value, 1ull << 40, n);
      o.traceFrom = static_cast<long>(n);
    } else if (arg == "--sync") {
      // 0 is refused because a syncBack of 0 already stands for no sync test.
      ok = ParseCount(value, 60, n) && n > 0;
      o.syncBack = static_cast<int>(n);
    } else if (arg == "--data") {
      ok = value != nullptr;
      if (ok) o.dataDir = value;
    } else if (arg == "--record") {
      // An empty name is refused because an empty record means that nothing is recorded.
      ok = value != nullptr && *value != '\0';
      if (ok) o.record = value;
    } else {
      std::fprintf(stderr, "kolbrin-soak: unknown option %s\n%s", arg.c_str(), Usage);
      return 2;
    }
    if (!ok) {
      const char* needs = arg == "--data" ? "a folder" : arg == "--record" ? "a file" : "a number in range";
      std::fprintf(stderr, "kolbrin-soak: %s needs %s\n", arg.c_str(), needs);
      return 2;
    }
    // Steps over the value that was just used.
    ++i;
  }

  // The run works in the data folder: a recording's path is taken from here.
  if (!o.record.empty() && o.record[0] != '/') {
    char here[4096];
    // Fails when the folder's path does not fit the buffer, and the run is then not started.
    if (!getcwd(here, sizeof here)) {
      std::fprintf(stderr, "kolbrin-soak: cannot tell the current folder\n");
      return 2;
    }
    // From /work, run.rec becomes /work/run.rec. This has to be done before RunSoak, since a
    // relative path would be looked up in the data folder afterwards.
    o.record = std::string(here) + "/" + o.record;
  }

  // Ctrl-C or a kill ends a long run early with its figures.
  std::signal(SIGINT, Stop);
  std::signal(SIGTERM, Stop);
  soak::Report r;
  std::string error;
  // A result other than 0 means the run could not be made and error says why. A broken check still
  // comes back as 0, with its sentence in r.failure.
  if (soak::RunSoak(o, r, error) != 0) {
    std::fprintf(stderr, "kolbrin-soak: %s\n", error.c_str());
    return 2;
  }
  PrintReport(o, r);
  // Printed ahead of the verdict, so a failed run shows its hash too.
  if (o.pictures)
    std::printf("pictures %016llx frames %ld\n", static_cast<unsigned long long>(r.picturesHash), r.pictureFrames);
  if (!r.failure.empty()) {
    std::printf("FAILED after pass %ld (seed %llu): %s\n", r.failedPass, static_cast<unsigned long long>(o.seed),
                r.failure.c_str());
    // Added only when the sync test was on, since --sync 0 would be refused.
    const std::string sync = o.syncBack > 0 ? " --sync " + std::to_string(o.syncBack) : "";
    // Passes are numbered from 0, so a failure after pass 41 needs --passes 42 to be reached
    // again.
    std::printf("reproduce: kolbrin-soak --seed %llu --passes %ld --max-plugs %d --max-pads %d --esc-one-in %d%s%s\n",
                static_cast<unsigned long long>(o.seed), r.failedPass + 1, o.maxPlugs, o.maxPads, o.escOneIn,
                o.replugBursts ? " --replug-bursts" : "", sync.c_str());
    return 1;
  }
  // A run stopped early also ends with status 0, as what it did play held.
  std::printf(r.stoppedEarly ? "all invariants held; stopped early\n" : "all invariants held\n");
  return 0;
}
