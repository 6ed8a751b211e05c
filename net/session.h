// One machine's side of an online session, with no transport of its own: packets come
// in through Receive and go out through the outbox, so a test can put any link between
// machines. The host collects every machine's input for a frame and hands the whole
// frame back to everyone. The game plays ahead on predicted input (net/requests.h) and,
// where a prediction was wrong, goes back and plays the frame again on the confirmed
// one; the hashes of confirmed frames show that every machine played the same game.
#pragma once

#include <cstdint>
#include <string>
#include <deque>
#include <utility>
#include <vector>

#include "net/events.h"
#include "net/frames.h"
#include "net/protocol.h"
#include "net/ahead.h"

namespace net {

constexpr int InputDelay = 3;       // frames of input in flight on top of the round trip, where nothing plays ahead
constexpr int Ring = 256;           // frames kept in flight; far more than any lead
constexpr int MaxLead = 90;         // inputs read ahead of the game at most
constexpr uint32_t SilenceMs = 5000;
constexpr int HashInterval = 60;    // one desync check a second
constexpr int HashSlots = 8;
constexpr int MaxRttMs = 1000;      // a longer round trip counts as this: nobody can stretch the others' lead further
constexpr uint32_t RefusalLineMs = 1000;  // refusals are told at most once in this time, the rest counted
constexpr int RememberedRefusals = 16;
// A machine silent this long is away: its seats go to the computer, but its place waits
// for its secret until the limit; then it is gone and the place is anyone's.
constexpr uint32_t AwayLimitMs = 60000;
// A guest whose host went silent knocks again, dialling afresh now and then, this long.
constexpr uint32_t ReconnectForMs = 60000;
constexpr uint32_t RedialMs = 3000;

// What a build is: machines that differ in either are refused.
struct Identity {
  uint32_t assetSet = 0;  // the data files it plays with
  uint32_t rules = 0;     // the rules it plays by
};

// The pings of the last round trips still unanswered: a pong counts only for one of
// them, once.
struct PingLog {
  uint32_t sent[2] = {};
  bool open[2] = {};
  int next = 0;
};

enum class Role : uint8_t { Host, Guest };

// Another machine's saved game at a frame, coming in pieces after a desync; bounded by
// MaxStateBytes whatever the pieces say.
struct StateTransfer {
  uint32_t frame = 0;
  uint32_t total = 0;
  uint64_t pieces = 0;  // bit i: bytes [i * StateChunkBytes, ...) are here
  std::vector<uint8_t> bytes;
  bool complete = false;
  bool told = false;  // handed to the game
};

// The host's view of one machine; index 0 is the host itself.
struct Member {
  bool used = false;
  bool left = false;
  // Left by going silent: its place is kept for `secret` until AwayLimitMs of silence.
  bool away = false;
  uint64_t secret = 0;          // the one thing that takes this place back; 0: none
  int peer = -1;
  bool inEpoch = false;         // has answered the current start
  // Joined while the others played on: until its input catches up with the confirmed
  // frames, it stands for no input at all, so nobody waits for it.
  bool joining = false;
  uint32_t joinFrame = 0;       // the first frame it plays
  uint32_t leftAs = 0;          // the how-manieth machine to leave: the earliest one's place is taken first
  uint32_t lastHeardMs = 0;
  uint32_t lastStartMs = 0;
  // Since when its missing input has held up confirmation, without its inputs moving on.
  uint32_t heldSinceMs = 0;
  uint32_t heldAt = 0;
  uint32_t inputEnd = 0;        // its inputs [0, inputEnd) are here
  uint32_t recordsWanted = 0;   // the first confirmed frame it has not acknowledged
  MachineInput inputs[Ring];
  uint32_t inputFrame[Ring] = {};
  bool haveInput[Ring] = {};
  MachineInput lastConfirmed;   // what it stands for once it is gone
  int rttMs = 0;
  PingLog pings;
  int depth = 0;                // as it last told, in quarter frames
  StateTransfer state;          // its saved game, once its game has parted from the host's
};

// The host's view of a machine that only watches: it is sent the confirmed frames and
// sends back nothing but how far it has them.
struct Watching {
  bool used = false;
  int peer = -1;
  bool inEpoch = false;  // has answered its start
  uint32_t joinFrame = 0;
  uint32_t recordsWanted = 0;
  uint32_t lastHeardMs = 0;
  uint32_t lastStartMs = 0;
};

struct HashSlot {
  uint32_t frame = 0;
  bool used = false;
  bool haveMine = false;
  uint64_t mine = 0;
  bool haveTheirs[MaxMachines] = {};
  uint64_t theirs[MaxMachines] = {};
};

struct Outgoing {
  int peer;  // the transport's id; a guest's host is 0
  bool reliable;
  std::vector<uint8_t> bytes;
  bool closes = false;  // the last word to that peer: the transport lets it go once delivered
};

// The host's own part of a session: the machines in it and those that watch, the games
// owed to joiners, the partings to report, and the strangers it has refused.
struct Host {
  Member members[MaxMachines];
  Watching watchers[MaxWatchers];
  // Machines that joined and wait for the game as it stands before their first frame,
  // which the game sends them once it has played up to there.
  std::vector<GameWanted> gamesWanted;
  std::vector<Desync> partings;  // guests whose games parted from the host's, to report
  uint32_t departures = 0;
  // Refusals not yet told, and the peers refused lately, whose further packets are
  // dropped unanswered.
  int refusalsUntold = 0;
  uint32_t lastRefusalLineMs = 0;
  bool refusalTold = false;
  int refusedPeers[RememberedRefusals] = {};
  int refusedNext = 0;
  // Peers that came straight from this machine's own networks: they may join without a
  // code, as a guest that found the host nearby does.
  std::vector<int> nearbyPeers;
};

// A guest's own part of a session: its host, the game it was sent on joining, and how it
// checks its game against the host's.
struct Guest {
  bool watching = false;  // it plays the confirmed frames and sends no input
  bool nearby = false;    // it found the host on its own network and knocks without a code
  uint64_t secret = 0;    // of its seat, as the host gave it; shown in every hello
  // The host went silent: it knocks again with its secret until welcomed or ReconnectForMs.
  bool reconnecting = false;
  uint32_t reconnectSinceMs = 0;
  uint32_t lastRedialMs = 0;
  uint32_t redials = 0;   // the transport drops its connection and dials again whenever this moves on
  Desync desync;          // where its game parted from the host's
  uint32_t lastHeardMs = 0;  // from the host
  uint32_t lastHelloMs = 0;
  int rttMs = 0;             // to the host
  PingLog pings;
  StateTransfer hostState;   // the host's saved game, once this one has parted from it
  // The game as it stood before its first frame, `joinFrame`; the game loads it once
  // complete and says so in Session::loaded.
  StateTransfer joinGame;
  uint32_t joinFrame = 0;
  bool notWaited = false;  // as the host last said: its input is not waited for yet
  int hashSends = 0;       // copies of the last hash still to send
  uint32_t hashFrame = 0;
};

struct Session {
  Role role = Role::Host;
  char code[CodeLength] = {};
  char watchCode[CodeLength] = {};  // the host's second code, for machines that only watch; zeros: none
  Identity id;
  uint32_t now = 0;

