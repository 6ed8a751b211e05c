#include "game/replay.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <sstream>

namespace game {

using shell::PadSlots;
using shell::RawInput;

namespace {

void Hash(uint64_t& hash, const char* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(text[i]);
    hash *= 0x100000001b3ull;
  }
}

void Write(ReplayWriter& w, const std::string& line) {
  if (!w.file) return;
  Hash(w.hash, line.data(), line.size());
  if (std::fwrite(line.data(), 1, line.size(), w.file) != line.size()) w.failed = true;
}

std::string Hex(uint64_t v) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%" PRIx64, v);
  return buffer;
}

bool ParseHex(const std::string& word, uint64_t& value, uint64_t max) {
  if (word.empty() || word.size() > 16) return false;
  value = 0;
  for (char c : word) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    value = value * 16 + static_cast<uint64_t>(d);
  }
  return value <= max;
}

bool ParseCount(const std::string& word, long& value) {
  if (word.empty() || word.size() > 10) return false;
  value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// "k1f 0:20 n2 q": applies the changed fields to `raw`.
bool ParseFields(std::istringstream& words, RawInput& raw) {
  std::string w;
  bool any = false;
  while (words >> w) {
    any = true;
    uint64_t v = 0;
    if (w[0] == 'k') {
      if (!ParseHex(w.substr(1), v, (1ull << shell::GameKeyCount) - 1)) return false;
      raw.keys = static_cast<uint32_t>(v);
    } else if (w.size() > 2 && w[0] >= '0' && w[0] < '0' + PadSlots && w[1] == ':') {
      if (!ParseHex(w.substr(2), v, 0x3FFF)) return false;
      raw.pads[w[0] - '0'] = static_cast<int>(v);
    } else if (w[0] == 'n') {
      if (!ParseHex(w.substr(1), v, PadSlots)) return false;
      raw.padCount = static_cast<int>(v);
    } else if (w[0] == 's') {
      if (!ParseHex(w.substr(1), v, (1u << PadSlots) - 1)) return false;
      raw.padSlotsUsed = static_cast<uint8_t>(v);
    } else if (w == "q") {
      raw.quit = true;
    } else {
      return false;
    }
  }
  return any;
}

// "<pass> <hex>", and nothing after: the rest of a hash line or the closing line.
bool ParsePassAndHex(std::istringstream& words, long& pass, uint64_t& value) {
  std::string p, v, extra;
  return (words >> p >> v) && ParseCount(p, pass) && ParseHex(v, value, UINT64_MAX) && !(words >> extra);
}

}  // namespace

bool BeginRecording(ReplayWriter& w, const std::string& path, uint32_t seed, std::string& error) {
  w = ReplayWriter{};
  w.file = std::fopen(path.c_str(), "w");
  if (!w.file) {
    error = "cannot write the recording '" + path + "': " + std::strerror(errno);
    return false;
  }
  Write(w, std::string(ReplayMagic) + "\nseed " + std::to_string(seed) + "\n");
  return true;
}

void RecordSettings(ReplayWriter& w, const match::MatchSettings& s) {
  Write(w, "settings " + std::to_string(s.timeLimit) + " " + std::to_string(s.eventsOn) + " " +
               std::to_string(s.missRate) + "\n");
}

void RecordInput(ReplayWriter& w, long pass, const RawInput& raw) {
  if (pass > 0 && raw == w.last) return;
  std::string line = std::to_string(pass - w.lastChange);
  if (pass == 0 || raw.keys != w.last.keys) line += " k" + Hex(raw.keys);
  for (int p = 0; p < PadSlots; ++p)
    if (pass == 0 || raw.pads[p] != w.last.pads[p]) {
      char field[24];
      std::snprintf(field, sizeof field, " %d:%x", p, static_cast<unsigned>(raw.pads[p]));
      line += field;
    }
  if (pass == 0 || raw.padCount != w.last.padCount) line += " n" + std::to_string(raw.padCount);
  if (pass == 0 || raw.padSlotsUsed != w.last.padSlotsUsed) line += " s" + Hex(raw.padSlotsUsed);
  if (raw.quit) line += " q";
  Write(w, line + "\n");
  w.last = raw;
  w.lastChange = pass;
}

