#include "net/session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/session_parts.h"

namespace net {

namespace {

// Frames of busy hands may not all fit one datagram: the oldest go first. False when
// there is nothing to leave out.
bool Fewer(Message& m) {
  auto halve = [](uint8_t& count, uint8_t* same, int columns) {
    if (count <= 1) return false;
    count = static_cast<uint8_t>(count / 2);
    for (int c = 0; c < columns; ++c) same[c] = std::min(same[c], count);
    return true;
  };
  if (Inputs* in = std::get_if<Inputs>(&m.body)) return halve(in->count, &in->sameAsBase, 1);
  if (Frames* fr = std::get_if<Frames>(&m.body)) return halve(fr->count, fr->sameAsBase, MaxMachines);
  return false;
}

}  // namespace

void Send(Session& s, int peer, const Message& m, bool reliable, bool closes) {
  Outgoing out{peer, reliable, std::vector<uint8_t>(MaxPacketBytes), closes};
  size_t n = Encode(m, out.bytes.data());
  for (Message fewer = m; n == 0 && Fewer(fewer);) n = Encode(fewer, out.bytes.data());
  if (n == 0) return;
  out.bytes.resize(n);
  if (TypeOf(m) == MsgType::Inputs || TypeOf(m) == MsgType::Frames) s.inputBytesSent += static_cast<long>(n);
  s.outbox.push_back(std::move(out));
}

// How many of the frames from the start (of column `c`) hold `base`, what the receiver
// has for the frame before them.
uint8_t SameAsBase(const Inputs& m, const MachineInput& base) {
  uint8_t n = 0;
  while (n < m.count && m.frames[n] == base) ++n;
  return n;
}

uint8_t SameAsBase(const Frames& m, int c, const MachineInput& base) {
  uint8_t n = 0;
  while (n < m.count && m.frames[n][c] == base) ++n;
  return n;
}

// Puts the receiver's own copy of the frame before a message's first into the frames
// said to hold it; false when that frame is not (or no longer) here.
bool FillFromBase(Inputs& m, const MachineInput* base) {
  if (m.sameAsBase == 0) return true;
  if (!base) return false;
  for (int i = 0; i < m.sameAsBase; ++i) m.frames[i] = *base;
  return true;
}

bool FillFromBase(Frames& m, const MachineInput* base, int baseColumns) {
  for (int c = 0; c < m.machines; ++c) {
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

Message Make(MsgType type, uint32_t epoch) { return Message{.epoch = epoch, .body = RecordOf(type)}; }

// A piece of another machine's saved game: kept only for the frame it began with.
void TakePiece(StateTransfer& t, const Piece& p) {
  if (t.complete || (t.total != 0 && (t.frame != p.frame || t.total != p.total))) return;
  if (t.total == 0) {
    t = StateTransfer{};
    t.frame = p.frame;
    t.total = p.total;
    t.bytes.assign(p.total, 0);
  }
  std::copy(p.chunk, p.chunk + p.length, t.bytes.begin() + p.offset);
  t.pieces |= 1ull << (p.offset / StateChunkBytes);
  const uint32_t count = (t.total + StateChunkBytes - 1) / StateChunkBytes;
  t.complete = t.pieces == (count >= 64 ? ~0ull : (1ull << count) - 1);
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

void SendPing(Session& s, int peer, PingLog& log) {
  Send(s, peer, Message{.body = Ping{s.now}});
  log.sent[log.next] = s.now;
  log.open[log.next] = true;
  log.next = (log.next + 1) % 2;
}

// A ping is answered at once.
void Answer(Session& s, int peer, const Ping& ping) { Send(s, peer, Message{.body = Pong{ping.sentMs}}); }

// A pong's round trip joins the running estimate, but only as the answer to one of our
// own pings, once (a link may duplicate it), and never longer than MaxRttMs.
void Timing(Session& s, const Pong& pong, PingLog& log, int& rttMs) {
  for (int i = 0; i < 2; ++i) {
    if (!log.open[i] || log.sent[i] != pong.sentMs) continue;
    log.open[i] = false;
    const int sample = static_cast<int>(std::min<uint32_t>(s.now - pong.sentMs, MaxRttMs));
    rttMs = rttMs == 0 ? sample : (3 * rttMs + sample) / 4;
    return;
  }
}

void StartHost(Session& s, const char* code, const Identity& id, uint32_t seed, uint32_t now, const char* watchCode) {
  s = Session{};
  s.role = Role::Host;
  std::memcpy(s.code, code, CodeLength);
  if (watchCode) std::memcpy(s.watchCode, watchCode, CodeLength);
  s.id = id;
  s.now = now;
  s.seed = seed;
  s.started = s.loaded = true;
  s.epoch = 1;
  s.host.members[0].used = true;
  s.machines = 1;
  s.events.emplace_back(std::in_place_type<Began>, Began{s.epoch, s.seed, 0, 0, false, false});
}

void StartGuest(Session& s, const char* code, const Identity& id, uint32_t now, bool watch, uint64_t secret) {
  s = Session{};
  s.role = Role::Guest;
  s.guest.watching = watch;
  s.guest.secret = watch ? 0 : secret;
  s.guest.nearby = code == nullptr;
  if (code) std::memcpy(s.code, code, CodeLength);
  s.id = id;
  s.now = s.guest.lastHeardMs = now;
  s.guest.lastHelloMs = now - ResendMs;
}

void Receive(Session& s, int peer, const uint8_t* data, size_t size, uint32_t now) {
  s.now = now;
  Message m;
  const bool ok = Decode(data, size, m) == Decoded::Ok;
  // The game a joining guest is sent may overtake its welcome on a link that reorders.
  // So may it a guest's welcome back.
  const bool joining = !s.started || s.guest.reconnecting;
  const Game* game = ok ? std::get_if<Game>(&m.body) : nullptr;
  if (game && s.role == Role::Guest && peer == 0 && (!s.loaded || s.guest.reconnecting) && s.ended == Ended::No &&
      (joining || (m.epoch == s.epoch && game->piece.frame == s.guest.joinFrame))) {
    s.guest.lastHeardMs = now;
    TakePiece(s.guest.joinGame, game->piece);
    return;
  }
  // A guest whose game parted from the host's still takes the host's saved game.
  const State* state = ok ? std::get_if<State>(&m.body) : nullptr;
  if (state && s.role == Role::Guest && peer == 0 && m.epoch == s.epoch &&
      (s.ended == Ended::No || s.ended == Ended::Desync)) {
    TakePiece(s.guest.hostState, state->piece);
    return;
  }
  if (!ok || s.ended != Ended::No) {
    ++s.dropped;
    return;
  }
  if (s.role == Role::Host) {
    HostReceive(s, peer, m);
  } else if (peer == 0) {
    s.guest.lastHeardMs = now;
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

void NotePeerNearby(Session& s, int peer) {
  if (std::find(s.host.nearbyPeers.begin(), s.host.nearbyPeers.end(), peer) != s.host.nearbyPeers.end()) return;
  if (s.host.nearbyPeers.size() >= 64) s.host.nearbyPeers.erase(s.host.nearbyPeers.begin());  // as the routes
  s.host.nearbyPeers.push_back(peer);
}

void PeerGone(Session& s, int peer) {
  if (s.ended != Ended::No) return;
  if (s.role == Role::Guest) {
    // A connection lost is dialled again; the host says so when it leaves for good.
    if (s.started) StartReconnecting(s, s.now);
    else EndSession(s, Ended::Refused, "the host could not be reached");
    return;
  }
  // Its program may be started again, or its way here found again.
  const int k = MemberOf(s, peer);
  if (k >= 0) MemberAway(s, k);
  if (const int i = WatcherOf(s, peer); i >= 0) WatcherLeft(s, s.host.watchers[i], "left");
}

bool KnowsPeer(const Session& s, int peer) {
  return s.role == Role::Guest ? peer == 0 : MemberOf(s, peer) >= 0 || WatcherOf(s, peer) >= 0;
}

void Tick(Session& s, uint32_t now) {
  s.now = now;
  if (s.ended != Ended::No) return;
  if (s.role == Role::Guest) TickGuest(s, now);
  else TickHost(s, now);
}

int TargetLead(const Session& s) {
  int rtt = s.guest.rttMs;
  if (s.role == Role::Host)
    for (int k = 1; k < s.machines; ++k)
      if (!s.host.members[k].left) rtt = std::max(rtt, s.host.members[k].rttMs);
  // A round trip's worth of frames in flight, so the game never waits on a steady link.
  return std::min(MaxLead, InputDelay + (rtt * 60 + 999) / 1000);
}

void SubmitInput(Session& s, const MachineInput& local, uint32_t played, int lead) {
  if (!s.loaded || s.guest.watching || s.ended != Ended::No) return;
  // The host played on without this machine's input, as it does for one that has just
  // joined: its input goes on from a frame the host has not reached yet, the frames
  // between standing for no input, as the host played them. They reach the host ahead
  // of its own input, and from then on it waits for this machine like any other.
  if (s.role == Role::Guest && s.guest.notWaited && s.localEnd < s.recordsEnd + static_cast<uint32_t>(TargetLead(s))) {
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
  if (s.guest.watching) return;  // nothing counts on what it plays
  HashSlot* h = SlotFor(s, frame);
  if (!h) return;  // older than a frame already checked here
  h->haveMine = true;
  h->mine = hash;
  if (s.role == Role::Host) {
    CheckHashes(s, *h);
  } else {
    s.guest.hashFrame = frame;
    s.guest.hashSends = 3;
  }
}

void SendPieces(Session& s, MsgType type, int peer, uint32_t frame, const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || bytes.size() > MaxStateBytes) return;
  Piece p;
  p.frame = frame;
  p.total = static_cast<uint32_t>(bytes.size());
  for (p.offset = 0; p.offset < p.total; p.offset += StateChunkBytes) {
    p.length = static_cast<uint16_t>(std::min<uint32_t>(StateChunkBytes, p.total - p.offset));
    std::copy(bytes.begin() + p.offset, bytes.begin() + p.offset + p.length, p.chunk);
    Send(s, peer, Message{.epoch = s.epoch, .body = type == MsgType::Game ? Body{Game{p}} : Body{State{p}}}, true);
  }
}

void SendState(Session& s, int machine, uint32_t frame, const std::vector<uint8_t>& bytes) {
  if (s.role == Role::Host && !s.host.members[machine].used) return;
  SendPieces(s, MsgType::State, s.role == Role::Guest ? 0 : s.host.members[machine].peer, frame, bytes);
}

namespace {

// The others hear that this machine leaves.
void SayGoodbye(Session& s) {
  const Message m = Make(MsgType::Leave);
  if (s.role == Role::Guest) {
    if (s.started)
      for (int copy = 0; copy < 3; ++copy) Send(s, 0, m, true);
  } else {
    for (int k = 1; k < s.machines; ++k)
      if (s.host.members[k].used && !s.host.members[k].left)
        for (int copy = 0; copy < 3; ++copy) Send(s, s.host.members[k].peer, m, true);
    // Those that watch hear it in the same words as those that play.
    for (const Watching& w : s.host.watchers)
      if (w.used)
        for (int copy = 0; copy < 3; ++copy) Send(s, w.peer, m, true);
  }
}

}  // namespace

void Leave(Session& s) {
  if (s.ended != Ended::No) return;
  SayGoodbye(s);
  EndSession(s, Ended::Left, "left the session");
}

void GameUnreadable(Session& s, const std::string& error) {
  if (s.ended != Ended::No) return;
  SayGoodbye(s);
  EndSession(s, Ended::Refused, "the host's game could not be read: " + error);
}

std::string StatusLine(const Session& s) {
  if (s.role == Role::Guest && !s.started) return "joining...";
  if (s.role == Role::Guest && s.guest.reconnecting) return "reconnecting\u2026";
  if (!s.loaded) return "receiving the game...";
  if (s.guest.watching) return "watching " + std::to_string(s.machines) + " machines";
  std::string line, ways;
  char part[48];
  for (int k = 0; k < s.machines; ++k) {
    const int rtt = s.role == Role::Host ? s.host.members[k].rttMs : (k == 0 ? s.guest.rttMs : -1);
    if (k == s.me) std::snprintf(part, sizeof part, "%d %s (you)", k + 1, k == 0 ? "host" : "guest");
    else if (s.role == Role::Host && s.host.members[k].left)
      std::snprintf(part, sizeof part, "%d guest %s", k + 1, s.host.members[k].away ? "away" : "gone");
    else if (rtt >= 0) std::snprintf(part, sizeof part, "%d %s %dms", k + 1, k == 0 ? "host" : "guest", rtt);
    else std::snprintf(part, sizeof part, "%d guest", k + 1);
    if (!line.empty()) line.append("  ");
    line.append(part);
    // Only the unusual ways are named, in a clause of their own: the line fits the screen.
    const bool there = k != s.me && (s.role == Role::Guest ? k == 0 : !s.host.members[k].left);
    const std::string route = there ? RouteOf(s, s.role == Role::Host ? s.host.members[k].peer : 0) : "direct";
    if (route != "direct") ways.append((ways.empty() ? "; " : ", ") + std::to_string(k + 1) + " " + route);
  }
  if (const int n = s.role == Role::Host ? Watchers(s) : 0) line += "  " + std::to_string(n) + " watching";
  return line + ways;
}

}  // namespace net