  uint32_t epoch = 0;
  uint32_t seed = 0;
  int me = 0;
  int machines = 1;
  bool started = false;  // a guest: welcomed; a host: always
  bool loaded = false;   // a guest: has the game it was sent; a host: always
  Ended ended = Ended::No;
  std::string endLine;            // why, for the player
  std::vector<std::string> lines;  // who came and went, for the player
  // How each peer reached this machine ("direct", "punched", "via relay"), as the
  // transport tells: the join line and the status line name it.
  std::vector<std::pair<int, std::string>> routes;

  Host host;    // used by the host alone
  Guest guest;  // used by a guest alone

  FrameRecord records[Ring];
  uint32_t recordsEnd = 0;  // frames [0, recordsEnd) confirmed
  uint32_t nextRun = 0;     // the next frame the game plays
  MachineInput local[Ring];
  uint32_t localEnd = 0;    // this machine's inputs [0, localEnd) read
  uint32_t inputAcked = 0;  // the host has this machine's inputs before this
  uint32_t lastSendMs = 0, lastPingMs = 0;
  HashSlot hashes[HashSlots];

  // Time sync: how far this machine's game plays ahead of its confirmed frames, in
  // quarter frames (the game keeps it up to date), and the least of every machine's. A
  // machine whose clock runs fast plays further ahead than the others.
  int depth = 0;
  int leastDepth = 0;

