/*
 * Writes and reads recordings as lines of text: a header (seed, then layout, settings and a
 * starting state where present), then input changes, state hashes and seat hand-overs by pass, and
 * a closing line with a check sum. Writing goes through Write, which adds each line to the running
 * hash and to a pending buffer; the first failure sets `failed`, and the later calls then write
 * nothing. Reading loads the whole file and ParseRecording checks each line in order.
 * ReadRecordedPass afterwards walks the checked text with one cursor for each kind of line, and
 * must be asked for passes in ascending order.
 */
#include "game/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <limits>
#include <string_view>

#include "game/state_wire.h"
#include "match/describe.h"

namespace game {

using shell::PadSlots;
using shell::RawInput;

namespace {

constexpr uint64_t FnvStart = 0xcbf29ce484222325ull;
constexpr size_t WriteOutAt = 64 * 1024;  // pending bytes written out even between hash lines

// Carries on from the hash it is given, so hashing a text line by line gives the same value as
// hashing it whole. Writer and reader cut it up differently and rely on that.
void Hash(uint64_t& hash, const char* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    // Through unsigned char because a plain char may be signed: a byte from 0x80 up would then
    // spread ones over the upper bits.
    hash ^= static_cast<unsigned char>(text[i]);
    hash *= 0x100000001b3ull;
  }
}

std::string Hex(uint64_t v) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%" PRIx64, v);
  return buffer;
}

// ---------------------------------------------------------------- writing

// The first failure ends the writing, so the file stays a prefix of the recording.
void Fail(ReplayWriter& w, int error) {
  // Later failures are silent, so one broken recording gives one message.
  if (w.failed) return;
  w.failed = true;
  w.pending.clear();
  // `written` is the last pass whose hash line reached the file, which is how far a cut-off
  // recording can be played. An empty `part` means the file is written in place, with no older one
  // to speak of.
  std::string holds = w.written >= 0 ? "it plays up to pass " + std::to_string(w.written) : "it holds no state hash yet";
  if (!w.part.empty()) holds += ", and '" + w.path + "' stays as it was";
  std::fprintf(stderr, "kolbrin: writing the recording '%s' failed: %s; %s\n",
               (w.part.empty() ? w.path : w.part).c_str(), std::strerror(error), holds.c_str());
}

void Write(ReplayWriter& w, const std::string& line) {
  // Without a file, or after a failure, this does nothing, so the Record functions need no test of
  // their own.
  if (!w.file || w.failed) return;
  // The check sum covers exactly the lines that pass through here. The closing line carries the
  // sum and so goes round this function.
  Hash(w.hash, line.data(), line.size());
  w.pending += line;
  if (w.pending.size() >= WriteOutAt) FlushRecording(w);
}

bool Start(ReplayWriter& w, int fd, uint32_t seed, std::string& error) {
  // The descriptor belongs to the writer from here on: closed below if this fails, otherwise by
  // the fclose in EndRecording.
  w.file = fdopen(fd, "w");
  if (!w.file) {
    error = "cannot write the recording '" + (w.part.empty() ? w.path : w.part) + "': " + std::strerror(errno);
    close(fd);
    return false;
  }
  // Unbuffered: the writer keeps its own pending lines and writes them out whole.
  std::setvbuf(w.file, nullptr, _IONBF, 0);
  std::string head = std::string(ReplayMagic) + "\nseed " + std::to_string(seed) + "\n";
  // Named only once it differs from the first: until then every build reads the file.
  if (HashLayoutId() != UnnamedHashLayout) {
    char layout[24];
    // Always eight digits, since the reader refuses any other length.
    std::snprintf(layout, sizeof layout, "layout %08" PRIx32 "\n", HashLayoutId());
    head += layout;
  }
  // Sent through Write so that the header counts in the check sum as well.
  Write(w, head);
  FlushRecording(w);  // the file says what it is from the start
  return true;
}

// ---------------------------------------------------------------- reading

