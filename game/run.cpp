#include "game/run.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <memory>

#include "game/data_dir.h"
#include "game/frame_stats.h"
#include "game/game.h"
#include "game/replay.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace game {

namespace {

// Prints each seat's points once a match reaches its tally.
struct PointsReport {
  int matches = 0;
  bool shown = false;
  void After(const Game& g) {
    const bool finished = g.scene == shell::Scene::Match && g.match.matchFrame >= g.match.settings.timeLimit;
    if (finished && !shown) {
      std::printf("match %d points:", ++matches);
      for (int s = 0; s < match::SeatCount; ++s)
        if (match::TakesPart(g.match.players[s])) std::printf(" %dP %d", s + 1, g.match.scores[s]);
      std::printf("\n");
    }
    shown = finished;
  }
};

// Named once at start-up; the game runs on without them.
void ReportUnreadableFiles(shell::Assets& assets) {
  for (const std::string& file : shell::UnreadableFiles(assets))
    std::fprintf(stderr, "kolbrin: cannot read %s\n", file.c_str());
}

}  // namespace

int RunGame(const RunOptions& options) {
  if (EnterDataDir(stderr) != 0) return 1;
  const int answer = AskYesNo(QuestionCaption, QuestionText);
  NoteQuestionAnswered();
  auto game = std::make_unique<Game>();
  shell::Assets assets;
  const uint32_t seed = static_cast<uint32_t>(std::time(nullptr));
  if (StartUp(*game, assets, answer, seed) != 0) {
    std::fprintf(stderr, "kolbrin: %s\n", KitError());
    EndKit();
    return 1;
  }
  ReportUnreadableFiles(assets);
  ReplayWriter writer;
  std::string error;
  if (!options.record.empty() && !BeginRecording(writer, options.record, seed, error)) {
    std::fprintf(stderr, "kolbrin: %s\n", error.c_str());
    EndKit();
    return 1;
  }
  long pass = 0;
  if (FirstPresent()) {
    shell::RawInput raw;
    for (;; ++pass) {
      if (ReadsInput(*game)) {
        raw = ReadPassInput();
        if (writer.file) RecordInput(writer, pass, raw);
      }
      if (!FramePass(*game, assets, raw)) break;
      if (writer.file && (pass + 1) % ReplayHashInterval == 0) RecordHash(writer, pass, GameStateHash(*game));
    }
    ++pass;  // the pass that ended the loop
  }
  ShutDown();
  if (writer.file && !EndRecording(writer, pass)) {
    std::fprintf(stderr, "kolbrin: writing the recording '%s' failed\n", options.record.c_str());
    return 1;
  }
  return 0;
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
  shell::Assets assets;
  if (StartUp(*game, assets, 0, rec.seed) != 0) {
    std::fprintf(stderr, "kolbrin: %s\n", KitError());
    EndKit();
    return 1;
  }
  ReportUnreadableFiles(assets);
  PointsReport points;
  size_t nextChange = 0, nextHash = 0;
  shell::RawInput raw;
  int status = 0;
  FirstPresent();
  for (long pass = 0; pass < rec.passes; ++pass) {
    if (ReadsInput(*game)) {
      if (nextChange < rec.changes.size() && rec.changes[nextChange].pass == pass) raw = rec.changes[nextChange++].raw;
      // Closing the replay's own window ends it too.
      if (!options.headless && PumpMessages() != 0) break;
    } else if (nextChange < rec.changes.size() && rec.changes[nextChange].pass == pass) {
      std::fprintf(stderr, "kolbrin: the replay parts from its recording: input at pass %ld, inside a wipe\n", pass);
      status = 3;
      break;
    }
    const bool goesOn = FramePass(*game, assets, raw);
    const uint64_t hash = GameStateHash(*game);
    if (options.trace) std::printf("%ld %016" PRIx64 "\n", pass, hash);
    points.After(*game);
    if (options.headless) {
      KitClearMixedAudio();  // nobody listens; a long replay must not pile it up
      KitClearSoundLog();
    }
    if (nextHash < rec.hashes.size() && rec.hashes[nextHash].pass == pass) {
      if (rec.hashes[nextHash].hash != hash) {
        std::fprintf(stderr, "kolbrin: the replay parts from its recording at pass %ld: state %016" PRIx64
                     ", recorded %016" PRIx64 "\n", pass, hash, rec.hashes[nextHash].hash);
        status = 3;
        break;
      }
      ++nextHash;
    }
    if (!goesOn) break;
  }
  ShutDown();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kolbrin: writing the output failed\n");
    return 1;
  }
  return status;
}

}  // namespace game
