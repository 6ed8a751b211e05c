// What the session asks of the game, as records, and what it keeps of the frames the
// game plays ahead of the confirmed ones.
#pragma once

#include <cstdint>

#include "net/frames.h"

namespace net {

// Time sync: a machine that plays this many quarter frames further ahead of its
// confirmed frames than the least of the others holds its picture for one frame, at
// most once in so many passes.
constexpr int HoldDepth = 8;
constexpr int HoldEvery = 30;

enum class Ask : uint8_t {
  Hold,     // show the same picture once more: this machine's game waits a frame
  Save,     // keep the game as it stands, before `frame`
  Load,     // put back the game kept before `frame`
  Advance,  // play `frame` on `input`
  Confirm,  // `frame`, played ahead, was played on exactly its confirmed input, `input`
};

struct Request {
  Ask ask = Ask::Advance;
  uint32_t frame = 0;
  FrameRecord input;
  bool confirmed = false;  // Advance: everyone's input, as it stays (else predicted)
  bool show = false;       // Advance: the frame this pass shows: drawn and heard
  // Confirm: the game after the frame is the one kept before the next (else the game as
  // it stands).
  bool kept = false;
};

// The frames played ahead of the confirmed ones, the pass under way, and the figures.
struct Ahead {
  FrameRecord used[MaxRollback];  // what each frame played ahead was played on
  int head = 0, count = 0;

  enum class Step : uint8_t { Done, Hold, Check, Replay, Show, Finish, Lockstep };
  Step step = Step::Done;
  int again = 0;           // frames still to play again after going back
  // The last Advance handed out; after a Save, the one it keeps the game for, which
  // comes next (`advanceDue`).
  Request asked;
  bool advanceDue = false;
  Ask lastAsk = Ask::Hold;  // what the answer due is to

  int depth16 = 0;  // frames played ahead of the confirmed ones, smoothed, in sixteenths
  int sinceHold = 0;
  long holds = 0, rollbacks = 0, replayedFrames = 0;
  int longestRollback = 0;
};

}  // namespace net