// A line's words, split at single spaces (CleanLine: never two in a row, none at the ends).
struct Words {
  // What is left of the line. It is a view into the caller's text, which has to outlive it.
  std::string_view rest;
  bool Next(std::string_view& word) {
    if (rest.empty()) return false;
    // "h 12 ff" gives "h" and leaves "12 ff". At the last word there is no space, so substr takes
    // all of it and the rest becomes empty.
    const size_t space = rest.find(' ');
    word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    return true;
  }
};

bool CleanLine(std::string_view line) {
  // Gives each line a single spelling. It also keeps Words from handing out an empty word, whose
  // first character ParseFields would look at.
  return !line.empty() && line.front() != ' ' && line.back() != ' ' && line.find("  ") == std::string_view::npos;
}

bool ParseHex(std::string_view word, uint64_t& value, uint64_t max) {
  // Sixteen hex digits fill 64 bits exactly, so the sum below cannot overflow. Only lower case is
  // taken, as Hex writes it: "1f" is 1 * 16 + 15 = 31. After a false return `value` may hold a
  // partial number.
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

// Up to ten decimal digits: below 10^10, far from overflowing anything.
bool ParseCount(std::string_view word, int64_t& value) {
  if (word.empty() || word.size() > 10) return false;
  value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The settings line's values are the settings' described fields, in their order, as
// decimal numbers: " 18000 1 5".
struct SettingsWords {
  [[maybe_unused]] static constexpr bool Writes = false;  // read only by the walk's templates
  std::string text;
  // Both this and SettingsReader go over the fields with match::Walk and want the same kind, which
  // is what keeps the values in matching order. No names are written, so a new or moved field
  // changes the meaning of the line.
  bool Wants(match::FieldKind kind) const { return kind == match::FieldKind::State; }
  void Enter(const char*) {}
  void Index(size_t) {}
  void Leave() {}
  void Value(int v) { Add(v); }
  void Value(uint8_t v) { Add(v); }
  void Add(int v) {
    text += ' ';
    text += std::to_string(v);
  }
};

// Reads them back, each within its field's bounds; `ok` falls at the first that is
// missing, no number, or out of bounds.
struct SettingsReader {
  [[maybe_unused]] static constexpr bool Writes = true;
  Words& words;
  // Once false it stays so: the test in Read comes before the next word is taken, so the remaining
  // fields keep their values.
  bool ok = true;
  bool Wants(match::FieldKind kind) const { return kind == match::FieldKind::State; }
  void Enter(const char*) {}
  void Index(size_t) {}
  void Leave() {}
  template <class T>
  void Read(T& v) {
    std::string_view word;
    int64_t n = 0;
    // Checked before it is narrowed: 257 is no byte's 1.
    if (ok && words.Next(word) && ParseCount(word, n) && n <= std::numeric_limits<T>::max()) v = static_cast<T>(n);
    else ok = false;
  }
  void Value(int& v) { Read(v); }
  void Value(uint8_t& v) { Read(v); }
  void OutOfRange() { ok = false; }
};

// "k1f 0:20 n2 q": applies the changed fields to `raw`, each field at most once.
bool ParseFields(Words& words, RawInput& raw) {
  // Quit holds for a single change line and must be named again; the other fields keep their last
  // value when a line leaves them out.
  raw.quit = false;
  std::string_view w;
  unsigned seen = 0;
  // Marks a field as seen and answers whether it was new. In "k1 k2" the second k fails here,
  // matches no other branch and makes the line bad.
  auto once = [&seen](unsigned bit) { return !(seen & bit) && (seen |= bit, true); };
  while (words.Next(w)) {
    uint64_t v = 0;
    if (w[0] == 'k' && once(1)) {
      if (!ParseHex(w.substr(1), v, (1ull << shell::GameKeyCount) - 1)) return false;
      raw.keys = static_cast<uint32_t>(v);
    } else if (w.size() > 2 && w[0] >= '0' && w[0] < '0' + PadSlots && w[1] == ':' && once(2u << (w[0] - '0'))) {
      // Slot p uses the bit 2 << p, and the count below uses 64, so the bits stay apart for up to
      // five slots. In "0:20" the slot is 0 and the value is hex 20, which is 32.
      if (!ParseHex(w.substr(2), v, 0x3FFF)) return false;
      raw.pads[w[0] - '0'] = static_cast<int>(v);
    } else if (w[0] == 'n' && once(64)) {
      // RecordInput writes this count in decimal and it is read as hex here. The two agree for
      // counts below ten.
      if (!ParseHex(w.substr(1), v, PadSlots)) return false;
      raw.padCount = static_cast<int>(v);
    } else if (w[0] == 's' && once(128)) {
      if (!ParseHex(w.substr(1), v, (1u << PadSlots) - 1)) return false;
      raw.padSlotsUsed = static_cast<uint8_t>(v);
    } else if (w == "q" && once(256)) {
      raw.quit = true;
    } else {
      return false;
    }
  }
  return true;
}

// "<pass> <hex>", and nothing after: the rest of a hash, hand-over or closing line.
bool ParsePassAndHex(Words& words, int64_t& pass, uint64_t& value, uint64_t max) {
  std::string_view p, v, extra;
  // Asking for one more word and wanting none is what refuses a line with something after the
  // value.
  return words.Next(p) && words.Next(v) && ParseCount(p, pass) && ParseHex(v, value, max) && !words.Next(extra);
}

enum class Kind { Change, Hash, Handover, End, Bad };

struct BodyLine {
  // Bad until a line has passed all its tests, so an early return means refusal.
  Kind kind = Kind::Bad;
  int64_t number = 0;  // a change's passes since the last; the pass of the others
  uint64_t value = 0;  // the hash, the seats, the check sum
};

// One line after the header, without its newline. A change applies its fields to `raw`.
BodyLine ParseBodyLine(std::string_view line, RawInput& raw) {
  // A bad change line may leave `raw` half changed. ParseRecording gives up at that point, and
  // Advance passes in a copy.
  BodyLine b;
  Words words{line};
  std::string_view first;
  if (!CleanLine(line) || !words.Next(first)) return b;
  if (first == "h" || first == "c" || first == "end") {
    const Kind kind = first == "h" ? Kind::Hash : first == "c" ? Kind::Handover : Kind::End;
    // A hand-over's value is two masks of four bits, hence 0xff at most; a line that hands over no
    // seat is refused.
    if (ParsePassAndHex(words, b.number, b.value, kind == Kind::Handover ? 0xff : UINT64_MAX) &&
        (kind != Kind::Handover || b.value != 0))
      b.kind = kind;
  } else if (ParseCount(first, b.number) && ParseFields(words, raw)) {
    b.kind = Kind::Change;
  }
  return b;
}

// The line from `at` up to its newline; false when there is no newline before `end`.
bool LineAt(const std::string& text, size_t at, size_t end, std::string_view& line) {
  const void* nl = std::memchr(text.data() + at, '\n', end - at);
  if (!nl) return false;
  line = std::string_view(text.data() + at, static_cast<const char*>(nl) - (text.data() + at));
  return true;
}

// Reads on to the next line of `kind`; ended when there is none.
void Advance(const Recording& rec, RecordingCursor::Next& n, Kind kind, RawInput& raw) {
  std::string_view line;
  // Each cursor walks the whole body by itself and steps over the lines of other kinds. `bodyEnd`
  // lies before the closing line, whose first letter would otherwise pass for a change.
  while (n.at < rec.bodyEnd && LineAt(rec.text, n.at, rec.bodyEnd, line)) {
    n.at += line.size() + 1;
    // There is a first character to read, since ParseRecording refuses empty lines in the body.
    const char c = line[0];
    const Kind here = c == 'h' ? Kind::Hash : c == 'c' ? Kind::Handover : Kind::Change;
    if (here != kind) continue;
    RawInput next = raw;
    const BodyLine b = ParseBodyLine(line, next);
    if (b.kind != kind) break;  // checked before: cannot happen
    // Changes store the distance from the change before, the other kinds their own pass. Changes
    // numbered 0, 30 and 12 fall on passes 0, 30 and 42.
    n.pass = kind == Kind::Change ? n.pass + b.number : b.number;
    n.value = b.value;
    raw = next;
    return;
  }
  n.ended = true;
}

bool Take(const Recording& rec, RecordingCursor::Next& n, Kind kind, RawInput& raw, long pass) {
  // The cursor finds its first line when it is first asked, so a fresh one needs no setting up.
  if (!n.started) {
    n.started = true;
    n.at = rec.body;
    Advance(rec, n, kind, raw);
  }
  // Tests for the very pass. If a caller jumped over the pass of a waiting line, the cursor would
  // stay on that line and give nothing more.
  return !n.ended && n.pass == pass;
}

}  // namespace

// ---------------------------------------------------------------- writing

bool BeginRecording(ReplayWriter& w, const std::string& path, uint32_t seed, std::string& error) {
  w = ReplayWriter{};
  struct stat st {};
  // When nothing is at the path, `st` stays all zero, so the read-only test below does not apply
  // either.
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "cannot record into '" + path + "': it is a folder";
    return false;
  }
  // A file kept read-only stays as it is, even for root (whom a rename would let replace it).
  if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    error = "cannot record into '" + path + "': it is read-only";
    return false;
  }
  // The recording grows under this name and takes the real one in EndRecording, so an older file
  // at `path` survives a recording that breaks off.
  const std::string part = path + ".part";
  // Made here, never an old file and never through a link.
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (errno == EEXIST)
      error = "cannot record: '" + part + "' is there already (a recording cut off, or one being made); " +
              "replay it or remove it";
    else
      error = "cannot write the recording '" + part + "': " + std::strerror(errno);
    return false;
  }
  w.path = path;
  w.part = part;
  if (Start(w, fd, seed, error)) return true;
  // Start has closed the descriptor already. The part file was made just above, so removing it
  // loses no earlier recording, and the next attempt is not turned away by its own leftover.
  unlink(part.c_str());
  w = ReplayWriter{};
  return false;
}

