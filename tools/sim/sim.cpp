/*
 * Plays whole matches between computer players and prints their scores. RunSim reads the options
 * and opens the dump file before the first match, then for each seed sets up the one Match it
 * reuses with StartHeadlessMatch and calls PlayFrame until it is finished. With --trace the report
 * gives way to one hash line a frame. Wins and totals add up over the series, while the dump holds
 * only the last match. The output stream is checked before the dump is written, so a lost report
 * leaves an existing dump file as it was.
 */
#include "tools/sim/sim.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "match/hash.h"
#include "match/json.h"
#include "match/random.h"
#include "match/state.h"
#include "match/tick.h"
#include "match/verdicts.h"
#include "tools/sim/output_file.h"

using namespace match;

namespace {

constexpr const char* Usage =
    "usage: kolbrin-sim --seats S,S,S,S (strong|normal|weak|none, two or more in play) "
    "[--minutes 1-10] [--events on|off] [--miss 0-100] [--seed N] [--matches N] "
    "[--timeline] [--dump FILE] [--trace] [--plain-search]";

// Indexed by the numbers ParseSeats gives, which StartHeadlessMatch also casts to ComLevel. NoSeat
// is no index, so the summary tests for it first.
const char* const LevelNames[3] = {"weak", "normal", "strong"};

// The whole text has to be the number: "12x" leaves `end` at the x and is refused. strtol reports
// overflow only through errno, which is therefore cleared first. `value` is written even on
// failure.
bool ParseInt(const char* text, long low, long high, long& value) {
  if (*text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// Empty words count: "strong,,weak,none" has four words and fails at the second as an unknown
// seat. On failure `seats` may be partly filled.
bool ParseSeats(const std::string& text, int seats[4], std::string& error) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // At the last word `comma` is npos; the huge length that results is cut by substr to the rest
    // of the text.
    words.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (words.size() != 4) {
    error = "--seats takes four words";
    return false;
  }
  int inPlay = 0;
  for (int s = 0; s < 4; ++s) {
    const std::string& w = words[s];
    if (w == "strong") seats[s] = 2;
    else if (w == "normal") seats[s] = 1;
    else if (w == "weak") seats[s] = 0;
    else if (w == "none") seats[s] = NoSeat;
    else {
      error = "unknown seat '" + w + "'";
      return false;
    }
    inPlay += seats[s] != NoSeat;
  }
  if (inPlay < 2) {
    error = "at least two seats must play";
    return false;
  }
  return true;
}

bool Seated(const Match& m, int s) { return TakesPart(m.players[s]); }

// Prints one line such as "points: 1P 12 3P 7"; seats that take no part are left out.
void PrintPoints(const Match& m, FILE* out, const char* label) {
  std::fprintf(out, "%s:", label);
  for (int s = 0; s < SeatCount; ++s)
    if (Seated(m, s)) std::fprintf(out, " %dP %d", s + 1, m.scores[s]);
  std::fputc('\n', out);
}

}  // namespace

// Stops at the first mistake with its reason in `error`, and what was read before it stays in
// `options`. An option given twice keeps its last value.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& options, std::string& error) {
  bool seatsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool flag = arg == "--timeline" || arg == "--trace" || arg == "--plain-search";
    if (flag) {
      if (arg == "--timeline") options.timeline = true;
      if (arg == "--trace") options.trace = true;
      if (arg == "--plain-search") options.plainSearch = true;
      continue;
    }
    const bool valued = arg == "--seats" || arg == "--minutes" || arg == "--events" || arg == "--miss" ||
                        arg == "--seed" || arg == "--matches" || arg == "--dump";
    if (!valued) {
      error = arg.rfind("--", 0) == 0 ? "unknown option '" + arg + "'" : "unexpected argument '" + arg + "'";
      return false;
    }
    if (i + 1 >= argc) {
      error = arg + " needs a value";
      return false;
    }
    // Taken whatever it looks like: "--dump --trace" names a file "--trace" and turns no trace on.
    const char* value = argv[++i];
    long n = 0;
    if (arg == "--seats") {
      if (!ParseSeats(value, options.seats, error)) return false;
      seatsGiven = true;
    } else if (arg == "--minutes") {
      // The comma operator sets the message and then returns false, here and in the checks below.
      if (!ParseInt(value, 1, 10, n)) return error = "--minutes must be 1 to 10", false;
      options.minutes = static_cast<int>(n);
    } else if (arg == "--events") {
      const std::string v = value;
      if (v != "on" && v != "off") return error = "--events must be on or off", false;
      options.events = v == "on";
    } else if (arg == "--miss") {
      if (!ParseInt(value, 0, 100, n)) return error = "--miss must be 0 to 100", false;
      options.miss = static_cast<int>(n);
    } else if (arg == "--seed") {
      if (!ParseInt(value, 0, 4294967295L, n)) return error = "--seed must be 0 to 4294967295", false;
      options.seed = static_cast<uint32_t>(n);
    } else if (arg == "--matches") {
      if (!ParseInt(value, 1, 1000000, n)) return error = "--matches must be 1 to 1000000", false;
      options.matches = static_cast<int>(n);
    } else if (arg == "--dump") {
      if (*value == '\0') return error = "--dump needs a file name", false;
      options.dump = value;
    }
  }
  if (!seatsGiven) return error = "--seats is required", false;
  // Seeds do not wrap around: a series never plays seed 0 after 4294967295.
  if (options.seed + (options.matches - 1ull) > UINT32_MAX)
    return error = "--seed " + std::to_string(options.seed) + " with --matches " + std::to_string(options.matches) +
                   " runs past seed 4294967295",
           false;
  return true;
}

