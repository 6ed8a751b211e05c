#include "tools/coordinator/coordinator.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/random_bytes.h"

namespace coordinator {

namespace {

using net::CoordMessage;
using net::CoordType;
namespace msg = net::coord;

std::string Who(const Endpoint& e) {
  char text[16];
  return net::AddressText(e.address, text);
}

uint32_t NetOf(uint32_t address) { return address & 0xffffff00u; }

// Kinds of log line, each told once per address in LogEveryMs.
enum class Line : uint32_t { Registered = 1, Reachable, Introduced, RelayOpened, Relaying, RelayClosed, Gone, Flood };

// Writes a line about `address` unless one of its kind was written lately; then counts it.
void Log(Coordinator& c, Line kind, uint32_t address, const std::string& line, uint32_t now) {
  const uint64_t key = static_cast<uint64_t>(kind) << 32 | address;
  auto it = c.told.find(key);
  if (it != c.told.end() && now - it->second.sinceMs < LogEveryMs) {
    if (c.untold++ == 0) c.untoldSinceMs = now;
    return;
  }
  if (it == c.told.end()) {
    if (c.told.size() >= MaxToldAddresses) c.told.clear();  // at worst a few lines more
    it = c.told.emplace(key, Told{}).first;
  }
  it->second.sinceMs = now;
  c.log.push_back(line);
}

void LogSession(Coordinator& c, Line kind, uint32_t address, uint32_t number, const std::string& what, uint32_t now) {
  Log(c, kind, address, "session " + std::to_string(number) + " " + what, now);
}

void Queue(Coordinator& c, From socket, const Endpoint& to, const CoordMessage& m, uint16_t relayPort = 0) {
  Send s;
  s.socket = socket;
  s.relayPort = relayPort;
  s.to = to;
  s.size = net::EncodeCoord(m, s.bytes);
  c.out.push_back(s);
}

void Refuse(Coordinator& c, const Endpoint& to, uint64_t nonce, net::CoordRefusal why) {
  Queue(c, From::Main, to, msg::Refused{.nonce = nonce, .reason = why});
}

// Refills by the time passed, then takes `cost` tokens if there are as many.
bool Take(Bucket& b, uint32_t perSecond, uint32_t burst, uint32_t cost, uint32_t now) {
  const uint64_t refill = static_cast<uint64_t>(now - b.lastMs) * perSecond;
  b.milli = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(burst) * 1000, b.milli + refill));
  b.lastMs = now;
  if (b.milli < cost * 1000) return false;
  b.milli -= cost * 1000;
  return true;
}

Bucket Fresh(uint32_t burst, uint32_t now) { return Bucket{burst * 1000, now}; }

// The bucket of a proven address, made or found in constant time: when the table is
// full, the least lately used goes if it has refilled (a fresh one says the same);
// else the newcomer shares the overflow bucket until room comes.
Bucket& BucketOf(Coordinator& c, uint32_t address, uint32_t now) {
  auto it = c.buckets.find(address);
  if (it != c.buckets.end()) {
    c.bucketOrder.splice(c.bucketOrder.end(), c.bucketOrder, it->second.at);
    return it->second.bucket;
  }
  if (c.buckets.size() >= MaxBuckets) {
    const uint32_t oldest = c.bucketOrder.front();
    if (now - c.buckets.at(oldest).bucket.lastMs < BucketBurst * 1000 / BucketPerSecond) return c.overflow;
    c.buckets.erase(oldest);
    c.bucketOrder.pop_front();
  }
  c.bucketOrder.push_back(address);
  Coordinator::Entry& e = c.buckets[address];
  e.bucket = Fresh(BucketBurst, now);
  e.at = std::prev(c.bucketOrder.end());
  return e.bucket;
}

// Takes `cost` from a proven address's bucket; false (and said once a minute) when it
// has too few.
bool Spend(Coordinator& c, uint32_t address, uint32_t cost, uint32_t now) {
  if (Take(BucketOf(c, address, now), BucketPerSecond, BucketBurst, cost, now)) return true;
  ++c.floodRefused;
  char text[16];
  Log(c, Line::Flood, address, std::string("refusing a flood from ") + net::AddressText(address, text), now);
  return false;
}

