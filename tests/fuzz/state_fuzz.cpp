// libFuzzer target: any bytes as a saved game and as what a joining machine is sent.
// A load refuses them with one line and leaves the game as it was, or takes them; a
// game it takes saves back to the same bytes, is hashed and compared field by field,
// and is played a few hundred passes headless (the kit in test mode, no pictures or
// sounds loaded, so every pass is the rules and the screens' own indexing) on input
// drawn from the bytes after it: through the frame loop, and in plain play now and then
// as an online machine plays ahead, the rules alone. With the join's seating, the
// input goes through the online merge with its pad deal. A crash, a sanitizer's report
// or a pass that never ends is a value the loader must refuse.
//
// KOLBRIN_STATE_SEEDS=DIR writes the seed corpus instead: saved games of real passes
// on the title, the entry screen, in the middle of a sweep and in a busy match.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/playback.h"
#include "game/state_wire.h"
#include "net/merge.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "present/match_scene.h"

namespace {

using game::Game;
using game::Seating;

constexpr int Passes = 300;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "state_fuzz: %s\n", what);
  std::abort();
}

const shell::Assets& NoAssets() {
  static const shell::Assets assets;
  return assets;
}

// The bytes after the saved game a byte at a time; then numbers of their own.
struct Bytes {
  const uint8_t* p;
  size_t left;
  uint32_t lcg;
  uint8_t U8() {
    if (left) return --left, *p++;
    lcg = lcg * 1664525u + 1013904223u;
    return static_cast<uint8_t>(lcg >> 24);
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | U8();
    return v;
  }
};

// What devices could say: mostly held as it was, now and then anything.
shell::RawInput SomeInput(Bytes& in, const shell::RawInput& last) {
  if (in.U8() < 192) return last;
  shell::RawInput r;
  r.keys = in.U32() & ((1u << shell::GameKeyCount) - 1);
  for (int& pad : r.pads) pad = static_cast<int>(in.U32() & 0x3fff);
  r.padCount = in.U8() % (shell::PadSlots + 1);
  r.padSlotsUsed = static_cast<uint8_t>(in.U8() % (1 << shell::PadSlots));
  return r;
}

void Release(Game& g) {
  for (int s : {g.snapshots.titleSnapshot, g.snapshots.entrySnapshot, g.snapshots.keyConfigSnapshot,
                g.snapshots.optionsSnapshot, g.wipe.oldPicture})
    if (s != 0) FreeImage(s);
  shell::StopMusic(g.music);
  KitClearMixedAudio();
  KitClearSoundLog();
}

// A refused load: one line, and the game as it was.
void Refused(const std::string& error, uint64_t before, const Game& g) {
  if (error.empty() || error.find('\n') != std::string::npos) Fail("a refusal without its one line");
  if (game::GameStateHash(g) != before) Fail("a refused load changed the game");
}

void Play(Game& g, Seating* seating, Bytes& in) {
  const auto loaded = std::make_unique<Game>(g);
  shell::RawInput raw;
  net::FrameRecord record;
  for (int pass = 0; pass < Passes; ++pass) {
    if (game::ReadsInput(g)) {
      raw = SomeInput(in, raw);
      if (seating) {
        // The machines' inputs merged as the session's confirmed frame.
        record.frame = static_cast<uint32_t>(pass);
        record.machines = 1 + in.U8() % net::MaxMachines;
        for (int k = 0; k < record.machines; ++k) {
          record.m[k].raw = net::PackPads(k == 0 ? raw : SomeInput(in, record.m[k].raw));
          record.m[k].left = k > 0 && in.U8() < 8;
        }
        bool myEsc = false;
        raw = net::Merge(record, seating->deal, 0, g.scene == shell::Scene::Title, myEsc);
        if (seating->deal.held) net::NoteWhoPlays(record, seating->deal, seating->playedBy);
        const uint8_t seats = in.U8();
        if (seats < 4) game::SeatsToComputer(g, seating->handedOver[seats]);
        else if (seats < 8) game::SeatsToPlayers(g, seating->handedOver[seats - 4]);
      }
    }
    if (g.wipe.step < 0 && g.scene == shell::Scene::Match && present::InPlainPlay(g.matchScene, g.match) &&
        in.U8() < 64) {
      shell::TakeInput(g.input, raw);
      shell::Effects out;
      present::PlayFrame(g.match, g.input, NoAssets(), out);
      continue;
    }
    if (!game::FramePass(g, NoAssets(), raw)) break;
  }
  game::GameStateHash(g);
  if (game::DifferingFields(g, *loaded, 8).size() > 8) Fail("more differences than asked for");
  if (g.scene == shell::Scene::Quit) return;  // its program ends: nothing is sent on
  // The game stays a game: what it played to could be sent on. Counters that run on
  // for as long as a screen is left open are put back from their bounds first: only
  // years of it bring them there.
  auto sent = std::make_unique<Game>(g);
  for (int& c : sent->input.keyCounters) c = std::min(c, 1 << 20);
  for (auto& pad : sent->input.padCounters)
    for (int& c : pad) c = std::min(c, 1 << 20);
  sent->title.titleFrameCount = std::min(sent->title.titleFrameCount, 1 << 20);
  sent->matchScene.matchCountdown = std::max(sent->matchScene.matchCountdown, -(1 << 20));
  const std::vector<uint8_t> again = game::SaveGameBytes(*sent);
  auto copy = std::make_unique<Game>();
  std::string error;
  if (!game::LoadGameBytes(again.data(), again.size(), *copy, error)) Fail("a game played on from a taken one is refused");
}

