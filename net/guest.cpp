// A guest's part of a session: its welcome, the frames the host confirms, and what it
// sends the host.
#include "net/session_parts.h"

#include <algorithm>
#include <cstring>

namespace net {

namespace {

// Empties what the last epoch left: with hashSends at zero, no hash of the old game goes out under
// the new epoch. Start then moves the counters to its own frame.
void ClearFrames(Session& s) {
  s.recordsEnd = s.nextRun = s.localEnd = s.inputAcked = 0;
  s.guest.hashSends = 0;
  for (HashSlot& h : s.hashes) h = HashSlot{};
}

}  // namespace

// A second call while reconnecting returns at once, so TickGuest can call this on every silent
// tick without moving reconnectSinceMs, from which the time limit runs.
void StartReconnecting(Session& s, uint32_t now) {
  if (s.guest.reconnecting || !s.started) return;
  s.guest.reconnecting = true;
  s.guest.reconnectSinceMs = s.guest.lastRedialMs = now;
  // Set back by one ResendMs so that TickGuest finds a hello due in this same tick.
  s.guest.lastHelloMs = now - ResendMs;
  ++s.guest.redials;
  s.lines.push_back("reconnecting\u2026");
}

void GuestReceive(Session& s, Message& m) {
  switch (TypeOf(m)) {
    case MsgType::Refuse: {
      const uint8_t reason = std::get<Refuse>(m.body).reason;
      // Without a code the host lets in only machines straight from its own networks.
      const char* said = s.guest.nearby && reason == static_cast<uint8_t>(RefuseReason::WrongCode)
                             ? "the session code is wrong: without one, only a machine on the host's own network "
                               "may join (ask for the code)"
                             : WordsFor(reason).guest;
      // A refusal ends a running game only while this machine is asking to come back; otherwise a
      // started one ignores it.
      if (s.guest.reconnecting) {
        EndSession(s, Ended::HostGone, std::string("the host would not take this machine back: ") +
                                           (said ? said : "no reason given") + "; playing on alone");
        return;
      }
      if (s.started) return;
      EndSession(s, Ended::Refused, std::string("the host refused to let this machine join: ") +
                                        (said ? said : "no reason given"));
      return;
    }
    case MsgType::Start: {
      const Start& start = std::get<Start>(m.body);
      // The host repeats Start until it hears input, and taking a copy would wipe the frames held.
      // A machine coming back must take it even so, as the host readmits it without raising the
      // epoch.
      if (s.started && m.epoch <= s.epoch && !s.guest.reconnecting) return;
      if ((start.you == Watcher) != s.guest.watching) return;
      // Back in: the game as the host has it now comes again, as on joining.
      if (s.guest.reconnecting) {
        s.loaded = false;
        s.lines.push_back("back in the session (" + RouteOf(s, 0) + ")");
      }
      s.guest.reconnecting = false;
      if (start.secret != 0) s.guest.secret = start.secret;
      s.started = true;
      s.epoch = m.epoch;
      s.seed = start.seed;
      s.me = s.guest.watching ? MaxMachines : start.you;
      s.machines = start.machines;
      ClearFrames(s);
      // All counters start at the join frame: with 500, the first record awaited and the first
      // input sent are both for 500. This must follow ClearFrames, which zeroes them.
      s.guest.joinFrame = s.recordsEnd = s.nextRun = s.localEnd = s.inputAcked = start.frame;
      if (s.guest.joinGame.frame != start.frame) s.guest.joinGame = StateTransfer{};
      return;
    }
    default: break;
  }
  if (!s.started) return;
  switch (TypeOf(m)) {
    case MsgType::Frames: {
      Frames& fr = std::get<Frames>(m.body);
      // Machines join at a frame: from there on, every frame holds one more.
      if (m.epoch != s.epoch || (!s.guest.watching && fr.machines <= s.me)) {
        if (m.epoch == s.epoch) ++s.dropped;
        return;
      }
      // Keeps the ack from going back on a late packet or past the inputs made: with 40 acked and
      // localEnd at 45, an ack of 38 gives 40 and one of 60 gives 45.
      s.inputAcked = std::clamp(fr.ack, s.inputAcked, s.localEnd);
      s.leastDepth = fr.depth;
      s.guest.notWaited = fr.notWaited;
      const uint32_t before = fr.first - 1;
      const FrameRecord& base = s.records[before % Ring];
      // The ring reuses slots, so the slot must still hold the frame just before. With first at 0,
      // before wraps round, but the joinFrame test fails already.
      const bool haveBase = fr.first > s.guest.joinFrame && before < s.recordsEnd && base.frame == before;
      if (!FillFromBase(fr, haveBase ? base.m : nullptr, haveBase ? base.machines : 0)) return;
      for (int i = 0; i < fr.count; ++i) {
        const uint32_t f = fr.first + static_cast<uint32_t>(i);
        // Records grow strictly in order: with recordsEnd at 100, a packet of 98 to 102 adds 100,
        // 101 and 102, and one that starts at 101 adds nothing. The second test keeps records from
        // nextRun on from being overwritten.
        if (f != s.recordsEnd || f >= s.nextRun + Ring - 1) continue;
        FrameRecord& r = s.records[f % Ring];
        r = FrameRecord{};
        r.frame = f;
        r.machines = s.machines = fr.machines;
        for (int k = 0; k < fr.machines; ++k) r.m[k] = fr.frames[i][k];
        ++s.recordsEnd;
      }
      break;
    }
    case MsgType::Desync: {
      const Desynced& d = std::get<Desynced>(m.body);
      // The host's game is the reference: only this machine's own parting ends its session.
      if (m.epoch != s.epoch || d.machine != s.me) {
        ++s.dropped;
        return;
      }
      // The sides swap: the host's otherHash is this machine's own, its hash is the host's, and 0
      // is the host's place.
      s.guest.desync = {d.frame, d.otherHash, d.hash, 0};
      EndSession(s, Ended::Desync, "this machine's game parted from the host's at frame " + std::to_string(d.frame) +
                                       "; playing on alone");
      break;
    }
    case MsgType::Leave: EndSession(s, Ended::HostGone, "the host left; playing on alone"); break;
    case MsgType::Ping: Answer(s, 0, std::get<Ping>(m.body)); break;
    case MsgType::Pong: Timing(s, std::get<Pong>(m.body), s.guest.pings, s.guest.rttMs); break;
    default: ++s.dropped;
  }
}

// A guest: the hello until welcomed, then its input, its hashes and its pings to the host.
void TickGuest(Session& s, uint32_t now) {
  if (now - s.guest.lastHeardMs > SilenceMs) {
    if (!s.started) return EndSession(s, Ended::Refused, "the host does not answer");
    StartReconnecting(s, now);
  }
  if (s.guest.reconnecting && now - s.guest.reconnectSinceMs > ReconnectForMs)
    return EndSession(s, Ended::HostGone, "the host stopped answering; playing on alone");
  // A connection that has not come back by now is dialled afresh.
  if (s.guest.reconnecting && now - s.guest.lastRedialMs >= RedialMs) {
    s.guest.lastRedialMs = now;
    ++s.guest.redials;
  }
  if (!s.started || s.guest.reconnecting) {
    if (now - s.guest.lastHelloMs >= ResendMs) {
      Hello hello{.assetSet = s.id.assetSet, .rules = s.id.rules, .watch = s.guest.watching, .secret = s.guest.secret,
                  .nearby = s.guest.nearby};
      std::memcpy(hello.code, s.code, CodeLength);
      Send(s, 0, Message{.body = hello});
      s.guest.lastHelloMs = now;
    }
    return;
  }
  // Inputs the host has not acked go out again on each tick, oldest first, so a lost packet needs
  // no request. With 120 acked and localEnd at 123, frames 120 to 122 go, with 119 as base.
  const uint32_t pending = s.localEnd - s.inputAcked;
  if (pending > 0 || now - s.lastSendMs >= KeepAliveMs) {
    Message out{.epoch = s.epoch, .body = Inputs{}};
    Inputs& m = std::get<Inputs>(out.body);
    m.ack = s.recordsEnd;
    m.depth = static_cast<uint8_t>(std::clamp(s.depth, 0, 255));
    m.first = s.inputAcked;
    m.count = static_cast<uint8_t>(std::min<uint32_t>(pending, MaxFramesPerPacket));
    for (int i = 0; i < m.count; ++i) m.frames[i] = s.local[(m.first + i) % Ring];
    if (m.first > s.guest.joinFrame) m.sameAsBase = SameAsBase(m, s.local[(m.first - 1) % Ring]);
    Send(s, 0, out);
    s.lastSendMs = now;
  }
  if (s.guest.hashSends > 0) {
    --s.guest.hashSends;
    const Hash hash{.frame = s.guest.hashFrame, .hash = s.hashes[(s.guest.hashFrame / HashInterval) % HashSlots].mine};
    Send(s, 0, Message{.epoch = s.epoch, .body = hash});
  }
  // A watcher sends no pings: the host would not answer them and would count them as dropped.
  if (now - s.lastPingMs >= PingMs && !s.guest.watching) {
    SendPing(s, 0, s.guest.pings);
    s.lastPingMs = now;
  }
}

}  // namespace net
