/*
 * Ties the link, the session and the frame loop together for one online run. OpenOnline comes
 * first, then BeginSession, then the passes from SessionPasses, and CloseOnline last. In each pass
 * the network is read before the devices and the game, and what the pass queued is sent after it.
 * The whole run shares one clock, SessionNow, which starts when the OnlineRun is made.
 */
#include "game/online_run.h"

#include <cstdio>
#include <string>

#include <unistd.h>

#include "game/build_identity.h"
#include "game/online.h"
#include "game/online_settings.h"
#include "game/seat_secret.h"
#include "game/session_files.h"
#include "net/port_map.h"
#include "platform/kit.h"
#include "platform/kit_modes.h"

namespace game {

PortMapGuard::PortMapGuard(uint16_t port) { net::StartPortMapping(port); }
PortMapGuard::~PortMapGuard() { net::EndPortMapping(); }

uint32_t SessionNow(const OnlineRun& run) {
  // The cast wraps after 2^32 ms, about 49.7 days, so times from this clock are to be compared by
  // unsigned difference.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - run.start).count());
}

bool OpenOnline(OnlineRun& run, const RunOptions& options, std::string& error) {
  run.host = options.host;
  if (!OpenOnlineLink(options, run.link, [&] { return SessionNow(run); }, error)) return false;
  // The coordinator named on the command line worked: the next run needs it no more.
  if (options.rememberCoordinator) RememberCoordinator(options.coordinator, stderr);
  Online& online = *run.online;
  online.stateDir = StateDir();
  online.tag = std::to_string(getpid());
  online.overlay.corner = run.link.corner;
  online.route = run.link.route;
  // The mapping starts only after the link is open, because the link settles the port: with
  // options.port 0 it is the default one.
  if (options.host && options.mapPort) run.mapping.emplace(run.link.port);
  return true;
}

void BeginSession(OnlineRun& run, const RunOptions& options, uint32_t seed) {
  Online& online = *run.online;
  OnlineLink& link = run.link;
  const std::string& code = link.code;
  if (!options.host && !options.watch) {
    // Only a player's seat is held, not a watcher's. When the hold fails, seatHost and seatCode
    // stay empty and keptSecret stays 0, so the guest joins without a kept seat; the warning is
    // printed only if there is a state folder.
    if (HoldSeat(online.seatHold, online.stateDir, link.hostName, code)) {
      online.seatHost = link.hostName;
      online.seatCode = code;
      online.keptSecret = ReadSeatSecret(online.stateDir, online.seatHost, online.seatCode);
    } else if (!online.stateDir.empty()) {
      std::fprintf(stderr, "kolbrin: another program here has joined that session: this one's seat is not kept\n");
    }
  }
  const net::Identity identity = BuildIdentity();
  if (options.host)
    net::StartHost(online.session, code.c_str(), identity, seed, SessionNow(run), link.watchCode.c_str());
  else
    net::StartGuest(online.session, options.nearby ? nullptr : code.c_str(), identity, SessionNow(run), options.watch,
                    online.keptSecret);
  // The route is noted after StartHost or StartGuest, as it belongs to the session they begin.
  if (!link.route.empty()) net::NoteRoute(online.session, 0, link.route);
  StartRegistration(link, SessionNow(run));
}

SessionLoop SessionPasses(OnlineRun& run, Game& game, const shell::Assets& assets,
                          const std::function<bool(shell::RawInput& raw)>& read) {
  // Shared by `before` and `sender`, which are separate functions and may outlive this call. They
  // hold `run` and `game` by reference, so both must live as long as the loop.
  auto drawnBefore = std::make_shared<long>(0);
  SessionLoop loop;
  loop.source.before = [&run, &game, read, drawnBefore](long, bool reads, shell::RawInput& raw) {
    Online& online = *run.online;
    // Set ahead of the pump, so that answers to nearby machines in this pass give the present free
    // places and whether a match is on.
    if (run.host) net::SetNearbyState(run.link.nearby, net::FreePlaces(online.session), game.scene == shell::Scene::Match);
    PumpOnlineLink(run.link, online.session, SessionNow(run), 0);
    if (online.overlay.corner != run.link.corner) online.overlay.corner = run.link.corner;  // the invite code came
    // The network has been pumped by now even if this pass reads no devices; a false from `read`
    // is passed on to the loop.
    if (reads && !read(raw)) return false;
    *drawnBefore = KitFrameCount();
    return true;
  };
  loop.source.play = [&run, &game, &assets](const shell::RawInput& raw) {
    return OnlinePass(*run.online, game, assets, raw, SessionNow(run));
  };
  // After play the session's messages are flushed at once instead of at the next pump. If the
  // frame count is still, say, 120 as before play, nothing was drawn and the pump may wait 4 ms;
  // at 121 it is skipped. The last pass sends nothing here, as CloseOnlineLink flushes.
  loop.sender = [&run, drawnBefore](long, const Game&, const shell::RawInput*, bool goesOn) {
    if (!goesOn) return true;
    net::Flush(run.link.link, run.online->session);
    // A pass that waited drew nothing: it waits for the network instead of the display.
    if (KitFrameCount() == *drawnBefore) PumpOnlineLink(run.link, run.online->session, SessionNow(run), 4);
    return true;
  };
  return loop;
}

bool CloseOnline(OnlineRun& run) {
  // Read before the session is taken down. EndOnline then runs while the link is open, so anything
  // it queues can still leave with the flush in CloseOnlineLink.
  const bool refused = run.online->endedBy == net::Ended::Refused;
  EndOnline(*run.online);
  CloseOnlineLink(run.link, run.online->session);
  // Ends the router's mapping now, after the port is closed, instead of when the run is destroyed.
  run.mapping.reset();
  return refused;
}

}  // namespace game
