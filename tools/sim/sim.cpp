#include "tools/sim/sim.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "match/nearest.h"
#include "match/notice.h"
#include "match/state.h"
#include "match/territory.h"
#include "match/tick.h"
#include "platform/kit.h"
#include "tools/sim/output_file.h"

namespace {

constexpr const char* Usage =
    "usage: kolbrin-sim --seats S,S,S,S (strong|normal|weak|none, two or more in play) "
    "[--minutes 1-10] [--events on|off] [--miss 0-100] [--seed N] [--matches N] "
    "[--timeline] [--dump FILE] [--trace] [--plain-search]";

const char* const LevelNames[3] = {"weak", "normal", "strong"};

bool ParseInt(const char* text, long low, long high, long& value) {
  if (*text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

bool ParseSeats(const std::string& text, int seats[4], std::string& error) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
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

bool InPlay(int s) { return Players[s].participation > 0; }

struct Fnv {
  uint64_t hash = 0xcbf29ce484222325ull;
  void Word(uint32_t w) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (w >> (8 * i)) & 0xFF;
      hash *= 0x100000001b3ull;
    }
  }
  void Int(int v) { Word(static_cast<uint32_t>(v)); }
  void Float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Word(bits);
  }
};

void PrintPoints(FILE* out, const char* label) {
  std::fprintf(out, "%s:", label);
  for (int s = 0; s < SeatCount; ++s)
    if (InPlay(s)) std::fprintf(out, " %dP %d", s + 1, scores[s]);
  std::fputc('\n', out);
}

