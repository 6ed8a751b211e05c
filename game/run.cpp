#include "game/run.h"

#include <chrono>
#include <csignal>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include <unistd.h>

#include "game/data_dir.h"
#include "game/frame_loop.h"
#include "game/frame_stats.h"
#include "game/game.h"
#include "game/build_identity.h"
#include "game/online.h"
#include "game/playback.h"
#include "game/recordings_screen.h"
#include "game/replay.h"
#include "game/seat_secret.h"
#include "game/session_files.h"
#include "game/online_link.h"
#include "net/port_map.h"
#include "platform/display_loss.h"
#include "platform/kit.h"
#include "platform/kit_modes.h"

namespace game {

namespace {

// Prints each seat's points once a match reaches its tally.
struct PointsReport {
  int matches = 0;
  bool shown = false;
  void After(const Game& g) {
    const bool finished = g.scene == shell::Scene::Match && match::Finished(g.match);
    if (finished && !shown) {
      std::printf("match %d points:", ++matches);
      for (int s = 0; s < match::SeatCount; ++s)
        if (match::TakesPart(g.match.players[s])) std::printf(" %dP %d", s + 1, g.match.scores[s]);
      std::printf("\n");
    }
    shown = finished;
  }
};

// SDL turns SIGINT and SIGTERM into a quit event, which a headless replay never reads:
// they end it at once, as they end any command-line program (status 130 and 143 in a
// shell). One ignored when the program started (nohup) stays ignored: SDL leaves it so.
void EndOnInterrupts() {
  for (int s : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    if (sigaction(s, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) std::signal(s, SIG_DFL);
  }
}

// A hang-up (the terminal that started the game closed) ends the game as SIGTERM does,
// through SDL's quit event, so a host's port mapping is taken back on the way; left to
// its default it would end the program on the spot. One ignored when the program started
// (nohup) stays ignored.
void HangUpAsTerminate(int) { kill(getpid(), SIGTERM); }
void EndOnHangUpAsOnTerminate() {
  struct sigaction now {};
  if (sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
  struct sigaction hangUp {};
  hangUp.sa_handler = HangUpAsTerminate;
  sigemptyset(&hangUp.sa_mask);
  hangUp.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &hangUp, nullptr);
}

// What a lost display, which ends the program at once, still does: the port mapping
// taken back, and the desync reports handed over written.
ReportWriter* reportsInFlight = nullptr;
void LastMoment() {
  net::EndPortMapping();
  if (reportsInFlight) FinishReports(*reportsInFlight);
}
struct LastMomentGuard {
  explicit LastMomentGuard(ReportWriter& reports) {
    reportsInFlight = &reports;
    SetDisplayLossHook(LastMoment);
  }
  ~LastMomentGuard() {
    SetDisplayLossHook(nullptr);
    reportsInFlight = nullptr;
  }
  LastMomentGuard(const LastMomentGuard&) = delete;
  LastMomentGuard& operator=(const LastMomentGuard&) = delete;
};

// A host's port mapping is taken back from the router however the online run ends:
// every return of RunOnline (a quit, Ctrl-C, SIGTERM and SIGHUP come as SDL's quit event)
// passes this guard, and a lost display the last moment's hook.
struct PortMapGuard {
  explicit PortMapGuard(uint16_t port) { net::StartPortMapping(port); }
  ~PortMapGuard() { net::EndPortMapping(); }
  PortMapGuard(const PortMapGuard&) = delete;
  PortMapGuard& operator=(const PortMapGuard&) = delete;
};

// The start-up question's answer.
int AskFullScreen(shell::Language language) {
  const int answer = AskYesNo(shell::Say(shell::Text::QuestionCaption, language),
                              shell::Say(shell::Text::QuestionText, language));
  NoteQuestionAnswered();
  return answer;
}

// StartUp; false, with the kit's reason said, when the kit failed to start. Every
// file it cannot read is named once; the game runs on without them.
bool StartOrSay(Game& game, shell::Assets& assets, int answer, uint32_t seed) {
  if (StartUp(game, assets, answer, seed) != 0) {
    std::fprintf(stderr, "kolbrin: %s\n", KitError());
    EndKit();
    return false;
  }
  for (const std::string& file : shell::UnreadableFiles(assets))
    std::fprintf(stderr, "kolbrin: cannot read %s\n", file.c_str());
  return true;
}

// The pictures and words this machine shows the game with.
shell::Assets AssetsFor(const RunOptions& options) {
  shell::Assets assets;
  assets.language = options.language;
  assets.patterns = options.patterns;
  return assets;
}

}  // namespace

int RunGame(const RunOptions& options) {
  if (EnterDataDir(stderr) != 0) return 1;
  auto game = std::make_unique<Game>();
  shell::Assets assets = AssetsFor(options);
  const uint32_t seed = static_cast<uint32_t>(std::time(nullptr));
  if (!StartOrSay(*game, assets, AskFullScreen(options.language), seed)) return 1;
  ReplayWriter writer;
  std::string error;
  if (!options.record.empty() && !BeginRecording(writer, options.record, seed, error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    EndKit();
    return 1;
  }
  long passes = 0;
  if (FirstPresent()) {
    FrameSource devices;
    devices.before = [](long, bool reads, shell::RawInput& raw) {
      if (reads) raw = ReadPassInput();
      return true;
    };
    passes = RunFrames(*game, assets, devices, {Recorder(writer)});
  }
  ShutDown();
  // The recording takes the old file's place only now; a failure was said when it came.
  if (writer.file && !EndRecording(writer, passes)) return 1;
  return 0;
}

int RunOnline(const RunOptions& options) {
  // A host's lines may go to a pipe its reader has closed: that is no reason to end.
  std::signal(SIGPIPE, SIG_IGN);
  EndOnHangUpAsOnTerminate();
  // Before anything else: the asset set sent to the others is read from the data folder.
  if (EnterDataDir(stderr) != 0) return 1;
  auto online = std::make_unique<Online>();
  const LastMomentGuard lastMoment(*online->reports);
  OnlineLink link;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  auto now = [&] {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
  const uint32_t seed = static_cast<uint32_t>(std::time(nullptr));
  if (!OpenOnlineLink(options, link, now, error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    return 1;
  }
  const net::Identity identity = BuildIdentity();
  online->stateDir = StateDir();
  online->tag = std::to_string(getpid());
  const std::string& code = link.code;
  online->overlay.corner = link.corner;
  online->route = link.route;
  // On a thread of its own, while the question is answered; it only prints.
  std::optional<PortMapGuard> mapping;
  if (options.host && options.mapPort) mapping.emplace(link.port);
  auto game = std::make_unique<Game>();
  shell::Assets assets = AssetsFor(options);
  if (!StartOrSay(*game, assets, AskFullScreen(options.language), seed)) {
    CloseOnlineLink(link, online->session);
    return 1;
  }
  // The session's clock starts once the question is answered and the kit is up.
  if (!options.host && !options.watch) {
    if (HoldSeat(online->seatHold, online->stateDir, link.hostName, code)) {
      online->seatHost = link.hostName;
      online->seatCode = code;
      online->keptSecret = ReadSeatSecret(online->stateDir, online->seatHost, online->seatCode);
    } else if (!online->stateDir.empty()) {
      std::fprintf(stderr, "kolbrin: another program here has joined that session: this one's seat is not kept\n");
    }
  }
  if (options.host) net::StartHost(online->session, code.c_str(), identity, seed, now(), link.watchCode.c_str());
  else net::StartGuest(online->session, code.c_str(), identity, now(), options.watch, online->keptSecret);
  if (!link.route.empty()) net::NoteRoute(online->session, 0, link.route);
  StartRegistration(link, now());
  if (FirstPresent()) {
    FrameSource session;
    long drawnBefore = 0;
    session.before = [&](long, bool reads, shell::RawInput& raw) {
      PumpOnlineLink(link, online->session, now(), 0);
      if (online->overlay.corner != link.corner) online->overlay.corner = link.corner;  // the invite code came
      if (reads) raw = ReadPassInput();
      drawnBefore = KitFrameCount();
      return true;
    };
    session.play = [&](const shell::RawInput& raw) { return OnlinePass(*online, *game, assets, raw, now()); };
    const FrameObserver sender = [&](long, const Game&, const shell::RawInput*, bool goesOn) {
      if (!goesOn) return true;
      net::Flush(link.link, online->session);
      // A pass that waited drew nothing: it waits for the network instead of the display.
      if (KitFrameCount() == drawnBefore) PumpOnlineLink(link, online->session, now(), 4);
      return true;
    };
    RunFrames(*game, assets, session, {sender});
  }
  const bool refused = online->endedBy == net::Ended::Refused;
  EndOnline(*online);
  CloseOnlineLink(link, online->session);
  ShutDown();
  return refused ? 4 : 0;
}

int RunReplay(const RunOptions& options) {
  Recording rec;
  std::string error;
  if (!ReadRecording(options.replay, rec, error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    return 2;
  }
  if (EnterDataDir(stderr) != 0) return 1;
  if (options.headless) KitSetTestMode(true);
  auto game = std::make_unique<Game>();
  shell::Assets assets = AssetsFor(options);
  if (!StartOrSay(*game, assets, 0, rec.seed)) return 1;
  if (options.headless) EndOnInterrupts();
  if (!StartPlayback(*game, assets, rec, error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    ShutDown();
    return 2;
  }
  const bool comparable = HashesComparable(rec);
  if (!comparable)
    std::fprintf(stderr, "kolbrin: the recording was made by an earlier build: its state hashes are of an earlier "
                         "layout of the game and go unchecked\n");
  PointsReport points;
  Playback playback;
  int status = 0;
  long played = 0;
  FrameSource recording;
  recording.before = [&](long pass, bool reads, shell::RawInput& raw) {
    if (pass >= rec.passes) return false;
    if (!TakeRecordedPass(*game, rec, playback, pass)) {
      std::fprintf(stderr, "kolbrin: the replay parts from its recording: input at pass %ld, inside a wipe\n", pass);
      status = 3;
      return false;
    }
    // Closing the replay's own window ends it too.
    if (reads && !options.headless && PumpMessages() != 0) return false;
    raw = playback.raw;
    return true;
  };
  const FrameObserver pointsReport = [&](long, const Game& g, const shell::RawInput*, bool) {
    points.After(g);
    if (options.headless) {
      KitClearMixedAudio();  // nobody listens; a long replay must not pile it up
      KitClearSoundLog();
    }
    return true;
  };
  // The hash trace, and the check against the recording's hashes.
  const FrameObserver check = [&](long pass, const Game& g, const shell::RawInput*, bool) {
    const uint64_t hash = GameStateHash(g);
    if (options.trace) std::printf("%ld %016" PRIx64 "\n", pass, hash);
    if (comparable && playback.due.hashed && playback.due.hash != hash) {
      std::fprintf(stderr, "kolbrin: the replay parts from its recording at pass %ld: state %016" PRIx64
                   ", recorded %016" PRIx64 "\n", pass, hash, playback.due.hash);
      status = 3;
      return false;
    }
    played = pass + 1;
    return true;
  };
  FirstPresent();
  RunFrames(*game, assets, recording, {check, pointsReport});
  if (rec.cutOff && played == rec.passes) {
    std::fflush(stdout);
    std::fprintf(stderr, "kolbrin: the recording is cut off: it stops here, after pass %ld, its last state hash\n",
                 played - 1);
  }
  ShutDown();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kolbrin: writing the output failed\n");
    return 1;
  }
  return status;
}

int RunRecordings(const RunOptions& options) {
  if (EnterDataDir(stderr) != 0) return 1;
  auto game = std::make_unique<Game>();
  shell::Assets assets = AssetsFor(options);
  if (!StartOrSay(*game, assets, AskFullScreen(options.language), static_cast<uint32_t>(std::time(nullptr)))) return 1;
  if (FirstPresent()) RunRecordingsScreen(*game, assets, StateDir());
  ShutDown();
  return 0;
}

}  // namespace game
