// What the coordinator knows and decides, with no socket of its own: packets come in
// with the time, answers and log lines go out, so tests can drive it by the clock. Hosts
// register and get an invite id; a guest that names one is introduced to the host (the
// host's address when the host is reachable, else both sides punch); where punching
// fails, a relay port forwards that pair's datagrams and nobody else's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/coordinator_protocol.h"

namespace coordinator {

using net::Endpoint;

constexpr uint32_t RegistrationLifeMs = 30000;  // a host silent this long is gone
constexpr uint32_t PairLifeMs = 60000;          // an introduction that got no relay
constexpr uint32_t RelayIdleMs = 60000;
constexpr size_t MaxRegistrations = 200000;
constexpr int RegistrationsPerAddress = 64;  // a carrier's NAT puts many homes behind one address
constexpr int PairsPerRegistration = 16;
constexpr size_t MaxRelays = 2000;
constexpr int RelaysPerRegistration = 8;
// Per source address: so many packets a second, in bursts of so many; a join that names
// no session costs several, so guessing is slower still.
constexpr uint32_t BucketPerSecond = 20;
constexpr uint32_t BucketBurst = 40;
constexpr uint32_t UnknownInviteCost = 5;
constexpr size_t MaxBuckets = 16384;
constexpr uint32_t FloodLineMs = 60000;  // one line per flooding address in this time
// What one relay carries at most, both ways together: a session sends a few KB a
// second; the rest of what a pair might push is dropped, not paid for.
constexpr uint32_t RelayBytesPerSecond = 64 * 1024;
constexpr uint32_t RelayBurstBytes = 128 * 1024;

struct Registration {
  uint32_t number = 0;  // names the session in the log, which never shows its invite id
  uint64_t key = 0;
  uint64_t nonce = 0;   // of its Register, to answer a repeat
  Endpoint host;        // as this side sees it
  uint16_t mappedPort = 0;
  Endpoint direct;      // where a probe reached it; none: guests punch
  uint32_t lastHeardMs = 0;
  int pairs = 0, relays = 0;
};

struct Pair {
  std::string invite;
  Endpoint guest;
  uint64_t nonce = 0;
  uint32_t createdMs = 0;
  uint16_t relayPort = 0;  // 0: none yet
};

struct Relay {
  uint32_t number = 0;  // the session's
  std::string invite;
  uint64_t key = 0;
  uint64_t token = 0;
  Endpoint side[2];  // host, guest: as this port sees them, once bound
  bool bound[2] = {};
  uint32_t lastMs = 0;
  long forwarded = 0, dropped = 0;
  uint32_t allowance = RelayBurstBytes;  // bytes it may still forward now
  uint32_t refilledMs = 0;
};

struct Bucket {
  uint32_t milli = BucketBurst * 1000;  // tokens, in thousandths
  uint32_t lastMs = 0;
  uint32_t toldMs = 0;
  bool told = false;
  long refused = 0;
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
// Empty functions: this coordinator keeps its registrations to itself.
struct Directory {
  std::function<bool(const std::string& invite)> claim;  // false: the id is taken in the group
  std::function<void(const std::string& invite)> refresh;
  std::function<void(const std::string& invite)> forget;
  std::function<std::optional<Endpoint>(const std::string& invite)> find;  // who holds it
};

struct Coordinator {
  std::unordered_map<std::string, Registration> registrations;  // by invite id
  std::unordered_map<uint64_t, std::string> byNonce;            // invite ids by their Register's nonce
  std::unordered_map<uint64_t, Pair> pairs;                     // by token
  std::unordered_map<uint16_t, Relay> relays;                   // by port
  std::unordered_map<uint32_t, Bucket> buckets;                 // by source address
  std::unordered_map<uint32_t, int> perAddress;                 // registrations
  // Sources of randomness and relay ports: the program's are the kernel's; a test's
  // are its own.
  std::function<uint64_t()> random;
  std::function<uint16_t()> openRelay;  // 0: none to be had
  std::function<void(uint16_t)> closeRelay;
  Directory shared;
  Endpoint self;  // in shared mode: this coordinator's address as players reach it
  std::vector<Send> out;
  std::vector<std::string> log;
  uint32_t nextNumber = 1;
  long badPackets = 0, floodRefused = 0, redirected = 0;
};

// A datagram on the main port.
void HandleMain(Coordinator& c, const Endpoint& from, const uint8_t* data, size_t size, uint32_t now);
// A datagram on a relay port: a bind is answered; true with `to` set when the datagram
// goes on to the pair's other side as it is.
bool HandleRelay(Coordinator& c, uint16_t port, const Endpoint& from, const uint8_t* data, size_t size, uint32_t now,
                 Endpoint& to);
// Lets go of silent hosts, stale introductions and idle relays.
void Expire(Coordinator& c, uint32_t now);
// The kernel's random source; never returns on failure (the program exits first).
uint64_t KernelRandom();

}  // namespace coordinator