uint64_t CookieIn(Coordinator& c, const Endpoint& e, uint32_t slot) {
  if (!c.keyed) {
    for (int i = 0; i < 2; ++i) {
      const uint64_t r = c.random();
      std::memcpy(c.cookieKey + 8 * i, &r, 8);
    }
    c.keyed = true;
  }
  uint8_t in[10];
  for (int i = 0; i < 4; ++i) in[i] = static_cast<uint8_t>(e.address >> (8 * i));
  in[4] = static_cast<uint8_t>(e.port), in[5] = static_cast<uint8_t>(e.port >> 8);
  for (int i = 0; i < 4; ++i) in[6 + i] = static_cast<uint8_t>(slot >> (8 * i));
  uint8_t out[crypto_shorthash_BYTES];
  crypto_shorthash(out, in, sizeof in, c.cookieKey);
  uint64_t v = 0;
  std::memcpy(&v, out, sizeof v);
  return v | 1;  // never 0, which is no cookie
}

// Whether the request's cookie is one this coordinator gave its address lately.
bool Proven(Coordinator& c, const Endpoint& from, uint64_t cookie, uint32_t now) {
  const uint32_t slot = now / CookieSlotMs;
  return cookie != 0 && (cookie == CookieIn(c, from, slot) || cookie == CookieIn(c, from, slot - 1));
}

// The answer to a request from an address not yet proven: a cookie, and nothing kept.
void SendCookie(Coordinator& c, const Endpoint& to, uint64_t nonce, uint32_t now) {
  if (!Take(c.cookies, CookiesPerSecond, CookiesPerSecond, 1, now)) {
    ++c.cookiesWithheld;
    return;
  }
  Queue(c, From::Main, to, msg::Cookie{.nonce = nonce, .cookie = CookieFor(c, to, now)});
  ++c.cookiesSent;
}

void Hold(Coordinator& c, uint32_t address, int Held::*what, int delta) {
  for (auto* table : {&c.byAddress, &c.byNet}) {
    const uint32_t key = table == &c.byAddress ? address : NetOf(address);
    Held& h = (*table)[key];
    h.*what += delta;
    if (h.registrations <= 0 && h.pairs <= 0 && h.relays <= 0) table->erase(key);
  }
}

int Holds(const Coordinator& c, uint32_t address, int Held::*what, bool net) {
  const auto& table = net ? c.byNet : c.byAddress;
  auto it = table.find(net ? NetOf(address) : address);
  return it == table.end() ? 0 : it->second.*what;
}

// Whether an address, and its /24, may hold one more.
bool Room(const Coordinator& c, uint32_t address, int Held::*what, int perAddress, int perNet) {
  return Holds(c, address, what, false) < perAddress && Holds(c, address, what, true) < perNet;
}

uint64_t AskKey(const Endpoint& guest, uint64_t nonce) {
  return nonce ^ ((static_cast<uint64_t>(guest.address) << 16 | guest.port) * 0x9e3779b97f4a7c15ull);
}

void Ask(Coordinator& c, DirectoryOp op, uint64_t invite) {
  if (c.shared.ask) c.shared.ask({op, invite});
}

void RemovePair(Coordinator& c, uint64_t token) {
  auto p = c.pairs.find(token);
  if (p == c.pairs.end()) return;
  auto r = c.registrations.find(p->second.invite);
  if (r != c.registrations.end()) std::erase(r->second.tokens, token);
  auto ask = c.pairByAsk.find(AskKey(p->second.guest, p->second.nonce));
  if (ask != c.pairByAsk.end() && ask->second == token) c.pairByAsk.erase(ask);
  Hold(c, p->second.guest.address, &Held::pairs, -1);
  c.pairs.erase(p);
}