void RecordHash(ReplayWriter& w, long pass, uint64_t hash) {
  Write(w, "h " + std::to_string(pass) + " " + Hex(hash) + "\n");
}

void RecordSeatsToComputer(ReplayWriter& w, long pass, int seats) {
  Write(w, "c " + std::to_string(pass) + " " + Hex(static_cast<uint64_t>(seats)) + "\n");
}

bool EndRecording(ReplayWriter& w, long passes) {
  if (!w.file) return false;
  const std::string line = "end " + std::to_string(passes) + " " + Hex(w.hash) + "\n";
  if (std::fwrite(line.data(), 1, line.size(), w.file) != line.size()) w.failed = true;
  if (std::fclose(w.file) != 0) w.failed = true;
  w.file = nullptr;
  return !w.failed;
}

bool ParseRecording(const std::string& text, Recording& rec, std::string& error) {
  rec = Recording{};
  const size_t magicEnd = text.find('\n');
  if (magicEnd == std::string::npos || text.compare(0, magicEnd, ReplayMagic) != 0) {
    error = "not a replay file of this game (its first line is not \"" + std::string(ReplayMagic) + "\")";
    return false;
  }
  uint64_t hash = 0xcbf29ce484222325ull;
  RawInput raw;
  long pass = 0;
  bool seeded = false;
  size_t at = 0;
  int lineNumber = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a last line without its newline: cut off
    const std::string line = text.substr(at, end - at);
    ++lineNumber;
    auto damaged = [&] {
      error = "damaged replay file: line " + std::to_string(lineNumber) + " cannot be read";
      return false;
    };
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (lineNumber == 1) {
      // the magic, checked above
    } else if (first == "seed" && !seeded) {
      long seed = 0;
      std::string value, extra;
      if (!(words >> value) || !ParseCount(value, seed) || seed > 0xFFFFFFFFL || (words >> extra)) return damaged();
      rec.seed = static_cast<uint32_t>(seed);
      seeded = true;
    } else if (first == "settings" && seeded && rec.changes.empty()) {
      long values[3] = {};
      std::string word, extra;
      for (long& v : values)
        if (!(words >> word) || !ParseCount(word, v)) return damaged();
      if (values[0] < 1 || values[0] > 36000 || values[1] > 1 || values[2] > 100 || (words >> extra)) return damaged();
      rec.settings = {static_cast<int>(values[0]), static_cast<uint8_t>(values[1]), static_cast<int>(values[2])};
    } else if (first == "h") {
      HashMark mark;
      if (!ParsePassAndHex(words, mark.pass, mark.hash)) return damaged();
      rec.hashes.push_back(mark);
    } else if (first == "c") {
      SeatsHandedOver h;
      uint64_t seats = 0;
      if (!ParsePassAndHex(words, h.pass, seats) || seats == 0 || seats > 0xf ||
          (!rec.handovers.empty() && h.pass < rec.handovers.back().pass))
        return damaged();
      h.seats = static_cast<int>(seats);
      rec.handovers.push_back(h);
    } else if (first == "end") {
      long passes = 0;
      uint64_t sum = 0;
      if (!ParsePassAndHex(words, passes, sum)) return damaged();
      if (sum != hash) {
        error = "damaged replay file: its contents do not match its check sum";
        return false;
      }
      if (!seeded || passes < pass || end + 1 != text.size()) return damaged();
      rec.passes = passes;
      return true;
    } else {
      long delta = 0;
      raw.quit = false;
      if (!seeded || !ParseCount(first, delta) || (!rec.changes.empty() && delta == 0) || !ParseFields(words, raw))
        return damaged();
      pass += delta;
      rec.changes.push_back({pass, raw});
    }
    Hash(hash, text.data() + at, end + 1 - at);
    at = end + 1;
  }
  error = "truncated replay file: it ends before its closing line";
  return false;
}

bool ReadRecording(const std::string& path, Recording& rec, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, n);
    if (static_cast<long>(text.size()) > MaxReplayBytes) {
      std::fclose(f);
      error = "'" + path + "' is far too large to be a replay file";
      return false;
    }
  }
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) {
    error = "cannot read '" + path + "'";
    return false;
  }
  return ParseRecording(text, rec, error);
}

}  // namespace game
