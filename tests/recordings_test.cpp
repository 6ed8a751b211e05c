// The recordings screen: the list of the state folder (order, kinds, a broken file) and
// the summary each recording gets, and the player, whose pictures after any scrubbing
// are those of the recording played straight.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <tuple>

#include "game/recording_player.h"
#include "game/recordings_list.h"
#include "game/recordings_screen.h"
#include "match/verdicts.h"
#include "tests/scene_harness.h"

namespace {

namespace fs = std::filesystem;

uint64_t PictureHash() {
  const uint32_t* p = KitBackBuffer();
  uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < 640 * 480; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// One session for the whole program, recorded as the game records: the options left with
// Esc, then twice more (the second sweep brings in the picture kept from the
// first), the entry with 3P and a computer, a one-minute match through its tally, the
// title again.
struct Session {
  std::string path;
  long passes = 0;
  int winners = 0;
  ~Session() {
    if (!path.empty()) fs::remove(path);
  }
};

class Recordings : public SceneTest {
 protected:
  const Session& Recorded() {
    static Session session;
    if (!session.path.empty()) return session;
    session.path = (fs::temp_directory_path() / ("kolbrin-recordings-" + std::to_string(getpid()) + ".replay")).string();
    Tape t;
    tape = &t;
    OpenTitleMenu();
    ChooseOnTitle(EntryOption);
    Frames(20);
    Press(KeyEsc);
    EXPECT_EQ(G().scene, Scene::Title);
    for (int visit = 0; visit < 2; ++visit) {
      ChooseOnTitle(EntryOption);
      if (visit == 0) {
        Press(KeyLeft);
        Press(KeyLeft);  // one minute
      }
      Press(KeyDown);
      Press(KeyZ);
    }
    ChooseOnTitle(EntryGameStart);
    Press(KeyA);
    Press(KeyW);
    Press(KeyA);
    EXPECT_EQ(G().scene, Scene::Match);
    for (int i = 0; i < 20 && !ended; ++i) {
      Hold(i % 2 ? KeyH : KeyG);
      Frames(40);
      Release(i % 2 ? KeyH : KeyG);
      Press(KeyA);
    }
    RunUntil([] { return match::Finished(G().match); });
    for (int s = 0; s < 4; ++s)
      if (match::IsWinner(G().match, s)) session.winners |= 1 << s;
    for (int i = 0; i < 3000 && G().scene == Scene::Match; ++i) Press(KeyA);
    EXPECT_EQ(G().scene, Scene::Title);
    Frames(30);
    tape = nullptr;

    game::ReplayWriter w;
    std::string error;
    fs::remove(session.path);
    EXPECT_TRUE(game::BeginRecording(w, session.path, 12345, error)) << error;
    session.passes = static_cast<long>(t.hashes.size());
    size_t next = 0;
    for (long pass = 0; pass < session.passes; ++pass) {
      if (next < t.inputs.size() && t.inputs[next].pass == pass) game::RecordInput(w, pass, t.inputs[next++].raw);
      if ((pass + 1) % game::ReplayHashInterval == 0) game::RecordHash(w, pass, t.hashes[pass]);
    }
    EXPECT_TRUE(game::EndRecording(w, session.passes));
    return session;
  }
};

// Straight play and scrubbing: the same picture at every position looked at, whichever
// way the player got there (a kept game before or after it, the game itself, steps,
// fast forward, and positions inside the sweeps that bring in kept pictures).
TEST_F(Recordings, ScrubbingShowsThePicturesOfStraightPlay) {
  if (!PicturesLoad()) GTEST_SKIP() << "no pictures";
  const Session& session = Recorded();
  game::Recording rec;
  std::string error;
  ASSERT_TRUE(game::ReadRecording(session.path, rec, error)) << error;

  // The positions looked at: every so many, every one inside a sweep, and those the keys
  // reach below. Under the sanitizers a pass costs many times more: fewer of them.
#ifdef KOLBRIN_SANITIZED
  constexpr long Every = 31, EveryInSweeps = 4;
#else
  constexpr long Every = 7, EveryInSweeps = 1;
#endif
  const long stepped = game::PassesPerMinute + 7, fast = stepped + 1 + 2 + 4 + 8 + 8;
  auto looked = [&](long pass, bool sweep) { return pass % Every == 0 || (sweep && pass % EveryInSweeps == 0); };

  // Straight, as the program's replay plays it.
  std::map<long, uint64_t> straight;  // the picture by position
  std::vector<bool> sweeps;     // by pass
  std::vector<uint64_t> states;  // the state hash by passes played
  {
    auto g = std::make_unique<Game>();
    ASSERT_TRUE(game::StartPlayback(*g, A(), rec, error)) << error;
    game::Playback playback;
    states.push_back(game::GameStateHash(*g));
    for (long pass = 0; pass < rec.passes; ++pass) {
      ASSERT_TRUE(game::TakeRecordedPass(*g, rec, playback, pass));
      sweeps.push_back(g->wipe.step >= 0);
      ASSERT_TRUE(game::FramePass(*g, A(), playback.raw)) << pass;
      if (looked(pass, sweeps.back()) || pass + 1 == stepped || pass + 1 == fast || pass + 1 == rec.passes)
        straight[pass + 1] = PictureHash();
      states.push_back(game::GameStateHash(*g));
    }
    shell::StopMusic(g->music);
  }

  game::PlayerState player;
  player.line = false;
  // What the player draws (without its line), after whatever it played.
  auto drawn = [&] {
    game::DrawPlayer(player, A());
    return PictureHash();
  };
  auto shows = [&](long position) {
    game::SeekPlayer(player, A(), position);
    EXPECT_EQ(player.shown.played, position);
    return drawn() == straight.at(position);
  };
  // In a shuffled order: from games kept
  // by the shown game on its way to the far end, then from those kept by the game
  // ahead while the player stood paused.
  std::vector<long> positions;
  for (long pass = 0; pass < rec.passes; ++pass)
    if (looked(pass, sweeps[pass])) positions.push_back(pass + 1);
  ASSERT_GT(positions.size(), 150u);
  std::shuffle(positions.begin(), positions.end(), std::mt19937(7));
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "kept ahead" : "kept on the way");
    ASSERT_TRUE(game::OpenPlayer(player, A(), session.path, error)) << error;
    ASSERT_EQ(player.end, rec.passes);
    if (ahead) {
      player.paused = true;
      for (int frame = 0; frame < 1000 && player.ahead.played < player.end; ++frame) game::AdvancePlayer(player, A());
      EXPECT_EQ(player.shown.played, 1);
      EXPECT_GT(player.kept.back().pass, player.end - player.keepEvery - WipeSteps);
      // Each kept game is the game of its pass played straight.
      int compared = 0;
      for (const game::KeptGame& k : player.kept) {
        ++compared;
        EXPECT_EQ(game::GameStateHash(*k.game), states.at(k.pass)) << "kept at " << k.pass;
      }
      EXPECT_GT(compared, 10);
    } else {
      EXPECT_TRUE(shows(player.end));
    }
    int wrong = 0;
    for (long position : positions)
      if (!shows(position) && ++wrong <= 5) ADD_FAILURE() << "position " << position;
    EXPECT_EQ(wrong, 0);
  }
  player.paused = false;

