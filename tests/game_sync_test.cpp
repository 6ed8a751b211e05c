// The game as a function of its seed and its input: a recorded session replays to the
// same state at every pass, in this process and through the program's headless replay,
// and a saved game put back plays on exactly as it did.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/replay.h"
#include "game/state_wire.h"
#include "tests/scene_harness.h"

namespace {

namespace fs = std::filesystem;

class Sync : public SceneTest {
 protected:
  // Every screen and several wipes: options, key configuration with a pad plugged in
  // and out again, entry, a one-minute match with a human and a computer through the
  // tally, and Esc from the title.
  void PlaySession() {
    OpenTitleMenu();
    ChooseOnTitle(EntryOption);
    Press(KeyLeft);
    Press(KeyLeft);
    Press(KeyDown);
    Press(KeyLeft);
    Press(KeyZ);
    const int pad = Plug();
    ChooseOnTitle(EntryConfig);
    PressPad(pad, PadButton2);  // edit pad 1 ...
    for (int input : {PadButton5, PadButton6, PadButton6, PadButton7}) PressPad(pad, input);
    Press(KeyZ);
    EXPECT_EQ(G().input.keyConfig[0][SlotRecall], PadButton7);
    Unplug(pad);
    ChooseOnTitle(EntryGameStart);
    Press(KeyA);
    Press(KeyW);
    Press(KeyA);
    EXPECT_EQ(G().scene, Scene::Match);
    // Play: 3P walks about and sends units out.
    for (int i = 0; i < 30 && !ended; ++i) {
      Hold(i % 2 ? KeyH : KeyG);
      Frames(40);
      Release(i % 2 ? KeyH : KeyG);
      Press(KeyA);
    }
    RunUntil([] { return G().match.matchFrame >= G().match.settings.timeLimit; });
    // Through the banner, the count and the fanfare, decide is pressed until it is taken.
    for (int i = 0; i < 3000 && G().scene == Scene::Match; ++i) Press(KeyA);
    EXPECT_EQ(G().scene, Scene::Title);
    Frames(5);
    Press(KeyEsc);
  }

  // Feeds a tape's input into a fresh game, as a replay does, from pass `from` up to
  // `to`; the state hash after each pass.
  std::vector<uint64_t> Play(const Tape& t, size_t& nextInput, long from, long to) {
    std::vector<uint64_t> hashes;
    for (long pass = from; pass < to; ++pass) {
      if (nextInput < t.inputs.size() && t.inputs[nextInput].pass == pass) raw = t.inputs[nextInput++].raw;
      game::FramePass(G(), A(), raw);
      hashes.push_back(game::GameStateHash(G()));
    }
    return hashes;
  }
};

TEST_F(Sync, ARecordedSessionReplaysAndASavedGameRestores) {
  Tape recorded;
  tape = &recorded;
  PlaySession();
  tape = nullptr;
  ASSERT_TRUE(ended) << "the session ends with Esc on the title";
  const long passes = static_cast<long>(recorded.hashes.size());
  ASSERT_GT(passes, 4000);

  // The same seed and the same input: the same game at every pass. On the way, saved
  // at N and put back after running on to M, the run from N to M comes out the same:
  // across a wipe, the hand-over into the match, play and the tally.
  ResetToProgramStart();
  size_t next = 0;
  long at = 0;
  auto replayTo = [&](long to) {
    const std::vector<uint64_t> hashes = Play(recorded, next, at, to);
    for (long p = at; p < to; ++p) ASSERT_EQ(hashes[p - at], recorded.hashes[p]) << "parted at pass " << p;
    at = to;
  };
  // Every other time through the bytes a joining machine is sent.
  bool asBytes = false;
  for (long n : {120L, passes / 3, passes / 2, passes - 900}) {
    const long m = std::min(n + 400, passes - 1);
    replayTo(n);
    const auto saved = std::make_unique<game::Game>(G());
    const std::vector<uint8_t> bytes = game::SaveGameBytes(G());
    const size_t savedNext = next;
    replayTo(m);
    std::string error;
    if (asBytes) ASSERT_TRUE(game::LoadGameBytes(bytes.data(), bytes.size(), G(), error)) << error;
    else G() = *saved;
    asBytes = !asBytes;
    next = savedNext;
    at = n;
    replayTo(m);
  }
  replayTo(passes);

  // The same session through a replay file and the program's own headless replay.
  const fs::path file = fs::temp_directory_path() / ("kolbrin-sync-" + std::to_string(getpid()) + ".replay");
  game::ReplayWriter writer;
  std::string error;
  ASSERT_TRUE(game::BeginRecording(writer, file.string(), 12345, error)) << error;
  for (const game::InputChange& c : recorded.inputs) game::RecordInput(writer, c.pass, c.raw);
  for (long p = game::ReplayHashInterval - 1; p < passes; p += game::ReplayHashInterval)
    game::RecordHash(writer, p, recorded.hashes[p]);
  ASSERT_TRUE(game::EndRecording(writer, passes));
  EXPECT_LT(fs::file_size(file), 20000u);

  const std::string command = "cd '" KOLBRIN_DATA_DIR "' && '" KOLBRIN_BINARY "' --replay '" + file.string() +
                              "' --headless --trace";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  long pass = 0;
  unsigned long long hash = 0;
  int lines = 0, matches = 0;
  char line[256];
  while (std::fgets(line, sizeof line, out)) {
    if (std::sscanf(line, "%ld %llx", &pass, &hash) == 2 && pass == lines) {
      ASSERT_LT(pass, passes);
      ASSERT_EQ(hash, recorded.hashes[pass]) << "the program parted at pass " << pass;
      ++lines;
    } else if (std::string(line).rfind("match 1 points: 2P ", 0) == 0) {
      ++matches;
    }
  }
  EXPECT_EQ(pclose(out), 0);
  EXPECT_EQ(lines, passes);
  EXPECT_EQ(matches, 1);
  fs::remove(file);
}

}  // namespace
