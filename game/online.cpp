#include "game/online.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/random.h>

#include "game/game.h"
#include "game/handover.h"
#include "game/playback.h"
#include "game/seat_secret.h"
#include "game/session_files.h"
#include "game/state_wire.h"
#include "match/fingerprint.h"
#include "net/merge.h"
#include "platform/kit.h"
#include "platform/kit_modes.h"
#include "present/match_scene.h"
#include "present/views.h"
#include "screens/options.h"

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

void CloseRecording(Online& o) { CloseSessionRecording(o.writer, o.pass); }

// From the game's start, or from the game as it stood when this machine joined.
void BeginSessionRecording(Online& o, const Game& g, bool fromHere) {
  CloseRecording(o);
  // A machine welcomed back starts a recording of its own, named apart from the last.
  const std::string tag = o.rejoins > 0 ? o.tag + "r" + std::to_string(o.rejoins) : o.tag;
  o.recording = OpenSessionRecording(o.writer, o.stateDir, tag, o.session.epoch, o.session.me + 1, o.session.seed,
                                     g.settings, fromHere ? SaveGameBytes(g) : std::vector<uint8_t>{});
}

// A machine gone: the human seats its own devices played (bit s: seat s + 1). In a
// match, those its dealt pads or its keys played and nobody still here did; elsewhere
// the seats of its pads' slots.
int DepartedSeats(const Online& o, const Game& g, const net::FrameRecord& r, int machine) {
  int stayers = 0;
  for (int k = 0; k < r.machines; ++k)
    if (k != machine && !r.m[k].left) stayers |= 1 << k;
  int seats = 0;
  const int first = net::FirstSlot(r, machine);
  const Seating& seat = o.seating;
  for (int s = 0; s < match::SeatCount; ++s) {
    const bool its = seat.deal.held ? (seat.deal.owner[s] == machine || (seat.playedBy[s] >> machine & 1)) &&
                                          (seat.playedBy[s] & stayers) == 0
                                 : s >= first && s < first + r.m[machine].raw.padCount;
    if (its && g.match.players[s].participation == match::Participation::Human) seats |= 1 << s;
  }
  return seats;
}

// One line of the overlay at the top of the screen, on a dark band so that it reads
// over any picture.
void OverlayLine(int line, unsigned colour, const std::string& text) {
  const int y = 2 + 26 * line;
  SetBlend(BlendAlpha, 150);
  DrawRect(0, y, 640, y + 26, MakeColor(0, 0, 0), 1);
  SetBlend(BlendNone, 255);
  DrawTextF(4, y, colour, "%s", text.c_str());
}

// One clause a line: the longest texts are wider than the screen. Returns the next line.
int OverlayClauses(int line, unsigned colour, const std::string& text) {
  for (size_t at = 0; at < text.size(); at += 2) {
    const size_t end = std::min(text.find("; ", at), text.size());
    OverlayLine(line++, colour, text.substr(at, end - at));
    at = end;
  }
  return line;
}

void DrawOverlay(const Online& o, const Game& g) {
  const unsigned white = MakeColor(255, 255, 255);
  int line = 0;
  if (o.active && g.scene == shell::Scene::Title && !o.corner.empty()) line = OverlayClauses(line, white, o.corner);
  if (o.active && (g.scene == shell::Scene::Title || g.scene == shell::Scene::Entry))
    line = OverlayClauses(line, white, net::StatusLine(o.session));
  if (o.noticePasses <= 0) return;
  OverlayClauses(line, MakeColor(255, 220, 120), o.notice);
}

bool LocalPass(Online& o, Game& g, const shell::Assets& a, const shell::RawInput& raw) {
  return FramePass(g, a, raw, [&] { DrawOverlay(o, g); });
}