bool BeginRecordingInto(ReplayWriter& w, int fd, const std::string& path, uint32_t seed, std::string& error) {
  w = ReplayWriter{};
  // `part` stays empty, which tells EndRecording that there is nothing to rename. The descriptor
  // is the writer's on either outcome: Start closes it when it fails.
  w.path = path;
  if (Start(w, fd, seed, error)) return true;
  w = ReplayWriter{};
  return false;
}

void RecordSettings(ReplayWriter& w, const match::MatchSettings& s) {
  SettingsWords line;
  match::Walk(line, const_cast<match::MatchSettings&>(s));  // nothing is written through it
  line.text += '\n';
  // The text starts with its own space, giving a line such as "settings 18000 1 5". The reader
  // looks for it after the seed and layout and before the starting state, so the calls must come
  // in that order.
  Write(w, "settings" + line.text);
}

void RecordStartState(ReplayWriter& w, const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  // Split so that no line outgrows what the reader takes. This has to come before the first input,
  // hash or hand-over, as the reader wants the pieces ahead of the body; empty `bytes` write
  // nothing.
  for (size_t at = 0; at < bytes.size(); at += StartStateBytesPerLine) {
    std::string line = "g ";
    for (size_t i = at; i < std::min(bytes.size(), at + StartStateBytesPerLine); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      // Two digits for each byte, the high half first: 0x4f becomes "4f".
      line += digits[b >> 4];
      line += digits[b & 15];
    }
    Write(w, line + "\n");
  }
}

