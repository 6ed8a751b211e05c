#include "game/online.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "game/game.h"
#include "match/random.h"
#include "net/merge.h"
#include "platform/kit.h"
#include "shell/music.h"

namespace game {

namespace fs = std::filesystem;

namespace {

constexpr int NoticePasses = 300;

void Notice(Online& o, const std::string& line) {
  o.notice = line;
  o.noticePasses = NoticePasses;
  std::printf("kolbrin: %s\n", line.c_str());
  std::fflush(stdout);
}

// Keeps the newest few files of a kind in the folder.
void Prune(const std::string& dir, const std::string& prefix) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) files.push_back(e.path());
  if (files.size() <= static_cast<size_t>(KeptRecordings)) return;
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    std::error_code e1, e2;
    return fs::last_write_time(a, e1) < fs::last_write_time(b, e2);
  });
  for (size_t i = 0; i + KeptRecordings < files.size(); ++i) fs::remove(files[i], ec);
}

std::string Stamp() {
  char buf[32];
  const std::time_t t = std::time(nullptr);
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", std::gmtime(&t));
  return buf;
}

void CloseRecording(Online& o) {
  if (!o.writer.file) return;
  EndRecording(o.writer, o.pass);
  o.writer = ReplayWriter{};
}

void BeginSessionRecording(Online& o) {
  CloseRecording(o);
  o.recording.clear();
  if (o.stateDir.empty()) return;
  std::error_code ec;
  fs::create_directories(o.stateDir, ec);
  const std::string path = o.stateDir + "/session-" + Stamp() + "-" + o.tag + "-e" +
                           std::to_string(o.session.epoch) + "-m" + std::to_string(o.session.me + 1) + ".replay";
  std::string error;
  if (!BeginRecording(o.writer, path, o.session.seed, error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    return;
  }
  o.recording = path;
  Prune(o.stateDir, "session-");
}

// The recording so far and the frame with both hashes, side by side in the state folder.
void WriteDesyncReport(Online& o) {
  const net::Desync& d = o.session.desync;
  const std::string recording = o.recording;
  CloseRecording(o);
  if (o.stateDir.empty() || recording.empty()) return;
  const std::string base = o.stateDir + "/desync-" + Stamp() + "-" + o.tag + "-m" + std::to_string(o.session.me + 1);
  std::error_code ec;
  fs::copy_file(recording, base + ".replay", fs::copy_options::overwrite_existing, ec);
  std::ofstream text(base + ".txt");
  char line[256];
  std::snprintf(line, sizeof line,
                "desync at confirmed frame %u: this machine (%d) %016" PRIx64 ", machine %d %016" PRIx64
                "\nrecording: %s.replay (kolbrin --replay FILE --headless --trace prints the hash of every pass)\n",
                d.frame, o.session.me + 1, d.mine, d.machine + 1, d.theirs, base.c_str());
  text << line;
  o.lastReport = base + ".replay";
  Prune(o.stateDir, "desync-");
}

// A machine gone: the seats its pads played go to the computer at normal strength.
void SeatsToComputer(Game& g, const net::FrameRecord& r, int machine) {
  const int first = net::FirstSlot(r, machine);
  for (int s = first; s < first + r.m[machine].raw.padCount && s < match::SeatCount; ++s) {
    if (g.match.players[s].participation != match::Participation::Human) continue;
    g.match.players[s].participation = match::Participation::Computer;
    g.match.comStates[s].level = match::ComLevel::Normal;
  }
}

void DrawOverlay(const Online& o, const Game& g) {
  const unsigned white = MakeColor(255, 255, 255);
  const bool menu = g.scene == shell::Scene::Title || g.scene == shell::Scene::Entry;
  if (o.active && menu) DrawTextF(4, 458, white, "%s", net::StatusLine(o.session).c_str());
  if (o.active && g.scene == shell::Scene::Title && !o.corner.empty()) DrawTextF(4, 4, white, "%s", o.corner.c_str());
  if (o.noticePasses > 0) DrawTextF(4, 434, MakeColor(255, 220, 120), "%s", o.notice.c_str());
}

bool LocalPass(Online& o, Game& g, const shell::Assets& a, const shell::RawInput& raw) {
  SetPassOverlay([&] { DrawOverlay(o, g); });
  const bool goesOn = FramePass(g, a, raw);
  SetPassOverlay(nullptr);
  return goesOn;
}

}  // namespace

std::string StateDir() {
  if (const char* x = std::getenv("XDG_STATE_HOME"); x && x[0] == '/') return std::string(x) + "/kolbrin";
  if (const char* home = std::getenv("HOME"); home && home[0]) return std::string(home) + "/.local/state/kolbrin";
  return "";
}