  Ahead ahead;  // what this machine plays ahead of the confirmed frames, and the figures

  // What the game has yet to hear, and what it has heard of the end and the seat.
  std::deque<Event> events;
  bool endTold = false;
  bool welcomeTold = false;
  uint64_t secretTold = 0;

  std::vector<Outgoing> outbox;
  long dropped = 0;          // packets refused or from strangers
  long inputBytesSent = 0;   // Inputs and Frames payloads
};

// `watchCode`: lets machines in to watch only (none: the players' code lets them watch).
void StartHost(Session& s, const char* code, const Identity& id, uint32_t seed, uint32_t now,
               const char* watchCode = nullptr);
// `secret`: of the seat this machine had in the session, kept from before it was
// started again; 0 for none. `code` nullptr: it knocks as a machine nearby, without one.
void StartGuest(Session& s, const char* code, const Identity& id, uint32_t now, bool watch = false,
                uint64_t secret = 0);
void Receive(Session& s, int peer, const uint8_t* data, size_t size, uint32_t now);
// How a peer reached this machine, for the lines the player reads.
void NoteRoute(Session& s, int peer, const std::string& route);
// The peer's connection came straight from one of this machine's own networks (the
// transport knows its address).
void NotePeerNearby(Session& s, int peer);
// How many more machines could join the host's session to play: what it tells machines
// nearby that ask.
int FreePlaces(const Session& s);
// The transport lost a peer for good.
void PeerGone(Session& s, int peer);
// Whether the peer plays in this session (a guest: the host). The transport lets go of
// any other that lingers.
bool KnowsPeer(const Session& s, int peer);
// Timeouts and what is due to be sent.
void Tick(Session& s, uint32_t now);
// Reads this pass's local input if the lead allows, and hands out the next frame when
// it is confirmed. False: the game waits this pass.
bool NextFrame(Session& s, const MachineInput& local, FrameRecord& out);
// The pieces of NextFrame for a game that also plays ahead on predicted input:
// this pass's local input read if fewer than `lead` frames are read past `played`
// (the frames the game has played, predicted or not), and the next confirmed frame.
void SubmitInput(Session& s, const MachineInput& local, uint32_t played, int lead);
bool TakeConfirmed(Session& s, FrameRecord& out);
// The lead while playing ahead: the local input plays in the pass that read it unless
// the round trip is longer than predictions may reach.
int RollbackLead(const Session& s);
// The state hash after confirmed frame `frame` (called for every HashInterval-th). The
// host's is the reference: a guest whose hash differs is dropped from the session.
void ReportHash(Session& s, uint32_t frame, uint64_t hash);
// Sends this machine's saved game after `frame` to `machine` (a guest: to the host),
// after a desync, so that both reports can name the fields that differ.
void SendState(Session& s, int machine, uint32_t frame, const std::vector<uint8_t>& bytes);
// The game as it stands before the frame a machine joins at, to that machine.
void SendGame(Session& s, const GameWanted& to, const std::vector<uint8_t>& bytes);
// This machine leaves: tells the others.
void Leave(Session& s);
// Who is connected and their round trips, one line; then, after "; ", the machines
// reached other than directly ("2 punched, 3 via relay").
std::string StatusLine(const Session& s);
// Frames of input read ahead of the game this machine aims for.
int TargetLead(const Session& s);

// The next thing the session tells the game; false when there is nothing.
bool PollEvent(Session& s, Event& out);
// The time of the pass the game plays now.
void Clock(Session& s, uint32_t now);
// A guest has loaded the game it was sent (GameArrived) and plays on from it.
void GameLoaded(Session& s);
// ... or could not read it: the session is over for it, `error` saying why.
void GameUnreadable(Session& s, const std::string& error);
// A guest that the host has welcomed, or whose session is over (its Over event says why).
bool HostAnswered(const Session& s);
bool SessionOver(const Session& s);
// Confirmed frames this machine has yet to play: one far behind (just joined) plays
// more than one a pass until it is up with the others.
uint32_t FramesBehind(const Session& s);

}  // namespace net