void RecordInput(ReplayWriter& w, long pass, const RawInput& raw) {
  // Only changes are written. Pass 0 always is, with all its fields, so that playback starts from
  // a known input.
  if (pass > 0 && raw == w.last) return;
  // With a change at pass 0 and the next at pass 30, where only the keys become 0x1f, the second
  // line is "30 k1f".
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
  // The highest pass any line speaks of; ClosingLine gives nothing for a length that does not go
  // beyond it.
  w.lastPass = std::max(w.lastPass, pass);
}

void RecordHash(ReplayWriter& w, long pass, uint64_t hash) {
  Write(w, "h " + std::to_string(pass) + " " + Hex(hash) + "\n");
  w.lastPass = std::max(w.lastPass, pass);
  // Flushed at each hash because a cut-off file is played up to its last one. `written` moves on
  // only when the flush worked, so that Fail's message tells the truth.
  if (FlushRecording(w)) w.written = pass;
}

void RecordSeats(ReplayWriter& w, long pass, int toComputer, int back) {
  // The seats going to the computer fill the low four bits, those coming back the high four: 2 and
  // 1 give 0x12. At least one seat must be named, since the reader refuses a value of 0.
  Write(w, "c " + std::to_string(pass) + " " + Hex(static_cast<uint64_t>((toComputer & 0xf) | (back & 0xf) << 4)) + "\n");
  w.lastPass = std::max(w.lastPass, pass);
}