void CloseRelay(Coordinator& c, uint16_t port, const char* why, uint32_t now) {
  auto it = c.relays.find(port);
  if (it == c.relays.end()) return;
  Relay& relay = it->second;
  LogSession(c, Line::RelayClosed, relay.asked[0].address, relay.number,
             "closed its relay on port " + std::to_string(port) + " (" + why + ", " +
                 std::to_string(relay.forwarded) + " datagrams relayed, " + std::to_string(relay.dropped) +
                 " over its rate dropped)",
             now);
  auto r = c.registrations.find(relay.invite);
  if (r != c.registrations.end() && r->second.number == relay.number) --r->second.relays;
  for (int s = 0; s < 2; ++s) Hold(c, relay.asked[s].address, &Held::relays, -1);
  RemovePair(c, relay.token);
  if (c.closeRelay) c.closeRelay(port);
  c.relays.erase(it);
}

// `listed`: the shared list names this coordinator for it, and is told it is gone.
void Drop(Coordinator& c, uint64_t invite, const char* why, uint32_t now, bool listed = true) {
  auto it = c.registrations.find(invite);
  if (it == c.registrations.end()) return;
  Registration& r = it->second;
  LogSession(c, Line::Gone, r.host.address, r.number, why, now);
  Hold(c, r.host.address, &Held::registrations, -1);
  // Introductions that got a relay stay with it: the pair may be playing already.
  const std::vector<uint64_t> tokens = r.tokens;
  for (uint64_t t : tokens)
    if (c.pairs.at(t).relayPort == 0) RemovePair(c, t);
  c.byNonce.erase(r.nonce);
  if (listed) Ask(c, DirectoryOp::Forget, invite);
  c.registrations.erase(it);
}

void Answer(Coordinator& c, const Endpoint& to, uint64_t nonce, uint64_t invite, uint64_t key) {
  msg::Registered a{.nonce = nonce, .key = key};
  net::UnpackInvite(invite, a.invite);
  Queue(c, From::Main, to, a);
}

// From another port: what reaches it is what any guest's packet would.
void SendProbes(Coordinator& c, const Registration& r) {
  msg::Probe probe{.nonce = c.random()};
  Queue(c, From::Probe, r.host, probe);
  if (r.mappedPort != 0 && r.mappedPort != r.host.port) {
    probe.side = 1;
    Queue(c, From::Probe, {r.host.address, r.mappedPort}, probe);
  }
}

uint64_t NewInvite(Coordinator& c) {
  for (;;) {
    char id[net::InviteIdLength];
    uint64_t bits = c.random();
    for (int i = 0; i < net::InviteIdLength; ++i, bits >>= 5) id[i] = net::CodeAlphabet[bits & 31];
    const uint64_t invite = net::PackInvite(id);
    if (!c.registrations.count(invite)) return invite;
  }
}

// Moves a registration's host to where its key now comes from: its router gave it
// another port, or it moved to another network.
void Rehome(Coordinator& c, Registration& r, const Endpoint& from) {
  if (r.host == from) return;
  Hold(c, r.host.address, &Held::registrations, -1);
  Hold(c, from.address, &Held::registrations, 1);
  r.host = from;
  r.direct = Endpoint{};
}

void Register(Coordinator& c, const Endpoint& from, const msg::Register& m, uint32_t now) {
  // Naming an id someone else holds is a guess at it, and costs what a guess costs.
  const uint64_t own = net::PackInvite(m.invite);
  const auto held = own != 0 ? c.registrations.find(own) : c.registrations.end();
  const bool guess = held != c.registrations.end() && held->second.key != m.key;
  if (!Spend(c, from.address, guess ? UnknownInviteCost : 1, now)) return;
  // A repeat of a Register whose answer was lost is answered again.
  if (auto again = c.byNonce.find(m.nonce); again != c.byNonce.end()) {
    const Registration& r = c.registrations.at(again->second);
    if (r.host == from) Answer(c, from, m.nonce, again->second, r.key);
    return;
  }
  if (guess) return Refuse(c, from, m.nonce, net::CoordRefusal::UnknownInvite);
  // The host's own invite, held here still (it moved) or forgotten (this coordinator
  // started again): taken back with its key, so the code friends hold keeps working.
  if (held != c.registrations.end()) {
    Registration& r = held->second;
    c.byNonce.erase(r.nonce);
    r.nonce = m.nonce;
    c.byNonce[m.nonce] = own;
    Rehome(c, r, from);
    r.lastHeardMs = now;
    Answer(c, from, m.nonce, own, r.key);
    return SendProbes(c, r);
  }
  if (c.registrations.size() >= MaxRegistrations ||
      !Room(c, from.address, &Held::registrations, RegistrationsPerAddress, RegistrationsPerNet))
    return Refuse(c, from, m.nonce, net::CoordRefusal::Full);
  const uint64_t invite = own != 0 ? own : NewInvite(c);
  Registration& r = c.registrations[invite];
  r.number = c.nextNumber++;
  r.key = own != 0 ? m.key : c.random();
  r.nonce = m.nonce;
  r.host = from;
  r.mappedPort = m.port;
  r.lastHeardMs = now;
  r.bucket = Fresh(BucketBurst, now);
  c.byNonce[m.nonce] = invite;
  Hold(c, from.address, &Held::registrations, 1);
  c.timers.push({now + RegistrationLifeMs, TimerKind::Registration, invite, r.number});
  Ask(c, DirectoryOp::Claim, invite);
  Answer(c, from, m.nonce, invite, r.key);
  SendProbes(c, r);
  LogSession(c, Line::Registered, from.address, r.number,
             std::string(own != 0 ? "registered again from " : "registered from ") + Who(from), now);
}

