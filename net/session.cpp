#include "net/session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace net {

namespace {

constexpr uint32_t ResendMs = 250;
constexpr uint32_t KeepAliveMs = 100;
constexpr uint32_t PingMs = 500;

void Send(Session& s, int peer, const Message& m, bool reliable = false, bool closes = false) {
  Outgoing out{peer, reliable, std::vector<uint8_t>(MaxPacketBytes), closes};
  size_t n = Encode(m, out.bytes.data());
  // Frames of busy hands may not all fit one datagram: the oldest go first.
  for (Message fewer = m; n == 0 && fewer.count > 1;) {
    fewer.count = static_cast<uint8_t>(fewer.count / 2);
    for (uint8_t& same : fewer.sameAsBase) same = std::min(same, fewer.count);
    n = Encode(fewer, out.bytes.data());
  }
  if (n == 0) return;
  out.bytes.resize(n);
  if (m.type == MsgType::Inputs || m.type == MsgType::Frames) s.inputBytesSent += static_cast<long>(n);
  s.outbox.push_back(std::move(out));
}

// How many of column `c`'s frames from the start hold `base`, what the receiver has for
// the frame before them.
uint8_t SameAsBase(const Message& m, int c, const MachineInput& base) {
  uint8_t n = 0;
  while (n < m.count && m.frames[n][c] == base) ++n;
  return n;
}

// Puts the receiver's own copy of the frame before a message's first into the frames
// said to hold it; false when that frame is not (or no longer) here.
bool FillFromBase(Message& m, int columns, const MachineInput* base) {
  for (int c = 0; c < columns; ++c) {
    if (m.sameAsBase[c] == 0) continue;
    if (!base) return false;
    for (int i = 0; i < m.sameAsBase[c]; ++i) m.frames[i][c] = base[c];
  }
  return true;
}

std::string RouteOf(const Session& s, int peer) {
  for (const auto& [p, route] : s.routes)
    if (p == peer) return route;
  return "direct";
}

Message Make(MsgType type, uint32_t epoch = 0) {
  Message m;
  m.type = type;
  m.epoch = epoch;
  return m;
}

// The same time whatever the guess: how far a guess matches says nothing.
bool SameCode(const char* a, const char* b) {
  unsigned differ = 0;
  for (int i = 0; i < CodeLength; ++i) differ |= static_cast<unsigned>(a[i] ^ b[i]);
  return differ == 0;
}

bool RefusedLately(const Session& s, int peer) {
  return std::find(std::begin(s.refusedPeers), std::end(s.refusedPeers), peer) != std::end(s.refusedPeers);
}

// One line a second at most, however many knock: a flood of wrong codes prints nothing more.
void TellRefusal(Session& s, const char* why) {
  if (s.refusalTold && s.now - s.lastRefusalLineMs < RefusalLineMs) {
    ++s.refusalsUntold;
    return;
  }
  s.lines.push_back(std::string("refused a machine: ") + why);
  s.refusalTold = true;
  s.lastRefusalLineMs = s.now;
}

void TellUntoldRefusals(Session& s) {
  if (s.refusalsUntold == 0 || s.now - s.lastRefusalLineMs < RefusalLineMs) return;
  s.lines.push_back("refused " + std::to_string(s.refusalsUntold) + " more machine" +
                    (s.refusalsUntold > 1 ? "s" : "") + " in the last second");
  s.refusalsUntold = 0;
  s.lastRefusalLineMs = s.now;
}

// A piece of another machine's saved game: kept only for the frame it began with.
void TakePiece(StateTransfer& t, const Message& m) {
  if (t.complete || (t.total != 0 && (t.frame != m.frame || t.total != m.total))) return;
  if (t.total == 0) {
    t = StateTransfer{};
    t.frame = m.frame;
    t.total = m.total;
    t.bytes.assign(m.total, 0);
  }
  std::copy(m.chunk, m.chunk + m.length, t.bytes.begin() + m.offset);
  t.pieces |= 1ull << (m.offset / StateChunkBytes);
  const uint32_t count = (t.total + StateChunkBytes - 1) / StateChunkBytes;
  t.complete = t.pieces == (count >= 64 ? ~0ull : (1ull << count) - 1);
}

int ActiveGuests(const Session& s) {
  int n = 0;
  for (int k = 1; k < MaxMachines; ++k) n += s.members[k].used && !s.members[k].left;
  return n;
}

int MemberOf(const Session& s, int peer) {
  for (int k = 1; k < MaxMachines; ++k)
    if (s.members[k].used && !s.members[k].left && s.members[k].peer == peer) return k;
  return -1;
}

void ClearFrames(Session& s) {
  s.recordsEnd = s.nextRun = s.localEnd = s.inputAcked = 0;
  s.hashSends = 0;
  for (HashSlot& h : s.hashes) h = HashSlot{};
}

void SendStart(Session& s, int k) {
  Message m = Make(MsgType::Start, s.epoch);
  m.seed = s.seed;
  m.you = static_cast<uint8_t>(k);
  m.machines = static_cast<uint8_t>(s.machines);
  std::copy(std::begin(s.options), std::end(s.options), m.options);
  Send(s, s.members[k].peer, m, true);
  s.members[k].lastStartMs = s.now;
}

// Everyone starts over from the title: the machines still here in the order they came,
// then the one joining.
void NewEpoch(Session& s, int joiningPeer) {
  Member kept[MaxMachines];
  int n = 0;
  for (Member& m : s.members)
    if (m.used && !m.left && n < MaxMachines) kept[n++] = m;
  if (n < MaxMachines) {
    kept[n] = Member{};
    kept[n++].peer = joiningPeer;
  }
  for (int k = 0; k < MaxMachines; ++k) {
    Member& m = s.members[k];
    m = Member{};
    if (k >= n) continue;
    m.used = true;
    m.peer = kept[k].peer;
    m.lastHeardMs = m.heldSinceMs = s.now;
    m.rttMs = kept[k].rttMs;
  }
  s.machines = n;
  ++s.epoch;
  s.seed = s.seed * 1664525u + 1013904223u + s.epoch;
  s.restart = true;
  ClearFrames(s);
  for (int k = 1; k < n; ++k) SendStart(s, k);
}

void MemberLeft(Session& s, int k, const std::string& why) {
  Member& m = s.members[k];
  if (!m.used || m.left) return;
  m.left = true;
  s.lines.push_back("machine " + std::to_string(k + 1) + " " + why + "; its seats go to the computer");
}

void EndSession(Session& s, Ended why, std::string line) {
  if (s.ended != Ended::No) return;
  s.ended = why;
  s.endLine = std::move(line);
}

// The slot of a hash frame; a slot moves on to newer frames only.
HashSlot* SlotFor(Session& s, uint32_t frame) {
  HashSlot& h = s.hashes[(frame / HashInterval) % HashSlots];
  if (h.used && h.frame > frame) return nullptr;
  if (!h.used || h.frame != frame) {
    h = HashSlot{};
    h.used = true;
    h.frame = frame;
  }
  return &h;
}

// The host's hash is the reference: a guest whose game parted from it is told so and
// leaves; the others play on.
void CheckHashes(Session& s, HashSlot& h) {
  if (!h.haveMine || s.ended != Ended::No) return;
  for (int k = 1; k < s.machines; ++k) {
    Member& who = s.members[k];
    if (!h.haveTheirs[k] || h.theirs[k] == h.mine || !who.used || who.left) continue;
    s.partings.push_back({h.frame, h.mine, h.theirs[k], k});
    Message m = Make(MsgType::Desync, s.epoch);
    m.frame = h.frame;
    m.hash = h.mine;
    m.otherHash = h.theirs[k];
    m.machine = static_cast<uint8_t>(k);
    for (int copy = 0; copy < 3; ++copy) Send(s, who.peer, m, true);
    MemberLeft(s, k, "parted from the host's game at frame " + std::to_string(h.frame));
  }
}

// The host confirms every frame for which it has every machine's input.
void Confirm(Session& s) {
  for (;;) {
    const uint32_t f = s.recordsEnd;
    if (f >= s.nextRun + Ring - 1) return;
    FrameRecord r;
    r.frame = f;
    r.machines = s.machines;
    for (int k = 0; k < s.machines; ++k) {
      Member& m = s.members[k];
      if (k == s.me) {
        if (f >= s.localEnd) return;
        r.m[k] = s.local[f % Ring];
      } else if (m.left) {
        r.m[k] = MachineInput{};
        r.m[k].raw.padCount = m.lastConfirmed.raw.padCount;
        r.m[k].left = true;
      } else {
        if (f >= m.inputEnd) return;
        r.m[k] = m.inputs[f % Ring];
      }
    }
    for (int k = 0; k < s.machines; ++k) s.members[k].lastConfirmed = r.m[k];
    s.records[f % Ring] = r;
    ++s.recordsEnd;
  }
}

void SendPing(Session& s, int peer, PingLog& log) {
  Message m = Make(MsgType::Ping);
  m.frame = s.now;
  Send(s, peer, m);
  log.sent[log.next] = s.now;
  log.open[log.next] = true;
  log.next = (log.next + 1) % 2;
}

// A ping is answered at once; a pong's round trip joins the running estimate, but only
// as the answer to one of our own pings, once (a link may duplicate it), and never
// longer than MaxRttMs.
void Timing(Session& s, int peer, const Message& m, PingLog& log, int& rttMs) {
  if (m.type == MsgType::Ping) {
    Message pong = Make(MsgType::Pong);
    pong.frame = m.frame;
    Send(s, peer, pong);
    return;
  }
  for (int i = 0; i < 2; ++i) {
    if (!log.open[i] || log.sent[i] != m.frame) continue;
    log.open[i] = false;
    const int sample = static_cast<int>(std::min<uint32_t>(s.now - m.frame, MaxRttMs));
    rttMs = rttMs == 0 ? sample : (3 * rttMs + sample) / 4;
    return;
  }
}

// `m` is the receiver's to fill in: frames said to hold the base are filled here.
void HostReceive(Session& s, int peer, Message& m) {
  if (RefusedLately(s, peer)) {
    ++s.dropped;  // told once; its connection is on its way out
    return;
  }
  if (m.type == MsgType::Hello) {
    Message no = Make(MsgType::Refuse);
    if (m.version != ProtocolVersion) no.reason = static_cast<uint8_t>(RefuseReason::Version);
    else if (m.assetSet != s.id.assetSet) no.reason = static_cast<uint8_t>(RefuseReason::AssetSet);
    else if (m.rules != s.id.rules) no.reason = static_cast<uint8_t>(RefuseReason::Rules);
    else if (!SameCode(m.code, s.code)) no.reason = static_cast<uint8_t>(RefuseReason::WrongCode);
    const int k = MemberOf(s, peer);
    if (no.reason == 0 && k >= 0) return;  // a copy of its hello: the start is on its way again
    if (no.reason == 0 && ActiveGuests(s) >= MaxMachines - 1) no.reason = static_cast<uint8_t>(RefuseReason::Full);
    // A join starts everyone over, so it waits until nobody is in the middle of anything.
    if (no.reason == 0 && !s.joinable) no.reason = static_cast<uint8_t>(RefuseReason::Busy);
    if (no.reason != 0) {
      static const char* const why[] = {"", "a wrong session code", "the session is full",
                                        "a different protocol version", "a different asset set",
                                        "the session is away from the title", "another version of the game"};
      TellRefusal(s, why[no.reason]);
      s.refusedPeers[s.refusedNext] = peer;
      s.refusedNext = (s.refusedNext + 1) % RememberedRefusals;
      Send(s, peer, no, true, true);
      return;
    }
    NewEpoch(s, peer);
    s.lines.push_back("machine " + std::to_string(s.machines) + " joined (" + RouteOf(s, peer) +
                      "); everyone starts from the title");
    return;
  }
  if (m.type == MsgType::State) {
    // Its saved game comes after it has been let go for parting from the host's.
    for (int k = 1; k < s.machines; ++k)
      if (s.members[k].used && s.members[k].peer == peer && m.epoch == s.epoch) return TakePiece(s.members[k].state, m);
    ++s.dropped;
    return;
  }
  const int k = MemberOf(s, peer);
  if (k < 0) {
    ++s.dropped;
    return;
  }
  Member& who = s.members[k];
  who.lastHeardMs = s.now;
  switch (m.type) {
    case MsgType::Inputs: {
      if (m.epoch != s.epoch) return;
      const uint32_t before = m.first - 1;
      const bool haveBase = m.first > 0 && before < who.inputEnd && who.inputFrame[before % Ring] == before;
      if (!FillFromBase(m, 1, haveBase ? &who.inputs[before % Ring] : nullptr)) return;
      who.inEpoch = true;
      who.depth = m.depth;
      who.recordsWanted = std::clamp(m.ack, who.recordsWanted, s.recordsEnd);
      for (int i = 0; i < m.count; ++i) {
        const uint32_t f = m.first + static_cast<uint32_t>(i);
        if (f < who.inputEnd || f >= s.recordsEnd + Ring - 1 || f >= who.inputEnd + Ring - 1) continue;
        who.inputs[f % Ring] = MachineInput{m.frames[i][0].raw, false};
        who.inputFrame[f % Ring] = f;
        who.haveInput[f % Ring] = true;
      }
      while (who.haveInput[who.inputEnd % Ring] && who.inputFrame[who.inputEnd % Ring] == who.inputEnd) {
        who.haveInput[who.inputEnd % Ring] = false;
        ++who.inputEnd;
      }
      Confirm(s);
      break;
    }
    case MsgType::Hash: {
      // Only at the frames everyone hashes, and only once confirmed here; a late copy
      // of an honest one may come after its slot has moved on.
      if ((m.frame + 1) % HashInterval != 0) {
        ++s.dropped;
        return;
      }
      const bool inWindow = m.frame < s.recordsEnd && m.frame + HashInterval * HashSlots / 2 >= s.nextRun;
      HashSlot* h = m.epoch == s.epoch && inWindow ? SlotFor(s, m.frame) : nullptr;
      if (!h) return;
      if (h->haveTheirs[k]) return;  // a copy: the first counts
      h->haveTheirs[k] = true;
      h->theirs[k] = m.hash;
      CheckHashes(s, *h);
      break;
    }
    case MsgType::Leave: MemberLeft(s, k, "left"); break;
    case MsgType::Ping:
    case MsgType::Pong: Timing(s, peer, m, who.pings, who.rttMs); break;
    default: ++s.dropped;
  }
}

void GuestReceive(Session& s, Message& m) {
  switch (m.type) {
    case MsgType::Refuse: {
      static const char* const why[] = {"", "the session code is wrong", "the session is full",
                                        "the host runs a different protocol version", "the host has a different asset set",
                                        "the session is playing; join when its host is back at the title",
                                        "another version of the game"};
      const int r = m.reason >= 1 && m.reason <= 6 ? m.reason : 0;
      if (s.started) return;
      EndSession(s, Ended::Refused, std::string("the host refused to let this machine join: ") +
                                        (r ? why[r] : "no reason given"));
      return;
    }
    case MsgType::Start:
      if (s.started && m.epoch <= s.epoch) return;
      s.started = true;
      s.epoch = m.epoch;
      s.seed = m.seed;
      s.me = m.you;
      s.machines = m.machines;
      std::copy(std::begin(m.options), std::end(m.options), s.options);
      s.restart = true;
      ClearFrames(s);
      return;
    default: break;
  }
  if (!s.started) return;
  switch (m.type) {
    case MsgType::Frames: {
      if (m.epoch != s.epoch || m.machines != s.machines) {
        if (m.epoch == s.epoch) ++s.dropped;
        return;
      }
      s.inputAcked = std::clamp(m.ack, s.inputAcked, s.localEnd);
      s.leastDepth = m.depth;
      const uint32_t before = m.first - 1;
      const FrameRecord& base = s.records[before % Ring];
      const bool haveBase = m.first > 0 && before < s.recordsEnd && base.frame == before;
      if (!FillFromBase(m, s.machines, haveBase ? base.m : nullptr)) return;
      for (int i = 0; i < m.count; ++i) {
        const uint32_t f = m.first + static_cast<uint32_t>(i);
        if (f != s.recordsEnd || f >= s.nextRun + Ring - 1) continue;
        FrameRecord& r = s.records[f % Ring];
        r.frame = f;
        r.machines = s.machines;
        for (int k = 0; k < s.machines; ++k) r.m[k] = m.frames[i][k];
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
      s.desync = {m.frame, m.otherHash, m.hash, 0};
      EndSession(s, Ended::Desync, "this machine's game parted from the host's at frame " + std::to_string(m.frame) +
                                       "; playing on alone");
      break;
    case MsgType::Leave: EndSession(s, Ended::HostGone, "the host left; playing on alone"); break;
    case MsgType::Ping:
    case MsgType::Pong: Timing(s, 0, m, s.pings, s.rttMs); break;
    default: ++s.dropped;
  }
}

}  // namespace

void StartHost(Session& s, const char* code, const Identity& id, uint32_t seed, uint32_t now) {
  s = Session{};
  s.role = Role::Host;
  std::memcpy(s.code, code, CodeLength);
  s.id = id;
  s.now = now;
  s.seed = seed;
  s.started = true;
  s.members[0].used = true;
  s.machines = 1;
}

void StartGuest(Session& s, const char* code, const Identity& id, uint32_t now) {
  s = Session{};
  s.role = Role::Guest;
  std::memcpy(s.code, code, CodeLength);
  s.id = id;
  s.now = s.lastHeardMs = now;
  s.lastHelloMs = now - ResendMs;
}

void Receive(Session& s, int peer, const uint8_t* data, size_t size, uint32_t now) {
  s.now = now;
  Message m;
  const bool ok = Decode(data, size, m) == Decoded::Ok;
  // A guest whose game parted from the host's still takes the host's saved game.
  if (ok && m.type == MsgType::State && s.role == Role::Guest && peer == 0 && m.epoch == s.epoch &&
      (s.ended == Ended::No || s.ended == Ended::Desync)) {
    TakePiece(s.hostState, m);
    return;
  }
  if (!ok || s.ended != Ended::No) {
    ++s.dropped;
    return;
  }
  if (s.role == Role::Host) {
    HostReceive(s, peer, m);
  } else if (peer == 0) {
    s.lastHeardMs = now;
    GuestReceive(s, m);
  } else {
    ++s.dropped;
  }
}

void NoteRoute(Session& s, int peer, const std::string& route) {
  std::erase_if(s.routes, [&](const auto& r) { return r.first == peer; });
  if (s.routes.size() >= 64) s.routes.erase(s.routes.begin());  // strangers that never joined
  s.routes.emplace_back(peer, route);
}

void PeerGone(Session& s, int peer) {
  if (s.ended != Ended::No) return;
  if (s.role == Role::Guest) {
    EndSession(s, s.started ? Ended::HostGone : Ended::Refused,
               s.started ? "the host left; playing on alone" : "the host could not be reached");
    return;
  }
  const int k = MemberOf(s, peer);
  if (k >= 0) MemberLeft(s, k, "left");
}

bool KnowsPeer(const Session& s, int peer) {
  return s.role == Role::Guest ? peer == 0 : MemberOf(s, peer) >= 0;
}

void Tick(Session& s, uint32_t now) {
  s.now = now;
  if (s.ended != Ended::No) return;
  if (s.role == Role::Guest) {
    if (now - s.lastHeardMs > SilenceMs) {
      EndSession(s, s.started ? Ended::HostGone : Ended::Refused,
                 s.started ? "the host stopped answering; playing on alone" : "the host does not answer");
      return;
    }
    if (!s.started) {
      if (now - s.lastHelloMs >= ResendMs) {
        Message m = Make(MsgType::Hello);
        m.assetSet = s.id.assetSet;
        m.rules = s.id.rules;
        std::memcpy(m.code, s.code, CodeLength);
        Send(s, 0, m);
        s.lastHelloMs = now;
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
      if (m.first > 0) m.sameAsBase[0] = SameAsBase(m, 0, s.local[(m.first - 1) % Ring]);
      Send(s, 0, m);
      s.lastSendMs = now;
    }
    if (s.hashSends > 0) {
      --s.hashSends;
      Message m = Make(MsgType::Hash, s.epoch);
      m.frame = s.hashFrame;
      m.hash = s.hashes[(s.hashFrame / HashInterval) % HashSlots].mine;
      Send(s, 0, m);
    }
    if (now - s.lastPingMs >= PingMs) {
      SendPing(s, 0, s.pings);
      s.lastPingMs = now;
    }
    return;
  }
  TellUntoldRefusals(s);
  const bool ping = now - s.lastPingMs >= PingMs;
  if (ping) s.lastPingMs = now;
  const bool keepAlive = now - s.lastSendMs >= KeepAliveMs;
  s.leastDepth = s.depth;
  for (int k = 1; k < s.machines; ++k)
    if (s.members[k].used && !s.members[k].left && s.members[k].inEpoch)
      s.leastDepth = std::min(s.leastDepth, s.members[k].depth);
  bool sent = false;
  for (int k = 1; k < s.machines; ++k) {
    Member& who = s.members[k];
    if (!who.used || who.left) continue;
    if (now - who.lastHeardMs > SilenceMs) {
      MemberLeft(s, k, "stopped answering");
      continue;
    }
    // Packets that keep the connection alive but bring no input hold everyone up: after
    // as long as silence, that machine is left out just the same.
    const bool holdsUp = who.inputEnd <= s.recordsEnd && s.localEnd > s.recordsEnd;
    if (!holdsUp || who.inputEnd != who.heldAt) {
      who.heldAt = who.inputEnd;
      who.heldSinceMs = now;
    } else if (now - who.heldSinceMs > SilenceMs) {
      MemberLeft(s, k, "sent no input for 5 seconds");
      continue;
    }
    if (!who.inEpoch) {
      if (now - who.lastStartMs >= ResendMs) SendStart(s, k);
      continue;
    }
    const uint32_t pending = s.recordsEnd - who.recordsWanted;
    if (pending > 0 || keepAlive) {
      Message m = Make(MsgType::Frames, s.epoch);
      m.ack = who.inputEnd;
      m.first = who.recordsWanted;
      m.count = static_cast<uint8_t>(std::min<uint32_t>(pending, MaxFramesPerPacket));
      m.machines = static_cast<uint8_t>(s.machines);
      m.depth = static_cast<uint8_t>(std::clamp(s.leastDepth, 0, 255));
      for (int i = 0; i < m.count; ++i)
        for (int j = 0; j < s.machines; ++j) m.frames[i][j] = s.records[(m.first + i) % Ring].m[j];
      const FrameRecord& base = s.records[(m.first - 1) % Ring];
      if (m.first > 0 && base.frame == m.first - 1)
        for (int j = 0; j < s.machines; ++j) m.sameAsBase[j] = SameAsBase(m, j, base.m[j]);
      Send(s, who.peer, m);
      sent = true;
    }
    if (ping) SendPing(s, who.peer, who.pings);
  }
  if (sent) s.lastSendMs = now;
  Confirm(s);  // a machine that just left no longer holds frames up
}

int TargetLead(const Session& s) {
  int rtt = s.rttMs;
  if (s.role == Role::Host)
    for (int k = 1; k < s.machines; ++k)
      if (!s.members[k].left) rtt = std::max(rtt, s.members[k].rttMs);
  // A round trip's worth of frames in flight, so the game never waits on a steady link.
  return std::min(MaxLead, InputDelay + (rtt * 60 + 999) / 1000);
}

void SubmitInput(Session& s, const MachineInput& local, uint32_t played, int lead) {
  if (!s.started || s.ended != Ended::No) return;
  const bool room = s.localEnd - s.inputAcked < static_cast<uint32_t>(Ring - 1) &&
                    s.localEnd < s.nextRun + static_cast<uint32_t>(Ring - 1);
  if (s.localEnd >= played + static_cast<uint32_t>(lead) || !room) return;
  s.local[s.localEnd % Ring] = MachineInput{OnWire(local.raw), false};
  ++s.localEnd;
  if (s.role == Role::Host) {
    s.inputAcked = s.localEnd;
    Confirm(s);
  }
}

bool TakeConfirmed(Session& s, FrameRecord& out) {
  if (!s.started || s.ended != Ended::No || s.nextRun >= s.recordsEnd) return false;
  out = s.records[s.nextRun % Ring];
  ++s.nextRun;
  return true;
}

int RollbackLead(const Session& s) {
  return std::max(1, TargetLead(s) - InputDelay + 2 - MaxRollback);
}

bool NextFrame(Session& s, const MachineInput& local, FrameRecord& out) {
  SubmitInput(s, local, s.nextRun, TargetLead(s));
  return TakeConfirmed(s, out);
}

void ReportHash(Session& s, uint32_t frame, uint64_t hash) {
  HashSlot* h = SlotFor(s, frame);
  if (!h) return;  // older than a frame already checked here
  h->haveMine = true;
  h->mine = hash;
  if (s.role == Role::Host) {
    CheckHashes(s, *h);
  } else {
    s.hashFrame = frame;
    s.hashSends = 3;
  }
}

void SendState(Session& s, int machine, uint32_t frame, const std::vector<uint8_t>& bytes) {
  const int peer = s.role == Role::Guest ? 0 : s.members[machine].peer;
  if (bytes.empty() || bytes.size() > MaxStateBytes || (s.role == Role::Host && !s.members[machine].used)) return;
  Message m = Make(MsgType::State, s.epoch);
  m.frame = frame;
  m.total = static_cast<uint32_t>(bytes.size());
  for (m.offset = 0; m.offset < m.total; m.offset += StateChunkBytes) {
    m.length = static_cast<uint16_t>(std::min<uint32_t>(StateChunkBytes, m.total - m.offset));
    std::copy(bytes.begin() + m.offset, bytes.begin() + m.offset + m.length, m.chunk);
    Send(s, peer, m, true);
  }
}

void Leave(Session& s) {
  if (s.ended != Ended::No) return;
  const Message m = Make(MsgType::Leave);
  if (s.role == Role::Guest) {
    if (s.started)
      for (int copy = 0; copy < 3; ++copy) Send(s, 0, m, true);
  } else {
    for (int k = 1; k < s.machines; ++k)
      if (s.members[k].used && !s.members[k].left)
        for (int copy = 0; copy < 3; ++copy) Send(s, s.members[k].peer, m, true);
  }
  EndSession(s, Ended::Left, "left the session");
}

std::string StatusLine(const Session& s) {
  if (s.role == Role::Guest && !s.started) return "joining...";
  std::string line, ways;
  char part[48];
  for (int k = 0; k < s.machines; ++k) {
    const int rtt = s.role == Role::Host ? s.members[k].rttMs : (k == 0 ? s.rttMs : -1);
    if (k == s.me) std::snprintf(part, sizeof part, "%d %s (you)", k + 1, k == 0 ? "host" : "guest");
    else if (s.role == Role::Host && s.members[k].left) std::snprintf(part, sizeof part, "%d guest gone", k + 1);
    else if (rtt >= 0) std::snprintf(part, sizeof part, "%d %s %dms", k + 1, k == 0 ? "host" : "guest", rtt);
    else std::snprintf(part, sizeof part, "%d guest", k + 1);
    if (!line.empty()) line.append("  ");
    line.append(part);
    // Only the unusual ways are named, in a clause of their own: the line fits the screen.
    const bool there = k != s.me && (s.role == Role::Guest ? k == 0 : !s.members[k].left);
    const std::string route = there ? RouteOf(s, s.role == Role::Host ? s.members[k].peer : 0) : "direct";
    if (route != "direct") ways.append((ways.empty() ? "; " : ", ") + std::to_string(k + 1) + " " + route);
  }
  return line + ways;
}

}  // namespace net
