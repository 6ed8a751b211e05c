#include "game/front.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "game/frame_loop.h"
#include "game/game.h"
#include "game/online_choice.h"
#include "game/online_run.h"
#include "game/typing.h"
#include "game/overlay.h"
#include "game/phone_buzz.h"
#include "game/recordings_screen.h"
#include "game/session_files.h"
#include "game/nearby_list.h"
#include "net/nearby.h"
#include "net/rendezvous.h"
#include "platform/kit.h"
#include "screens/online_menu.h"

namespace game {

namespace {

using screens::OnlineChoice;
using screens::OnlinePage;

enum class Mode { Local, Screen, Session, Quit };

struct Front {
  RunOptions options;  // how the program was started: the language, the coordinator
  screens::OnlineMenuState menu;
  shell::Input input;  // the online screen's own counters: the game's are the game's
  KeysTyped keys;
  std::unique_ptr<OnlineRun> run;
  bool panelOpen = false;
  bool leave = false;
  FrontHook beforePass;
  Phones* phones = nullptr;  // served from the start (--phones) or once asked for here
  // The game gets no keys or pads until those that left the screen are let go: a decide
  // or an Esc held on would count as pressed in the game.
  bool untilReleased = false;
  net::NearbyScan scan;  // while the list of games on this network shows
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

uint32_t FrontNow(const Front& f) {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - f.start).count());
}

// Phones as pads from now on, and their page: where they find it, how many are there.
void ShowPhones(Front& f) {
  std::string error;
  if (!f.phones->server && !StartPhones(f.options.phonesAt, *f.phones, error)) {
    f.menu.message = error;
    return;
  }
  OpenOnlinePage(f.menu, OnlinePage::Phones);
  f.menu.phonesUrl = f.phones->card.url;
  f.menu.phonesCode = f.phones->card.code;
}

// The games on this network, looked for while the list shows and only then.
void LookNearby(Front& f) {
  if (f.menu.page != OnlinePage::Find) {
    if (f.scan.on) net::EndNearbyScan(f.scan);
    f.menu.nearby.clear();
    return;
  }
  std::string error;
  if (!f.scan.on && !net::StartNearbyScan(f.scan, FrontNow(f), error)) {
    f.menu.message = error;
    return;
  }
  net::StepNearbyScan(f.scan, FrontNow(f));
  for (const net::NearbyGame& g : f.scan.fresh) std::printf("%s\n", NearbyLine(g).c_str());
  if (!f.scan.fresh.empty()) std::fflush(stdout);
  f.menu.nearby.clear();
  for (const net::NearbyGame& g : f.scan.games) {
    if (f.menu.nearby.size() >= static_cast<size_t>(screens::MostNearbyRows)) break;
    f.menu.nearby.push_back({g.name, g.seats, g.underway});
  }
}

// The game's input for a pass, held back while keys from the screen are still down.
void HoldBack(Front& f, shell::RawInput& raw) {
  if (!f.untilReleased) return;
  bool down = raw.keys != 0;
  for (int p = 0; p < shell::PadSlots; ++p) down |= raw.pads[p] != 0;
  if (!down) {
    f.untilReleased = false;
    return;
  }
  const shell::RawInput held = raw;
  raw = shell::RawInput{};
  raw.quit = held.quit;
  raw.padCount = held.padCount;
  raw.padSlotsUsed = held.padSlotsUsed;
}

shell::RawInput ReadPass(Front& f, const Game& game, bool onScreen) {
  if (f.beforePass) f.beforePass(FrontView{game, f.menu, onScreen, f.run ? f.run->online.get() : nullptr});
  return ReadPassInput();
}

// The screen's sounds; it asks for nothing else.
void PlaySounds(const shell::Effects& out) {
  for (int i = 0; i < out.count; ++i)
    if (out.list[i].kind == shell::EffectKind::Sound) StartSound(out.list[i].a, PlayOnce, 1);
}

OnlineChoice UpdateMenu(Front& f, const shell::RawInput& raw, const Typing& t, const shell::Assets& a) {
  shell::TakeInput(f.input, raw);
  shell::Effects out;
  std::string typed = t.typed;
  if (f.menu.page == OnlinePage::Code) {
    const std::string lookAlike = net::LookAlikeLine(typed);
    if (!lookAlike.empty()) f.menu.message = lookAlike;
  }
  const OnlineChoice choice = screens::UpdateOnlineMenu(f.menu, f.input, typed, t.backspace, t.enter, a, out);
  PlaySounds(out);
  return choice;
}

// The local game, with the line on its title that names the online screen.
Mode PlayLocal(Front& f, Game& game, const shell::Assets& a) {
  bool toScreen = false;
  FrameSource devices;
  devices.before = [&](long, bool reads, shell::RawInput& raw) {
    if (!reads) return true;
    raw = ReadPass(f, game, false);
    const Typing t = ReadTyping(f.keys, raw);
    if (t.online && game.scene == shell::Scene::Title && !raw.quit) {
      toScreen = true;
      return false;
    }
    HoldBack(f, raw);
    return true;
  };
  devices.play = [&](const shell::RawInput& raw) {
    return FramePass(game, a, raw, [&] {
      if (game.scene == shell::Scene::Title) DrawOnlineHint(a);
      if (f.phones) DrawPhoneCard(f.phones->card, game, a);
    });
  };
  std::vector<FrameObserver> observers;
  if (f.phones) observers.push_back(PhoneBuzzer());  // it buzzes nothing while none are served
  RunFrames(game, a, devices, observers);
  if (!toScreen) return Mode::Quit;
  OpenOnlinePage(f.menu, OnlinePage::Main);
  return Mode::Screen;
}

// A session begun from the screen's choice; false with the reason on the screen.
bool StartSession(Front& f, Game& game, const shell::Assets& a, OnlineChoice choice) {
  RunOptions options = f.options;
  options.host = choice == OnlineChoice::Host;
  options.watch = !options.host && f.menu.watching;
  if (options.host) options.coordinator = CoordinatorOf(f.options);
  if (choice == OnlineChoice::JoinCode && !ReadTypedCode(f.menu.code, options, f.menu.message)) return false;
  if (choice == OnlineChoice::JoinNearby) {
    // The list as it was drawn: the row picked is that game.
    if (f.menu.picked >= static_cast<int>(f.scan.games.size())) return false;
    const net::NearbyGame& picked = f.scan.games[f.menu.picked];
    char address[16];
    options.join = net::AddressText(picked.address, address);
    options.joinPort = picked.port;
    options.nearby = true;
  }
  if (f.scan.on) net::EndNearbyScan(f.scan);
  // The connecting page shows while a coordinator is asked the way.
  ClearTarget();
  OpenOnlinePage(f.menu, OnlinePage::Connecting);
  DrawOnlineMenu(f.menu, a);
  PresentPass(false);
  f.run = std::make_unique<OnlineRun>();
  std::string error;
  if (!OpenOnline(*f.run, options, error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    f.run.reset();
    OpenOnlinePage(f.menu, options.host ? OnlinePage::Main : OnlinePage::Find);
    f.menu.message = error;
    return false;
  }
  const uint32_t seed = static_cast<uint32_t>(std::time(nullptr));
  // Every machine of a session starts as the program does; a guest is sent the host's game.
  RestartGame(game, a, seed);
  BeginSession(*f.run, options, seed);
  f.menu.hosting = options.host;
  f.panelOpen = false;
  f.leave = false;
  return true;
}

// The coordinator typed on the screen, kept for the next runs; empty: none.
void SetCoordinator(Front& f) {
  if (!ChooseCoordinator(f.menu.coordinatorTyped, f.options, f.menu.message)) return;
  f.menu.coordinator = CoordinatorOf(f.options);
  OpenOnlinePage(f.menu, OnlinePage::Find);
}

// The online screen on its own, until a choice takes this machine elsewhere.
Mode RunScreen(Front& f, Game& game, const shell::Assets& a) {
  f.menu.coordinator = CoordinatorOf(f.options);
  for (;;) {
    const shell::RawInput raw = ReadPass(f, game, true);
    if (raw.quit) return Mode::Quit;
    const Typing t = ReadTyping(f.keys, raw);
    const OnlineChoice choice = UpdateMenu(f, raw, t, a);
    LookNearby(f);
    if (f.phones) f.menu.phonesConnected = PhonesConnected(*f.phones);
    if (ClearTarget() != 0) return Mode::Quit;
    DrawOnlineMenu(f.menu, a);
    if (!PresentPass(false)) return Mode::Quit;
    switch (choice) {
      case OnlineChoice::Close:
        if (f.scan.on) net::EndNearbyScan(f.scan);
        f.untilReleased = true;
        return Mode::Local;
      case OnlineChoice::SetCoordinator: SetCoordinator(f); break;
      case OnlineChoice::Phones: ShowPhones(f); break;
      case OnlineChoice::Recordings:
        if (!RunRecordingsScreen(game, a, StateDir())) return Mode::Quit;
        break;
      case OnlineChoice::Host:
      case OnlineChoice::JoinCode:
      case OnlineChoice::JoinNearby:
        if (StartSession(f, game, a, choice)) {
          f.untilReleased = true;
          return Mode::Session;
        }
        break;
      default: break;
    }
  }
}

// The panel's lines: each machine as the session says it (its round trip), with the
// seats its devices play in the match; then how the unusual ones came.
std::vector<std::string> StatusLines(const net::Session& s, const Game& game) {
  std::vector<std::string> lines;
  const std::string all = net::StatusLine(s);
  const size_t ways = std::min(all.find("; "), all.size());
  for (size_t at = 0; at < ways; at += 2) {
    const size_t end = std::min(all.find("  ", at), ways);
    std::string line = all.substr(at, end - at);
    // "2 guest 31ms", or the count of those watching.
    const int machine = line.find("watching") == std::string::npos ? std::atoi(line.c_str()) - 1 : -1;
    std::string seats;
    for (int seat = 0; seat < match::SeatCount && machine >= 0; ++seat)
      if (game.seating.playedBy[seat] >> machine & 1) seats.append(" ").append(std::to_string(seat + 1)).append("P");
    if (!seats.empty()) line.append("  seats").append(seats);
    lines.push_back(line);
    at = end;
  }
  if (ways < all.size()) lines.push_back(all.substr(ways + 2));
  return lines;
}

Mode PlaySession(Front& f, Game& game, const shell::Assets& a) {
  OnlineRun& run = *f.run;
  Online& online = *run.online;
  online.overlay.hint = true;
  online.overlay.phones = f.phones && f.phones->server ? &f.phones->card : nullptr;
  // A guest shows the connecting page until its host has answered and sent the game.
  const bool guest = !run.host;
  if (guest) OpenOnlinePage(f.menu, OnlinePage::Connecting);
  SessionLoop loop = SessionPasses(run, game, a, [&](shell::RawInput& raw) {
    const bool connecting = guest && !online.begun && online.active;
    raw = ReadPass(f, game, connecting || f.panelOpen);
    const Typing t = ReadTyping(f.keys, raw);
    if (!connecting && t.online) {
      f.panelOpen = !f.panelOpen;
      if (f.panelOpen) OpenOnlinePage(f.menu, OnlinePage::Panel);
    }
    if (!connecting && !f.panelOpen) {
      HoldBack(f, raw);
      return true;
    }
    if (f.panelOpen) {
      f.menu.invite = InviteOf(run.link);
      f.menu.status = StatusLines(online.session, game);
    }
    const OnlineChoice choice = UpdateMenu(f, raw, t, a);
    if (choice == OnlineChoice::Close) f.panelOpen = false;
    f.untilReleased = true;
    if (choice == OnlineChoice::Leave || choice == OnlineChoice::StopConnecting) {
      f.leave = true;
      return false;
    }
    // The game goes on meanwhile, without this machine's keys and pads.
    const bool quit = raw.quit;
    raw = shell::RawInput{};
    raw.quit = quit;
    return true;
  });
  const auto play = loop.source.play;
  loop.source.play = [&, play](const shell::RawInput& raw) {
    online.overlay.panel = f.panelOpen ? &f.menu : nullptr;
    const bool goesOn = play(raw);
    if (goesOn && guest && !online.begun && online.active) {
      ClearTarget();
      DrawOnlineMenu(f.menu, a);
      return PresentPass(false);
    }
    return goesOn;
  };
  std::vector<FrameObserver> observers{loop.sender};
  if (f.phones) observers.push_back(PhoneBuzzer(&online.began.me));  // nothing while none are served
  RunFrames(game, a, loop.source, observers);
  online.overlay.panel = nullptr;
  const std::string why = online.overlay.notice;
  const bool refused = CloseOnline(run);
  f.run.reset();
  if (refused) {
    OpenOnlinePage(f.menu, OnlinePage::Find);
    f.menu.message = why;
    return Mode::Screen;
  }
  if (!f.leave) return Mode::Quit;
  // Back to this machine's own game, as the program starts it.
  RestartGame(game, a, static_cast<uint32_t>(std::time(nullptr)));
  OpenOnlinePage(f.menu, OnlinePage::Main);
  return Mode::Screen;
}

}  // namespace

void RunFront(Game& game, shell::Assets& assets, const RunOptions& options, Phones* phones,
              const FrontHook& beforePass) {
  Front f;
  f.options = options;
  f.phones = phones;
  f.beforePass = beforePass;
  f.menu.alphabet = net::CodeAlphabet;
  shell::ResetKeyConfig(f.input);
  Mode mode = Mode::Local;
  while (mode != Mode::Quit) {
    switch (mode) {
      case Mode::Local: mode = PlayLocal(f, game, assets); break;
      case Mode::Screen: mode = RunScreen(f, game, assets); break;
      case Mode::Session: mode = PlaySession(f, game, assets); break;
      case Mode::Quit: break;
    }
  }
}

}  // namespace game
