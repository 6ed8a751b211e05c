/*
 * Sets a game up where a recording starts, then feeds it the recorded input and seat changes.
 * StartPlayback comes first, then TakeRecordedPass before each pass, which moves the cursor in
 * Playback along.
 */
#include "game/playback.h"

#include "game/game.h"
#include "game/state_wire.h"

namespace game {

void SeatsToComputer(Game& g, int seats) {
  for (int s = 0; s < match::SeatCount; ++s) {
    // One bit a seat: 5 hands over seats 1 and 3.
    if ((seats >> s & 1) == 0) continue;
    g.match.players[s].participation = match::Participation::Computer;
    g.match.comStates[s].level = match::ComLevel::Normal;
  }
}

void SeatsToPlayers(Game& g, int seats) {
  for (int s = 0; s < match::SeatCount; ++s)
    if (seats >> s & 1) g.match.players[s].participation = match::Participation::Human;
}

bool LoadRecordedStart(Game& g, const Recording& rec, std::string& error) {
  g.settings = rec.settings;
  if (rec.start.empty()) return true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(rec.start.data());
  bool earlier = false;
  if (!LoadRecordedGameBytes(bytes, rec.start.size(), g, earlier, error)) {
    error = "the recording's saved game cannot be read: " + error;
    return false;
  }
  return true;
}

bool StartPlayback(Game& g, const shell::Assets& a, const Recording& rec, std::string& error) {
  RestartGame(g, a, rec.seed);
  if (!LoadRecordedStart(g, rec, error)) return false;
  // The loaded game replaced the one RestartGame set up, so the music is taken up again from its
  // state.
  if (!rec.start.empty()) ResumeMusic(g, a);
  return true;
}

bool HashesComparable(const Recording& rec) {
  // A layout of 0 is compared as UnnamedHashLayout.
  return (rec.layout != 0 ? rec.layout : UnnamedHashLayout) == HashLayoutId();
}

bool TakeRecordedPass(Game& g, const Recording& rec, Playback& p, long pass) {
  p.due = ReadRecordedPass(rec, p.cursor, pass);
  if (!p.due.input && p.due.seats == 0 && p.due.back == 0) return true;
  if (!ReadsInput(g)) return false;
  // Replaced only when input is due; otherwise the last one stays in force.
  if (p.due.input) p.raw = p.due.raw;
  SeatsToComputer(g, p.due.seats);
  SeatsToPlayers(g, p.due.back);
  return true;
}

}  // namespace game
