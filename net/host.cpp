// The host's part of a session: who may join and where, the frames it confirms from
// everyone's input and sends out, the hashes it checks, and who has gone.
#include "net/session_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/random_bytes.h"

namespace net {

namespace {

// The same time whatever the guess: how far a guess matches says nothing.
bool SameCode(const char* a, const char* b) {
  unsigned differ = 0;
  for (int i = 0; i < CodeLength; ++i) differ |= static_cast<unsigned>(a[i] ^ b[i]);
  return differ == 0;
}

bool NearbyPeer(const Session& s, int peer) {
  return std::find(s.host.nearbyPeers.begin(), s.host.nearbyPeers.end(), peer) != s.host.nearbyPeers.end();
}

bool RefusedLately(const Session& s, int peer) {
  return std::find(std::begin(s.host.refusedPeers), std::end(s.host.refusedPeers), peer) != std::end(s.host.refusedPeers);
}

// One line a second at most, however many knock: a flood of wrong codes prints nothing more.
void TellRefusal(Session& s, const char* why) {
  if (s.host.refusalTold && s.now - s.host.lastRefusalLineMs < RefusalLineMs) {
    ++s.host.refusalsUntold;
    return;
  }
  s.lines.push_back(std::string("refused a machine: ") + why);
  s.host.refusalTold = true;
  s.host.lastRefusalLineMs = s.now;
}

void TellUntoldRefusals(Session& s) {
  if (s.host.refusalsUntold == 0 || s.now - s.host.lastRefusalLineMs < RefusalLineMs) return;
  s.lines.push_back("refused " + std::to_string(s.host.refusalsUntold) + " more machine" +
                    (s.host.refusalsUntold > 1 ? "s" : "") + " in the last second");
  s.host.refusalsUntold = 0;
  s.host.lastRefusalLineMs = s.now;
}

}  // namespace

int MemberOf(const Session& s, int peer) {
  for (int k = 1; k < MaxMachines; ++k)
    if (s.host.members[k].used && !s.host.members[k].left && s.host.members[k].peer == peer) return k;
  return -1;
}

namespace {

// Welcomes a machine to the session: its place (`you`, Watcher for one that watches)
// and the first frame it plays; `lastStartMs`: when, so that it goes again until answered.
void SendStart(Session& s, int peer, uint8_t you, uint32_t frame, uint32_t& lastStartMs, uint64_t secret = 0) {
  const Start start{.seed = s.seed,
                    .frame = frame,
                    .you = you,
                    .machines = static_cast<uint8_t>(std::max(s.machines, 2)),
                    .secret = secret};
  Send(s, peer, Message{.epoch = s.epoch, .body = start}, true);
  lastStartMs = s.now;
}

void SendStart(Session& s, int k) {
  Member& m = s.host.members[k];
  SendStart(s, m.peer, static_cast<uint8_t>(k), m.joinFrame, m.lastStartMs, m.secret);
}

void SendStart(Session& s, Watching& w) { SendStart(s, w.peer, Watcher, w.joinFrame, w.lastStartMs); }

// The game as it stands before `frame` is owed to `peer`, and only that one.
void OweGame(Session& s, int peer, uint32_t frame) {
  std::erase_if(s.host.gamesWanted, [peer](const GameWanted& w) { return w.peer == peer; });
  s.host.gamesWanted.push_back({peer, frame});
}

// A joining machine's place: that of the machine that left earliest, so that its seats
// go to players again; else a new one; -1 when all four are here. A place kept for a
// machine that is away is nobody else's.
int PlaceFor(const Session& s) {
  int k = -1;
  for (int j = 1; j < s.machines; ++j) {
    const Member& m = s.host.members[j];
    if (m.left && !m.away && (k < 0 || m.leftAs < s.host.members[k].leftAs)) k = j;
  }
  return k >= 0 ? k : s.machines < MaxMachines ? s.machines : -1;
}

// The place a seat's secret holds, whoever now knocks with it; -1 for none.
int PlaceOf(const Session& s, uint64_t secret) {
  for (int k = 1; secret != 0 && k < s.machines; ++k)
    if (s.host.members[k].used && s.host.members[k].secret == secret) return k;
  return -1;
}

// Everyone plays on; the machine joins at the next frame to be confirmed and is sent the
// game as it stands there once the host's own game has played up to it.
void Admit(Session& s, int k, int peer, uint64_t secret) {
  Member& m = s.host.members[k];
  m = Member{};
  m.used = true;
  m.secret = secret;
  m.peer = peer;
  m.joining = true;
  m.joinFrame = m.inputEnd = m.recordsWanted = m.heldAt = s.recordsEnd;
  m.lastHeardMs = m.heldSinceMs = s.now;
  if (k == s.machines) ++s.machines;
  for (HashSlot& h : s.hashes) h.haveTheirs[k] = false;  // its place's last machine's
  OweGame(s, peer, m.joinFrame);
  SendStart(s, k);
}

}  // namespace

int Watchers(const Session& s) {
  int n = 0;
  for (const Watching& w : s.host.watchers) n += w.used;
  return n;
}

namespace {

// A machine that only watches: sent the game as it stands, then the confirmed frames.
bool AdmitWatcher(Session& s, int peer) {
  for (Watching& w : s.host.watchers) {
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

}  // namespace

int WatcherOf(const Session& s, int peer) {
  for (int i = 0; i < MaxWatchers; ++i)
    if (s.host.watchers[i].used && s.host.watchers[i].peer == peer) return i;
  return -1;
}

void WatcherLeft(Session& s, Watching& w, const char* why) {
  w = Watching{};
  s.lines.push_back(std::string("a machine that watched ") + why + "; " + std::to_string(Watchers(s)) + " watching");
}

void MemberLeft(Session& s, int k, const std::string& why) {
  Member& m = s.host.members[k];
  if (!m.used || m.left) return;
  m.left = true;
  m.leftAs = ++s.host.departures;
  s.lines.push_back("machine " + std::to_string(k + 1) + " " + why + "; its seats go to the computer");
}

void MemberAway(Session& s, int k) {
  Member& m = s.host.members[k];
  if (!m.used || m.left) return;
  m.left = m.away = true;
  m.leftAs = ++s.host.departures;
  s.lines.push_back("machine " + std::to_string(k + 1) + " is away; its seats go to the computer until it is back");
}

// The host's hash is the reference: a guest whose game parted from it is told so and
// leaves; the others play on.
void CheckHashes(Session& s, HashSlot& h) {
  if (!h.haveMine || s.ended != Ended::No) return;
  for (int k = 1; k < s.machines; ++k) {
    Member& who = s.host.members[k];
    if (!h.haveTheirs[k] || h.theirs[k] == h.mine || !who.used || who.left) continue;
    s.host.partings.push_back({h.frame, h.mine, h.theirs[k], k});
    const Desynced parted{
        .frame = h.frame, .hash = h.mine, .otherHash = h.theirs[k], .machine = static_cast<uint8_t>(k)};
    const Message m{.epoch = s.epoch, .body = parted};
    for (int copy = 0; copy < 3; ++copy) Send(s, who.peer, m, true);
    MemberLeft(s, k, "parted from the host's game at frame " + std::to_string(h.frame));
  }
}

namespace {

// Its inputs that follow on from those it has.
void Absorb(Member& m) {
  while (m.haveInput[m.inputEnd % Ring] && m.inputFrame[m.inputEnd % Ring] == m.inputEnd) {
    m.haveInput[m.inputEnd % Ring] = false;
    ++m.inputEnd;
  }
}

}  // namespace

// The host confirms every frame for which it has every machine's input; a joining
// machine's missing input is no input, until its own catches up.
void Confirm(Session& s) {
  for (;;) {
    const uint32_t f = s.recordsEnd;
    if (f >= s.nextRun + Ring - 1) return;
    for (int k = 0; k < s.machines; ++k) {
      const Member& m = s.host.members[k];
      if (k == s.me ? f >= s.localEnd : !m.left && !m.joining && f >= m.inputEnd) return;
    }
    FrameRecord r;
    r.frame = f;
    r.machines = s.machines;
    for (int k = 0; k < s.machines; ++k) {
      Member& m = s.host.members[k];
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
    for (int k = 0; k < s.machines; ++k) s.host.members[k].lastConfirmed = r.m[k];
    s.records[f % Ring] = r;
    ++s.recordsEnd;
  }
}

namespace {

// The confirmed frames from `first` on that a machine still needs, as many as fit, with
// `ack`: its own inputs the host has. False when there was nothing to send.
bool SendFrames(Session& s, int peer, uint32_t first, uint32_t joinFrame, uint32_t ack, bool notWaited,
                bool keepAlive) {
  const uint32_t pending = s.recordsEnd - first;
  if (pending == 0 && !keepAlive) return false;
  Message out{.epoch = s.epoch, .body = Frames{}};
  Frames& m = std::get<Frames>(out.body);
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
  Send(s, peer, out);
  return true;
}

}  // namespace

int FreePlaces(const Session& s) {
  int free = MaxMachines - s.machines;
  for (int j = 1; j < s.machines; ++j) free += s.host.members[j].left && !s.host.members[j].away;
  return free;
}

// `m` is the receiver's to fill in: frames said to hold the base are filled here.
void HostReceive(Session& s, int peer, Message& m) {
  if (RefusedLately(s, peer)) {
    ++s.dropped;  // told once; its connection is on its way out
    return;
  }
  if (const Hello* hello = std::get_if<Hello>(&m.body)) {
    Refuse no;
    if (m.version != ProtocolVersion) no.reason = static_cast<uint8_t>(RefuseReason::Version);
    else if (hello->assetSet != s.id.assetSet) no.reason = static_cast<uint8_t>(RefuseReason::AssetSet);
    else if (hello->rules != s.id.rules) no.reason = static_cast<uint8_t>(RefuseReason::Rules);
    else if (hello->nearby ? !NearbyPeer(s, peer)
                           : !SameCode(hello->code, s.code) && !(s.watchCode[0] != 0 && SameCode(hello->code, s.watchCode)))
      no.reason = static_cast<uint8_t>(RefuseReason::WrongCode);
    else if (!hello->nearby && !hello->watch && !SameCode(hello->code, s.code))
      no.reason = static_cast<uint8_t>(RefuseReason::WatchOnly);
    if (no.reason == 0 && (MemberOf(s, peer) >= 0 || WatcherOf(s, peer) >= 0)) return;  // a copy: the start is on its way again
    // Its own place, from whatever connection it comes now; the one it had is let go.
    if (const int own = no.reason == 0 && !hello->watch ? PlaceOf(s, hello->secret) : -1; own >= 0) {
      Admit(s, own, peer, hello->secret);
      s.lines.push_back("machine " + std::to_string(own + 1) + " is back (" + RouteOf(s, peer) + ")");
      return;
    }
    const int place = PlaceFor(s);
    if (no.reason == 0 && hello->watch) {
      if (AdmitWatcher(s, peer)) {
        s.lines.push_back("a machine is watching; " + std::to_string(Watchers(s)) + " watching");
        return;
      }
      no.reason = static_cast<uint8_t>(RefuseReason::Full);
    }
    if (no.reason == 0 && place < 0) no.reason = static_cast<uint8_t>(RefuseReason::Full);
    if (no.reason != 0) {
      TellRefusal(s, WordsFor(no.reason).host);
      s.host.refusedPeers[s.host.refusedNext] = peer;
      s.host.refusedNext = (s.host.refusedNext + 1) % RememberedRefusals;
      Send(s, peer, Message{.body = no}, true, true);
      return;
    }
    const bool back = s.host.members[place].left;
    // From the kernel, as the codes are: a secret a stranger could guess would be no
    // secret. Without one the machine is not let in (it hears nothing and gives up).
    uint64_t secret = 0;
    if (!RandomBytes(&secret, sizeof secret)) {
      s.lines.push_back(std::string("a machine was not let in: the kernel's random source failed (") +
                        std::strerror(errno) + ")");
      return;
    }
    Admit(s, place, peer, secret);
    s.lines.push_back("machine " + std::to_string(place + 1) + " joined (" + RouteOf(s, peer) + ")" +
                      (back ? " in the place of the one that left" : ""));
    return;
  }
  if (const State* state = std::get_if<State>(&m.body)) {
    // Its saved game comes after it has been let go for parting from the host's.
    for (int k = 1; k < s.machines; ++k)
      if (s.host.members[k].used && s.host.members[k].peer == peer && m.epoch == s.epoch)
        return TakePiece(s.host.members[k].state, state->piece);
    ++s.dropped;
    return;
  }
  const int k = MemberOf(s, peer);
  if (k < 0) {
    // A watcher says only how far it has the frames, or that it leaves.
    const int i = WatcherOf(s, peer);
    Watching* w = i >= 0 ? &s.host.watchers[i] : nullptr;
    const Inputs* in = std::get_if<Inputs>(&m.body);
    if (w && in && m.epoch == s.epoch && in->count == 0) {
      w->lastHeardMs = s.now;
      w->inEpoch = true;
      w->recordsWanted = std::clamp(in->ack, w->recordsWanted, s.recordsEnd);
    } else if (w && TypeOf(m) == MsgType::Leave) {
      WatcherLeft(s, *w, "left");
    } else {
      ++s.dropped;
    }
    return;
  }
  Member& who = s.host.members[k];
  who.lastHeardMs = s.now;
  switch (TypeOf(m)) {
    case MsgType::Inputs: {
      Inputs& in = std::get<Inputs>(m.body);
      if (m.epoch != s.epoch) return;
      const uint32_t before = in.first - 1;
      const bool haveBase = in.first > who.joinFrame && before < who.inputEnd && who.inputFrame[before % Ring] == before;
      if (!FillFromBase(in, haveBase ? &who.inputs[before % Ring] : nullptr)) return;
      who.inEpoch = true;
      who.depth = in.depth;
      who.recordsWanted = std::clamp(in.ack, who.recordsWanted, s.recordsEnd);
      for (int i = 0; i < in.count; ++i) {
        const uint32_t f = in.first + static_cast<uint32_t>(i);
        if (f < who.inputEnd || f >= s.recordsEnd + Ring - 1 || f >= who.inputEnd + Ring - 1) continue;
        who.inputs[f % Ring] = MachineInput{in.frames[i].raw, false};
        who.inputFrame[f % Ring] = f;
        who.haveInput[f % Ring] = true;
      }
      Absorb(who);
      if (who.inputEnd > s.recordsEnd) who.joining = false;  // caught up: from here on it is waited for
      Confirm(s);
      break;
    }
    case MsgType::Hash: {
      const Hash& hash = std::get<Hash>(m.body);
      // Only at the frames everyone hashes, and only once confirmed here; a late copy
      // of an honest one may come after its slot has moved on.
      if ((hash.frame + 1) % HashInterval != 0) {
        ++s.dropped;
        return;
      }
      const bool inWindow = hash.frame < s.recordsEnd && hash.frame + HashInterval * HashSlots / 2 >= s.nextRun;
      HashSlot* h = m.epoch == s.epoch && inWindow ? SlotFor(s, hash.frame) : nullptr;
      if (!h) return;
      if (h->haveTheirs[k]) return;  // a copy: the first counts
      h->haveTheirs[k] = true;
      h->theirs[k] = hash.hash;
      CheckHashes(s, *h);
      break;
    }
    case MsgType::Leave: MemberLeft(s, k, "left"); break;
    case MsgType::Ping: Answer(s, peer, std::get<Ping>(m.body)); break;
    case MsgType::Pong: Timing(s, std::get<Pong>(m.body), who.pings, who.rttMs); break;
    default: ++s.dropped;
  }
}

void SendGame(Session& s, const GameWanted& to, const std::vector<uint8_t>& bytes) {
  if (s.role != Role::Host || bytes.empty() || bytes.size() > MaxStateBytes) return;
  const int k = MemberOf(s, to.peer);
  const int w = WatcherOf(s, to.peer);
  if (k >= 0 ? s.host.members[k].joinFrame != to.frame : w < 0 || s.host.watchers[w].joinFrame != to.frame) return;
  SendPieces(s, MsgType::Game, to.peer, to.frame, bytes);
}

// The host: the frames every machine still needs, pings, and who has gone quiet.
void TickHost(Session& s, uint32_t now) {
  TellUntoldRefusals(s);
  const bool ping = now - s.lastPingMs >= PingMs;
  if (ping) s.lastPingMs = now;
  const bool keepAlive = now - s.lastSendMs >= KeepAliveMs;
  s.leastDepth = s.depth;
  for (int k = 1; k < s.machines; ++k)
    if (s.host.members[k].used && !s.host.members[k].left && s.host.members[k].inEpoch)
      s.leastDepth = std::min(s.leastDepth, s.host.members[k].depth);
  bool sent = false;
  for (int k = 1; k < s.machines; ++k) {
    Member& who = s.host.members[k];
    if (who.away && now - who.lastHeardMs >= AwayLimitMs) {
      who.away = false;
      s.lines.push_back("machine " + std::to_string(k + 1) + " is gone; its place is free for another");
    }
    if (!who.used || who.left) continue;
    if (now - who.lastHeardMs > SilenceMs) {
      MemberAway(s, k);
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
  for (Watching& w : s.host.watchers) {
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

}  // namespace net