// A Join for an id this coordinator does not hold: in a group, the guest is sent on to
// the coordinator that holds it once the list has said; until then it is not answered
// (it asks again).
void JoinElsewhere(Coordinator& c, const Endpoint& from, const msg::Join& m, uint64_t invite, uint32_t now) {
  if (c.shared.ask) {
    auto it = c.found.find(invite);
    // An answer that never came is asked for again, later.
    if (it == c.found.end() || now - it->second.atMs > (it->second.asked ? 5 * FoundForMs : FoundForMs)) {
      if (c.found.size() >= MaxFound) c.found.clear();
      if (c.shared.ask({DirectoryOp::Find, invite})) c.found[invite] = Found{false, {}, now, true};
      return;
    }
    if (it->second.asked) return;
    if (it->second.any && it->second.holder != c.self) {
      ++c.redirected;
      return Queue(c, From::Main, from, msg::Redirect{.nonce = m.nonce, .peer = it->second.holder});
    }
  }
  Refuse(c, from, m.nonce, net::CoordRefusal::UnknownInvite);
}

void Join(Coordinator& c, const Endpoint& from, const msg::Join& m, uint32_t now) {
  const uint64_t invite = net::PackInvite(m.invite);
  auto it = c.registrations.find(invite);
  // Guessing ids costs more than asking for a known one.
  if (!Spend(c, from.address, it == c.registrations.end() ? UnknownInviteCost : 1, now)) return;
  if (it == c.registrations.end()) return JoinElsewhere(c, from, m, invite, now);
  Registration& r = it->second;
  uint64_t token = 0;
  if (auto ask = c.pairByAsk.find(AskKey(from, m.nonce)); ask != c.pairByAsk.end()) {
    const Pair& p = c.pairs.at(ask->second);
    if (p.invite == invite && p.guest == from && p.nonce == m.nonce) token = ask->second;
  }
  if (token == 0) {
    // Full is full: no introduction makes room by ending another sender's.
    int fromThere = 0;
    for (uint64_t t : r.tokens) fromThere += c.pairs.at(t).guest.address == from.address;
    if (r.tokens.size() >= static_cast<size_t>(PairsPerRegistration) || fromThere >= PairsPerGuestInSession ||
        c.pairs.size() >= MaxPairs || !Room(c, from.address, &Held::pairs, PairsPerAddress, PairsPerNet))
      return Refuse(c, from, m.nonce, net::CoordRefusal::Full);
    do token = c.random();
    while (token == 0 || c.pairs.count(token));
    c.pairs[token] = Pair{invite, from, m.nonce, now, 0};
    c.pairByAsk.emplace(AskKey(from, m.nonce), token);
    r.tokens.push_back(token);
    Hold(c, from.address, &Held::pairs, 1);
    c.timers.push({now + PairLifeMs, TimerKind::Pair, token, r.number});
    LogSession(c, Line::Introduced, from.address, r.number,
               std::string("introduced a guest from ") + Who(from) + (r.direct.port ? " (direct)" : " (punch)"), now);
  }
  const bool direct = r.direct.port != 0;
  const net::CoordRoute route = direct ? net::CoordRoute::Direct : net::CoordRoute::Punch;
  Queue(c, From::Main, from,
        msg::Introduce{.nonce = m.nonce, .token = token, .route = route, .peer = direct ? r.direct : r.host});
  // With the host's key: a forged introduction would have the host punch whoever it names.
  Queue(c, From::Main, r.host, msg::Incoming{.token = token, .key = r.key, .route = route, .peer = from});
}