bool FlushRecording(ReplayWriter& w) {
  if (!w.file || w.failed) return false;
  if (!w.pending.empty()) {
    // A short fwrite need not set errno, so it is cleared first and a stale value cannot be
    // reported as the cause.
    errno = 0;
    if (std::fwrite(w.pending.data(), 1, w.pending.size(), w.file) != w.pending.size()) {
      Fail(w, errno != 0 ? errno : EIO);
      return false;
    }
    // Cleared only after all of it went out; on a failure Fail has emptied it.
    w.pending.clear();
  }
  return true;
}

std::string ClosingLine(const ReplayWriter& w, long passes) {
  // Returns the line without writing it. It is empty when the length would not reach past the last
  // recorded pass, as the reader refuses such an ending.
  if (!w.file || w.failed || passes <= w.lastPass) return "";
  return "end " + std::to_string(passes) + " " + Hex(w.hash) + "\n";
}

bool EndRecording(ReplayWriter& w, long passes) {
  if (!w.file) return false;
  if (!w.failed) {
    // Put into `pending` directly, since Write would change the very hash that the line states. In
    // the fsync test below, EINVAL and EROFS mean that the target cannot be synced, as with a
    // pipe, and do not count as a failed recording.
    w.pending += "end " + std::to_string(passes) + " " + Hex(w.hash) + "\n";
    // On the disk before it takes the old file's place.
    if (FlushRecording(w) && fsync(fileno(w.file)) != 0 && errno != EINVAL && errno != EROFS) Fail(w, errno);
  }
  if (std::fclose(w.file) != 0) Fail(w, errno);
  // From here on the writer is inert: Write and FlushRecording do nothing, and a second
  // EndRecording returns false.
  w.file = nullptr;
  // After a failure the part file keeps its name and the old file at `path` is left alone.
  if (w.failed) return false;
  if (!w.part.empty() && std::rename(w.part.c_str(), w.path.c_str()) != 0) {
    std::fprintf(stderr, "kolbrin: cannot put the recording in place of '%s': %s; it is kept as '%s'\n",
                 w.path.c_str(), std::strerror(errno), w.part.c_str());
    w.failed = true;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- reading

bool ParseRecording(std::string text, Recording& rec, std::string& error) {
  rec = Recording{};
  rec.text = std::move(text);
  const std::string& t = rec.text;
  if (static_cast<int64_t>(t.size()) > MaxReplayBytes) {
    error = "far too large to be a replay file (over " + std::to_string(MaxReplayBytes >> 20) + " MB)";
    return false;
  }
  const size_t magicEnd = t.find('\n');
  if (magicEnd == std::string::npos || std::string_view(t).substr(0, magicEnd) != ReplayMagic) {
    error = "not a replay file of this game (its first line is not \"" + std::string(ReplayMagic) + "\")";
    return false;
  }
  // The same sum the writer made, the first line and its newline included.
  uint64_t hash = FnvStart;
  Hash(hash, t.data(), magicEnd + 1);
  size_t at = magicEnd + 1;
  int64_t lineNumber = 1;
  auto damaged = [&](const char* why = "cannot be read") {
    error = "damaged replay file: line " + std::to_string(lineNumber) + " " + why;
    return false;
  };
  auto beyond = [&](int64_t pass) {
    error = "replay file out of bounds: line " + std::to_string(lineNumber) + " is at pass " + std::to_string(pass) +
            ", past 24 hours (" + std::to_string(MaxReplayPasses) + " passes)";
    return false;
  };
  std::string_view line;
  // Up to the newline of the line at `at`, looked for no further than a line may be long.
  auto nextLine = [&] { return LineAt(t, at, std::min(t.size(), at + MaxReplayLine + 1), line); };
  // Moves past a line and adds it to the sum, once it has been accepted. nextLine itself does not
  // move, so the optional header lines can be looked at and left for the next test.
  auto take = [&] {
    Hash(hash, t.data() + at, line.size() + 1);
    at += line.size() + 1;
  };
  // The header: the seed, then maybe the options.
  ++lineNumber;
  if (!nextLine()) {
    // No newline within reach has two causes: more text than a line may hold, or a file that
    // simply ends here.
    if (t.size() - at > MaxReplayLine) return damaged("is too long");
    error = "truncated replay file: it ends before its first state hash";
    return false;
  }
  {
    Words words{line};
    std::string_view first, value, extra;
    int64_t seed = 0;
    if (!CleanLine(line) || !words.Next(first) || first != "seed" || !words.Next(value) || !ParseCount(value, seed) ||
        seed > 0xFFFFFFFFLL || words.Next(extra))
      return damaged("is not the seed");
    rec.seed = static_cast<uint32_t>(seed);
    take();
  }
  if (nextLine() && line.rfind("layout", 0) == 0) {
    ++lineNumber;
    Words words{line};
    std::string_view value, extra;
    // Drops the keyword; the words after it are what the tests below look at.
    words.Next(value);
    uint64_t layout = 0;
    if (!CleanLine(line) || !words.Next(value) || value.size() != 8 || !ParseHex(value, layout, 0xffffffffu) ||
        words.Next(extra))
      return damaged();
    rec.layout = static_cast<uint32_t>(layout);
    take();
  }
  if (nextLine() && line.rfind("settings", 0) == 0) {
    ++lineNumber;
    Words words{line};
    std::string_view value, extra;
    words.Next(value);
    SettingsReader read{words};
    // Fills `rec.settings` field by field. The words must run out exactly when the fields do: too
    // few clear `read.ok`, and one too many is caught as `extra`.
    match::Walk(read, rec.settings);
    // A match of no frames is within a saved game's bounds, but no recording has one.
    if (!read.ok || !CleanLine(line) || rec.settings.timeLimit < 1 || words.Next(extra)) return damaged();
    take();
  }
  while (nextLine() && line.rfind("g ", 0) == 0) {
    ++lineNumber;
    const std::string_view hex = line.substr(2);
    // The total is checked before the line is decoded, so `rec.start` never grows past its limit.
    if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 2 * StartStateBytesPerLine ||
        rec.start.size() + hex.size() / 2 > MaxStartStateBytes)
      return damaged("is not a piece of a saved game");
    for (size_t i = 0; i < hex.size(); i += 2) {
      uint64_t byte = 0;
      if (!ParseHex(hex.substr(i, 2), byte, 0xff)) return damaged("is not a piece of a saved game");
      rec.start += static_cast<char>(byte);
    }
    take();
  }
  rec.body = at;
  // The body: each kind of line in ascending passes, all within the day.
  RawInput raw;
  // -1 means none yet, so pass 0 is allowed as the first of each kind. Order is checked within a
  // kind and not between kinds, because each reading cursor follows a single kind.
  int64_t change = -1, lastHash = -1, lastHandover = -1;
  while (at < t.size()) {
    if (!nextLine()) {
      ++lineNumber;
      if (t.size() - at > MaxReplayLine) return damaged("is too long");
      break;  // a last line without its newline: cut off there
    }
    ++lineNumber;
    const BodyLine b = ParseBodyLine(line, raw);
    switch (b.kind) {
      case Kind::Bad:
        return damaged();
      case Kind::Change:
        // The first change may be at 0, but a later one must move on: ReadRecordedPass gives out
        // one change for a pass, and a second one there would block the cursor.
        if (change >= 0 && b.number == 0) return damaged("changes nothing at the pass of the line before");
        change = (change < 0 ? 0 : change) + b.number;
        if (change >= MaxReplayPasses) return beyond(change);
        break;
      case Kind::Hash:
        if (b.number <= lastHash) return damaged("is not after the state hash before it");
        if (b.number >= MaxReplayPasses) return beyond(b.number);
        lastHash = b.number;
        break;
      case Kind::Handover:
        if (b.number <= lastHandover) return damaged("is not after the hand-over before it");
        if (b.number >= MaxReplayPasses) return beyond(b.number);
        lastHandover = b.number;
        break;
      case Kind::End: {
        // `hash` covers everything before this line, since the closing line is not taken into it.
        if (b.value != hash) {
          error = "damaged replay file: its contents do not match its check sum";
          return false;
        }
        // Equality is allowed here, unlike above: this is a number of passes, while the other
        // lines name a pass counted from 0.
        if (b.number > MaxReplayPasses) {
          error = "replay file out of bounds: it claims " + std::to_string(b.number) + " passes, past 24 hours (" +
                  std::to_string(MaxReplayPasses) + ")";
          return false;
        }
        if (b.number <= std::max({change, lastHash, lastHandover})) return damaged("ends before its last pass");
        // The closing line and its newline must be the last bytes of the file.
        if (at + line.size() + 1 != t.size()) {
          ++lineNumber;
          return damaged("follows the closing line");
        }
        // `at` still points to the start of the closing line, which keeps that line out of the
        // body the cursors walk.
        rec.bodyEnd = at;
        rec.passes = b.number;
        return true;
      }
    }
    take();
  }
  // Cut off: played up to its last state hash, the last pass it can be checked at.
  if (lastHash < 0) {
    error = "truncated replay file: it ends before its first state hash";
    return false;
  }
  rec.cutOff = true;
  rec.bodyEnd = at;
  // A last hash at pass 599 gives 600 passes. Changes after it stay in the text, but
  // ReadRecordedPass answers nothing from pass 600 on. There is no check sum to compare in this
  // case.
  rec.passes = lastHash + 1;
  return true;
}

bool ReadRecording(const std::string& path, Recording& rec, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  auto tooLarge = [&] {
    close(fd);
    error = "'" + path + "' is far too large to be a replay file (over " + std::to_string(MaxReplayBytes >> 20) +
            " MB)";
    return false;
  };
  struct stat st {};
  // A regular file that is too large is refused before any of it is read. The test inside the loop
  // covers sources whose size is not known beforehand.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > MaxReplayBytes) return tooLarge();
  std::string text;
  if (S_ISREG(st.st_mode)) text.reserve(static_cast<size_t>(st.st_size) + 1);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read '" + path + "': " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (static_cast<int64_t>(text.size()) > MaxReplayBytes) return tooLarge();  // a file still growing, a device
  }
  close(fd);
  return ParseRecording(std::move(text), rec, error);
}

RecordedPass ReadRecordedPass(const Recording& rec, RecordingCursor& c, long pass) {
  RecordedPass p;
  RawInput unused;
  // Past the end the answer is empty, and the cursors stay where they are.
  if (pass >= rec.passes) return p;
  if (Take(rec, c.change, Kind::Change, c.raw, pass)) {
    p.input = true;
    // `c.raw` already holds the full input of the waiting change. It must be copied out before
    // Advance, which overwrites it with the input of the change after that.
    p.raw = c.raw;
    Advance(rec, c.change, Kind::Change, c.raw);
  }
  if (Take(rec, c.handover, Kind::Handover, unused, pass)) {
    p.seats = static_cast<int>(c.handover.value & 0xf);
    // The parser held the value to 0xff, so the shift leaves just the upper four bits: 0x12 gives
    // seats 2 and back 1.
    p.back = static_cast<int>(c.handover.value >> 4);
    Advance(rec, c.handover, Kind::Handover, unused);
  }
  if (Take(rec, c.hash, Kind::Hash, unused, pass)) {
    p.hashed = true;
    p.hash = c.hash.value;
    Advance(rec, c.hash, Kind::Hash, unused);
  }
  return p;
}

}  // namespace game