  // The keys: back five seconds, a minute on, a frame at a time, fast forward.
  Input in;
  auto press = [&](int key) {
    in.keyCounters[key] = 1;
    EXPECT_TRUE(game::UpdatePlayer(player, in));
    in.keyCounters[key] = 0;
    game::AdvancePlayer(player, A());
  };
  game::SeekPlayer(player, A(), 4000);
  press(KeyLeft);
  EXPECT_EQ(player.shown.played, 4000 - game::PlayerBackPasses);
  press(KeyUp);
  EXPECT_EQ(player.shown.played, std::min(rec.passes, game::PassesPerMinute * 2));
  press(KeyDown);
  EXPECT_EQ(player.shown.played, game::PassesPerMinute);
  press(KeyZ);  // pause
  ASSERT_TRUE(player.paused);
  for (int i = 0; i < 7; ++i) press(KeyRight);
  EXPECT_EQ(player.shown.played, stepped);
  EXPECT_EQ(drawn(), straight.at(stepped));
  press(KeyZ);       // plays on: one pass a frame
  press(KeyRight);   // two
  press(KeyRight);   // four
  press(KeyRight);   // eight
  EXPECT_EQ(player.speed, 8);
  game::AdvancePlayer(player, A());
  EXPECT_EQ(player.shown.played, fast);
  EXPECT_EQ(drawn(), straight.at(fast));
  in.keyCounters[KeyX] = 1;
  EXPECT_FALSE(game::UpdatePlayer(player, in)) << "cancel leaves the player";
  game::ClosePlayer(player);
}

