// A seat's phone buzzes on what happens to that seat: a unit sent, its chain cut, the
// match won. Told apart by comparing each pass's game with the last one's, so the rules
// know nothing of phones.
#pragma once

#include <array>

#include "game/frame_loop.h"
#include "platform/phone_protocol.h"

namespace game {

// What one pass's buzz decision looks at, per seat.
struct SeatMoments {
  std::array<int, match::SeatCount> unitsOut{};  // units out of reserve
  std::array<int, match::SeatCount> score{};
  bool finished = false;
  bool inMatch = false;
};

SeatMoments MomentsOf(const Game& game);
// The buzz each seat gets between two passes, none where `none` is left.
constexpr phones::Buzz NoBuzz = static_cast<phones::Buzz>(0);
std::array<phones::Buzz, match::SeatCount> BuzzesBetween(const SeatMoments& before, const SeatMoments& after,
                                                         const Game& game);

// An observer that buzzes the phones of the seats humans play at this machine: at one
// screen seat s is pad s + 1; online (`me`: this machine's number, as the session has it
// now) the seat's pad as the match dealt them, if it is one of this machine's.
constexpr int AtOneScreen = -1;
FrameObserver PhoneBuzzer(const int* me = nullptr);
// This machine's pad (1 to 4) that plays `seat`, or 0.
int PadOfSeat(const Game& game, int seat, int me);

}  // namespace game
