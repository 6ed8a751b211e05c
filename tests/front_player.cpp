// A guest that goes online as a player with one pad and nothing else does: Start on
// the title, the online screen's "Join a game", the invite code picked letter by letter
// on the on-screen keyboard, then the session played by the pad as the network tests'
// guest plays it (tests/net_script.h). The program's own front, in the kit's test mode,
// its pad a virtual one. Writes the game's hash after every confirmed pass, one a line,
// and ends once back on the title after the match. Says "on the code page" and "typed
// the code" on the way.
//
// Usage: front_player --join INVITE-CODE --coordinator HOST[:PORT] --out FILE
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "game/front.h"
#include "game/game.h"
#include "net/rendezvous.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "tests/net_script.h"

namespace {

using namespace shell;
using screens::OnlinePage;

constexpr int StartBit = 0x2000;  // button 10
constexpr int Down = 0x1, Left = 0x2, Right = 0x4, Up = 0x8;
constexpr uint32_t LimitMs = 120000;

// The pad's word as the virtual pad's buttons and stick.
void Hold(int pad, int bits) {
  KitSetVirtualPadButton(pad, 1, bits & netscript::DecideBit);
  KitSetVirtualPadButton(pad, 9, bits & StartBit);
  KitSetVirtualPadAxis(pad, 0, bits & Left ? -32768 : bits & Right ? 32767 : 0);
  KitSetVirtualPadAxis(pad, 1, bits & Up ? -32768 : bits & Down ? 32767 : 0);
}

// The next press on the online screen; 0 between presses.
int OnScreen(const screens::OnlineMenuState& m, const std::string& invite) {
  switch (m.page) {
    case OnlinePage::Main: return m.cursor != screens::OnlineEntryJoin ? Down : netscript::DecideBit;
    case OnlinePage::Find: {
      // Below the games found, the row that types a code, then the coordinator's: up from
      // the top wraps to them.
      const int rows = static_cast<int>(std::min<size_t>(m.nearby.size(), screens::MostNearbyRows)) + 2;
      return m.cursor != rows - 2 ? Up : netscript::DecideBit;
    }
    case OnlinePage::Code: {
      const int letters = static_cast<int>(m.alphabet.size());
      const int target = m.code.size() < invite.size() ? static_cast<int>(m.alphabet.find(invite[m.code.size()]))
                                                       : letters + 1;
      if (m.keyCursor == target) return netscript::DecideBit;
      const int row = m.keyCursor < letters ? m.keyCursor / screens::CodeKeyColumns : letters / screens::CodeKeyColumns;
      const int wantRow = target < letters ? target / screens::CodeKeyColumns : letters / screens::CodeKeyColumns;
      return row != wantRow ? Down : Right;
    }
    default: return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  game::RunOptions options;
  std::string out, invite;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--join" && i + 1 < argc) invite = net::ReadInviteCode(argv[++i]);
    else if (arg == "--coordinator" && i + 1 < argc) options.coordinator = argv[++i];
    else if (arg == "--out" && i + 1 < argc) out = argv[++i];
    else return std::fprintf(stderr, "front_player: unknown or incomplete option '%s'\n", arg.c_str()), 2;
  }
  if (invite.empty() || out.empty() || options.coordinator.empty()) {
    std::fprintf(stderr, "usage: front_player --join INVITE-CODE --coordinator HOST[:PORT] --out FILE\n");
    return 2;
  }
  out = std::filesystem::absolute(out).string();  // the game plays in its data folder
  if (chdir(KOLBRIN_DATA_DIR) != 0) return std::perror(KOLBRIN_DATA_DIR), 1;
  std::FILE* f = std::fopen(out.c_str(), "w");
  if (!f) return std::perror(out.c_str()), 1;

  KitSetTestMode(true);
  auto g = std::make_unique<game::Game>();
  shell::Assets assets;
  if (game::StartUp(*g, assets, 0, 1) != 0) {
    std::fprintf(stderr, "front_player: %s\n", KitError());
    return 1;
  }
  const int pad = KitAttachVirtualPad();
  const auto start = std::chrono::steady_clock::now();
  std::mt19937 rng(101);
  RawInput last;
  long passes = 0;
  bool traced = false, typed = false, codePage = false, wasInMatch = false, finished = false, timedOut = false;
  int after = 0;
  size_t written = 0;
  game::FirstPresent();
  game::RunFront(*g, assets, options, nullptr, [&](const game::FrontView& v) {
    ++passes;
    KitClearSoundLog();
    KitClearMixedAudio();
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(LimitMs)) {
      timedOut = true;
      KitRequestQuit();
      return;
    }
    RawInput next;
    if (v.online && !traced) {
      v.online->observers.push_back(game::HashTrace(v.online->confirmedHashes));
      traced = true;
    }
    if (!codePage && v.menu.page == OnlinePage::Code) std::printf("on the code page\n"), codePage = true;
    if (!typed && v.menu.page == OnlinePage::Connecting) std::printf("typed the code\n"), typed = true;
    std::fflush(stdout);
    if (v.online && v.online->begun && !v.onScreen) {
      next = netscript::Script(false, v.game, last, finished || v.online->session.machines < 2, rng);
      for (; written < v.online->confirmedHashes.size(); ++written)
        std::fprintf(f, "%016" PRIx64 "\n", v.online->confirmedHashes[written]);
      std::fflush(f);
      if (!wasInMatch && v.game.scene == Scene::Match) std::printf("in the match\n");
      wasInMatch = wasInMatch || v.game.scene == Scene::Match;
      if (wasInMatch && v.game.scene == Scene::Title) finished = true;
      if (finished && ++after >= netscript::PassesAfter) KitRequestQuit();
    } else if (last.pads[0] == 0) {
      // A press goes down for a pass and up again.
      if (v.onScreen) next.pads[0] = OnScreen(v.menu, invite);
      else if (!v.online && passes > 30) next.pads[0] = StartBit;
    }
    Hold(pad, next.pads[0]);
    last = next;
  });
  std::fclose(f);
  std::printf("played %zu passes%s\n", written, finished ? ", title to tally and back" : "");
  std::fflush(stdout);
  game::ShutDown();
  if (timedOut) return std::fprintf(stderr, "front_player: out of time\n"), 3;
  return finished ? 0 : 3;
}
