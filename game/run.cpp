#include "game/run.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <variant>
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
#include "game/front.h"
#include "game/phone_buzz.h"
#include "game/phones.h"
#include "game/online_run.h"
#include "game/session_files.h"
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

// The start-up question's answer.
int AskFullScreen(shell::Language language) {
  const int answer = AskYesNo(shell::Say(shell::Text::QuestionCaption, language),
                              shell::Say(shell::Text::QuestionText, language));
  NoteQuestionAnswered();
  return answer;
}

// A guest's knock, until the host welcomes it or the session ends (a refusal, or no
// answer in the session's silence limit). False when it ended: its line is said, and
// `refused` tells whether the host would not have it (or never answered).
bool AwaitHostAnswer(OnlineRun& run, bool& refused) {
  net::Session& s = run.online->session;
  while (!net::HostAnswered(s)) {
    const uint32_t now = SessionNow(run);
    PumpOnlineLink(run.link, s, now, 10);
    net::Tick(s, now);
    net::Flush(run.link.link, s);
  }
  if (!net::SessionOver(s)) return true;
  for (net::Event e; net::PollEvent(s, e);)
    if (const net::Over* over = std::get_if<net::Over>(&e)) {
      std::fprintf(stderr, "kolbrin: %s\n", over->line.c_str());
      refused = over->why == net::Ended::Refused;
    }
  return false;
}

// The start-up question, while a guest already in a session keeps its link alive: the
// box holds this thread, so another turns the link meanwhile, alone.
int AskWhileOnline(OnlineRun& run, shell::Language language) {
  if (run.host) return AskFullScreen(language);
  std::atomic<bool> answered{false};
  std::thread keepAlive([&] {
    net::Session& s = run.online->session;
    while (!answered) {
      const uint32_t now = SessionNow(run);
      PumpOnlineLink(run.link, s, now, 10);
      net::Tick(s, now);
      net::Flush(run.link.link, s);
    }
  });
  const int answer = AskFullScreen(language);
  answered = true;
  keepAlive.join();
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
  Phones phones;
  std::string phonesError;
  if (options.phones && !StartPhones(options.phonesAt, phones, phonesError))
    std::fprintf(stderr, "kolbrin: no phones: %s\n", phonesError.c_str());
  long passes = 0;
  if (!writer.file) {
    // Started from the desktop: the online screen is a key away.
    std::signal(SIGPIPE, SIG_IGN);
    EndOnHangUpAsOnTerminate();
    SetDisplayLossHook([] { net::EndPortMapping(); });
    if (FirstPresent()) RunFront(*game, assets, options, &phones);
    SetDisplayLossHook(nullptr);
  } else if (FirstPresent()) {
    FrameSource devices;
    devices.before = [](long, bool reads, shell::RawInput& raw) {
      if (reads) raw = ReadPassInput();
      return true;
    };
    std::vector<FrameObserver> observers{Recorder(writer)};
    if (phones.server) {
      devices.play = [&](const shell::RawInput& raw) {
        return FramePass(*game, assets, raw, [&] { DrawPhoneCard(phones.card, *game, assets); });
      };
      observers.push_back(PhoneBuzzer());
    }
    passes = RunFrames(*game, assets, devices, observers);
  }
  EndPhones(phones);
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
  OnlineRun run;
  const LastMomentGuard lastMoment(*run.online->reports);
  std::string error;
  const uint32_t seed = static_cast<uint32_t>(std::time(nullptr));
  if (!OpenOnline(run, options, error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    return 1;
  }
  // A guest knocks before the question, so that a join that fails says so at once.
  if (!options.host) {
    BeginSession(run, options, seed);
    bool refused = false;
    if (!AwaitHostAnswer(run, refused)) {
      CloseOnline(run);
      return refused ? 4 : 1;
    }
  }
  auto game = std::make_unique<Game>();
  shell::Assets assets = AssetsFor(options);
  if (!StartOrSay(*game, assets, AskWhileOnline(run, options.language), seed)) {
    CloseOnlineLink(run.link, run.online->session);
    return 1;
  }
  // This machine's phones are its pads, as its plugged ones are.
  Phones phones;
  if (options.phones && !StartPhones(options.phonesAt, phones, error))
    std::fprintf(stderr, "kolbrin: no phones: %s\n", error.c_str());
  if (phones.server) run.online->overlay.phones = &phones.card;
  // The host's session starts once the question is answered and the kit is up.
  if (options.host) BeginSession(run, options, seed);
  if (FirstPresent()) {
    const SessionLoop loop = SessionPasses(run, *game, assets, [](shell::RawInput& raw) {
      raw = ReadPassInput();
      return true;
    });
    std::vector<FrameObserver> observers{loop.sender};
    if (phones.server) observers.push_back(PhoneBuzzer(&run.online->began.me));
    RunFrames(*game, assets, loop.source, observers);
  }
  const bool refused = CloseOnline(run);
  EndPhones(phones);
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
