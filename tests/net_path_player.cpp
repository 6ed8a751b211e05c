// A whole online session in one real program, for tests that put machines on real
// network paths: the game in the kit's test mode, joined through the same link and
// coordinator code as the game's own, played by a script that looks at this machine's
// screen (the host starts the game and takes seat 3, the guest's pad takes seat 1,
// both move about in a short match, the host presses through the tally). Writes the
// game's hash after every confirmed pass, one a line, and ends once back on the title.
// With --stop-file it plays a long match instead and ends once that file is there; a
// guest keeps its seat's secret in --state DIR, and an empty line in its hashes marks
// where it was welcomed back after a lost link. Says "in the match" once it is, and
// each 300th confirmed pass.
//
// Usage: net_path_player (--host | --join INVITE-CODE) --coordinator HOST[:PORT] --out FILE
//                        [--stop-file FILE] [--state DIR]
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "game/game.h"
#include "game/build_identity.h"
#include "game/online.h"
#include "game/online_link.h"
#include "game/seat_secret.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "screens/title.h"
#include "tests/net_script.h"

namespace {

using namespace shell;
using namespace netscript;

constexpr uint32_t LimitMs = 120000;

}  // namespace

int main(int argc, char** argv) {
  game::RunOptions options;
  std::string out, stopFile, stateDir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--host") options.host = true;
    else if (arg == "--join" && i + 1 < argc) options.invite = net::ReadInviteCode(argv[++i]);
    else if (arg == "--coordinator" && i + 1 < argc) options.coordinator = argv[++i];
    else if (arg == "--port" && i + 1 < argc) options.port = std::atoi(argv[++i]);
    else if (arg == "--out" && i + 1 < argc) out = argv[++i];
    else if (arg == "--stop-file" && i + 1 < argc) stopFile = argv[++i];
    else if (arg == "--state" && i + 1 < argc) stateDir = argv[++i];
    else return std::fprintf(stderr, "net_path_player: unknown or incomplete option '%s'\n", arg.c_str()), 2;
  }
  if ((!options.host && options.invite.empty()) || out.empty()) {
    std::fprintf(stderr, "usage: net_path_player (--host | --join INVITE-CODE) --coordinator HOST[:PORT] --out FILE\n");
    return 2;
  }
  if (!options.host) options.code = options.invite.substr(net::InviteIdLength);
  out = std::filesystem::absolute(out).string();  // the game plays in its data folder
  if (!stopFile.empty()) stopFile = std::filesystem::absolute(stopFile).string();
  if (!stateDir.empty()) stateDir = std::filesystem::absolute(stateDir).string();
  if (chdir(KOLBRIN_DATA_DIR) != 0) return std::perror(KOLBRIN_DATA_DIR), 1;

  const auto start = std::chrono::steady_clock::now();
  auto now = [&] {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
  game::OnlineLink link;
  std::string error;
  if (!game::OpenOnlineLink(options, link, now, error)) {
    std::fprintf(stderr, "net_path_player: %s\n", error.c_str());
    return 1;
  }
  KitSetTestMode(true);
  auto g = std::make_unique<game::Game>();
  auto online = std::make_unique<game::Online>();
  shell::Assets assets;
  if (game::StartUp(*g, assets, 0, 1) != 0) {
    std::fprintf(stderr, "net_path_player: %s\n", KitError());
    return 1;
  }
  online->observers.push_back(game::HashTrace(online->confirmedHashes));
  online->overlay.corner = link.corner;
  online->route = link.route;
  const net::Identity identity = game::BuildIdentity();
  if (!options.host && !stateDir.empty() && game::HoldSeat(online->seatHold, stateDir, link.hostName, link.code)) {
    online->stateDir = stateDir;
    online->seatHost = link.hostName;
    online->seatCode = link.code;
    online->keptSecret = game::ReadSeatSecret(stateDir, link.hostName, link.code);
  }
  if (options.host) net::StartHost(online->session, link.code.c_str(), identity, 4242, now(), link.watchCode.c_str());
  else net::StartGuest(online->session, link.code.c_str(), identity, now(), false, online->keptSecret);
  if (!link.route.empty()) net::NoteRoute(online->session, 0, link.route);
  game::StartRegistration(link, now());

  std::mt19937 rng(options.host ? 100 : 101);
  RawInput raw;
  bool wasInMatch = false, finished = false;
  int after = 0, rejoins = 0;
  size_t said = 0, written = 0;
  // Written as they come: a player killed leaves the hashes it had.
  std::FILE* f = std::fopen(out.c_str(), "w");
  if (!f) return std::perror(out.c_str()), 1;
  uint32_t next = now();
  game::FirstPresent();
  const uint32_t limitMs = stopFile.empty() ? LimitMs : 4 * LimitMs;
  while (now() < limitMs && after < PassesAfter) {
    game::PumpOnlineLink(link, online->session, now(), 0);
    if (game::ReadsInput(*g)) raw = Script(options.host, *g, raw, finished || online->session.machines < 2, rng);
    const long drawnBefore = KitFrameCount();
    if (!game::OnlinePass(*online, *g, assets, raw, now())) break;
    // Every machine, at the same pass.
    if (online->pass == 1 && online->rejoins == 0) g->settings.timeLimit = stopFile.empty() ? ShortMatch : LongMatch;
    if (online->rejoins != rejoins) std::fprintf(f, "\n");
    rejoins = online->rejoins;
    for (; written < online->confirmedHashes.size(); ++written)
      std::fprintf(f, "%016" PRIx64 "\n", online->confirmedHashes[written]);
    std::fflush(f);
    if (!wasInMatch && g->scene == Scene::Match) std::printf("in the match\n");
    for (; said + 300 <= online->confirmedHashes.size(); said += 300) std::printf("confirmed %zu passes\n", said + 300);
    std::fflush(stdout);
    if (!stopFile.empty() && std::filesystem::exists(stopFile)) break;
    net::Flush(link.link, online->session);
    KitClearSoundLog();
    KitClearMixedAudio();
    wasInMatch = wasInMatch || g->scene == Scene::Match;
    if (wasInMatch && g->scene == Scene::Title) finished = true;
    if ((finished || !online->active) && stopFile.empty()) ++after;
    if (KitFrameCount() == drawnBefore) {
      game::PumpOnlineLink(link, online->session, now(), 4);
      continue;
    }
    // A frame every 16 ms, as a display would show them.
    next += 16;
    const uint32_t t = now();
    if (static_cast<int32_t>(next - t) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(next - t));
    else next = t;
  }
  for (; written < online->confirmedHashes.size(); ++written)
    std::fprintf(f, "%016" PRIx64 "\n", online->confirmedHashes[written]);
  std::fclose(f);
  std::printf("played %zu confirmed passes%s; %s\n", online->confirmedHashes.size(),
              finished ? ", title to tally and back" : "", net::StatusLine(online->session).c_str());
  std::fflush(stdout);
  game::EndOnline(*online);
  game::CloseOnlineLink(link, online->session);
  game::ShutDown();
  return finished || (!stopFile.empty() && online->active) ? 0 : 3;
}