void StartHeadlessMatch(Match& m, const SimOptions& options, uint32_t seed) {
  // Every match starts from a fresh program, so a seed gives the same match alone or
  // in a series.
  m = Match{};
  // Absent seats get level 0 only as a filler, since NoSeat is not a level.
  for (int s = 0; s < SeatCount; ++s) {
    m.players[s].participation = options.seats[s] == NoSeat ? Participation::Absent : Participation::Computer;
    m.comStates[s].level = static_cast<ComLevel>(options.seats[s] == NoSeat ? 0 : options.seats[s]);
  }
  m.plainTargetSearch = options.plainSearch;
  // After the reset above, which would wipe the seed, and before StartMatch, so that whatever it
  // draws depends on this seed alone.
  SeedRandom(m, seed);
  StartMatch(m, {options.minutes * FramesPerMinute, static_cast<uint8_t>(options.events), options.miss});
}

// Advances one frame with empty commands for every seat: nothing is steered from outside.
void PlayFrame(Match& m) {
  const SeatCommands idle = {};
  PlayMatchFrame(m, idle);
}

int RunSim(int argc, const char* const* argv, FILE* out, FILE* err) {
  // Looked for before any parsing, so either one wins over a wrong option elsewhere on the line.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fprintf(out, "%s\n", Usage);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fprintf(out, "kolbrin-sim %s\n", KOLBRIN_VERSION);
      return 0;
    }
  }
  SimOptions options;
  std::string error;
  OutputFile dump;
  const bool parsed = ParseSimOptions(argc, argv, options, error);
  dump.path = options.dump;
  // Opened before the matches, so a path that cannot be written is reported at once and not after
  // a long series.
  if (!parsed || (!dump.path.empty() && !OpenOutputFile(dump, error))) {
    std::fprintf(err, "kolbrin-sim: %s; %s\n", error.c_str(), Usage);
    return 2;
  }

  // A trace replaces the normal report, so two runs can be compared line by line.
  FILE* report = options.trace ? nullptr : out;
  long wins[SeatCount] = {};
  double totals[SeatCount] = {};
  Match m;
  for (int n = 0; n < options.matches && !std::ferror(out); ++n) {  // on a lost output, stop
    // Cannot wrap: ParseSimOptions has refused a series that runs past the last seed.
    const uint32_t seed = options.seed + static_cast<uint32_t>(n);
    StartHeadlessMatch(m, options, seed);
    if (report) std::fprintf(report, "match %d seed %u\n", n + 1, seed);
    while (!Finished(m)) {
      PlayFrame(m);
      // Hashed after each frame, so the first line that differs between two traces names the frame
      // where the runs part.
      if (options.trace)
        std::fprintf(out, "%d %016llx\n", m.matchFrame, static_cast<unsigned long long>(MatchStateHash(m)));
      if (report && options.timeline && m.matchFrame % FramesPerMinute == 0) {
        char label[32];
        std::snprintf(label, sizeof label, "minute %d", m.matchFrame / FramesPerMinute);
        PrintPoints(m, report, label);
      }
    }
    if (options.trace) std::fprintf(out, "scores %d %d %d %d\n", m.scores[0], m.scores[1], m.scores[2], m.scores[3]);
    // Every seat in play that shares the top score wins, as the finish tally shows it.
    for (int s = 0; s < SeatCount; ++s)
      if (Seated(m, s)) {
        totals[s] += m.scores[s];
        wins[s] += match::IsWinner(m, s);
      }
    if (!report) continue;
    PrintPoints(m, report, "points");
    std::fprintf(report, "winners:");
    for (int s = 0; s < SeatCount; ++s)
      if (match::IsWinner(m, s)) std::fprintf(report, " %dP", s + 1);
    std::fputc('\n', report);
  }
  // A single match already has its points printed, so only a series gets a summary.
  if (report && options.matches > 1) {
    std::fprintf(report, "summary of %d matches\n", options.matches);
    for (int s = 0; s < SeatCount; ++s)
      if (options.seats[s] != NoSeat)
        std::fprintf(report, "%dP %-6s wins %ld mean %.2f\n", s + 1, LevelNames[options.seats[s]], wins[s],
                     totals[s] / options.matches);
  }
  // Holds `m` by reference and runs after the loop, so it writes the final state of the last
  // match.
  const auto writeDump = [&m](FILE* f) { WriteMatchJson(m, f); };
  if (!StreamWritten(out, error) || (!dump.path.empty() && !WriteOutputFile(dump, writeDump, error))) {
    // After a lost report this closes the dump file unwritten. After a failed WriteOutputFile,
    // which has already dropped the file, or without --dump, it finds nothing left to do.
    AbandonOutputFile(dump);
    std::fprintf(err, "kolbrin-sim: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
