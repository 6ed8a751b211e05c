// A host and two guests trade their own packets over a lossy link while packets made
// from the fuzz input reach every machine from anyone (the guests, strangers, the
// host's own address), between ticks at advancing times and the game's calls: input
// read, confirmed frames taken, hashes reported, leaving. Whatever arrives, each
// machine's session holds together:
// - what it sends fits one datagram and decodes, and a call sends a bounded number;
// - 1 <= machines <= 4 and it is one of them;
// - from its welcome on confirmed frames never go back, the game never runs past them,
//   and none in flight is overwritten before it is played;
// - frames come out in order from the one it joined (or was welcomed back) at, each
//   with this machine among its machines and never fewer than the frame before, and
//   the host's own column holds the input it read for that frame.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "net/session.h"
#include "tests/net_relay.h"

namespace {

using namespace net;

constexpr int Machines = 3;  // the host, then guests 1 and 2, which are its peers 1 and 2
constexpr int Stranger = 10;  // the first peer id of a machine nobody invited
constexpr size_t MostSentPerCall = 32;
constexpr size_t LinkCapacity = 256;  // packets in flight; beyond, the oldest are lost

[[noreturn]] void Fail(int machine, const char* what) {
  std::fprintf(stderr, "session_fuzz: machine %d: %s\n", machine + 1, what);
  std::abort();
}

// The fuzz input a byte or a word at a time; zeros once it runs out.
struct Bytes {
  const uint8_t* p;
  size_t left;
  uint8_t U8() { return left ? (--left, *p++) : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | U8();
    return v;
  }
};

struct Packet {
  int to;    // a machine
  int peer;  // the sender as the receiver knows it
  std::vector<uint8_t> bytes;
};

struct Machine {
  Session s;
  bool started = false;     // the checks below follow its welcome
  bool reconnecting = false;  // a guest welcomed back joins afresh at the host's frame
  uint32_t recordsEnd = 0;
  uint32_t taken = 0;       // the next frame it takes
  int machines = 0;         // in the last frame taken
  MachineInput read[Ring];  // the host: what it read, by frame
};

struct World {
  Machine m[Machines];
  std::deque<Packet> link;
  uint32_t now = 1000;
};

const char Code[CodeLength] = {'K', '7', 'Q', 'X', '2', 'M'};
const Identity Build{0x1234, 0x5678};

MachineInput SomeInput(Bytes& in) {
  MachineInput i;
  i.raw.keys = in.U32() & ((1u << shell::GameKeyCount) - 1);
  for (int& pad : i.raw.pads) pad = in.U8() & 1 ? static_cast<int>(in.U32() & 0x3fff) : 0;
  i.raw.padCount = in.U8() % (shell::PadSlots + 1);
  return i;
}

// A message of any type with fields near what the receiver expects, so that most
// pass the decoder and reach the session.
std::vector<uint8_t> Forge(Bytes& in, const Session& to) {
  Message m;
  const auto type = static_cast<MsgType>(1 + in.U8() % static_cast<int>(MsgType::State));
  const uint8_t bits = in.U8();
  if (bits & 1) m.version = in.U8();
  m.epoch = to.epoch + in.U8() % 3 - 1;
  // Every field is drawn whatever the type, in one order, so that a seed keeps its meaning.
  Hello hello;
  hello.assetSet = bits & 2 ? in.U32() : Build.assetSet;
  hello.rules = bits & 32 ? in.U32() : Build.rules;
  for (int c = 0; c < CodeLength; ++c) hello.code[c] = bits & 4 ? static_cast<char>(in.U8()) : Code[c];
  Start start;
  start.seed = in.U32();
  start.you = in.U8() % 5;
  start.machines = in.U8() % 5;
  const uint8_t reason = in.U8() % 7;
  Frames fr;
  fr.machines = start.machines;
  fr.ack = to.recordsEnd + in.U8() - 128;
  fr.first = bits & 8 ? in.U32() : to.recordsEnd + in.U8() % 40 - 8;
  fr.count = in.U8() % (MaxFramesPerPacket + 1);
  const int columns = type == MsgType::Frames ? fr.machines : 1;
  for (int f = 0; f < fr.count; ++f)
    for (int c = 0; c < columns && c < MaxMachines; ++c) fr.frames[f][c] = SomeInput(in);
  fr.depth = in.U8();
  const uint32_t frame = bits & 16 ? in.U32() : to.nextRun + in.U8() % 64 - 32;
  start.frame = frame;
  Desynced parted{.frame = frame};
  parted.hash = in.U8();
  parted.otherHash = in.U8();
  parted.machine = in.U8() % 5;
  for (uint8_t& same : fr.sameAsBase) same = static_cast<uint8_t>(in.U8() % (fr.count + 1));
  Piece piece{.frame = frame};
  piece.total = bits & 64 ? in.U32() : in.U8() * 100u;
  piece.offset = in.U8() * static_cast<uint32_t>(StateChunkBytes);
  piece.length = static_cast<uint16_t>(in.U8() * 4);
  Inputs inputs{.ack = fr.ack, .first = fr.first, .count = fr.count, .depth = fr.depth, .sameAsBase = fr.sameAsBase[0]};
  for (int f = 0; f < fr.count; ++f) inputs.frames[f] = fr.frames[f][0];
  switch (type) {
    case MsgType::Hello: m.body = hello; break;
    case MsgType::Start: m.body = start; break;
    case MsgType::Refuse: m.body = Refuse{reason}; break;
    case MsgType::Inputs: m.body = inputs; break;
    case MsgType::Frames: m.body = fr; break;
    case MsgType::Hash: m.body = Hash{.frame = frame, .hash = parted.hash}; break;
    case MsgType::Desync: m.body = parted; break;
    case MsgType::Leave: m.body = Leaving{reason}; break;
    case MsgType::Ping: m.body = Ping{frame}; break;
    case MsgType::Pong: m.body = Pong{frame}; break;
    default: m.body = State{piece}; break;
  }
  std::vector<uint8_t> bytes(MaxPacketBytes);
  bytes.resize(Encode(m, bytes.data()));
  return bytes;
}

// A sender the receiver may know: the host (to a guest), a guest (to the host), or a stranger.
int SomePeer(Bytes& in, int to) {
  const int pick = in.U8() % 4;
  if (pick == 3) return Stranger + in.U8() % 3;
  return to == 0 ? 1 + pick % 2 : 0;
}

// The checks after every call, and what the call sent put on the link.
void Settle(World& w) {
  for (int i = 0; i < Machines; ++i) {
    Machine& m = w.m[i];
    Session& s = m.s;
    if (s.machines < 1 || s.machines > MaxMachines || s.me < 0 || s.me >= s.machines)
      Fail(i, "the machine count or this machine's place is out of range");
    if (s.started != m.started || (m.reconnecting && !s.guest.reconnecting)) {
      m.started = s.started;
      m.recordsEnd = m.taken = s.guest.joinFrame;
      m.machines = 0;
    }
    m.reconnecting = s.guest.reconnecting;
    if (s.recordsEnd < m.recordsEnd) Fail(i, "confirmed frames went back");
    m.recordsEnd = s.recordsEnd;
    if (s.nextRun > s.recordsEnd) Fail(i, "the game runs past the confirmed frames");
    if (s.recordsEnd - s.nextRun > static_cast<uint32_t>(Ring)) Fail(i, "confirmed frames overwrote unplayed ones");
    if (s.outbox.size() > MostSentPerCall) Fail(i, "one call sent a flood of packets");
    for (Outgoing& out : s.outbox) {
      Message decoded;
      if (out.bytes.size() > MaxPacketBytes || Decode(out.bytes.data(), out.bytes.size(), decoded) != Decoded::Ok)
        Fail(i, "sent a packet the decoder refuses");
      const int to = i == 0 ? out.peer : 0;  // a guest's peer 0 is the host
      if (to < 0 || to >= Machines || (i != 0 && out.peer != 0)) continue;  // to a stranger: gone
      w.link.push_back({to, i == 0 ? 0 : i, std::move(out.bytes)});
      if (w.link.size() > LinkCapacity) w.link.pop_front();
    }
    s.outbox.clear();
    s.lines.clear();  // as the game shows and reports them
    s.host.partings.clear();
  }
}

// A frame the game is handed: in order, with its start's machine count, the host's
// own column as it read it; every HashInterval-th hashed (`lies`: a game that parted).
void Played(Machine& m, int i, const FrameRecord& r, bool lies) {
  if (r.frame != m.taken) Fail(i, "a confirmed frame came out of order");
  if (r.machines <= m.s.me || r.machines > MaxMachines || r.machines < m.machines)
    Fail(i, "a confirmed frame's machines leave this one out, or fewer than before");
  m.machines = r.machines;
  if (m.s.role == Role::Host && !(r.m[m.s.me] == m.read[r.frame % Ring])) Fail(i, "the host's own input came back changed");
  ++m.taken;
  if ((r.frame + 1) % HashInterval == 0) ReportHash(m.s, r.frame, r.frame * 0x9e3779b97f4a7c15ull + lies);
}

// Input read for the next frame; `played` frames have been played, `lead` allowed.
void Read(Machine& m, int i, const MachineInput& local, uint32_t played, int lead) {
  const uint32_t before = m.s.localEnd;
  SubmitInput(m.s, local, played, lead);
  if (i == 0 && m.s.localEnd != before) m.read[before % Ring] = local;
}

// What the game reads off the session every pass.
void Look(const Session& s, int i) {
  const int lead = TargetLead(s);
  if (lead < InputDelay || lead > MaxLead || RollbackLead(s) < 1) Fail(i, "a lead out of range");
  if (StatusLine(s).empty()) Fail(i, "an empty status line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto w = std::make_unique<World>();
  StartHost(w->m[0].s, Code, Build, 7, w->now);
  w->m[0].started = true;
  for (int i = 1; i < Machines; ++i) StartGuest(w->m[i].s, Code, Build, w->now);
  Bytes in{data, size};
  while (in.left > 0) {
    const int op = in.U8() % 8;
    const int i = in.U8() % Machines;
    Session& s = w->m[i].s;
    switch (op) {
      case 0: {  // any bytes at all
        const int peer = SomePeer(in, i);
        std::vector<uint8_t> bytes(in.U8());
        for (uint8_t& b : bytes) b = in.U8();
        Receive(s, peer, bytes.data(), bytes.size(), w->now);
        break;
      }
      case 1: {  // a message made to pass the decoder
        const int peer = SomePeer(in, i);
        const std::vector<uint8_t> bytes = Forge(in, s);
        Receive(s, peer, bytes.data(), bytes.size(), w->now);
        break;
      }
      case 2: {  // the link delivers some of what was sent and loses some
        const uint8_t lost = in.U8();
        for (int n = 0; n < 8 && !w->link.empty(); ++n) {
          const Packet p = std::move(w->link.front());
          w->link.pop_front();
          if (!(lost >> n & 1)) Receive(w->m[p.to].s, p.peer, p.bytes.data(), p.bytes.size(), w->now);
        }
        break;
      }
      case 3: {  // time passes; now and then long enough for silence to count
        const uint8_t step = in.U8();
        w->now += step == 255 ? SilenceMs + 1 : step;
        for (Machine& m : w->m) Tick(m.s, w->now);
        break;
      }
      case 4: {  // the game reads this pass's input, and plays ahead or not
        const MachineInput local = SomeInput(in);
        const uint8_t how = in.U8();
        if (how & 1) {
          Read(w->m[i], i, local, s.nextRun + how / 2 % 8, 1 + in.U8() % MaxLead);
        } else {
          Read(w->m[i], i, local, s.nextRun, TargetLead(s));
          if (FrameRecord r; TakeConfirmed(s, r)) Played(w->m[i], i, r, how == 0x5a);
        }
        break;
      }
      case 5: {  // the game catches up on every confirmed frame
        const bool lies = in.U8() == 0x5a;
        FrameRecord r;
        for (int n = 0; n < 64 && TakeConfirmed(s, r); ++n) Played(w->m[i], i, r, lies);
        break;
      }
      case 6: {  // a machine leaves, or its link is lost
        const uint8_t how = in.U8();
        if (how < 16) Leave(s);
        else if (how < 32) PeerGone(s, i == 0 ? 1 + how % 2 : 0);
        break;
      }
      default:  // what the game keeps up to date, and what it reads
        if (in.U8() & 1) StandInForTheGame(s);
        s.depth = in.U8();
        Look(s, i);
    }
    Settle(*w);
  }
  return 0;
}