// Before a frame: who plays which seat; the seats of machines gone since the last frame
// go to the computer at normal strength, and those of a machine whose place another has
// taken go back to their players. Returns them, for the recording.
Handovers ApplyDepartures(Online& o, Game& g, const net::FrameRecord& r) {
  Seating& seat = o.seating;
  if (seat.deal.held) net::NoteWhoPlays(r, seat.deal, seat.playedBy);
  Handovers h;
  for (int k = 0; k < r.machines; ++k) {
    if (r.m[k].left && !seat.wasLeft[k]) {
      const int seats = DepartedSeats(o, g, r, k);
      h.toComputer |= seats;
      if (seat.deal.held) seat.handedOver[k] = seats;
    } else if (!r.m[k].left && seat.wasLeft[k]) {
      h.back |= seat.handedOver[k] & ~h.toComputer;
      seat.handedOver[k] = 0;
    }
    seat.wasLeft[k] = r.m[k].left;
  }
  SeatsToComputer(g, h.toComputer);
  SeatsToPlayers(g, h.back);
  return h;
}

// After a frame: the pad slots are dealt as a match starts, for the whole match.
void DealForTheMatch(Online& o, const Game& g, const net::FrameRecord& r) {
  Seating& seat = o.seating;
  const bool inMatch = g.scene == shell::Scene::Match;
  if (inMatch == seat.deal.held) return;
  seat.deal = inMatch ? net::DealPads(r) : net::PadDeal{};
  std::fill(std::begin(seat.playedBy), std::end(seat.playedBy), 0);
  std::fill(std::begin(seat.handedOver), std::end(seat.handedOver), 0);
}

// A machine that joined is sent the game as it stands before its first frame, once this
// machine's confirmed game has got there.
void SendGames(Online& o, uint32_t frame, const Game& before, const Seating& seating) {
  std::erase_if(o.session.host.gamesWanted, [&](const net::Host::GameWanted& w) {
    if (w.frame != frame) return w.frame < frame;  // passed by: its machine has gone again
    net::SendGame(o.session, w, SaveJoinBytes(before, seating));
    return true;
  });
}

// A pass of the session's game whose input is confirmed: recorded, hashed, checked.
// `h`: the seats handed over before the pass; `after`, `seating`: as the pass left them.
void Confirmed(Online& o, const net::FrameRecord* r, const shell::RawInput* merged, Handovers h, const Game& after,
               const Seating& seating) {
  if (o.writer.file && merged) RecordInput(o.writer, o.pass, *merged);
  if (o.writer.file && (h.toComputer | h.back) != 0) RecordSeats(o.writer, o.pass, h.toComputer, h.back);
  ++o.pass;
  if (r && !o.session.host.gamesWanted.empty()) SendGames(o, r->frame + 1, after, seating);
  const bool checked = r && (r->frame + 1) % net::HashInterval == 0;
  const bool recorded = o.writer.file && o.pass % ReplayHashInterval == 0;
  if (!checked && !recorded && !o.trace) return;
  const uint64_t hash = GameStateHash(after);
  if (checked) {
    net::ReportHash(o.session, r->frame, hash);
    // As far back as a hash can come in: what a desync report compares.
    o.checkedStates.emplace_back(r->frame, SaveGameBytes(after));
    if (o.checkedStates.size() > net::HashSlots / 2) o.checkedStates.erase(o.checkedStates.begin());
  }
  if (recorded) RecordHash(o.writer, o.pass - 1, hash);
  if (o.trace) o.confirmedHashes.push_back(hash);
}

// Whether the next frame, on this input, may be played again: not a sweep, and no Esc,
// which hands over to the title. A frame whose screen hands over or changes the music
// cannot be either; that shows only as it is played.
bool Repeatable(const Game& g, const shell::RawInput& merged) {
  const bool escDown = (merged.keys & shell::GameKeyBit(shell::KeyEsc)) != 0 && g.input.keyCounters[shell::KeyEsc] == 0;
  return g.wipe.step < 0 && g.scene != shell::Scene::Quit && !escDown;
}

// Plain play: the match's own frame, which can be played without drawing.
bool Plain(const Game& g, const shell::RawInput& merged) {
  return Repeatable(g, merged) && g.scene == shell::Scene::Match && present::InPlainPlay(g.matchScene, g.match);
}

