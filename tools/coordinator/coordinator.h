// What the coordinator knows and decides, with no socket of its own: packets come in
// with the time, answers and log lines go out, so tests can drive it by the clock. Hosts
// register and get an invite id; a guest that names one is introduced to the host (the
// host's address when the host is reachable, else both sides punch); where punching
// fails, a relay port forwards that pair's datagrams and nobody else's.
//
// It is a public service, so a stranger costs it little and gets nothing out of it:
// nothing is kept and nobody is sent anything for a request until its sender has shown
// it receives at its address (it echoes a cookie made from that address and the time);
// every table has a bound per address, per /24 and in all, and no request takes the
// place of another sender's; each datagram costs the same whatever the tables hold.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/coordinator_protocol.h"

namespace coordinator {

using net::Endpoint;

constexpr uint32_t RegistrationLifeMs = 30000;  // a host silent this long is gone
constexpr uint32_t PairLifeMs = 20000;          // an introduction that got no relay (a guest gives up in 15 s)
constexpr uint32_t RelayIdleMs = 60000;         // a relay that forwarded nothing this long
constexpr uint32_t RelayBindMs = 20000;         // a relay whose two sides did not both bind in this time
constexpr uint32_t RelayLifeMs = 6 * 3600 * 1000;  // the longest a relay lives, however busy
constexpr uint32_t CookieSlotMs = 30000;        // a cookie holds for one or two of these
constexpr size_t MaxRegistrations = 200000;
constexpr int RegistrationsPerAddress = 64;  // a carrier's NAT puts many homes behind one address
constexpr int RegistrationsPerNet = 256;     // per /24
constexpr size_t MaxPairs = 50000;
constexpr int PairsPerRegistration = 16;
constexpr int PairsPerGuestInSession = 4;  // of one session's, from one address
constexpr int PairsPerAddress = 16;
constexpr int PairsPerNet = 64;
constexpr size_t MaxRelays = 2000;
constexpr int RelaysPerRegistration = 8;
constexpr int RelaysPerAddress = 16;  // as host or as guest
constexpr int RelaysPerNet = 32;
// Per proven source address: so many requests a second, in bursts of so many; a join
// that names no session costs several, so guessing is slower still. Requests that carry
// a session's key are metered by that session instead.
constexpr uint32_t BucketPerSecond = 20;
constexpr uint32_t BucketBurst = 40;
constexpr uint32_t UnknownInviteCost = 5;
constexpr size_t MaxBuckets = 65536;
// Cookies to unproven senders: so many a second in all (each no larger than its request).
constexpr uint32_t CookiesPerSecond = 200000;
// One line per address and kind in this time; the rest are counted into one line.
constexpr uint32_t LogEveryMs = 60000;
constexpr size_t MaxToldAddresses = 16384;
// What one relay carries at most, both ways together: a session sends a few KB a
// second; the rest of what a pair might push is dropped, not paid for.
constexpr uint32_t RelayBytesPerSecond = 64 * 1024;
constexpr uint32_t RelayBurstBytes = 128 * 1024;
// Datagrams on a relay's port from anyone but its two bound sides (binds included).
constexpr uint32_t RelayStrangersPerSecond = 50;
constexpr uint32_t RelayStrangerBurst = 100;
// Timers looked at per Expire: a pass's work is bounded however many fall due at once.
constexpr int ExpirePerPass = 20000;

// A token bucket, in thousandths of a token.
struct Bucket {
  uint32_t milli = 0;
  uint32_t lastMs = 0;
};

// How many of each a source address, or a /24, holds.
struct Held {
  int registrations = 0, pairs = 0, relays = 0;
};

struct Registration {
  uint32_t number = 0;  // names the session in the log, which never shows its invite id
  uint64_t key = 0;
  uint64_t nonce = 0;   // of its Register, to answer a repeat
  Endpoint host;        // as this side sees it
  uint16_t mappedPort = 0;
  Endpoint direct;      // where a probe reached it; none: guests punch
  uint32_t lastHeardMs = 0;
  int relays = 0;
  std::vector<uint64_t> tokens;  // its introductions
  Bucket bucket;                 // what its key's requests may cost
};

struct Pair {
  uint64_t invite = 0;
  Endpoint guest;
  uint64_t nonce = 0;
  uint32_t createdMs = 0;
  uint16_t relayPort = 0;  // 0: none yet
};

struct Relay {
  uint32_t number = 0;  // the session's
  uint64_t invite = 0;
  uint64_t key = 0;
  uint64_t token = 0;
  Endpoint side[2];  // host, guest: as this port sees them, once bound
  bool bound[2] = {};
  Endpoint asked[2];  // the host and the guest as the main port saw them: what its holds count against
  uint32_t openedMs = 0, lastMs = 0;
  long forwarded = 0, dropped = 0;
  uint32_t allowance = RelayBurstBytes;  // bytes it may still forward now
  uint32_t refilledMs = 0;
  Bucket strangers;
};

enum class From : uint8_t { Main, Probe, Relay };

struct Send {
  From socket = From::Main;
  uint16_t relayPort = 0;
  Endpoint to;
  uint8_t bytes[net::CoordMaxBytes] = {};
  size_t size = 0;
};

// Shared mode: invite ids listed where every coordinator of a group finds them, with
// the coordinator that holds each; a guest that asks another is sent on to that one.
// The list answers later (it is across a network): `ask` queues a question and is false
// when its queue is full; answers come back through Answered. Empty: this coordinator
// keeps its registrations to itself.
enum class DirectoryOp : uint8_t { Claim, Refresh, Forget, Find };
struct DirectoryAsk {
  DirectoryOp op = DirectoryOp::Find;
  uint64_t invite = 0;
};
struct DirectoryAnswer {
  DirectoryOp op = DirectoryOp::Find;
  uint64_t invite = 0;
  bool ok = false;  // Claim: the id is this coordinator's; Find: someone holds it
  Endpoint holder;  // Find
  bool reached = true;  // Find: the list answered (else nobody knows, and the guest is not refused)
};
struct Directory {
  std::function<bool(const DirectoryAsk&)> ask;
};

// What a Find told of an invite id this coordinator does not hold, for a while.
struct Found {
  bool any = false;
  Endpoint holder;
  uint32_t atMs = 0;
  bool asked = false;  // the answer is still to come
};
constexpr uint32_t FoundForMs = 2000;
constexpr size_t MaxFound = 16384;

enum class TimerKind : uint8_t { Registration, Pair, Relay };
struct Timer {
  uint32_t dueMs = 0;
  TimerKind kind = TimerKind::Registration;
  uint64_t id = 0;      // invite, token or relay port
  uint32_t number = 0;  // the registration's, so that one registered again after is not taken for it
  bool operator>(const Timer& o) const { return static_cast<int32_t>(dueMs - o.dueMs) > 0; }
};

// Lines of one kind from one address: the first in LogEveryMs is written, the rest counted.
struct Told {
  uint32_t sinceMs = 0;
};

struct Coordinator {
  std::unordered_map<uint64_t, Registration> registrations;  // by invite id
  std::unordered_map<uint64_t, uint64_t> byNonce;            // invite ids by their Register's nonce
  std::unordered_map<uint64_t, Pair> pairs;                  // by token
  std::unordered_map<uint64_t, uint64_t> pairByAsk;          // tokens by their Join's guest and nonce
  std::unordered_map<uint16_t, Relay> relays;                // by port
  std::unordered_map<uint32_t, Held> byAddress, byNet;
  // Buckets of proven addresses, least lately used first; a full one is let go when
  // room is needed, since a fresh one says the same.
  struct Entry {
    Bucket bucket;
    std::list<uint32_t>::iterator at;
  };
  std::unordered_map<uint32_t, Entry> buckets;
  std::list<uint32_t> bucketOrder;
  Bucket overflow;  // shared by proven addresses while the table is full of busy ones
  Bucket cookies;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers;
  std::unordered_map<uint64_t, Told> told;  // by kind << 32 | address
  long untold = 0;                          // lines counted instead of written since the last summary
  uint32_t untoldSinceMs = 0;
  // Sources of randomness and relay ports: the program's are the kernel's; a test's
  // are its own.
  std::function<uint64_t()> random;
  std::function<uint16_t()> openRelay;  // 0: none to be had
  std::function<void(uint16_t)> closeRelay;
  uint8_t cookieKey[16] = {};  // from `random` at the first request
  bool keyed = false;
  Directory shared;
  Endpoint self;  // in shared mode: this coordinator's address as players reach it
  std::unordered_map<uint64_t, Found> found;
  std::vector<uint64_t> republish;  // own invite ids still to list again after the list came back
  std::vector<Send> out;
  std::vector<std::string> log;
  uint32_t nextNumber = 1;
  long badPackets = 0, floodRefused = 0, redirected = 0, cookiesSent = 0, cookiesWithheld = 0;
};

// A datagram on the main port.
void HandleMain(Coordinator& c, const Endpoint& from, const uint8_t* data, size_t size, uint32_t now);
// A datagram on a relay port: a bind is answered; true with `to` set when the datagram
// goes on to the pair's other side as it is.
bool HandleRelay(Coordinator& c, uint16_t port, const Endpoint& from, const uint8_t* data, size_t size, uint32_t now,
                 Endpoint& to);
// Lets go of silent hosts, stale introductions and relays past their time; at most
// ExpirePerPass timers a call. Also lists own sessions again after the list came back.
void Expire(Coordinator& c, uint32_t now);
// An answer of the shared list.
void Answered(Coordinator& c, const DirectoryAnswer& a, uint32_t now);
// The shared list is reachable again after it was away: every own session is listed again.
void DirectoryBack(Coordinator& c);
// The cookie an address gets in the time slot of `now` (tests and load drivers echo it).
uint64_t CookieFor(Coordinator& c, const Endpoint& e, uint32_t now);
// The kernel's random source; never returns on failure (the program exits first).
uint64_t KernelRandom();

}  // namespace coordinator
