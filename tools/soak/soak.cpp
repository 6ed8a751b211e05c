#include "tools/soak/soak.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/frame_loop.h"
#include "game/game.h"
#include "game/replay.h"
#include "match/hash.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "tools/soak/checks.h"
#include "tools/soak/devices.h"
#include "tools/soak/player.h"
#include "tools/soak/sync_test.h"

namespace soak {

using namespace shell;
using game::Game;

namespace {

volatile std::sig_atomic_t stopAsked = 0;

constexpr int SceneCount = 5;  // Title..KeyConfig; Quit is counted as program ends
// Pads come and go now and then, and often while a sweep runs, where a missed event
// would hurt most.
constexpr int PlugOneIn = 3000;
constexpr int PlugInSweepOneIn = 300;
constexpr int WindowCloseOneIn = 100000;

// Plugs or unplugs a pad at random, within the run's budget of plugs.
// One change between two reads unless bursts are asked for.
void MaybeReplug(const Options& o, Rng& chance, Devices& d, bool inSweep, long& changes, Report& r) {
  if (!OneIn(chance, inSweep ? PlugInSweepOneIn : PlugOneIn) || (changes > 0 && !o.replugBursts)) return;
  const int plugged = static_cast<int>(d.pads.size());
  const bool plug = plugged == 0 || (plugged < o.maxPads && OneIn(chance, 2));
  if (plug) {
    if (d.plugged >= o.maxPlugs || !PlugPad(d)) return;
  } else {
    UnplugPad(d, Below(chance, plugged));
  }
  ++changes;
  if (inSweep) ++r.plugsInWipes;
}

// What a failure's last passes looked like, to follow one down.
void Trace(long pass, const Game& g, const Devices& d, const PassFacts& f) {
  std::fprintf(stderr, "pass %ld: scene %d sweep %d music %d/%d match %d/%d keys %#x", pass, static_cast<int>(g.scene),
               g.wipe.step, g.music.musicState, g.music.musicHandle, g.matchScene.matchCountdown, g.match.matchFrame,
               f.raw.keys);
  for (const Pad& p : d.pads) std::fprintf(stderr, " [pad %d slot %d holds %#x]", p.token, p.slot, p.held);
  if (f.read)
    for (int s = 0; s < PadSlots; ++s) std::fprintf(stderr, " %#x", f.raw.pads[s]);
  for (const SoundEvent& e : KitSoundLog()) std::fprintf(stderr, " %s%d", e.start ? "+" : "-", e.sound);
  std::fprintf(stderr, "\n");
}

struct Before {
  Scene scene;
  int countdown;
  int timeLimit;
  int noticeIndex;
};

void Count(const Game& g, const Assets& a, const Before& b, const PassFacts& f, Report& r) {
  const int scene = static_cast<int>(g.scene);
  if (scene >= 0 && scene < SceneCount) {
    ++r.scenePasses[scene];
    if (g.scene != b.scene) ++r.sceneVisits[scene];
  }
  const bool esc = f.read && g.input.keyCounters[KeyEsc] == 1;
  r.escPresses += esc ? 1 : 0;
  if (g.scene == Scene::Match && b.scene != Scene::Match) {
    ++r.matchesStarted;
    for (int s = 0; s < match::SeatCount; ++s)
      if (g.match.players[s].participation == match::Participation::Computer)
        ++r.computerSeats[static_cast<int>(g.match.comStates[s].level)];
  }
  if (g.scene == Scene::Match && b.noticeIndex == -1 && g.match.noticeIndex >= 0) ++r.eventsForecast;
  if (g.scene == Scene::Match && b.scene == Scene::Match && b.countdown >= 0 && g.matchScene.matchCountdown < 0)
    ++r.talliesReached;
  if (b.scene == Scene::Match && g.scene == Scene::Title) {
    if (esc)
      ++r.matchesLeftByEsc;
    else if (b.countdown < 0)
      ++r.talliesDecided;
  }
  if (g.wipe.step == 0) ++r.wipes;
  if (g.settings.timeLimit != b.timeLimit) ++r.timeLimitsSet;
  for (const SoundEvent& e : KitSoundLog()) {
    if (!e.start) continue;
    ++r.soundStarts;
    if (e.sound == g.music.musicHandle) ++r.musicStarts;
    if (e.sound == a.crystalSound && b.scene == Scene::KeyConfig) ++r.keysAssigned;
  }
  r.peakPictures = std::max(r.peakPictures, KitLiveImageCount());
}

// Word by word rather than byte by byte: a soak presents a great many 640 x 480 frames.
void HashPicture(uint64_t& h) {
  const uint32_t* pixels = KitBackBuffer();
  for (int i = 0; i < 640 * 480; ++i) h = (h ^ pixels[i]) * 0x100000001b3ull;
}

void HashSounds(uint64_t& h) {
  match::Fnv fnv{h};
  for (const SoundEvent& e : KitSoundLog()) {
    fnv.Int(e.frame);
    fnv.Int(e.sound);
    fnv.Int(e.start ? 1 : 0);
  }
  h = fnv.hash;
}

}  // namespace

long ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void StopSoak() { stopAsked = 1; }

bool SoakStopAsked() { return stopAsked != 0; }

int RunSoak(const Options& o, Report& r, std::string& error) {
  r = Report{};
  KitSetTestMode(true);
  if (chdir(o.dataDir.c_str()) != 0) {
    error = "no data folder at " + o.dataDir;
    return 1;
  }
  Rng chance{o.seed ^ 0x5EEDF00DCAFEull};  // the world's doings: pads, closes, match seeds
  const auto game = std::make_unique<Game>();
  Game& g = *game;
  Assets a;
  const uint32_t firstSeed = static_cast<uint32_t>(NextU64(chance));
  game::ReplayWriter writer;
  if (!o.record.empty() && !game::BeginRecording(writer, o.record, firstSeed, error)) return 1;
  if (game::StartUp(g, a, 0, firstSeed) != 0 || !game::FirstPresent()) {
    error = KitError();
    return 1;
  }
  Watch w;
  StartWatch(w, g);
  NoteProgramStart(w);
  r.tracksDistinct = TracksDistinct(w);
  KitClearSoundLog();
  KitClearMixedAudio();

  Devices d;
  Player p;
  StartPlayer(p, o.seed, o.escOneIn, !o.record.empty());
  SyncTest sync;
  StartSyncTest(sync, o.syncBack);
  long changes = 0;  // pads plugged or unplugged since the last read
  const auto start = std::chrono::steady_clock::now();
  PassFacts f;
  Before b{};
  r.picturesHash = match::Fnv{}.hash;
  long presentsSeen = KitFrameCount();
  game::FrameSource player;
  player.before = [&](long pass, bool reads, RawInput& raw) {
    if (pass >= o.passes) return false;
    if (stopAsked) {
      r.stoppedEarly = true;
      return false;
    }
    f = PassFacts{};
    f.read = reads;
    const long plugsBefore = d.plugged, unplugsBefore = d.unplugged;
    MaybeReplug(o, chance, d, !f.read, changes, r);
    if (o.traceFrom >= 0 && pass >= o.traceFrom && d.plugged + d.unplugged != plugsBefore + unplugsBefore)
      std::fprintf(stderr, "pass %ld: a pad %s\n", pass, d.plugged != plugsBefore ? "plugged" : "unplugged");
    if (f.read) {
      const Intent in = ChooseInput(p, g, d);
      HoldKeys(d, in.keys);
      for (std::size_t i = 0; i < in.pads.size(); ++i) HoldPad(d, static_cast<int>(i), in.pads[i]);
      if (in.wantsPad && d.pads.empty() && d.plugged < o.maxPlugs && (changes == 0 || o.replugBursts)) PlugPad(d);
      SeatPads(d);
      if (in.jumpClock) {
        g.match.matchFrame = g.match.settings.timeLimit - 1;
        ++r.clockJumps;
      }
      f.expected = ExpectedInput(d);
      if (OneIn(chance, WindowCloseOneIn)) {
        KitRequestQuit();
        f.expected.quit = true;
        ++r.windowCloses;
      }
      raw = game::ReadPassInput();
      f.raw = raw;
      NoteDevicesRead(d);
      changes = 0;
    }
    b = Before{g.scene, g.matchScene.matchCountdown, g.settings.timeLimit, g.match.noticeIndex};
    NotePassStart(w, g);
    NoteSyncPass(sync, g, a, pass, f.read ? &raw : nullptr);
    return true;
  };
  const game::FrameObserver checks = [&](long pass, const Game&, const RawInput*, bool goesOn) {
    f.ended = !goesOn;
    if (o.pictures) {
      if (KitFrameCount() != presentsSeen) {
        HashPicture(r.picturesHash);
        ++r.pictureFrames;
      }
      HashSounds(r.picturesHash);
    }
    presentsSeen = KitFrameCount();
    r.failure = CheckPass(w, g, a, f);
    if (o.traceFrom >= 0 && pass >= o.traceFrom) Trace(pass, g, d, f);
    Count(g, a, b, f, r);
    r.silentMenus += NotePassEnd(w, g) ? 1 : 0;
    KitClearSoundLog();
    KitClearMixedAudio();
    r.passes = pass + 1;
    if (r.passes == o.passes / 10) r.rssAtTenthKb = ResidentKb();
    if (r.failure.empty()) return true;
    r.failedPass = pass;
    return false;
  };
  player.again = [&] {
    ++r.programEnds;
    if (writer.file) return false;
    if (!f.expected.quit) {
      // The program started again after the title's exit or Esc: the kit stays up, as
      // the test harnesses keep it, so only the game's own state goes back to the start.
      // A closed window starts the kit again too.
      game::RestartGame(g, a, static_cast<uint32_t>(NextU64(chance)));
      return true;
    }
    // The kit keeps a closed window's quit: only a new start of the kit clears it.
    ReleaseAll(d);
    UnplugAll(d);
    game::ShutDown();
    g = Game{};
    a = Assets{};
    const int firstStart = w.baseImages;
    if (game::StartUp(g, a, 0, static_cast<uint32_t>(NextU64(chance))) != 0 || !game::FirstPresent()) {
      r.failure = std::string("the kit did not start again: ") + KitError();
    } else {
      NoteProgramStart(w);
      if (w.baseImages != firstStart)
        r.failure = "the kit started again with " + std::to_string(w.baseImages) + " pictures, the first time with " +
                    std::to_string(firstStart);
    }
    KitClearSoundLog();
    KitClearMixedAudio();
    presentsSeen = KitFrameCount();
    if (r.failure.empty()) return true;
    r.failedPass = r.passes - 1;
    return false;
  };
  // After the checks, which see the pass as it was first played.
  const game::FrameObserver syncCheck = [&](long pass, const Game&, const RawInput*, bool goesOn) {
    if (!r.failure.empty()) return false;
    r.failure = CheckSync(sync, g, a, pass, goesOn);
    if (r.failure.empty()) return true;
    r.failedPass = pass;
    return false;
  };
  // The recorder before the checks: a pass that breaks is recorded with its input.
  std::vector<game::FrameObserver> observers = {game::Recorder(writer), checks};
  if (o.syncBack > 0) observers.push_back(syncCheck);
  game::RunFrames(g, a, player, observers);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int i = 0; i < PhaseCount; ++i) r.phases[i] = p.phasesRun[i];
  r.framesReplayed = sync.framesReplayed;
  for (int i = 0; i < ScreenCount; ++i) r.replayedOn[i] = sync.replayedOn[i];
  r.framesUpToAsking = sync.framesUpToAsking;
  r.framesTaken = sync.framesTaken;
  r.padsPlugged = d.plugged;
  r.padsUnplugged = d.unplugged;
  r.rssAtEndKb = ResidentKb();
  r.peakRssKb = PeakResidentKb();
  ReleaseAll(d);
  UnplugAll(d);
  game::ShutDown();
  // A failed run is recorded up to the pass that broke: its replay shows the way there.
  if (writer.file && !game::EndRecording(writer, r.passes)) {
    error = "writing the recording " + o.record + " failed";
    return 1;
  }
  return 0;
}

}  // namespace soak