// What a frame asks for that cannot be taken back: a hand-over with its pictures, or
// the music.
bool TakesNoBack(const shell::Effects& out) {
  for (int i = 0; i < out.count; ++i) {
    const shell::EffectKind k = out.list[i].kind;
    if (k == shell::EffectKind::Handover || k == shell::EffectKind::Capture || k == shell::EffectKind::Wipe ||
        k == shell::EffectKind::PlayMusic || k == shell::EffectKind::StopMusic)
      return true;
  }
  return false;
}

// Sounds a frame asks for that an earlier play of the same frame has not started.
void Hear(Online& o, Game& g, const shell::Assets& a, uint32_t frame, const shell::Effects& out) {
  std::erase_if(o.heard, [&](const auto& h) { return h.first + 4 * net::MaxRollback < frame; });
  shell::Effects fresh;
  for (int i = 0; i < out.count; ++i) {
    const shell::Effect& e = out.list[i];
    if (e.kind == shell::EffectKind::Sound) {
      const std::pair<uint32_t, int> key{frame, e.a};
      if (std::find(o.heard.begin(), o.heard.end(), key) != o.heard.end()) continue;
      o.heard.push_back(key);
    }
    shell::Add(fresh, e);
  }
  CarryOut(g, a, fresh, 0, true);
}

// A frame of plain play, drawn only when it is the one this pass shows. Returns the
// seats handed over.
Handovers PlayPlain(Online& o, Game& g, const shell::Assets& a, const net::FrameRecord& r, const shell::RawInput& merged,
              bool draw) {
  const Handovers seats = ApplyDepartures(o, g, r);
  if (draw) ClearTarget();
  shell::TakeInput(g.input, merged);
  const int shown = g.match.matchFrame;
  shell::Effects out;
  present::PlayFrame(g.match, g.input, a, out);
  if (draw) present::DrawMatchViews(g.match, shown, a);
  Hear(o, g, a, r.frame, out);
  if (!draw) return seats;
  DrawOverlay(o, g);
  PresentFrame();
  return seats;
}

// Counts the passes that found no frame to play.
void NoteWait(Online& o, bool played) {
  if (played) {
    o.wait = 0;
    return;
  }
  ++o.waits;
  o.longestWait = std::max(o.longestWait, ++o.wait);
}

// Whether this machine's Esc went down in a confirmed frame on the title: that ends
// only this machine's program. An Esc still held from the press that left another
// screen does not count, as it would not in a game of one machine.
bool MyEscOnTitle(Online& o, const Game& g, bool myEsc) {
  const bool pressed = myEsc && !o.myEscDown;
  o.myEscDown = myEsc;
  return pressed && g.scene == shell::Scene::Title;
}

// A frame of a screen, or of the match outside plain play, played so that it can be
// played again: false, with the game as it was, when it asks for what cannot be taken
// back.
bool PlayScreen(Online& o, Game& g, const shell::Assets& a, const net::Request& q, const shell::RawInput& merged,
                Handovers& seats) {
  *o.scratch = g;
  const Seating seating = o.seating;
  seats = ApplyDepartures(o, g, q.input);
  if (q.show) ClearTarget();
  shell::TakeInput(g.input, merged);
  shell::Effects out;
  UpdateScene(g, a, out);
  if (TakesNoBack(out)) {
    g = *o.scratch;
    o.seating = seating;
    return false;
  }
  Hear(o, g, a, q.frame, out);
  if (!q.show) return true;
  DrawOverlay(o, g);
  PresentFrame();
  return true;
}

