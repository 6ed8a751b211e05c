#include "tools/coordinator/coordinator.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace coordinator {

namespace {

using net::CoordMessage;
using net::CoordType;

std::string Who(const Endpoint& e) {
  char text[16];
  return net::AddressText(e.address, text);
}

void Log(Coordinator& c, uint32_t number, const std::string& what) {
  c.log.push_back("session " + std::to_string(number) + " " + what);
}

void Queue(Coordinator& c, From socket, const Endpoint& to, const CoordMessage& m, uint16_t relayPort = 0) {
  Send s;
  s.socket = socket;
  s.relayPort = relayPort;
  s.to = to;
  s.size = net::EncodeCoord(m, s.bytes);
  c.out.push_back(s);
}

CoordMessage Make(CoordType type) {
  CoordMessage m;
  m.type = type;
  return m;
}

void Refuse(Coordinator& c, const Endpoint& to, uint64_t nonce, net::CoordRefusal why) {
  CoordMessage m = Make(CoordType::Refused);
  m.nonce = nonce;
  m.reason = static_cast<uint8_t>(why);
  Queue(c, From::Main, to, m);
}

// Takes `cost` tokens from the sender's bucket; false when it has too few.
bool Spend(Coordinator& c, uint32_t address, uint32_t cost, uint32_t now) {
  auto it = c.buckets.find(address);
  if (it == c.buckets.end()) {
    if (c.buckets.size() >= MaxBuckets) {
      // Full buckets say nothing a fresh one would not; only if none is, the stalest goes.
      std::erase_if(c.buckets, [&](const auto& b) { return now - b.second.lastMs > BucketBurst * 1000 / BucketPerSecond; });
      if (c.buckets.size() >= MaxBuckets)
        c.buckets.erase(std::min_element(c.buckets.begin(), c.buckets.end(), [](const auto& a, const auto& b) {
          return a.second.lastMs < b.second.lastMs;
        }));
    }
    it = c.buckets.emplace(address, Bucket{}).first;
    it->second.lastMs = now;
  }
  Bucket& b = it->second;
  const uint64_t refill = static_cast<uint64_t>(now - b.lastMs) * BucketPerSecond;
  b.milli = static_cast<uint32_t>(std::min<uint64_t>(BucketBurst * 1000, b.milli + refill));
  b.lastMs = now;
  if (b.milli >= cost * 1000) {
    b.milli -= cost * 1000;
    return true;
  }
  ++b.refused;
  ++c.floodRefused;
  if (!b.told || now - b.toldMs >= FloodLineMs) {
    char text[16];
    c.log.push_back(std::string("refusing a flood from ") + net::AddressText(address, text));
    b.told = true;
    b.toldMs = now;
  }
  return false;
}

std::string NewInvite(Coordinator& c) {
  for (;;) {
    uint64_t bits = c.random();
    std::string id;
    for (int i = 0; i < net::InviteIdLength; ++i, bits >>= 5) id += net::CodeAlphabet[bits & 31];
    if (!c.registrations.count(id) && (!c.shared.claim || c.shared.claim(id))) return id;
  }
}

Registration* Owned(Coordinator& c, const CoordMessage& m) {
  auto it = c.registrations.find(std::string(m.invite, net::InviteIdLength));
  if (it == c.registrations.end() || it->second.key != m.key) return nullptr;
  return &it->second;
}

void Drop(Coordinator& c, const std::string& invite, const char* why) {
  auto it = c.registrations.find(invite);
  if (it == c.registrations.end()) return;
  Log(c, it->second.number, why);
  if (--c.perAddress[it->second.host.address] <= 0) c.perAddress.erase(it->second.host.address);
  std::erase_if(c.pairs, [&](const auto& p) { return p.second.invite == invite && p.second.relayPort == 0; });
  c.byNonce.erase(it->second.nonce);
  if (c.shared.forget) c.shared.forget(invite);
  c.registrations.erase(it);
}

void Register(Coordinator& c, const Endpoint& from, const CoordMessage& m, uint32_t now) {
  // A repeat of a Register whose answer was lost is answered again.
  if (auto again = c.byNonce.find(m.nonce); again != c.byNonce.end()) {
    const Registration& r = c.registrations.at(again->second);
    if (r.host != from) return;
    CoordMessage a = Make(CoordType::Registered);
    a.nonce = m.nonce;
    std::memcpy(a.invite, again->second.data(), net::InviteIdLength);
    a.key = r.key;
    return Queue(c, From::Main, from, a);
  }
  if (c.registrations.size() >= MaxRegistrations || c.perAddress[from.address] >= RegistrationsPerAddress)
    return Refuse(c, from, m.nonce, net::CoordRefusal::Full);
  const std::string invite = NewInvite(c);
  Registration& r = c.registrations[invite];
  r.number = c.nextNumber++;
  r.key = c.random();
  r.nonce = m.nonce;
  c.byNonce[m.nonce] = invite;
  r.host = from;
  r.mappedPort = m.port;
  r.lastHeardMs = now;
  ++c.perAddress[from.address];
  CoordMessage a = Make(CoordType::Registered);
  a.nonce = m.nonce;
  std::memcpy(a.invite, invite.data(), net::InviteIdLength);
  a.key = r.key;
  Queue(c, From::Main, from, a);
  // From another port: what reaches it is what any guest's packet would.
  CoordMessage probe = Make(CoordType::Probe);
  probe.nonce = c.random();
  Queue(c, From::Probe, from, probe);
  if (m.port != 0 && m.port != from.port) {
    probe.side = 1;
    Queue(c, From::Probe, {from.address, m.port}, probe);
  }
  Log(c, r.number, "registered from " + Who(from));
}

void Join(Coordinator& c, const Endpoint& from, const CoordMessage& m, uint32_t now) {
  const std::string invite(m.invite, net::InviteIdLength);
  auto it = c.registrations.find(invite);
  if (it == c.registrations.end()) {
    if (c.shared.find) {
      const std::optional<Endpoint> holder = c.shared.find(invite);
      if (holder && *holder != c.self) {
        CoordMessage a = Make(CoordType::Redirect);
        a.nonce = m.nonce;
        a.peer = *holder;
        ++c.redirected;
        return Queue(c, From::Main, from, a);
      }
    }
    Spend(c, from.address, UnknownInviteCost - 1, now);
    return Refuse(c, from, m.nonce, net::CoordRefusal::UnknownInvite);
  }
  Registration& r = it->second;
  uint64_t token = 0;
  for (const auto& [t, p] : c.pairs)
    if (p.invite == invite && p.guest == from && p.nonce == m.nonce) token = t;
  if (token == 0) {
    if (r.pairs >= PairsPerRegistration) {
      // The oldest introduction without a relay makes room.
      auto oldest = c.pairs.end();
      for (auto p = c.pairs.begin(); p != c.pairs.end(); ++p)
        if (p->second.invite == invite && p->second.relayPort == 0 &&
            (oldest == c.pairs.end() || p->second.createdMs < oldest->second.createdMs))
          oldest = p;
      if (oldest == c.pairs.end()) return Refuse(c, from, m.nonce, net::CoordRefusal::Full);
      c.pairs.erase(oldest);
      --r.pairs;
    }
    do token = c.random();
    while (token == 0 || c.pairs.count(token));
    c.pairs[token] = Pair{invite, from, m.nonce, now, 0};
    ++r.pairs;
    Log(c, r.number, std::string("introduced a guest from ") + Who(from) + (r.direct.port ? " (direct)" : " (punch)"));
  }
  const bool direct = r.direct.port != 0;
  CoordMessage a = Make(CoordType::Introduce);
  a.nonce = m.nonce;
  a.token = token;
  a.route = static_cast<uint8_t>(direct ? net::CoordRoute::Direct : net::CoordRoute::Punch);
  a.peer = direct ? r.direct : r.host;
  Queue(c, From::Main, from, a);
  CoordMessage h = Make(CoordType::Incoming);
  h.token = token;
  h.key = r.key;  // a forged introduction would have the host punch whoever it names
  h.route = a.route;
  h.peer = from;
  Queue(c, From::Main, r.host, h);
}

void RelayAsk(Coordinator& c, const Endpoint& from, const CoordMessage& m, uint32_t now) {
  auto p = c.pairs.find(m.token);
  if (p == c.pairs.end() || p->second.guest != from) return Refuse(c, from, m.token, net::CoordRefusal::UnknownInvite);
  auto r = c.registrations.find(p->second.invite);
  if (r == c.registrations.end()) return Refuse(c, from, m.token, net::CoordRefusal::UnknownInvite);
  Pair& pair = p->second;
  if (pair.relayPort == 0) {
    if (c.relays.size() >= MaxRelays || r->second.relays >= RelaysPerRegistration)
      return Refuse(c, from, m.token, net::CoordRefusal::Full);
    const uint16_t port = c.openRelay ? c.openRelay() : 0;
    if (port == 0) return Refuse(c, from, m.token, net::CoordRefusal::Full);
    Relay& relay = c.relays[port];
    relay = Relay{};
    relay.number = r->second.number;
    relay.invite = pair.invite;
    relay.key = c.random();
    relay.token = m.token;
    relay.lastMs = relay.refilledMs = now;
    pair.relayPort = port;
    ++r->second.relays;
    Log(c, relay.number, "opened a relay on port " + std::to_string(port));
  }
  const Relay& relay = c.relays[pair.relayPort];
  CoordMessage o = Make(CoordType::RelayOffer);
  o.token = m.token;
  o.key = relay.key;
  o.port = pair.relayPort;
  Queue(c, From::Main, from, o);
  Queue(c, From::Main, r->second.host, o);
}

}  // namespace