void RelayAsk(Coordinator& c, const Endpoint& from, const msg::RelayAsk& m, uint32_t now) {
  // The token went only to the guest's proven address: a request that has it and comes
  // from there is proven too.
  auto p = c.pairs.find(m.token);
  if (p == c.pairs.end() || p->second.guest != from) return;
  if (!Spend(c, from.address, 1, now)) return;
  auto r = c.registrations.find(p->second.invite);
  if (r == c.registrations.end()) return Refuse(c, from, m.token, net::CoordRefusal::UnknownInvite);
  Pair& pair = p->second;
  Registration& reg = r->second;
  if (pair.relayPort == 0) {
    if (c.relays.size() >= MaxRelays || reg.relays >= RelaysPerRegistration ||
        !Room(c, reg.host.address, &Held::relays, RelaysPerAddress, RelaysPerNet) ||
        !Room(c, from.address, &Held::relays, RelaysPerAddress, RelaysPerNet))
      return Refuse(c, from, m.token, net::CoordRefusal::Full);
    const uint16_t port = c.openRelay ? c.openRelay() : 0;
    if (port == 0) return Refuse(c, from, m.token, net::CoordRefusal::Full);
    Relay& relay = c.relays[port];
    relay = Relay{};
    relay.number = reg.number;
    relay.invite = pair.invite;
    relay.key = c.random();
    relay.token = m.token;
    relay.asked[0] = reg.host;
    relay.asked[1] = from;
    relay.openedMs = relay.lastMs = relay.refilledMs = now;
    relay.strangers = Fresh(RelayStrangerBurst, now);
    pair.relayPort = port;
    ++reg.relays;
    for (int s = 0; s < 2; ++s) Hold(c, relay.asked[s].address, &Held::relays, 1);
    c.timers.push({now + RelayBindMs, TimerKind::Relay, port, reg.number});
    LogSession(c, Line::RelayOpened, reg.host.address, relay.number, "opened a relay on port " + std::to_string(port), now);
  }
  const Relay& relay = c.relays[pair.relayPort];
  const msg::RelayOffer o{.token = m.token, .key = relay.key, .port = pair.relayPort};
  Queue(c, From::Main, from, o);
  Queue(c, From::Main, reg.host, o);
}

// A request that carries a session's key: metered by that session, whoever shares its
// address. A keep-alive whose key this coordinator does not know gets a cookie: the host
// then registers its invite again (the key, echoed, shows the cookie came from here).
// `side`: a ProbeSeen's.
void Keyed(Coordinator& c, const Endpoint& from, CoordType type, const char* inviteId, uint64_t key, uint8_t side,
           uint32_t now) {
  const uint64_t invite = net::PackInvite(inviteId);
  auto it = c.registrations.find(invite);
  if (it == c.registrations.end() || it->second.key != key) {
    if (type == CoordType::KeepAlive) SendCookie(c, from, key, now);
    return;
  }
  Registration& r = it->second;
  if (!Take(r.bucket, BucketPerSecond, BucketBurst, 1, now)) {
    ++c.floodRefused;
    return;
  }
  switch (type) {
    case CoordType::KeepAlive:
      r.lastHeardMs = now;
      Ask(c, DirectoryOp::Refresh, invite);
      Rehome(c, r, from);
      return;
    case CoordType::Unregister: return Drop(c, invite, "ended", now);
    case CoordType::ProbeSeen:
      if (r.direct.port == 0) LogSession(c, Line::Reachable, r.host.address, r.number, "is reachable directly", now);
      r.direct = side == 1 ? Endpoint{r.host.address, r.mappedPort} : r.host;
      return;
    default: return;
  }
}