// Every seat in play that shares the top score wins, as the finish tally shows it.
int TopScore() {
  int best = 0;
  for (int s = 0; s < SeatCount; ++s)
    if (InPlay(s) && scores[s] > best) best = scores[s];
  return best;
}

}  // namespace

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
    const char* value = argv[++i];
    long n = 0;
    if (arg == "--seats") {
      if (!ParseSeats(value, options.seats, error)) return false;
      seatsGiven = true;
    } else if (arg == "--minutes") {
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

void StartHeadlessMatch(const SimOptions& options, uint32_t seed) {
  // Every match starts from a fresh program, so a seed gives the same match alone or
  // in a series.
  ResetMatchState();
  for (int s = 0; s < SeatCount; ++s) {
    Players[s].participation = options.seats[s] == NoSeat ? Absent : Computer;
    ComStates[s].level = options.seats[s] == NoSeat ? 0 : options.seats[s];
  }
  MatchSettings = {options.minutes * FramesPerMinute, static_cast<uint8_t>(options.events), options.miss};
  PlainTargetSearch = options.plainSearch;
  SeedRandom(seed);
  SetUpMatch();
  RebuildLinks();
  eventType = -1;
}

void PlayFrame() {
  MatchTick();
  SlideNotice();
  ++matchFrame;
}

uint64_t MatchStateHash() {
  Fnv h;
  for (int v : {matchFrame, eventType, rushTimer, leaderClaimTimer, noticeX, noticeIndex}) h.Int(v);
  for (int v : scores) h.Int(v);
  for (int s = 0; s < SeatCount; ++s) {
    const PlayerSlot& p = Players[s];
    const ComState& c = ComStates[s];
    h.Float(p.leaderX);
    h.Float(p.leaderY);
    h.Int(p.participation);
    h.Int(p.life);
    h.Word(p.mapShown);
    h.Word(c.deployRequest);
    h.Word(c.gatherRequest);
    h.Word(c.recallRequest);
    h.Int(c.deployCooldown);
    h.Int(c.level);
    for (const Unit& u : p.units) {
      h.Float(u.x);
      h.Float(u.y);
      for (int v : {u.hp, u.power, u.owner, u.cooldown, u.state}) h.Int(v);
    }
  }
  for (const auto& layer : PaintGrid)
    for (const auto& row : layer)
      for (int level : row) h.Int(level);
  for (const auto& layer : LinkGrid)
    for (const auto& row : layer)
      for (uint8_t linked : row) h.Word(linked);
  return h.hash;
}

void WriteMatchJson(FILE* out) {
  std::fprintf(out, "{\n  \"matchFrame\": %d,\n  \"eventType\": %d,\n  \"rushTimer\": %d,\n", matchFrame, eventType,
               rushTimer);
  std::fprintf(out, "  \"leaderClaimTimer\": %d,\n  \"noticeX\": %d,\n  \"noticeIndex\": %d,\n", leaderClaimTimer,
               noticeX, noticeIndex);
  std::fprintf(out, "  \"scores\": [%d, %d, %d, %d],\n  \"seats\": [\n", scores[0], scores[1], scores[2], scores[3]);
  for (int s = 0; s < SeatCount; ++s) {
    const PlayerSlot& p = Players[s];
    const ComState& c = ComStates[s];
    std::fprintf(out, "    {\"leaderX\": %.9g, \"leaderY\": %.9g, \"participation\": %d, \"life\": %d, \"mapShown\": %d,\n",
                 p.leaderX, p.leaderY, p.participation, p.life, p.mapShown);
    std::fprintf(out,
                 "     \"comState\": {\"deployRequest\": %d, \"gatherRequest\": %d, \"recallRequest\": %d, "
                 "\"deployCooldown\": %d, \"level\": %d},\n     \"units\": [\n",
                 c.deployRequest, c.gatherRequest, c.recallRequest, c.deployCooldown, c.level);
    for (int i = 0; i < UnitsPerSeat; ++i) {
      const Unit& u = p.units[i];
      std::fprintf(out,
                   "       {\"x\": %.9g, \"y\": %.9g, \"hp\": %d, \"power\": %d, \"owner\": %d, \"cooldown\": %d, "
                   "\"state\": %d}%s\n",
                   u.x, u.y, u.hp, u.power, u.owner, u.cooldown, u.state, i + 1 < UnitsPerSeat ? "," : "");
    }
    std::fprintf(out, "     ]}%s\n", s + 1 < SeatCount ? "," : "");
  }
  std::fprintf(out, "  ],\n");
  const char* names[2] = {"PaintGrid", "LinkGrid"};
  for (int g = 0; g < 2; ++g) {
    std::fprintf(out, "  \"%s\": [\n", names[g]);
    for (int s = 0; s < SeatCount; ++s) {
      std::fprintf(out, "    [\n");
      for (int r = 0; r < GridSize; ++r) {
        std::fprintf(out, "      [");
        for (int c = 0; c < GridSize; ++c)
          std::fprintf(out, "%d%s", g == 0 ? PaintGrid[s][r][c] : LinkGrid[s][r][c], c + 1 < GridSize ? ", " : "");
        std::fprintf(out, "]%s\n", r + 1 < GridSize ? "," : "");
      }
      std::fprintf(out, "    ]%s\n", s + 1 < SeatCount ? "," : "");
    }
    std::fprintf(out, "  ]%s\n", g == 0 ? "," : "");
  }
  std::fprintf(out, "}\n");
}

int RunSim(int argc, const char* const* argv, FILE* out, FILE* err) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fprintf(out, "%s\n", Usage);
      return 0;
    }
  SimOptions options;
  std::string error;
  OutputFile dump;
  const bool parsed = ParseSimOptions(argc, argv, options, error);
  dump.path = options.dump;
  if (!parsed || (!dump.path.empty() && !OpenOutputFile(dump, error))) {
    std::fprintf(err, "kolbrin-sim: %s; %s\n", error.c_str(), Usage);
    return 2;
  }

  // A trace replaces the normal report, so two runs can be compared line by line.
  FILE* report = options.trace ? nullptr : out;
  long wins[SeatCount] = {};
  double totals[SeatCount] = {};
  for (int m = 0; m < options.matches && !std::ferror(out); ++m) {  // on a lost output, stop
    const uint32_t seed = options.seed + static_cast<uint32_t>(m);
    StartHeadlessMatch(options, seed);
    if (report) std::fprintf(report, "match %d seed %u\n", m + 1, seed);
    while (matchFrame < MatchSettings.timeLimit) {
      PlayFrame();
      if (options.trace)
        std::fprintf(out, "%d %016llx\n", matchFrame, static_cast<unsigned long long>(MatchStateHash()));
      if (report && options.timeline && matchFrame % FramesPerMinute == 0) {
        char label[32];
        std::snprintf(label, sizeof label, "minute %d", matchFrame / FramesPerMinute);
        PrintPoints(report, label);
      }
    }
    if (options.trace) std::fprintf(out, "scores %d %d %d %d\n", scores[0], scores[1], scores[2], scores[3]);
    const int top = TopScore();
    for (int s = 0; s < SeatCount; ++s)
      if (InPlay(s)) {
        totals[s] += scores[s];
        wins[s] += scores[s] == top;
      }
    if (!report) continue;
    PrintPoints(report, "points");
    std::fprintf(report, "winners:");
    for (int s = 0; s < SeatCount; ++s)
      if (InPlay(s) && scores[s] == top) std::fprintf(report, " %dP", s + 1);
    std::fputc('\n', report);
  }
  if (report && options.matches > 1) {
    std::fprintf(report, "summary of %d matches\n", options.matches);
    for (int s = 0; s < SeatCount; ++s)
      if (options.seats[s] != NoSeat)
        std::fprintf(report, "%dP %-6s wins %ld mean %.2f\n", s + 1, LevelNames[options.seats[s]], wins[s],
                     totals[s] / options.matches);
  }
  if (!StreamWritten(out, error) || (!dump.path.empty() && !WriteOutputFile(dump, WriteMatchJson, error))) {
    AbandonOutputFile(dump);
    std::fprintf(err, "kolbrin-sim: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