uint64_t KernelRandom() {
  uint64_t v = 0;
  if (getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
    std::fprintf(stderr, "kolbrin-coordinator: the kernel's random source failed\n");
    std::exit(1);
  }
  return v;
}

void HandleMain(Coordinator& c, const Endpoint& from, const uint8_t* data, size_t size, uint32_t now) {
  if (!Spend(c, from.address, 1, now)) return;
  CoordMessage m;
  if (net::DecodeCoord(data, size, m) != net::CoordDecoded::Ok) {
    ++c.badPackets;
    return;
  }
  switch (m.type) {
    case CoordType::Register: return Register(c, from, m, now);
    case CoordType::KeepAlive:
      if (!c.registrations.count(std::string(m.invite, net::InviteIdLength))) {
        // Forgotten (this coordinator restarted, or the host was silent too long): the
        // host registers again. Costs what a guess costs.
        Spend(c, from.address, UnknownInviteCost - 1, now);
        return Refuse(c, from, 0, net::CoordRefusal::UnknownInvite);
      }
      if (Registration* r = Owned(c, m)) {
        r->lastHeardMs = now;
        if (c.shared.refresh) c.shared.refresh(std::string(m.invite, net::InviteIdLength));
        if (r->host != from) {
          // The host's router gave it another port: guests are sent there from now on.
          if (--c.perAddress[r->host.address] <= 0) c.perAddress.erase(r->host.address);
          ++c.perAddress[from.address];
          r->host = from;
          r->direct = Endpoint{};
        }
      }
      return;
    case CoordType::Unregister:
      if (Owned(c, m)) Drop(c, std::string(m.invite, net::InviteIdLength), "ended");
      return;
    case CoordType::ProbeSeen:
      if (Registration* r = Owned(c, m)) {
        if (r->direct.port == 0) Log(c, r->number, "is reachable directly");
        r->direct = m.side == 1 ? Endpoint{r->host.address, r->mappedPort} : r->host;
      }
      return;
    case CoordType::Join: return Join(c, from, m, now);
    case CoordType::RelayAsk: return RelayAsk(c, from, m, now);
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
  CoordMessage m;
  if (net::DecodeCoord(data, size, m) != net::CoordDecoded::Ok || m.type != CoordType::RelayBind || m.key != r.key)
    return false;
  const bool was = r.bound[0] && r.bound[1];
  r.side[m.side] = from;
  r.bound[m.side] = true;
  r.lastMs = now;
  CoordMessage a = Make(CoordType::RelayBound);
  a.key = r.key;
  a.side = m.side;
  a.both = r.bound[0] && r.bound[1];
  Queue(c, From::Relay, from, a, port);
  if (a.both && !was) Log(c, r.number, "relays between " + Who(r.side[0]) + " and " + Who(r.side[1]));
  return false;
}

void Expire(Coordinator& c, uint32_t now) {
  std::vector<std::string> gone;
  for (const auto& [invite, r] : c.registrations)
    if (now - r.lastHeardMs > RegistrationLifeMs) gone.push_back(invite);
  for (const std::string& invite : gone) Drop(c, invite, "expired");
  std::erase_if(c.pairs, [&](const auto& p) {
    if (p.second.relayPort != 0 || now - p.second.createdMs <= PairLifeMs) return false;
    auto r = c.registrations.find(p.second.invite);
    if (r != c.registrations.end()) --r->second.pairs;
    return true;
  });
  for (auto it = c.relays.begin(); it != c.relays.end();) {
    if (now - it->second.lastMs <= RelayIdleMs) {
      ++it;
      continue;
    }
    Log(c, it->second.number, "closed its relay on port " + std::to_string(it->first) + " (idle, " +
                                  std::to_string(it->second.forwarded) + " datagrams relayed, " +
                                  std::to_string(it->second.dropped) + " over its rate dropped)");
    auto r = c.registrations.find(it->second.invite);
    if (r != c.registrations.end()) --r->second.relays;
    c.pairs.erase(it->second.token);
    if (r != c.registrations.end()) --r->second.pairs;
    if (c.closeRelay) c.closeRelay(it->first);
    it = c.relays.erase(it);
  }
}

}  // namespace coordinator
