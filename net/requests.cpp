#include "net/requests.h"

#include <algorithm>

#include "net/session.h"

namespace net {

namespace {

Request Asking(Ask ask, uint32_t frame = 0) {
  Request q;
  q.ask = ask;
  q.frame = frame;
  return q;
}

bool SameInput(const FrameRecord& a, const FrameRecord& b) {
  if (a.machines != b.machines) return false;
  for (int k = 0; k < a.machines; ++k)
    if (!(a.m[k] == b.m[k])) return false;
  return true;
}

// The next frame: confirmed if it is, else, when `predict`, predicted while predictions
// may reach it: everyone else goes on as last heard, and this machine's own input is
// known. The game is kept before a predicted frame. False: there is nothing to play.
bool PlayNext(Session& s, Ahead& a, bool show, bool predict, Request& out) {
  out = Request{};
  out.show = show;
  if (a.count == 0 && s.nextRun < s.recordsEnd) {
    out.frame = s.nextRun;
    out.input = s.records[s.nextRun % Ring];
    out.confirmed = true;
    a.asked = out;
    return true;
  }
  if (!predict || a.count >= MaxRollback || s.ended != Ended::No) return false;
  const uint32_t frame = s.nextRun + static_cast<uint32_t>(a.count);
  FrameRecord& r = out.input;
  if (s.recordsEnd > 0) r = s.records[(s.recordsEnd - 1) % Ring];
  r.frame = frame;
  r.machines = s.machines;
  if (frame < s.localEnd) r.m[s.me] = s.local[frame % Ring];
  out.frame = frame;
  a.asked = out;
  a.advanceDue = true;
  out = Asking(Ask::Save, frame);
  return true;
}

}  // namespace

void BeginPass(Session& s, const MachineInput& local, bool repeatable) {
  Ahead& a = s.ahead;
  a.advanceDue = false;
  a.again = 0;
  if (s.guest.watching || (a.count == 0 && !repeatable)) {
    a.depth16 = s.depth = 0;  // in step: nobody plays ahead
    SubmitInput(s, local, s.nextRun, TargetLead(s));
    a.step = Ahead::Step::Lockstep;
    return;
  }
  if (++a.sinceHold >= HoldEvery && s.depth - s.leastDepth >= HoldDepth) {
    a.sinceHold = 0;
    ++a.holds;
    a.step = Ahead::Step::Hold;
    return;
  }
  SubmitInput(s, local, s.nextRun + static_cast<uint32_t>(a.count), RollbackLead(s));
  a.step = Ahead::Step::Check;
}

namespace {

bool Next(Session& s, Ahead& a, Request& out) {
  if (a.advanceDue) {
    a.advanceDue = false;
    out = a.asked;
    return true;
  }
  switch (a.step) {
    case Ahead::Step::Done:
      return false;
    case Ahead::Step::Hold:
      a.step = Ahead::Step::Done;
      out = Asking(Ask::Hold);
      return true;
    case Ahead::Step::Lockstep:
      a.step = Ahead::Step::Done;
      return PlayNext(s, a, true, false, out);
    case Ahead::Step::Check:
      // Frames confirmed since are checked against their predictions.
      if (a.count > 0 && s.nextRun < s.recordsEnd) {
        if (!SameInput(s.records[s.nextRun % Ring], a.used[a.head])) {
          // Wrong: back to the game before it, to play again up to where it was.
          a.again = a.count;
          a.count = a.head = 0;
          ++a.rollbacks;
          a.longestRollback = std::max(a.longestRollback, a.again);
          a.step = Ahead::Step::Replay;
          out = Asking(Ask::Load, s.nextRun);
          return true;
        }
        out = Asking(Ask::Confirm);
        TakeConfirmed(s, out.input);
        out.frame = out.input.frame;
        --a.count;
        a.head = (a.head + 1) % MaxRollback;
        out.kept = a.count > 0;
        return true;
      }
      a.step = Ahead::Step::Replay;
      [[fallthrough]];
    case Ahead::Step::Replay:
      if (a.again > 0 && PlayNext(s, a, false, true, out)) return true;
      a.step = Ahead::Step::Show;
      [[fallthrough]];
    case Ahead::Step::Show:
      a.step = Ahead::Step::Finish;
      if (PlayNext(s, a, true, true, out)) return true;
      [[fallthrough]];
    case Ahead::Step::Finish:
      a.step = Ahead::Step::Done;
      a.depth16 += (a.count * 16 - a.depth16) / 8;
      s.depth = a.depth16 / 4;
      return false;
  }
  return false;
}

}  // namespace

bool NextRequest(Session& s, Request& out) {
  Ahead& a = s.ahead;
  if (!Next(s, a, out)) return false;
  a.lastAsk = out.ask;
  return true;
}

void Answer(Session& s, bool done) {
  Ahead& a = s.ahead;
  if (a.lastAsk != Ask::Advance) return;
  const Request& q = a.asked;
  if (!done) {
    a.again = 0;  // the frames after it are played again no further
    return;
  }
  if (q.confirmed) {
    FrameRecord r;
    TakeConfirmed(s, r);
  } else {
    a.used[(a.head + a.count++) % MaxRollback] = q.input;
  }
  if (!q.show && a.again > 0) {
    ++a.replayedFrames;
    --a.again;
  }
}

}  // namespace net