uint32_t AssetSetId() {
  std::vector<std::pair<std::string, uintmax_t>> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(".", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (it->is_regular_file(ec)) files.emplace_back(it->path().generic_string(), it->file_size(ec));
  }
  std::sort(files.begin(), files.end());
  uint32_t h = 2166136261u;
  auto mix = [&h](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
  };
  mix(KOLBRIN_VERSION);
  for (const auto& [path, size] : files) mix(path + ":" + std::to_string(size));
  return h;
}

std::string NewSessionCode() {
  static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // 32: no I, O, 0, 1
  unsigned char bytes[net::CodeLength] = {};
  if (FILE* f = std::fopen("/dev/urandom", "rb")) {
    if (std::fread(bytes, 1, sizeof bytes, f) != sizeof bytes) bytes[0] = 0;
    std::fclose(f);
  }
  std::string code;
  for (unsigned char b : bytes) code += alphabet[b % 32];
  return code;
}

void RestartGame(Game& g, uint32_t seed) {
  for (int s : {g.snapshots.titleSnapshot, g.snapshots.entrySnapshot, g.snapshots.keyConfigSnapshot,
                g.snapshots.optionsSnapshot, g.wipe.oldPicture})
    if (s != 0) FreeImage(s);
  shell::StopMusic(g.music);
  g = Game{};
  shell::ResetKeyConfig(g.input);
  match::SeedRandom(g.match, seed);
  shell::PlayMusic(g.music, shell::files::TitleMusic);
}

bool OnlinePass(Online& o, Game& g, const shell::Assets& a, const shell::RawInput& local, uint32_t now) {
  net::Session& s = o.session;
  if (o.noticePasses > 0) --o.noticePasses;
  if (o.active) {
    net::Tick(s, now);
    for (const std::string& line : s.lines) Notice(o, line);
    s.lines.clear();
    if (s.restart) {
      s.restart = false;
      RestartGame(g, s.seed);
      o.pass = 0;
      std::fill(std::begin(o.wasLeft), std::end(o.wasLeft), false);
      BeginSessionRecording(o);
    }
  }
  if (o.active && s.ended != net::Ended::No) {
    o.active = false;
    Notice(o, s.endLine);
    if (s.ended == net::Ended::Desync) WriteDesyncReport(o);
    else CloseRecording(o);
    if (s.ended == net::Ended::Refused) return !(o.quit = true);
    // Whoever is left plays on alone from the title.
    if (s.ended == net::Ended::HostGone && ReadsInput(g) && g.scene != shell::Scene::Title) {
      shell::RawInput esc;
      esc.keys = 1;  // Esc
      return LocalPass(o, g, a, esc) || !(o.quit = true);
    }
  }
  if (!o.active || !s.started) {
    if (!o.active) return LocalPass(o, g, a, local) || !(o.quit = true);
    return !local.quit || !(o.quit = true);  // a guest waiting to be welcomed
  }
  if (local.quit) {
    net::Leave(s);
    return !(o.quit = true);
  }
  shell::RawInput merged;
  if (ReadsInput(g)) {
    net::FrameRecord r;
    net::MachineInput mine;
    mine.raw = local;
    if (!net::NextFrame(s, mine, r)) {
      ++o.waits;
      o.longestWait = std::max(o.longestWait, ++o.wait);
      return true;
    }
    o.wait = 0;
    bool myEscOnTitle = false;
    merged = net::Merge(r, s.me, g.scene == shell::Scene::Title, myEscOnTitle);
    for (int k = 0; k < r.machines; ++k) {
      if (r.m[k].left && !o.wasLeft[k]) SeatsToComputer(g, r, k);
      o.wasLeft[k] = r.m[k].left;
    }
    if (o.writer.file) RecordInput(o.writer, o.pass, merged);
    const bool goesOn = LocalPass(o, g, a, merged);
    ++o.pass;
    if ((r.frame + 1) % net::HashInterval == 0) net::ReportHash(s, r.frame, GameStateHash(g));
    if (o.writer.file && o.pass % ReplayHashInterval == 0) RecordHash(o.writer, o.pass - 1, GameStateHash(g));
    if (myEscOnTitle || !goesOn) {
      net::Leave(s);
      CloseRecording(o);
      return !(o.quit = true);
    }
    return true;
  }
  const bool goesOn = LocalPass(o, g, a, merged);
  ++o.pass;
  if (o.writer.file && o.pass % ReplayHashInterval == 0) RecordHash(o.writer, o.pass - 1, GameStateHash(g));
  return goesOn || !(o.quit = true);
}

void EndOnline(Online& o) {
  if (o.active) net::Leave(o.session);
  CloseRecording(o);
}

}  // namespace game
