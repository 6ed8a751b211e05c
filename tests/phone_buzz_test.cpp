// Which seat's phone buzzes between two passes of a match: a unit sent, a chain cut off
// (more linked cells lost at once than one painted over), the match won; only seats
// humans play, and nothing across a match's start or after its end.
#include <gtest/gtest.h>

#include <memory>

#include "game/phone_buzz.h"

namespace {

using phones::Buzz;

struct Case {
  const char* what;
  void (*change)(game::Game& g);  // from the first pass to the second
  Buzz seat0;                      // what seat 0, a human's, gets
};

void SendUnit(game::Game& g) { g.match.players[0].units[0].state = match::UnitState::Paint; }
void LoseOneCell(game::Game& g) { g.match.scores[0] -= 1; }
void LoseChain(game::Game& g) { g.match.scores[0] -= 5; }
void GainCells(game::Game& g) { g.match.scores[0] += 3; }
void Win(game::Game& g) {
  g.match.matchFrame = g.match.settings.timeLimit;
  g.match.scores[0] = 30;
}
void Lose(game::Game& g) {
  g.match.matchFrame = g.match.settings.timeLimit;
  g.match.scores[1] = 30;
}
void WinAndSend(game::Game& g) {
  SendUnit(g);
  Win(g);
}
void LeaveForTitle(game::Game& g) {
  SendUnit(g);
  g.scene = shell::Scene::Title;
}

TEST(PhoneBuzz, ComesOnlyFromTheSeatsOwnEvents) {
  const Case cases[] = {
      {"a unit sent", SendUnit, Buzz::UnitSent},
      {"one cell painted over", LoseOneCell, game::NoBuzz},
      {"a chain cut off", LoseChain, Buzz::ChainCut},
      {"cells gained", GainCells, game::NoBuzz},
      {"the match won", Win, Buzz::MatchWon},
      {"the match lost", Lose, game::NoBuzz},
      {"won as a unit goes out: the win", WinAndSend, Buzz::MatchWon},
      {"the match left", LeaveForTitle, game::NoBuzz},
  };
  for (const Case& c : cases) {
    auto g = std::make_unique<game::Game>();
    g->scene = shell::Scene::Match;
    g->match.players[0].participation = match::Participation::Human;
    g->match.players[1].participation = match::Participation::Computer;
    g->match.scores[0] = 10;
    g->match.scores[1] = 10;
    const game::SeatMoments before = game::MomentsOf(*g);
    c.change(*g);
    const auto buzz = game::BuzzesBetween(before, game::MomentsOf(*g), *g);
    EXPECT_EQ(buzz[0], c.seat0) << c.what;
    EXPECT_EQ(buzz[1], game::NoBuzz) << c.what << ": a computer's seat";
    EXPECT_EQ(buzz[2], game::NoBuzz) << c.what << ": a seat nobody plays";
  }
}

TEST(PhoneBuzz, AMatchThatEndedBuzzesNoMore) {
  auto g = std::make_unique<game::Game>();
  g->scene = shell::Scene::Match;
  g->match.players[0].participation = match::Participation::Human;
  Win(*g);
  const game::SeatMoments over = game::MomentsOf(*g);
  LoseChain(*g);
  EXPECT_EQ(game::BuzzesBetween(over, game::MomentsOf(*g), *g)[0], game::NoBuzz);
}

// Online the pads are dealt across the machines: a seat buzzes its own machine's pad
// only, the one it was dealt, and none before the deal holds.
TEST(PhoneBuzz, OnlineASeatIsThePadItWasDealt) {
  auto g = std::make_unique<game::Game>();
  net::PadDeal& deal = g->seating.deal;
  deal.owner[0] = 0, deal.index[0] = 0;  // machine 0's first pad
  deal.owner[1] = 1, deal.index[1] = 0;  // machine 1's first pad
  deal.owner[2] = 1, deal.index[2] = 1;  // machine 1's second pad
  EXPECT_EQ(game::PadOfSeat(*g, 2, 1), 0) << "no deal held yet";
  deal.held = true;
  EXPECT_EQ(game::PadOfSeat(*g, 0, 1), 0);
  EXPECT_EQ(game::PadOfSeat(*g, 1, 1), 1);
  EXPECT_EQ(game::PadOfSeat(*g, 2, 1), 2);
  EXPECT_EQ(game::PadOfSeat(*g, 3, 1), 0) << "a seat nobody's pads play";
  EXPECT_EQ(game::PadOfSeat(*g, 2, game::AtOneScreen), 3);
}

}  // namespace