size_t GameSize() {
  static const size_t size = game::SaveGameBytes(Game{}).size();
  return size;
}

// The saved game at the front of `data` (the whole of it when `exact`); the rest steers.
void TryGame(const uint8_t* data, size_t size, bool exact) {
  const size_t n = exact ? size : GameSize();
  if (n > size) return;
  auto g = std::make_unique<Game>();
  const uint64_t before = game::GameStateHash(*g);
  std::string error;
  if (!game::LoadGameBytes(data, n, *g, error)) return Refused(error, before, *g);
  if (game::SaveGameBytes(*g) != std::vector<uint8_t>(data, data + n)) Fail("a taken game saves to other bytes");
  if (exact) return;
  Bytes in{data + n, size - n, static_cast<uint32_t>(game::GameStateHash(*g))};
  Play(*g, nullptr, in);
  Release(*g);
}

// A game sent to a joining machine, played on with the seating it holds.
void TryJoin(const uint8_t* data, size_t size, bool exact) {
  const size_t n = exact ? size : GameSize();
  if (n > size) return;
  auto g = std::make_unique<Game>();
  const uint64_t before = game::GameStateHash(*g);
  std::string error;
  if (!game::LoadGameBytes(data, n, *g, error)) return Refused(error, before, *g);
  if (game::SaveGameBytes(*g) != std::vector<uint8_t>(data, data + n)) Fail("a taken join saves to other bytes");
  if (exact) return;
  Bytes in{data + n, size - n, static_cast<uint32_t>(game::GameStateHash(*g) >> 32)};
  Play(*g, &g->seating, in);
  Release(*g);
}

// The seeds: real passes of a game driven by keys, saved where they stand.
struct Seeder {
  std::filesystem::path dir;
  std::unique_ptr<Game> g = std::make_unique<Game>();
  shell::RawInput raw;
  void Pass(uint32_t keys = 0) {
    raw.keys = keys;
    if (!game::FramePass(*g, NoAssets(), raw)) Fail("the seed session ended");
  }
  void Press(int key) {
    Pass(shell::GameKeyBit(key));
    Pass();
  }
  // `seated`: played on as the machines of a session play it.
  void Write(const char* name, const std::vector<uint8_t>& bytes, bool seated = false) {
    std::vector<uint8_t> seed = bytes;
    seed.push_back(seated ? 0 : 1);
    for (int i = 1; i < 64; ++i) seed.push_back(static_cast<uint8_t>(i * 37 + 11));  // some input to play on
    FILE* f = std::fopen((dir / name).c_str(), "wb");
    if (!f || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size() || std::fclose(f) != 0) Fail("cannot write a seed");
  }
};

void WriteSeeds(const char* dir) {
  Seeder s;
  s.dir = dir;
  std::filesystem::create_directories(s.dir);
  game::RestartGame(*s.g, NoAssets(), 7);
  for (int i = 0; i < 120; ++i) s.Pass();
  s.Press(shell::KeyZ);  // the menu
  s.Press(shell::KeyDown);
  s.Write("title", game::SaveGameBytes(*s.g));
  s.Press(shell::KeyUp);
  s.Pass(shell::GameKeyBit(shell::KeyZ));  // into the entry screen: a sweep
  for (int i = 0; i < 20; ++i) s.Pass(shell::GameKeyBit(shell::KeyZ));
  if (s.g->wipe.step < 0) Fail("no sweep to seed");
  s.Write("mid-wipe", game::SaveGameBytes(*s.g));
  while (s.g->wipe.step >= 0) s.Pass();
  s.Press(shell::KeyA);  // seat 3 joins
  s.Press(shell::KeyW);  // seat 2 to the computer
  s.Press(shell::KeyR);
  s.Press(shell::KeyR);
  s.Press(shell::KeyR);  // seat 4 a strong computer
  s.Write("entry", game::SaveGameBytes(*s.g));
  s.Press(shell::KeyA);  // start
  if (s.g->scene != shell::Scene::Match) Fail("the seed match did not start");
  // Seat 3 walks about and sends units out through a forecast and its event.
  const int keys[] = {shell::KeyF, shell::KeyT, shell::KeyH, shell::KeyG};
  for (int i = 0; s.g->match.matchFrame < 3700; ++i) {
    s.Pass(shell::GameKeyBit(keys[i / 40 % 4]) | (i % 25 == 0 ? shell::GameKeyBit(shell::KeyA) : 0));
  }
  s.Write("busy-match", game::SaveGameBytes(*s.g));
  Seating seating;
  net::FrameRecord r;
  r.machines = 2;
  r.m[0].raw.padCount = 1;
  r.m[1].raw.padCount = 2;
  seating.deal = net::DealPads(r);
  seating.playedBy[2] = 1;
  seating.handedOver[1] = 0b0100;
  seating.wasLeft[1] = true;
  s.g->seating = seating;
  s.Write("busy-match-join", game::SaveGameBytes(*s.g), true);
  std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KitSetTestMode(true);
  if (StartKit() != 0 || SetDrawTarget(BackBuffer) != 0) Fail("the kit did not start");
  if (const char* dir = std::getenv("KOLBRIN_STATE_SEEDS")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Whole, as a loader is given them: mostly the wrong length, refused at once.
  TryGame(data, size, true);
  // A saved game in front, the input to play it with after it, with or without the
  // machines of a session.
  if (size > GameSize() && data[GameSize()] % 2 == 0) TryJoin(data, size, false);
  else TryGame(data, size, false);
  return 0;
}
