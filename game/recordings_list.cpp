/*
 * Finds the recordings in a folder and works out what each one holds by playing it through without
 * pictures. ListRecordings makes the entries, ReadSummaryFile fills in those summed in an earlier
 * run, and StartSummaries gives the rest to a worker thread that calls SummarizeRecording for one
 * after another. Results wait in the worker's `done` list under its mutex until TakeSummaries
 * moves them into the entries by index, so the list must keep its order between those two calls.
 * WriteSummaryFile saves what is known. A map shared by the whole process, with its own mutex,
 * keeps summaries from one worker to the next.
 */
#include "game/recordings_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "game/playback.h"
#include "game/unpresented_pass.h"
#include "game/replay.h"
#include "game/session_files.h"
#include "game/state_wire.h"
#include "match/fingerprint.h"
#include "match/verdicts.h"

namespace game {

namespace {

// "session-20261218-025300-..." or "desync-...": the start, UTC.
int64_t StartOfName(const std::string& name) {
  // The dash and the fifteen characters after it make the 16: "session-20261218-025300" has its
  // dash at 7 and needs at least 23 characters. A name that does not parse gives 0, which sorts
  // behind the dated ones.
  const size_t dash = name.find('-');
  if (dash == std::string::npos || name.size() < dash + 16) return 0;
  std::tm t{};
  if (std::sscanf(name.c_str() + dash + 1, "%4d%2d%2d-%2d%2d%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &t.tm_sec) != 6)
    return 0;
  // std::tm counts years from 1900 and months from 0, so 2026 and 12 become 126 and 11. timegm
  // then reads the fields as UTC, where mktime would take them as local time.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return static_cast<int64_t>(timegm(&t));
}

// A session's recording, or a desync report's (its .txt is not one).
bool Listed(const std::string& name, bool& report) {
  // `report` is written even when the answer is false; the caller drops the name then, so the
  // value does not matter.
  report = false;
  if (IsStateFileName(name, StateFileKind::SessionRecording)) return true;
  report = true;
  return name.size() > 7 && name.compare(name.size() - 7, 7, ".replay") == 0 &&
         IsStateFileName(name, StateFileKind::DesyncReport);
}

// Summaries already made in this run, by path, size and time.
struct Known {
  std::mutex mutex;
  std::map<std::tuple<std::string, int64_t, int64_t>, RecordingSummary> summaries;
};
Known& Memory() {
  // Made on first use and never destroyed, so it stays valid however late in the program's exit it
  // is used.
  static Known* known = new Known();
  return *known;
}

// The first line of the summary file: what it is, and the build whose summaries it holds.
std::string SummaryFileHead() {
  // The two ids are folded into one number, and ReadSummaryFile compares the whole line. Summaries
  // made under other rules or another layout are thus left unread and get worked out again.
  char head[64];
  std::snprintf(head, sizeof head, "kolbrin summaries 1 %08" PRIx32 "\n",
                match::RulesFingerprint() ^ GameLayoutId());
  return head;
}

constexpr std::streamsize MaxSummaryFileBytes = 1 << 20;

}  // namespace

std::vector<RecordingEntry> ListRecordings(const std::string& dir) {
  std::vector<RecordingEntry> list;
  DIR* listing = dir.empty() ? nullptr : opendir(dir.c_str());
  if (!listing) return list;
  while (const dirent* e = readdir(listing)) {
    RecordingEntry r;
    r.name = e->d_name;
    if (!Listed(r.name, r.report)) continue;
    r.path = dir + "/" + r.name;
    struct stat st {};
    // lstat does not follow links, so a link fails the regular-file test and is left out, as
    // folders are.
    if (lstat(r.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    r.size = st.st_size;
    // Widened to 64 bits before multiplying. The nanoseconds matter because size and time are the
    // key to a remembered summary: a file rewritten at the same size within one second still
    // counts as another file.
    r.modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    r.started = StartOfName(r.name);
    list.push_back(std::move(r));
  }
  closedir(listing);
  std::sort(list.begin(), list.end(), [](const RecordingEntry& a, const RecordingEntry& b) {
    // Comparing with > on all three fields gives descending order. Names within a folder differ,
    // so no two entries tie and the order is the same on each listing.
    return std::tie(a.started, a.modified, a.name) > std::tie(b.started, b.modified, b.name);
  });
  // Cut after the sort, so that the oldest entries are the ones dropped.
  if (list.size() > static_cast<size_t>(MaxListedRecordings)) list.resize(MaxListedRecordings);
  return list;
}

// Runs the recorded input through a Game of its own, one pass at a time: take the pass's input,
// run the pass, compare the state's hash if one is due, then read seats and results off the state.
RecordingSummary SummarizeRecording(const std::string& path, const shell::Assets& assets,
                                    const std::atomic<bool>* stop) {
  RecordingSummary s;
  Recording rec;
  if (!ReadRecording(path, rec, s.problem)) return s;
  auto game = std::make_unique<Game>();
  if (!StartUnseenPlayback(*game, assets, rec, s.problem)) return s;
  // Set as soon as playback has started. A recording that later parts from its hashes therefore
  // stays readable, with `problem` saying where, and `passes` still gives its whole length.
  s.readable = true;
  s.passes = rec.passes;
  s.cutOff = rec.cutOff;
  const bool comparable = HashesComparable(rec);
  Playback playback;
  bool finished = false;
  for (long pass = 0; pass < rec.passes; ++pass) {
    // Looked at on passes 0, 1024, 2048 and so on. The empty summary throws away the seats and
    // matches gathered so far, which would be a partial answer.
    if (stop && (pass & 1023) == 0 && stop->load()) return RecordingSummary{};
    if (!TakeRecordedPass(*game, rec, playback, pass)) {
      s.problem = "it parts from its recording at pass " + std::to_string(pass) + ": input inside a wipe";
      break;
    }
    if (!UnpresentedPass(*game, assets, playback.raw, PassMode::Unseen)) break;
    const Game& g = *game;
    // The recorded hash is of the state after the pass, so the comparison has to follow
    // UnpresentedPass.
    if (comparable && playback.due.hashed && playback.due.hash != GameStateHash(g)) {
      s.problem = "it parts from its recording at pass " + std::to_string(pass);
      break;
    }
    const bool inMatch = g.scene == shell::Scene::Match;
    if (inMatch) {
      for (int seat = 0; seat < match::SeatCount; ++seat) {
        if (!match::TakesPart(g.match.players[seat])) continue;
        // Bits gather over all the matches in the recording: seats 1 and 3 give 0b101, which is 5.
        // A seat played by the computer for even one pass keeps its bit in `computers`.
        s.seats |= 1 << seat;
        if (g.match.players[seat].participation == match::Participation::Computer) s.computers |= 1 << seat;
      }
    }
    const bool nowFinished = inMatch && match::Finished(g.match);
    // A finished match stays finished for many passes, so only the step from unfinished to
    // finished counts. Clearing `winners` here leaves those of the last finished match.
    if (nowFinished && !finished) {
      ++s.matches;
      s.winners = 0;
      for (int seat = 0; seat < match::SeatCount; ++seat)
        if (match::IsWinner(g.match, seat)) s.winners |= 1 << seat;
    }
    finished = nowFinished;
  }
  return s;
}

SummaryWorker::~SummaryWorker() { StopSummaries(*this, false); }

void StartSummaries(SummaryWorker& w, const std::vector<RecordingEntry>& entries, const shell::Assets& assets) {
  // The old thread has to be joined first: assigning to a std::thread that is still joinable ends
  // the program. `stop` is lowered only after that, or the old thread could miss it.
  StopSummaries(w, false);
  w.stop = false;
  std::vector<std::tuple<size_t, std::string, int64_t, int64_t>> todo;
  {
    Known& known = Memory();
    const std::lock_guard<std::mutex> lock(known.mutex);
    // Both mutexes are held here, while the worker thread takes them one after the other and never
    // together, so neither side can block the other for good.
    const std::lock_guard<std::mutex> lockDone(w.mutex);
    for (size_t i = 0; i < entries.size(); ++i) {
      const RecordingEntry& e = entries[i];
      if (e.summed) continue;
      const auto it = known.summaries.find({e.path, e.size, e.modified});
      // A remembered summary goes through `done` like a fresh one, as the entries are const here;
      // it shows at the next TakeSummaries.
      if (it != known.summaries.end()) w.done.emplace_back(i, it->second);
      else todo.emplace_back(i, e.path, e.size, e.modified);
    }
  }
  if (todo.empty()) return;
  // The assets are read only; their handles are never drawn from this thread.
  w.thread = std::thread([&w, todo = std::move(todo), assets] {
    // The loop works on copied paths and a copied Assets, not on the caller's entries, which may
    // change meanwhile. `w` is held by reference, and its destructor joins the thread before its
    // members go.
    for (const auto& [index, path, size, modified] : todo) {
      if (w.stop) return;
      RecordingSummary s = SummarizeRecording(path, assets, &w.stop);
      // Asked again because a stopped run returns an empty summary, which must not be remembered
      // as this file's.
      if (w.stop) return;
      {
        Known& known = Memory();
        const std::lock_guard<std::mutex> lock(known.mutex);
        known.summaries[{path, size, modified}] = s;
      }
      const std::lock_guard<std::mutex> lock(w.mutex);
      w.done.emplace_back(index, std::move(s));
    }
  });
}

bool TakeSummaries(SummaryWorker& w, std::vector<RecordingEntry>& entries) {
  const std::lock_guard<std::mutex> lock(w.mutex);
  const bool any = !w.done.empty();
  for (auto& [index, summary] : w.done) {
    // An index past the end of the given list is dropped.
    if (index >= entries.size()) continue;
    entries[index].summary = std::move(summary);
    entries[index].summed = true;
  }
  w.done.clear();
  return any;
}

void StopSummaries(SummaryWorker& w, bool finish) {
  if (!finish) w.stop = true;
  // With `finish` the join lasts until the thread has done its whole list; without it, until the
  // next look at `stop`. A second call finds nothing to join.
  if (w.thread.joinable()) w.thread.join();
}

// A line: name size modified readable passes cutOff seats computers winners matches, then
// the problem to the end of the line.
void ReadSummaryFile(const std::string& dir, std::vector<RecordingEntry>& entries) {
  std::ifstream in(dir + "/" + SummaryFileName, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line + "\n" != SummaryFileHead()) return;
  std::map<std::string, RecordingEntry*> byName;
  for (RecordingEntry& e : entries) byName[e.name] = &e;
  // Counts the bytes taken so far. The limit is tested before each line, so reading ends with the
  // line that crosses it.
  std::streamsize read = static_cast<std::streamsize>(line.size());
  while (read < MaxSummaryFileBytes && std::getline(in, line)) {
    read += static_cast<std::streamsize>(line.size()) + 1;
    std::istringstream words(line);
    std::string name;
    int64_t size = 0, modified = 0;
    int readable = 0, cutOff = 0;
    RecordingSummary s;
    if (!(words >> name >> size >> modified >> readable >> s.passes >> cutOff >> s.seats >> s.computers >> s.winners >>
          s.matches))
      continue;
    const auto it = byName.find(name);
    // The seat masks have four bits: 5 passes, 16 does not.
    if (it == byName.end() || it->second->size != size || it->second->modified != modified || s.passes < 0 ||
        s.passes > MaxReplayPasses || (s.seats | s.computers | s.winners) & ~0xf)
      continue;
    std::getline(words >> std::ws, s.problem);
    s.readable = readable != 0;
    s.cutOff = cutOff != 0;
    it->second->summary = s;
    it->second->summed = true;
  }
}

bool WriteSummaryFile(const std::string& dir, const std::vector<RecordingEntry>& entries, std::string& error) {
  std::string text = SummaryFileHead();
  for (const RecordingEntry& e : entries) {
    if (!e.summed) continue;
    const RecordingSummary& s = e.summary;
    std::string problem = s.problem;
    // Each entry is one line, so a newline inside the problem would split it in two.
    std::replace(problem.begin(), problem.end(), '\n', ' ');
    // The numbers take at most 116 characters, with 20 for each 64-bit value and 11 for each int.
    // The name and the problem, whose lengths have no such bound, are added outside the buffer.
    char line[160];
    std::snprintf(line, sizeof line, " %" PRId64 " %" PRId64 " %d %ld %d %d %d %d %d ", e.size, e.modified,
                  s.readable ? 1 : 0, s.passes, s.cutOff ? 1 : 0, s.seats, s.computers, s.winners, s.matches);
    text += e.name + line + problem + "\n";
  }
  // Made anew, never through a link, then put in place of the old one.
  const std::string path = dir + "/" + SummaryFileName, part = path + ".part";
  // Clears away a part file left by an earlier run, which O_EXCL would otherwise refuse.
  unlink(part.c_str());
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    error = "cannot write '" + part + "': " + std::strerror(errno);
    return false;
  }
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  // Kept before close() can overwrite errno; EIO stands in when a short write left no reason.
  const int cause = at < text.size() ? (errno != 0 ? errno : EIO) : 0;
  // The order matters: the file is closed in any case, and the rename is reached only when all was
  // written and closed. On a failure the old summary file is still there.
  if (close(fd) != 0 || cause != 0 || std::rename(part.c_str(), path.c_str()) != 0) {
    error = "cannot write '" + path + "': " + std::strerror(cause != 0 ? cause : errno);
    unlink(part.c_str());
    return false;
  }
  return true;
}

std::string PassesAsTime(long passes) {
  // 9000 passes are 150 seconds, "02:30"; 234000 are 3900 seconds, "65:00".
  const long seconds = passes / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

std::string LocalDate(int64_t utcSeconds) {
  const std::time_t t = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return "?";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace game