// Plays a frame the session asks for. A frame that cannot be played again is played as
// always, and only when it is confirmed and shown.
bool Advance(Online& o, Game& g, const shell::Assets& a, const net::Request& q) {
  bool myEsc = false;
  const shell::RawInput merged =
      net::Merge(q.input, o.seating.deal, o.session.me, g.scene == shell::Scene::Title, myEsc);
  Handovers seats;
  if (Plain(g, merged)) {
    seats = PlayPlain(o, g, a, q.input, merged, q.show);
  } else if (!Repeatable(g, merged) || !PlayScreen(o, g, a, q, merged, seats)) {
    if (!q.confirmed || !q.show) return false;
    const bool leaving = MyEscOnTitle(o, g, myEsc);
    seats = ApplyDepartures(o, g, q.input);
    if (!LocalPass(o, g, a, merged) || leaving) o.quit = true;
    DealForTheMatch(o, g, q.input);
    Confirmed(o, &q.input, &merged, seats, g, o.seating);
    return true;
  }
  if (!q.confirmed) {
    o.kept[q.frame % net::MaxRollback].handovers = seats;
    return true;
  }
  // The scene is the one the frame began on: nothing handed over.
  if (MyEscOnTitle(o, g, myEsc)) o.quit = true;
  Confirmed(o, &q.input, &merged, seats, g, o.seating);
  return true;
}

}  // namespace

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

net::Identity BuildIdentity() { return {AssetSetId(), match::RulesFingerprint()}; }

std::string NewSessionCode() {
  static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // 32: no I, O, 0, 1
  unsigned char bytes[net::CodeLength] = {};
  // No code at all rather than one a stranger could guess.
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return "";
  std::string code;
  for (unsigned char b : bytes) code += alphabet[b % 32];
  return code;
}