// When a timer's thing is really due; 0 when it is gone.
uint32_t DueOf(const Coordinator& c, const Timer& t) {
  switch (t.kind) {
    case TimerKind::Registration: {
      auto it = c.registrations.find(t.id);
      return it == c.registrations.end() || it->second.number != t.number ? 0
                                                                          : it->second.lastHeardMs + RegistrationLifeMs;
    }
    case TimerKind::Pair: {
      auto it = c.pairs.find(t.id);
      return it == c.pairs.end() || it->second.relayPort != 0 ? 0 : it->second.createdMs + PairLifeMs;
    }
    case TimerKind::Relay: {
      auto it = c.relays.find(static_cast<uint16_t>(t.id));
      if (it == c.relays.end() || it->second.number != t.number) return 0;
      const Relay& r = it->second;
      const uint32_t idle = r.lastMs + RelayIdleMs;
      const uint32_t life = r.openedMs + RelayLifeMs;
      const uint32_t bind = r.bound[0] && r.bound[1] ? idle : r.openedMs + RelayBindMs;
      const auto earliest = [](uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0 ? a : b; };
      return earliest(earliest(idle, life), bind);
    }
  }
  return 0;
}

void Due(Coordinator& c, const Timer& t, uint32_t now) {
  switch (t.kind) {
    case TimerKind::Registration: return Drop(c, t.id, "expired", now);
    case TimerKind::Pair: return RemovePair(c, t.id);
    case TimerKind::Relay: {
      const Relay& r = c.relays.at(static_cast<uint16_t>(t.id));
      const char* why = !(r.bound[0] && r.bound[1]) ? "its two sides never bound"
                        : now - r.openedMs >= RelayLifeMs ? "at the end of its life"
                                                          : "idle";
      return CloseRelay(c, static_cast<uint16_t>(t.id), why, now);
    }
  }
}

}  // namespace

uint64_t KernelRandom() {
  uint64_t v = 0;
  if (!net::RandomBytes(&v, sizeof v)) {
    std::fprintf(stderr, "kolbrin-coordinator: the kernel's random source failed: %s\n", std::strerror(errno));
    std::exit(1);
  }
  return v;
}

uint64_t CookieFor(Coordinator& c, const Endpoint& e, uint32_t now) { return CookieIn(c, e, now / CookieSlotMs); }

void HandleMain(Coordinator& c, const Endpoint& from, const uint8_t* data, size_t size, uint32_t now) {
  CoordMessage m;
  if (net::DecodeCoord(data, size, m) != net::CoordDecoded::Ok) {
    ++c.badPackets;
    return;
  }
  switch (net::TypeOf(m)) {
    case CoordType::Register: {
      const auto& r = std::get<msg::Register>(m);
      if (!Proven(c, from, r.cookie, now)) return SendCookie(c, from, r.nonce, now);
      return Register(c, from, r, now);
    }
    case CoordType::Join: {
      const auto& j = std::get<msg::Join>(m);
      if (!Proven(c, from, j.cookie, now)) return SendCookie(c, from, j.nonce, now);
      return Join(c, from, j, now);
    }
    case CoordType::KeepAlive: {
      const auto& k = std::get<msg::KeepAlive>(m);
      return Keyed(c, from, CoordType::KeepAlive, k.invite, k.key, 0, now);
    }
    case CoordType::Unregister: {
      const auto& u = std::get<msg::Unregister>(m);
      return Keyed(c, from, CoordType::Unregister, u.invite, u.key, 0, now);
    }
    case CoordType::ProbeSeen: {
      const auto& p = std::get<msg::ProbeSeen>(m);
      return Keyed(c, from, CoordType::ProbeSeen, p.invite, p.key, p.side, now);
    }
    case CoordType::RelayAsk: return RelayAsk(c, from, std::get<msg::RelayAsk>(m), now);
    default: ++c.badPackets;  // what only a coordinator or a relay sends
  }
}

