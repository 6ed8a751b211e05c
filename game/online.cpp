#include "game/online.h"

#include <cstdio>
#include <type_traits>
#include <variant>

#include "game/desync_report.h"
#include "game/game.h"
#include "game/handover.h"
#include "game/rollback.h"
#include "game/session_record.h"
#include "platform/kit.h"
#include "platform/kit_modes.h"

namespace game {

namespace {

void KeepSeat(Online& o, uint64_t secret) {
  if (secret == o.keptSecret || o.seatHost.empty()) return;
  o.keptSecret = secret;
  std::string error;
  if (!KeepSeatSecret(o.stateDir, o.seatHost, o.seatCode, secret, error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    std::fflush(stderr);
  }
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

// What the session says, acted on in the order it says it. Whatever comes after the end
// of the session (a parting, another machine's game) still counts for the reports.
void Hear(Online& o, Game& g, const shell::Assets& a, net::Event& event) {
  net::Session& s = o.session;
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, net::Line>) {
          if (o.active) Notice(o.overlay, e.text);
        } else if constexpr (std::is_same_v<E, net::SeatGiven>) {
          if (o.active) KeepSeat(o, e.secret);
        } else if constexpr (std::is_same_v<E, net::Welcomed>) {
          // Only an answer from the host itself shows the way to it works.
          if (!o.route.empty()) {
            std::printf("reached the host (%s)\n", o.route.c_str());
            std::fflush(stdout);
            o.route.clear();
          }
          // Welcomed back after a lost link: the game it is sent starts all over, recording included.
          if (o.active && o.begun) {
            CloseRecording(o);
            o.begun = false;
            o.pass = 0;
            ++o.rejoins;
          }
        } else if constexpr (std::is_same_v<E, net::GameArrived>) {
          TakeTheGame(s, g, a, e.bytes);
        } else if constexpr (std::is_same_v<E, net::Began>) {
          o.began = e;
          o.rollback.confirmedEnd = o.rollback.playedEnd = e.frame;
          if (o.active && !o.begun) {
            o.begun = true;
            BeginSessionRecording(o, g);
          }
        } else if constexpr (std::is_same_v<E, net::GameWanted>) {
          Want(o.joins, e);
        } else if constexpr (std::is_same_v<E, net::Parted>) {
          ReportParting(o, e.where);
        } else if constexpr (std::is_same_v<E, net::TheirGame>) {
          std::erase_if(o.theirGames, [&](const net::TheirGame& t) { return t.machine == e.machine; });
          o.theirGames.push_back(std::move(e));
        } else if constexpr (std::is_same_v<E, net::Over>) {
          o.active = false;
          o.overlay.shown = false;
          o.endedBy = e.why;
          // A join that failed is the program's failure, said where failures go.
          Notice(o.overlay, e.line, e.why == net::Ended::Refused);
          if (e.why == net::Ended::Desync) ReportParting(o, e.parted);
          CloseRecording(o);
        }
      },
      event);
}

bool PassBody(Online& o, Game& g, const shell::Assets& a, const shell::RawInput& local) {
  net::Session& s = o.session;
  AgeNotice(o.overlay);
  const bool wasActive = o.active;
  for (net::Event e; net::PollEvent(s, e);) Hear(o, g, a, e);
  // A machine that joins where this one's confirmed game stands now.
  if (o.active && !o.joins.wanted.empty())
    SendGames(o.joins, s, o.rollback.confirmedEnd, ConfirmedGame(o.rollback, g));
  if (wasActive && !o.active) {
    if (o.endedBy == net::Ended::Refused) return !(o.quit = true);
    // Whoever is left plays on alone from the title.
    if (o.endedBy == net::Ended::HostGone && ReadsInput(g) && g.scene != shell::Scene::Title) {
      shell::RawInput esc;
      esc.keys = shell::GameKeyBit(shell::KeyEsc);
      return PassWithOverlay(g, a, esc, o.overlay) || !(o.quit = true);
    }
  }
  if (!o.active) return PassWithOverlay(g, a, local, o.overlay) || !(o.quit = true);
  if (!o.begun) return !local.quit || !(o.quit = true);  // a guest waiting to be welcomed and sent the game
  if (local.quit) {
    net::Leave(s);
    return !(o.quit = true);
  }
  if (o.began.watching) {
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
    bool showed = false, held = false;
    net::BeginPass(s, mine, Repeatable(g, shell::RawInput{}));
    for (net::Request q; !o.quit && net::NextRequest(s, q);) {
      const bool done = PlayRequest(o, g, a, q);
      showed |= done && q.ask == net::Ask::Advance && q.show;
      held |= q.ask == net::Ask::Hold;
      net::Answer(s, done);
    }
    if (!held) NoteWait(o, showed);
    if (o.quit) {
      net::Leave(s);
      CloseRecording(o);
      return false;
    }
    return true;
  }
  const shell::RawInput none;
  const bool goesOn = PassWithOverlay(g, a, none, o.overlay);
  Confirmed(o, nullptr, nullptr, {}, g);
  return goesOn || !(o.quit = true);
}

}  // namespace

bool OnlinePass(Online& o, Game& g, const shell::Assets& a, const shell::RawInput& local, uint32_t now) {
  o.now = now;
  net::Clock(o.session, now);
  bool goesOn = PassBody(o, g, a, local);
  // A machine far behind the confirmed frames (one that has just joined) plays a few
  // more a pass, unpaced, until it is up with the others.
  if (goesOn && o.active && o.begun && net::FramesBehind(o.session) > CatchUpBehind) {
    KitSetPacing(false);
    for (int extra = 0; goesOn && extra < CatchUpPasses && net::FramesBehind(o.session) > CatchUpBehind; ++extra)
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
