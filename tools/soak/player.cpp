#include "tools/soak/player.h"

#include "present/match_scene.h"
#include "screens/key_config.h"
#include "screens/options.h"
#include "screens/title.h"

namespace soak {

using namespace shell;
using game::Game;
using match::Participation;

namespace {

// What one choice works on.
struct Turn {
  Player& p;
  const Game& g;
  const Devices& d;
  Intent& out;
};

// A press needs a pass up before it: a key still down from the last pass is let go first.
void TapKey(const Turn& t, int scanCode) {
  if ((t.d.keys & GameKeyBit(scanCode)) == 0) t.out.keys |= GameKeyBit(scanCode);
}
void HoldKey(const Turn& t, int scanCode) { t.out.keys |= GameKeyBit(scanCode); }

void TapPadInput(const Turn& t, int pad, int input) {
  if ((t.d.pads[pad].held >> input & 1u) == 0) t.out.pads[pad] |= 1u << input;
}
// A command of a pad through the key configuration of the slot it sits in.
void TapPadSlot(const Turn& t, int pad, int configSlot) {
  const int slot = t.d.pads[pad].slot;
  const int input = slot < 0 ? DefaultKeyConfig()[0][configSlot] : t.g.input.keyConfig[slot][configSlot];
  TapPadInput(t, pad, input);
}
int RandomPad(const Turn& t) { return t.d.pads.empty() ? -1 : Below(t.p.rng, static_cast<int>(t.d.pads.size())); }

// Decide somewhere: Z, or a pad's decide.
void TapDecide(const Turn& t) {
  const int pad = RandomPad(t);
  if (pad >= 0 && OneIn(t.p.rng, 3))
    TapPadSlot(t, pad, SlotDecide);
  else
    TapKey(t, KeyZ);
}

void WalkTitle(const Turn& t, int entry) {
  const screens::TitleState& title = t.g.title;
  if (title.titlePhase == screens::TitleIntro) {
    // The intro takes decide from pad 1 or Z once it has run, and skip from pad 1.
    const int first = PadInSlot(t.d, 0);
    if (title.titleFrameCount >= 100) {
      if (first >= 0 && OneIn(t.p.rng, 2))
        TapPadSlot(t, first, SlotDecide);
      else
        TapKey(t, KeyZ);
    } else if (first >= 0 && OneIn(t.p.rng, 40)) {
      TapPadSlot(t, first, SlotSkip);
    }
    return;
  }
  if (title.titleCursor == entry) {
    TapDecide(t);
  } else {
    const bool down = (entry - title.titleCursor + screens::TitleEntryCount) % screens::TitleEntryCount <= 2;
    const int pad = RandomPad(t);
    if (pad >= 0 && OneIn(t.p.rng, 3))
      TapPadSlot(t, pad, down ? SlotDown : SlotUp);
    else
      TapKey(t, down ? KeyDown : KeyUp);
  }
}

// Out of a screen the phase did not come for: decide on the options, Z or a pad's
// cancel on the key configuration (after finishing a pad's rows), cancel on the entry.
void LeaveScreen(const Turn& t) {
  switch (t.g.scene) {
    case Scene::Options: TapDecide(t); break;
    case Scene::KeyConfig: {
      const int editing = t.g.keyConfig.configPad;
      if (editing == screens::NoConfigPad) {
        TapKey(t, KeyZ);
      } else if (const int pad = PadInSlot(t.d, editing); pad >= 0) {
        TapPadInput(t, pad, Below(t.p.rng, AssignablePadInputs));
      } else {
        TapKey(t, KeyEsc);  // the pad being set up is gone: nothing else leaves
      }
      break;
    }
    case Scene::Entry: TapKey(t, KeyX); break;
    default: break;
  }
}

bool IsHuman(const Game& g, int seat) { return g.match.players[seat].participation == Participation::Human; }

// Seats 1 to 3 to the computer, weak, normal and strong, seat 4 joined from the keys,
// then started.
void PlayEntryEveryStrength(const Turn& t) {
  constexpr int ComputerKeys[3] = {KeyQ, KeyW, KeyE};
  bool set = true;
  for (int seat = 0; seat < 3; ++seat) {
    const bool computer = t.g.match.players[seat].participation == Participation::Computer;
    if (computer && static_cast<int>(t.g.match.comStates[seat].level) == seat) continue;
    TapKey(t, ComputerKeys[seat]);
    set = false;
  }
  if (set || !IsHuman(t.g, 3)) TapKey(t, KeyComma);
}

void PlayEntry(const Turn& t) {
  if (t.p.everyStrength) return PlayEntryEveryStrength(t);
  int taking = 0;
  for (const auto& player : t.g.match.players) taking += match::TakesPart(player) ? 1 : 0;
  if (!OneIn(t.p.rng, 3)) return;  // a player looks before pressing
  if (taking < 2 || OneIn(t.p.rng, 3)) {
    // Join: seats 3 and 4 from the keyboard, any pad for its own seat, or a computer.
    switch (Below(t.p.rng, 4)) {
      case 0: if (!IsHuman(t.g, 2)) TapKey(t, KeyA); break;
      case 1: if (!IsHuman(t.g, 3)) TapKey(t, KeyComma); break;
      case 2:
        if (const int pad = RandomPad(t); pad >= 0 && t.d.pads[pad].slot >= 0 && !IsHuman(t.g, t.d.pads[pad].slot))
          TapPadSlot(t, pad, SlotDecide);
        break;
      default: {
        constexpr int ComputerKeys[4] = {KeyQ, KeyW, KeyE, KeyR};
        TapKey(t, ComputerKeys[Below(t.p.rng, 4)]);
      }
    }
    return;
  }
  // Start: a joined human presses decide again.
  for (int seat = 0; seat < match::SeatCount; ++seat) {
    if (!IsHuman(t.g, seat)) continue;
    if (seat == 2) return TapKey(t, KeyA);
    if (seat == 3) return TapKey(t, KeyComma);
    if (const int pad = PadInSlot(t.d, seat); pad >= 0) return TapPadSlot(t, pad, SlotDecide);
  }
  TapKey(t, KeyA);
}

// The seats' own keys and every pad, held and tapped as players in a hurry would.
void PlayMatchFrame(const Turn& t) {
  constexpr int Moves[] = {KeyF, KeyT, KeyH, KeyG, KeyLeft, KeyUp, KeyRight, KeyDown};
  for (int key : Moves)
    if (((t.d.keys & GameKeyBit(key)) != 0) != OneIn(t.p.rng, 30)) HoldKey(t, key);
  constexpr int Orders[] = {KeyA, KeyS, KeyQ, KeyW, KeyComma, KeyPeriod, KeyK, KeyL};
  if (OneIn(t.p.rng, 20)) TapKey(t, Orders[Below(t.p.rng, 8)]);
  for (std::size_t pad = 0; pad < t.d.pads.size(); ++pad) {
    uint32_t held = t.d.pads[pad].held & ((1u << PadUp) | (1u << PadDown) | (1u << PadLeft) | (1u << PadRight));
    if (OneIn(t.p.rng, 30)) held ^= 1u << (PadUp + Below(t.p.rng, 4));
    t.out.pads[pad] |= held;
    if (OneIn(t.p.rng, 25)) TapPadInput(t, static_cast<int>(pad), Below(t.p.rng, 10));
  }
}

void PlayMatch(const Turn& t) {
  const present::MatchScene& scene = t.g.matchScene;
  const match::Match& m = t.g.match;
  if (scene.matchCountdown < 0) {
    // The tally: decide now and then until it takes it (A, comma or a pad's decide).
    if (!OneIn(t.p.rng, 8)) return;
    const int pad = RandomPad(t);
    if (pad >= 0 && OneIn(t.p.rng, 3))
      TapPadSlot(t, pad, SlotDecide);
    else
      TapKey(t, OneIn(t.p.rng, 2) ? KeyA : KeyComma);
    return;
  }
  PlayMatchFrame(t);
  // The music starts one second into play: the jump comes after it, so the finish
  // stops a track that is playing.
  if (scene.matchCountdown == 0 && t.p.jumpAt >= 0 && m.matchFrame >= t.p.jumpAt && m.matchFrame < m.settings.timeLimit - 1) {
    t.out.jumpClock = true;
    t.p.jumpAt = -1;
  }
}

void PlayToTally(const Turn& t) {
  switch (t.g.scene) {
    case Scene::Title:
      WalkTitle(t, screens::EntryGameStart);
      break;
    case Scene::Entry:
      PlayEntry(t);
      break;
    case Scene::Match:
      if (!t.p.goalSeen && t.p.jumps)
        t.p.jumpAt = OneIn(t.p.rng, 3) ? -1 : present::MusicStartFrame + 1 + Below(t.p.rng, 600);
      t.p.goalSeen = true;
      PlayMatch(t);
      break;
    default:
      LeaveScreen(t);
  }
}

void ShortenMatches(const Turn& t) {
  if (t.g.scene != Scene::Options) {
    if (t.g.scene == Scene::Title) WalkTitle(t, screens::EntryOption);
    else LeaveScreen(t);
    return;
  }
  t.p.goalSeen = true;
  const int limit = t.g.settings.timeLimit;
  if (limit == t.p.timeTarget) {
    if (OneIn(t.p.rng, 4)) TapDecide(t);
  } else if (t.g.options.optionsCursor != screens::OptionTimeLimit) {
    TapKey(t, KeyDown);
  } else {
    TapKey(t, limit > t.p.timeTarget ? KeyLeft : KeyRight);
  }
}

void ConfigureKeys(const Turn& t) {
  if (t.g.scene != Scene::KeyConfig) {
    if (t.g.scene == Scene::Title) WalkTitle(t, screens::EntryConfig);
    else LeaveScreen(t);
    return;
  }
  const int editing = t.g.keyConfig.configPad;
  if (editing != screens::NoConfigPad || t.p.goalSeen) {
    LeaveScreen(t);
    return;
  }
  // Pick a pad to set up through its own decide; its four rows are filled on leaving.
  if (const int pad = RandomPad(t); pad >= 0 && t.d.pads[pad].slot >= 0) {
    TapPadSlot(t, pad, SlotDecide);
    t.p.goalSeen = true;
  }
}

void Mash(const Turn& t) {
  uint32_t keys = t.d.keys;
  for (int i = 0; i < GameKeyCount; ++i)
    if (GameKeys[i] != KeyEsc && OneIn(t.p.rng, 12)) keys ^= 1u << i;
  t.out.keys |= keys & ~GameKeyBit(KeyEsc);
  for (std::size_t pad = 0; pad < t.d.pads.size(); ++pad) {
    uint32_t held = t.d.pads[pad].held;
    for (int i = 0; i < PadInputCount; ++i)
      if (OneIn(t.p.rng, 12)) held ^= 1u << i;
    t.out.pads[pad] |= held;
  }
}

constexpr Phase Tour[] = {Phase::ShortenMatches, Phase::ConfigureKeys, Phase::PlayMatch};
constexpr int TourLength = sizeof Tour / sizeof Tour[0];

void NextPhase(Player& p) {
  const bool touring = p.tourStep >= 0 && p.tourStep < TourLength;
  if (touring) {
    p.phase = Tour[p.tourStep++];
  } else {
    const int roll = Below(p.rng, 100);
    p.phase = roll < 40 ? Phase::PlayMatch : roll < 70 ? Phase::Mash : roll < 85 ? Phase::ShortenMatches : Phase::ConfigureKeys;
  }
  p.goalSeen = false;
  p.jumpAt = -1;
  p.everyStrength = touring && p.phase == Phase::PlayMatch;
  switch (p.phase) {
    case Phase::Mash: p.phaseLeft = 200 + Below(p.rng, 3000); break;
    case Phase::PlayMatch: p.phaseLeft = 60000; break;
    case Phase::ShortenMatches:
      p.phaseLeft = 3000;
      p.timeTarget = 3600 * (touring || OneIn(p.rng, 4) ? 2 : 1);
      break;
    case Phase::ConfigureKeys: p.phaseLeft = 3000; break;
  }
  ++p.phasesRun[static_cast<int>(p.phase)];
}

}  // namespace

void StartPlayer(Player& p, uint64_t seed, int escOneIn, bool recording) {
  p = Player{};
  p.rng.state = seed;
  p.escOneIn = escOneIn;
  p.jumps = !recording;
  p.tourStep = recording ? 0 : -1;
  NextPhase(p);
}

Intent ChooseInput(Player& p, const Game& g, const Devices& d) {
  Intent out;
  out.pads.assign(d.pads.size(), 0);
  const bool done = p.goalSeen && g.scene == Scene::Title;
  if (--p.phaseLeft <= 0 || done) NextPhase(p);
  const Turn t{p, g, d, out};
  switch (p.phase) {
    case Phase::Mash: Mash(t); break;
    case Phase::PlayMatch: PlayToTally(t); break;
    case Phase::ShortenMatches: ShortenMatches(t); break;
    case Phase::ConfigureKeys:
      if (d.pads.empty()) out.wantsPad = true;
      ConfigureKeys(t);
      break;
  }
  if (OneIn(p.rng, p.escOneIn)) TapKey(t, KeyEsc);
  return out;
}

}  // namespace soak