bool HandleRelay(Coordinator& c, uint16_t port, const Endpoint& from, const uint8_t* data, size_t size, uint32_t now,
                 Endpoint& to) {
  auto it = c.relays.find(port);
  if (it == c.relays.end()) return false;
  Relay& r = it->second;
  for (int s = 0; s < 2; ++s) {
    if (r.bound[s] && r.side[s] == from && r.bound[1 - s]) {
      if (net::IsCoordPacket(data, size)) break;  // a bind repeated after the other side came
      r.lastMs = now;
      const uint64_t refill = static_cast<uint64_t>(now - r.refilledMs) * RelayBytesPerSecond / 1000;
      if (refill > 0) {
        r.allowance = static_cast<uint32_t>(std::min<uint64_t>(RelayBurstBytes, r.allowance + refill));
        r.refilledMs = now;
      }
      if (size > r.allowance) {
        ++r.dropped;
        return false;
      }
      r.allowance -= static_cast<uint32_t>(size);
      ++r.forwarded;
      to = r.side[1 - s];
      return true;
    }
  }
  // Anything else on the port, binds included, comes out of the relay's own small bucket.
  if (!Take(r.strangers, RelayStrangersPerSecond, RelayStrangerBurst, 1, now)) return false;
  CoordMessage decoded;
  if (net::DecodeCoord(data, size, decoded) != net::CoordDecoded::Ok) return false;
  const msg::RelayBind* m = std::get_if<msg::RelayBind>(&decoded);
  if (!m || m->key != r.key) return false;
  const bool was = r.bound[0] && r.bound[1];
  r.side[m->side] = from;
  r.bound[m->side] = true;
  const msg::RelayBound a{.key = r.key, .side = m->side, .both = r.bound[0] && r.bound[1]};
  Queue(c, From::Relay, from, a, port);
  if (a.both && !was) {
    r.lastMs = now;
    LogSession(c, Line::Relaying, r.asked[0].address, r.number,
               "relays between " + Who(r.side[0]) + " and " + Who(r.side[1]), now);
  }
  return false;
}

void Expire(Coordinator& c, uint32_t now) {
  for (int n = 0; n < ExpirePerPass && !c.timers.empty() && static_cast<int32_t>(c.timers.top().dueMs - now) <= 0; ++n) {
    const Timer t = c.timers.top();
    c.timers.pop();
    const uint32_t due = DueOf(c, t);
    if (due == 0) continue;  // gone already
    if (static_cast<int32_t>(due - now) > 0) {
      Timer later = t;
      later.dueMs = due;
      c.timers.push(later);
    } else {
      Due(c, t, now);
    }
  }
  if (c.untold > 0 && now - c.untoldSinceMs >= LogEveryMs) {
    c.log.push_back(std::to_string(c.untold) + " more lines like these in the last minute, not shown");
    c.untold = 0;
  }
  // The shared list came back: own sessions are listed again, as many a pass as its queue takes.
  while (!c.republish.empty()) {
    const uint64_t invite = c.republish.back();
    if (c.registrations.count(invite) && c.shared.ask && !c.shared.ask({DirectoryOp::Refresh, invite})) break;
    c.republish.pop_back();
  }
}

void Answered(Coordinator& c, const DirectoryAnswer& a, uint32_t now) {
  switch (a.op) {
    case DirectoryOp::Claim: {
      // Another coordinator of the group holds the id (50 random bits seldom meet): the
      // host is told, with its Register's nonce, and takes another.
      if (a.ok) return;
      auto it = c.registrations.find(a.invite);
      if (it == c.registrations.end()) return;
      Refuse(c, it->second.host, it->second.nonce, net::CoordRefusal::UnknownInvite);
      return Drop(c, a.invite, "dropped: its invite id is held elsewhere in the group", now, false);
    }
    case DirectoryOp::Find: {
      auto it = c.found.find(a.invite);
      if (it == c.found.end()) return;
      if (!a.reached) return void(c.found.erase(it));  // asked again at the guest's next try
      it->second = Found{a.ok, a.holder, now, false};
      return;
    }
    default: return;
  }
}

void DirectoryBack(Coordinator& c) {
  c.republish.clear();
  c.republish.reserve(c.registrations.size());
  for (const auto& [invite, r] : c.registrations) c.republish.push_back(invite);
}

}  // namespace coordinator
