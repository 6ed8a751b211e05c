// A guest's part of a session: its welcome, the frames the host confirms, and what it
// sends the host.
#include "net/session_parts.h"

#include <algorithm>
#include <cstring>

namespace net {

namespace {

void ClearFrames(Session& s) {
  s.recordsEnd = s.nextRun = s.localEnd = s.inputAcked = 0;
  s.guest.hashSends = 0;
  for (HashSlot& h : s.hashes) h = HashSlot{};
}

}  // namespace

void StartReconnecting(Session& s, uint32_t now) {
  if (s.guest.reconnecting || !s.started) return;
  s.guest.reconnecting = true;
  s.guest.reconnectSinceMs = s.guest.lastRedialMs = now;
  s.guest.lastHelloMs = now - ResendMs;
  ++s.guest.redials;
  s.lines.push_back("reconnecting\u2026");
}

void GuestReceive(Session& s, Message& m) {
  switch (m.type) {
    case MsgType::Refuse: {
      static const char* const why[] = {"", "the session code is wrong", "the session is full",
                                        "the host runs a different protocol version", "the host has a different asset set",
                                        "", "another version of the game",
                                        "that is the watch code, which only lets a machine watch (use it with --watch)"};
      const char* said = m.reason >= 1 && m.reason <= 7 ? why[m.reason] : "";
      if (s.guest.reconnecting) {
        EndSession(s, Ended::HostGone, std::string("the host would not take this machine back: ") +
                                           (*said ? said : "no reason given") + "; playing on alone");
        return;
      }
      if (s.started) return;
      EndSession(s, Ended::Refused, std::string("the host refused to let this machine join: ") +
                                        (*said ? said : "no reason given"));
      return;
    }
    case MsgType::Start:
      if (s.started && m.epoch <= s.epoch && !s.guest.reconnecting) return;
      if ((m.you == Watcher) != s.guest.watching) return;
      // Back in: the game as the host has it now comes again, as on joining.
      if (s.guest.reconnecting) {
        s.loaded = false;
        s.lines.push_back("back in the session (" + RouteOf(s, 0) + ")");
      }
      s.guest.reconnecting = false;
      if (m.secret != 0) s.guest.secret = m.secret;
      s.started = true;
      s.epoch = m.epoch;
      s.seed = m.seed;
      s.me = s.guest.watching ? MaxMachines : m.you;
      s.machines = m.machines;
      ClearFrames(s);
      s.guest.joinFrame = s.recordsEnd = s.nextRun = s.localEnd = s.inputAcked = m.frame;
      if (s.guest.joinGame.frame != m.frame) s.guest.joinGame = StateTransfer{};
      return;
    default: break;
  }
  if (!s.started) return;
  switch (m.type) {
    case MsgType::Frames: {
      // Machines join at a frame: from there on, every frame holds one more.
      if (m.epoch != s.epoch || (!s.guest.watching && m.machines <= s.me)) {
        if (m.epoch == s.epoch) ++s.dropped;
        return;
      }
      s.inputAcked = std::clamp(m.ack, s.inputAcked, s.localEnd);
      s.leastDepth = m.depth;
      s.guest.notWaited = m.notWaited;
      const uint32_t before = m.first - 1;
      const FrameRecord& base = s.records[before % Ring];
      const bool haveBase = m.first > s.guest.joinFrame && before < s.recordsEnd && base.frame == before;
      if (!FillFromBase(m, m.machines, haveBase ? base.m : nullptr, haveBase ? base.machines : 0)) return;
      for (int i = 0; i < m.count; ++i) {
        const uint32_t f = m.first + static_cast<uint32_t>(i);
        if (f != s.recordsEnd || f >= s.nextRun + Ring - 1) continue;
        FrameRecord& r = s.records[f % Ring];
        r = FrameRecord{};
        r.frame = f;
        r.machines = s.machines = m.machines;
        for (int k = 0; k < m.machines; ++k) r.m[k] = m.frames[i][k];
        ++s.recordsEnd;
      }
      break;
    }
    case MsgType::Desync:
      // The host's game is the reference: only this machine's own parting ends its session.
      if (m.epoch != s.epoch || m.machine != s.me) {
        ++s.dropped;
        return;
      }
      s.guest.desync = {m.frame, m.otherHash, m.hash, 0};
      EndSession(s, Ended::Desync, "this machine's game parted from the host's at frame " + std::to_string(m.frame) +
                                       "; playing on alone");
      break;
    case MsgType::Leave: EndSession(s, Ended::HostGone, "the host left; playing on alone"); break;
    case MsgType::Ping:
    case MsgType::Pong: Timing(s, 0, m, s.guest.pings, s.guest.rttMs); break;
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
      Message m = Make(MsgType::Hello);
      m.assetSet = s.id.assetSet;
      m.rules = s.id.rules;
      m.watch = s.guest.watching;
      m.secret = s.guest.secret;
      std::memcpy(m.code, s.code, CodeLength);
      Send(s, 0, m);
      s.guest.lastHelloMs = now;
    }
    return;
  }
  const uint32_t pending = s.localEnd - s.inputAcked;
  if (pending > 0 || now - s.lastSendMs >= KeepAliveMs) {
    Message m = Make(MsgType::Inputs, s.epoch);
    m.ack = s.recordsEnd;
    m.depth = static_cast<uint8_t>(std::clamp(s.depth, 0, 255));
    m.first = s.inputAcked;
    m.count = static_cast<uint8_t>(std::min<uint32_t>(pending, MaxFramesPerPacket));
    for (int i = 0; i < m.count; ++i) m.frames[i][0] = s.local[(m.first + i) % Ring];
    if (m.first > s.guest.joinFrame) m.sameAsBase[0] = SameAsBase(m, 0, s.local[(m.first - 1) % Ring]);
    Send(s, 0, m);
    s.lastSendMs = now;
  }
  if (s.guest.hashSends > 0) {
    --s.guest.hashSends;
    Message m = Make(MsgType::Hash, s.epoch);
    m.frame = s.guest.hashFrame;
    m.hash = s.hashes[(s.guest.hashFrame / HashInterval) % HashSlots].mine;
    Send(s, 0, m);
  }
  if (now - s.lastPingMs >= PingMs && !s.guest.watching) {
    SendPing(s, 0, s.guest.pings);
    s.lastPingMs = now;
  }
}

}  // namespace net
