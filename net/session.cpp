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
bool FillFromBase(Message& m, int columns, const MachineInput* base, int baseColumns) {
  for (int c = 0; c < columns; ++c) {
    if (m.sameAsBase[c] == 0) continue;
    if (!base || c >= baseColumns) return false;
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

// Welcomes a machine to the session: its place (`you`, Watcher for one that watches)
// and the first frame it plays; `lastStartMs`: when, so that it goes again until answered.
void SendStart(Session& s, int peer, uint8_t you, uint32_t frame, uint32_t& lastStartMs) {
  Message m = Make(MsgType::Start, s.epoch);
  m.seed = s.seed;
  m.frame = frame;
  m.you = you;
  m.machines = static_cast<uint8_t>(std::max(s.machines, 2));
  Send(s, peer, m, true);
  lastStartMs = s.now;
}
void SendStart(Session& s, int k) {
  Member& m = s.members[k];
  SendStart(s, m.peer, static_cast<uint8_t>(k), m.joinFrame, m.lastStartMs);
}
void SendStart(Session& s, Watching& w) { SendStart(s, w.peer, Watcher, w.joinFrame, w.lastStartMs); }

// The game as it stands before `frame` is owed to `peer`, and only that one.
void OweGame(Session& s, int peer, uint32_t frame) {
  std::erase_if(s.gamesWanted, [peer](const Session::GameWanted& w) { return w.peer == peer; });
  s.gamesWanted.push_back({peer, frame});
}

// A joining machine's place: that of the machine that left earliest, so that one that
// comes back takes its seats again; else a new one; -1 when all four are here.
int PlaceFor(const Session& s) {
  int k = -1;
  for (int j = 1; j < s.machines; ++j)
    if (s.members[j].left && (k < 0 || s.members[j].leftAs < s.members[k].leftAs)) k = j;
  return k >= 0 ? k : s.machines < MaxMachines ? s.machines : -1;
}

// Everyone plays on; the machine joins at the next frame to be confirmed and is sent the
// game as it stands there once the host's own game has played up to it.
void Admit(Session& s, int k, int peer) {
  Member& m = s.members[k];
  m = Member{};
  m.used = true;
  m.peer = peer;
  m.joining = true;
  m.joinFrame = m.inputEnd = m.recordsWanted = m.heldAt = s.recordsEnd;
  m.lastHeardMs = m.heldSinceMs = s.now;
  if (k == s.machines) ++s.machines;
  for (HashSlot& h : s.hashes) h.haveTheirs[k] = false;  // its place's last machine's
  OweGame(s, peer, m.joinFrame);
  SendStart(s, k);
}

int Watchers(const Session& s) {
  int n = 0;
  for (const Watching& w : s.watchers) n += w.used;
  return n;
}

// A machine that only watches: sent the game as it stands, then the confirmed frames.
bool AdmitWatcher(Session& s, int peer) {
  for (Watching& w : s.watchers) {
    if (w.used) continue;
    w = Watching{};
    w.used = true;
    w.peer = peer;
    w.joinFrame = w.recordsWanted = s.recordsEnd;
    w.lastHeardMs = s.now;
    OweGame(s, peer, w.joinFrame);
    SendStart(s, w);
    return true;
  }
  return false;
}

int WatcherOf(const Session& s, int peer) {
  for (int i = 0; i < MaxWatchers; ++i)
    if (s.watchers[i].used && s.watchers[i].peer == peer) return i;
  return -1;
}

void WatcherLeft(Session& s, Watching& w, const char* why) {
  w = Watching{};
  s.lines.push_back(std::string("a machine that watched ") + why + "; " + std::to_string(Watchers(s)) + " watching");
}

void MemberLeft(Session& s, int k, const std::string& why) {
  Member& m = s.members[k];
  if (!m.used || m.left) return;
  m.left = true;
  m.leftAs = ++s.departures;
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

// Its inputs that follow on from those it has.
void Absorb(Member& m) {
  while (m.haveInput[m.inputEnd % Ring] && m.inputFrame[m.inputEnd % Ring] == m.inputEnd) {
    m.haveInput[m.inputEnd % Ring] = false;
    ++m.inputEnd;
  }
}

// The host confirms every frame for which it has every machine's input; a joining
// machine's missing input is no input, until its own catches up.
void Confirm(Session& s) {
  for (;;) {
    const uint32_t f = s.recordsEnd;
    if (f >= s.nextRun + Ring - 1) return;
    for (int k = 0; k < s.machines; ++k) {
      const Member& m = s.members[k];
      if (k == s.me ? f >= s.localEnd : !m.left && !m.joining && f >= m.inputEnd) return;
    }
    FrameRecord r;
    r.frame = f;
    r.machines = s.machines;
    for (int k = 0; k < s.machines; ++k) {
      Member& m = s.members[k];
      if (k == s.me) {
        r.m[k] = s.local[f % Ring];
      } else if (m.left) {
        r.m[k] = MachineInput{};
        r.m[k].raw.padCount = m.lastConfirmed.raw.padCount;
        r.m[k].left = true;
      } else {
        if (f >= m.inputEnd) {
          m.inputs[f % Ring] = MachineInput{};
          m.inputFrame[f % Ring] = f;
          ++m.inputEnd;
          Absorb(m);
        }
        if (m.inputEnd > f + 1) m.joining = false;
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

// The confirmed frames from `first` on that a machine still needs, as many as fit, with
// `ack`: its own inputs the host has. False when there was nothing to send.
bool SendFrames(Session& s, int peer, uint32_t first, uint32_t joinFrame, uint32_t ack, bool notWaited,
                bool keepAlive) {
  const uint32_t pending = s.recordsEnd - first;
  if (pending == 0 && !keepAlive) return false;
  Message m = Make(MsgType::Frames, s.epoch);
  m.ack = ack;
  m.first = first;
  // One packet's frames hold as many machines each: a join starts a new packet.
  const int columns = pending > 0 ? s.records[m.first % Ring].machines : s.machines;
  m.machines = static_cast<uint8_t>(columns);
  while (m.count < std::min<uint32_t>(pending, MaxFramesPerPacket) &&
         s.records[(m.first + m.count) % Ring].machines == columns)
    ++m.count;
  m.depth = static_cast<uint8_t>(std::clamp(s.leastDepth, 0, 255));
  m.notWaited = notWaited;
  for (int i = 0; i < m.count; ++i)
    for (int j = 0; j < columns; ++j) m.frames[i][j] = s.records[(m.first + i) % Ring].m[j];
  const FrameRecord& base = s.records[(m.first - 1) % Ring];
  if (m.first > joinFrame && base.frame == m.first - 1)
    for (int j = 0; j < std::min(columns, base.machines); ++j) m.sameAsBase[j] = SameAsBase(m, j, base.m[j]);
  Send(s, peer, m);
  return true;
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
    if (no.reason == 0 && (MemberOf(s, peer) >= 0 || WatcherOf(s, peer) >= 0)) return;  // a copy: the start is on its way again
    if (no.reason == 0 && !m.watch)
      for (int k = 1; k < s.machines; ++k)
        if (s.members[k].used && !s.members[k].left && s.now - s.members[k].lastHeardMs >= ReplacedAfterMs)
          MemberLeft(s, k, "stopped answering");
    const int place = PlaceFor(s);
    if (no.reason == 0 && m.watch) {
      if (AdmitWatcher(s, peer)) {
        s.lines.push_back("a machine is watching; " + std::to_string(Watchers(s)) + " watching");
        return;
      }
      no.reason = static_cast<uint8_t>(RefuseReason::Full);
    }
    if (no.reason == 0 && place < 0) no.reason = static_cast<uint8_t>(RefuseReason::Full);
    if (no.reason != 0) {
      static const char* const why[] = {"", "a wrong session code", "the session is full",
                                        "a different protocol version", "a different asset set",
                                        "", "another version of the game"};
      TellRefusal(s, why[no.reason]);
      s.refusedPeers[s.refusedNext] = peer;
      s.refusedNext = (s.refusedNext + 1) % RememberedRefusals;
      Send(s, peer, no, true, true);
      return;
    }
    const bool back = s.members[place].left;
    Admit(s, place, peer);
    s.lines.push_back("machine " + std::to_string(place + 1) + " joined (" + RouteOf(s, peer) + ")" +
                      (back ? " in the place of the one that left" : ""));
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
    // A watcher says only how far it has the frames, or that it leaves.
    const int i = WatcherOf(s, peer);
    Watching* w = i >= 0 ? &s.watchers[i] : nullptr;
    if (w && m.type == MsgType::Inputs && m.epoch == s.epoch && m.count == 0) {
      w->lastHeardMs = s.now;
      w->inEpoch = true;
      w->recordsWanted = std::clamp(m.ack, w->recordsWanted, s.recordsEnd);
    } else if (w && m.type == MsgType::Leave) {
      WatcherLeft(s, *w, "left");
    } else {
      ++s.dropped;
    }
    return;
  }
  Member& who = s.members[k];
  who.lastHeardMs = s.now;
  switch (m.type) {
    case MsgType::Inputs: {
      if (m.epoch != s.epoch) return;
      const uint32_t before = m.first - 1;
      const bool haveBase = m.first > who.joinFrame && before < who.inputEnd && who.inputFrame[before % Ring] == before;
      if (!FillFromBase(m, 1, haveBase ? &who.inputs[before % Ring] : nullptr, 1)) return;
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
      Absorb(who);
      if (who.inputEnd > s.recordsEnd) who.joining = false;  // caught up: from here on it is waited for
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
                                        "", "another version of the game"};
      const char* said = m.reason >= 1 && m.reason <= 6 ? why[m.reason] : "";
      if (s.started) return;
      EndSession(s, Ended::Refused, std::string("the host refused to let this machine join: ") +
                                        (*said ? said : "no reason given"));
      return;
    }
    case MsgType::Start:
      if (s.started && m.epoch <= s.epoch) return;
      if ((m.you == Watcher) != s.watching) return;
      s.started = true;
      s.epoch = m.epoch;
      s.seed = m.seed;
      s.me = s.watching ? MaxMachines : m.you;
      s.machines = m.machines;
      ClearFrames(s);
      s.joinFrame = s.recordsEnd = s.nextRun = s.localEnd = s.inputAcked = m.frame;
      if (s.joinGame.frame != m.frame) s.joinGame = StateTransfer{};
      return;
    default: break;
  }
  if (!s.started) return;
  switch (m.type) {
    case MsgType::Frames: {
      // Machines join at a frame: from there on, every frame holds one more.
      if (m.epoch != s.epoch || (!s.watching && m.machines <= s.me)) {
        if (m.epoch == s.epoch) ++s.dropped;
        return;
      }
      s.inputAcked = std::clamp(m.ack, s.inputAcked, s.localEnd);
      s.leastDepth = m.depth;
      s.notWaited = m.notWaited;
      const uint32_t before = m.first - 1;
      const FrameRecord& base = s.records[before % Ring];
      const bool haveBase = m.first > s.joinFrame && before < s.recordsEnd && base.frame == before;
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
  s.started = s.loaded = true;
  s.epoch = 1;
  s.members[0].used = true;
  s.machines = 1;
}

void StartGuest(Session& s, const char* code, const Identity& id, uint32_t now, bool watch) {
  s = Session{};
  s.role = Role::Guest;
  s.watching = watch;
  std::memcpy(s.code, code, CodeLength);
  s.id = id;
  s.now = s.lastHeardMs = now;
  s.lastHelloMs = now - ResendMs;
}

void Receive(Session& s, int peer, const uint8_t* data, size_t size, uint32_t now) {
  s.now = now;
  Message m;
  const bool ok = Decode(data, size, m) == Decoded::Ok;
  // The game a joining guest is sent may overtake its welcome on a link that reorders.
  if (ok && m.type == MsgType::Game && s.role == Role::Guest && peer == 0 && !s.loaded && s.ended == Ended::No &&
      (!s.started || (m.epoch == s.epoch && m.frame == s.joinFrame))) {
    s.lastHeardMs = now;
    TakePiece(s.joinGame, m);
    return;
  }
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
  if (const int i = WatcherOf(s, peer); i >= 0) WatcherLeft(s, s.watchers[i], "left");
}

bool KnowsPeer(const Session& s, int peer) {
  return s.role == Role::Guest ? peer == 0 : MemberOf(s, peer) >= 0 || WatcherOf(s, peer) >= 0;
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
        m.watch = s.watching;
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
      if (m.first > s.joinFrame) m.sameAsBase[0] = SameAsBase(m, 0, s.local[(m.first - 1) % Ring]);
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
    if (now - s.lastPingMs >= PingMs && !s.watching) {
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
    // The frames it still lacks are no longer kept.
    if (s.recordsEnd - who.recordsWanted >= static_cast<uint32_t>(Ring - 1)) {
      MemberLeft(s, k, "fell too far behind");
      continue;
    }
    // Packets that keep the connection alive but bring no input hold everyone up: after
    // as long as silence, that machine is left out just the same.
    const bool holdsUp = !who.joining && who.inputEnd <= s.recordsEnd && s.localEnd > s.recordsEnd;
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
    sent |= SendFrames(s, who.peer, who.recordsWanted, who.joinFrame, who.inputEnd, who.joining, keepAlive);
    if (ping) SendPing(s, who.peer, who.pings);
  }
  for (Watching& w : s.watchers) {
    if (!w.used) continue;
    if (now - w.lastHeardMs > SilenceMs) {
      WatcherLeft(s, w, "stopped answering");
    } else if (s.recordsEnd - w.recordsWanted >= static_cast<uint32_t>(Ring - 1)) {
      WatcherLeft(s, w, "fell too far behind");
    } else if (!w.inEpoch) {
      if (now - w.lastStartMs >= ResendMs) SendStart(s, w);
    } else {
      sent |= SendFrames(s, w.peer, w.recordsWanted, w.joinFrame, 0, false, keepAlive);
    }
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
  if (!s.loaded || s.watching || s.ended != Ended::No) return;
  // The host played on without this machine's input, as it does for one that has just
  // joined: its input goes on from a frame the host has not reached yet, the frames
  // between standing for no input, as the host played them. They reach the host ahead
  // of its own input, and from then on it waits for this machine like any other.
  if (s.role == Role::Guest && s.notWaited && s.localEnd < s.recordsEnd + static_cast<uint32_t>(TargetLead(s))) {
    const uint32_t from = s.recordsEnd + 2 * static_cast<uint32_t>(TargetLead(s));
    for (; s.localEnd < from; ++s.localEnd) s.local[s.localEnd % Ring] = MachineInput{};
    s.inputAcked = std::max(s.inputAcked, s.recordsEnd);
  }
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
  if (!s.loaded || s.ended != Ended::No || s.nextRun >= s.recordsEnd) return false;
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
  if (s.watching) return;  // nothing counts on what it plays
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

namespace {

void SendPieces(Session& s, MsgType type, int peer, uint32_t frame, const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || bytes.size() > MaxStateBytes) return;
  Message m = Make(type, s.epoch);
  m.frame = frame;
  m.total = static_cast<uint32_t>(bytes.size());
  for (m.offset = 0; m.offset < m.total; m.offset += StateChunkBytes) {
    m.length = static_cast<uint16_t>(std::min<uint32_t>(StateChunkBytes, m.total - m.offset));
    std::copy(bytes.begin() + m.offset, bytes.begin() + m.offset + m.length, m.chunk);
    Send(s, peer, m, true);
  }
}

}  // namespace

void SendState(Session& s, int machine, uint32_t frame, const std::vector<uint8_t>& bytes) {
  if (s.role == Role::Host && !s.members[machine].used) return;
  SendPieces(s, MsgType::State, s.role == Role::Guest ? 0 : s.members[machine].peer, frame, bytes);
}

void SendGame(Session& s, const Session::GameWanted& to, const std::vector<uint8_t>& bytes) {
  if (s.role != Role::Host || bytes.empty() || bytes.size() > MaxStateBytes) return;
  const int k = MemberOf(s, to.peer);
  const int w = WatcherOf(s, to.peer);
  if (k >= 0 ? s.members[k].joinFrame != to.frame : w < 0 || s.watchers[w].joinFrame != to.frame) return;
  SendPieces(s, MsgType::Game, to.peer, to.frame, bytes);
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
  if (!s.loaded) return "receiving the game...";
  if (s.watching) return "watching " + std::to_string(s.machines) + " machines";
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
  if (const int n = s.role == Role::Host ? Watchers(s) : 0) line += "  " + std::to_string(n) + " watching";
  return line + ways;
}

}  // namespace net