namespace {

// A joining machine's game becomes the one the host sent: it plays on from there, with
// the host's music, and its own recording starts from it.
void TakeTheGame(Online& o, Game& g, const shell::Assets& a) {
  net::Session& s = o.session;
  std::string error;
  if (!LoadJoinBytes(s.guest.joinGame.bytes.data(), s.guest.joinGame.bytes.size(), g, o.seating, error)) {
    net::Leave(s);
    s.ended = net::Ended::Refused;
    s.endLine = "the host's game could not be read: " + error;
    return;
  }
  s.guest.joinGame = net::StateTransfer{};
  s.loaded = true;
  ResumeMusic(g, a);
}

void KeepSeat(Online& o) {
  const uint64_t secret = o.session.guest.secret;
  if (o.session.role != net::Role::Guest || secret == 0 || secret == o.keptSecret || o.seatHost.empty()) return;
  o.keptSecret = secret;
  std::string error;
  if (!KeepSeatSecret(o.stateDir, o.seatHost, o.seatCode, secret, error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    std::fflush(stderr);
  }
}

bool PassBody(Online& o, Game& g, const shell::Assets& a, const shell::RawInput& local) {
  net::Session& s = o.session;
  if (o.noticePasses > 0) --o.noticePasses;
  if (o.active) {
    for (const std::string& line : s.lines) Notice(o, line);
    s.lines.clear();
    KeepSeat(o);
    // Welcomed back after a lost link: the game it is sent starts all over, recording included.
    if (s.started && !s.loaded && o.begun) {
      CloseRecording(o);
      o.begun = false;
      o.pass = 0;
      ++o.rejoins;
      o.ahead = net::Ahead{};
    }
    if (s.started && !s.loaded && s.guest.joinGame.complete) TakeTheGame(o, g, a);
    if (s.loaded && !o.begun) {
      o.begun = true;
      BeginSessionRecording(o, g, s.role == net::Role::Guest);
    }
    // A machine that joins where this one's confirmed game stands now.
    if (!s.host.gamesWanted.empty()) {
      const bool ahead = o.ahead.count > 0;
      const Kept& k = o.kept[s.nextRun % net::MaxRollback];
      SendGames(o, s.nextRun, ahead ? k.before : g, ahead ? k.seating : o.seating);
    }
  }
  for (const net::Desync& d : s.host.partings) ReportParting(o, d);
  s.host.partings.clear();
  if (o.active && s.ended != net::Ended::No) {
    o.active = false;
    Notice(o, s.endLine);
    if (s.ended == net::Ended::Desync) ReportParting(o, s.guest.desync);
    CloseRecording(o);
    if (s.ended == net::Ended::Refused) return !(o.quit = true);
    // Whoever is left plays on alone from the title.
    if (s.ended == net::Ended::HostGone && ReadsInput(g) && g.scene != shell::Scene::Title) {
      shell::RawInput esc;
      esc.keys = shell::GameKeyBit(shell::KeyEsc);
      return LocalPass(o, g, a, esc) || !(o.quit = true);
    }
  }
  if (!o.active || !s.loaded) {
    if (!o.active) return LocalPass(o, g, a, local) || !(o.quit = true);
    return !local.quit || !(o.quit = true);  // a guest waiting to be welcomed and sent the game
  }
  if (local.quit) {
    net::Leave(s);
    return !(o.quit = true);
  }
  if (s.guest.watching) {
    // Its keys and pads play no part; Esc ends its own program.
    const bool esc = (local.keys & shell::GameKeyBit(shell::KeyEsc)) != 0;
    const bool pressed = esc && !o.myEscDown;
    o.myEscDown = esc;
    if (pressed) {
      net::Leave(s);
      return !(o.quit = true);
    }
  }
  if (ReadsInput(g)) {
    net::MachineInput mine;
    mine.raw = net::PackPads(local);
    net::Ahead& ahead = o.ahead;
    net::BeginPass(s, ahead, mine, Repeatable(g, shell::RawInput{}));
    for (net::Request q; !o.quit && net::NextRequest(s, ahead, q);) net::Answer(s, ahead, CarryOut(o, g, a, q));
    if (!ahead.held) NoteWait(o, ahead.showed);
    if (o.quit) {
      net::Leave(s);
      CloseRecording(o);
      return false;
    }
    return true;
  }
  const shell::RawInput none;
  const bool goesOn = LocalPass(o, g, a, none);
  Confirmed(o, nullptr, nullptr, {}, g, o.seating);
  return goesOn || !(o.quit = true);
}

}  // namespace

bool CarryOut(Online& o, Game& g, const shell::Assets& a, const net::Request& q) {
  switch (q.ask) {
    case net::Ask::Hold:
      PresentFrame();
      return true;
    case net::Ask::Save: {
      Kept& k = o.kept[q.frame % net::MaxRollback];
      k.frame = q.frame;
      k.before = g;
      k.seating = o.seating;
      return true;
    }
    case net::Ask::Load: {
      const Kept& k = o.kept[q.frame % net::MaxRollback];
      g = k.before;
      o.seating = k.seating;
      return true;
    }
    case net::Ask::Confirm: {
      const Kept& played = o.kept[q.frame % net::MaxRollback];
      const Kept& next = o.kept[(q.frame + 1) % net::MaxRollback];
      bool myEsc = false;
      const shell::RawInput merged = net::Merge(q.input, played.seating.deal, o.session.me,
                                                played.before.scene == shell::Scene::Title, myEsc);
      if (MyEscOnTitle(o, played.before, myEsc)) o.quit = true;
      Confirmed(o, &q.input, &merged, played.handovers, q.kept ? next.before : g, q.kept ? next.seating : o.seating);
      return true;
    }
    case net::Ask::Advance:
      return Advance(o, g, a, q);
  }
  return false;
}

bool OnlinePass(Online& o, Game& g, const shell::Assets& a, const shell::RawInput& local, uint32_t now) {
  o.session.now = now;
  bool goesOn = PassBody(o, g, a, local);
  // A machine far behind the confirmed frames (one that has just joined) plays a few
  // more a pass, unpaced, until it is up with the others.
  const net::Session& s = o.session;
  if (goesOn && o.active && s.loaded && s.recordsEnd - s.nextRun > CatchUpBehind) {
    KitSetPacing(false);
    for (int extra = 0; goesOn && extra < CatchUpPasses && s.recordsEnd - s.nextRun > CatchUpBehind; ++extra)
      goesOn = PassBody(o, g, a, local);
    KitSetPacing(true);
  }
  if (!o.waitingReports.empty()) NameTheDifferences(o);
  // After the pass, so what it read leaves at once.
  if (o.active) net::Tick(o.session, now);
  return goesOn;
}

void EndOnline(Online& o) {
  if (o.active) net::Leave(o.session);
  CloseRecording(o);
  StopReports(*o.reports);
}

}  // namespace game