struct RecordingsList : Recordings {
  fs::path dir;
  void SetUp() override {
    Recordings::SetUp();
    dir = fs::temp_directory_path() / ("kolbrin-list-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    Recordings::TearDown();
  }
};

// Newest first by the start in the name, reports among them, other files left out; a
// broken file is listed, unreadable, with one line; a recording is summed up by playing.
TEST_F(RecordingsList, NewestFirstAndABrokenFileIsUnreadable) {
  const Session& session = Recorded();
  const std::string older = "session-20261201-100000-77-e1-m1.replay";
  const std::string newer = "session-20261217-090000-77-e2-m2.replay";
  const std::string report = "desync-20261210-120000-77-m1-m2.replay";
  const std::string broken = "session-20261218-080000-77-e3-m1.replay";  // the newest
  for (const std::string& name : {older, newer, report}) fs::copy_file(session.path, dir / name);
  std::ofstream(dir / broken) << "kolbrin replay 1\nseed 12\n0 k1\nnonsense\n";
  std::ofstream(dir / "desync-20261210-120000-77-m1-m2.txt") << "the facts\n";
  std::ofstream(dir / "notes.replay") << "not one of ours\n";

  std::vector<game::RecordingEntry> list = game::ListRecordings(dir.string());
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{broken, newer, report, older}));
  EXPECT_EQ(list[2].report, true);
  EXPECT_EQ(list[1].report, false);

  game::SummaryWorker worker;
  game::StartSummaries(worker, list, A());
  game::StopSummaries(worker, true);
  game::TakeSummaries(worker, list);
  for (const auto& e : list) EXPECT_TRUE(e.summed) << e.name;
  const game::RecordingSummary& bad = list[0].summary;
  EXPECT_FALSE(bad.readable);
  EXPECT_FALSE(bad.problem.empty());
  EXPECT_EQ(bad.problem.find('\n'), std::string::npos) << bad.problem;
  for (size_t i : {1, 2, 3}) {
    const game::RecordingSummary& s = list[i].summary;
    EXPECT_TRUE(s.readable) << s.problem;
    EXPECT_TRUE(s.problem.empty()) << s.problem;
    EXPECT_EQ(s.passes, session.passes);
    EXPECT_EQ(s.seats, 0b0110) << "3P and the computer's 2P";
    EXPECT_EQ(s.computers, 0b0010);
    EXPECT_EQ(s.matches, 1);
    EXPECT_EQ(s.winners, session.winners);
  }

  // Kept beside them for the next run: read back whole, but not for a file changed since,
  // nor past lines that cannot be read, nor from a file of another build.
  std::string error;
  ASSERT_TRUE(game::WriteSummaryFile(dir.string(), list, error)) << error;
  std::ofstream(dir / game::SummaryFileName, std::ios::app) << "garbage\n" << newer << " 1 2 x\n";
  fs::last_write_time(dir / older, fs::last_write_time(dir / older) + std::chrono::seconds(1));
  std::vector<game::RecordingEntry> again = game::ListRecordings(dir.string());
  game::ReadSummaryFile(dir.string(), again);
  ASSERT_EQ(again.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(again[i].name);
    EXPECT_EQ(again[i].summed, again[i].name != older);
    if (!again[i].summed) continue;
    const game::RecordingSummary &a = again[i].summary, &b = list[i].summary;
    EXPECT_EQ(std::tie(a.readable, a.problem, a.passes, a.cutOff, a.seats, a.computers, a.winners, a.matches),
              std::tie(b.readable, b.problem, b.passes, b.cutOff, b.seats, b.computers, b.winners, b.matches));
  }
  std::string text;
  {
    std::ifstream in(dir / game::SummaryFileName);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  text[text.find(' ', text.find("summaries 1")) + 1] ^= 1;  // another build's rules
  std::ofstream(dir / game::SummaryFileName) << text;
  again = game::ListRecordings(dir.string());
  game::ReadSummaryFile(dir.string(), again);
  for (const auto& e : again) EXPECT_FALSE(e.summed) << e.name;

  // The list on the screen: the cursor wraps; decide plays, cancel leaves.
  game::RecordingsScreen screen;
  screen.entries = list;
  Input in;
  auto ask = [&](int key) {
    in.keyCounters[key] = 1;
    const game::ListAsk a = game::UpdateRecordingsList(screen, in);
    in.keyCounters[key] = 0;
    return a;
  };
  EXPECT_EQ(ask(KeyUp), game::ListAsk::Stay);
  EXPECT_EQ(screen.cursor, 3);
  EXPECT_EQ(ask(KeyDown), game::ListAsk::Stay);
  EXPECT_EQ(screen.cursor, 0);
  EXPECT_EQ(ask(KeyZ), game::ListAsk::Play);
  EXPECT_EQ(ask(KeyX), game::ListAsk::Leave);
  // A pad's commands, by the pad's own assignment.
  auto askPad = [&](int pad, int slot) {
    int& counter = in.padCounters[pad][in.keyConfig[pad][slot]];
    counter = 1;
    const game::ListAsk a = game::UpdateRecordingsList(screen, in);
    counter = 0;
    return a;
  };
  EXPECT_EQ(askPad(2, SlotDown), game::ListAsk::Stay);
  EXPECT_EQ(askPad(2, SlotDown), game::ListAsk::Stay);
  EXPECT_EQ(screen.cursor, 2);
  EXPECT_EQ(askPad(3, SlotUp), game::ListAsk::Stay);
  EXPECT_EQ(screen.cursor, 1);
  EXPECT_EQ(askPad(0, SlotDecide), game::ListAsk::Play);
  EXPECT_EQ(askPad(1, SlotCancel), game::ListAsk::Leave);
  // The broken one does not open, and says why in one line.
  game::PlayerState player;
  EXPECT_FALSE(game::OpenPlayer(player, A(), list[0].path, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
