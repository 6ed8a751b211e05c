/*
 * Brings a host and a guest together through a coordinator, over the link's own socket.
 * StartRegistering or StartJoining resets the Rendezvous state, sets its timers and taps the link;
 * StepRendezvous then has to be called again and again, and each call handles the datagrams in the
 * inbox before it sends what is due. A host registers, keeps the registration alive and answers
 * the guests announced to it. A guest asks, then goes straight to the host, punches through the
 * routers or falls back to the relay, until its phase is Ready or Failed. EndRendezvous
 * unregisters and removes the tap.
 */
#include "net/rendezvous.h"

#include <enet/enet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "net/parse_port.h"
#include "net/random_bytes.h"

namespace net {

namespace {

// The tap is given the address of r.inbox, so r has to stay where it is until StopListening passes
// nullptr.
void Listen(Rendezvous& r, EnetLink& link) { Tap(link, TapKind::Coordinator, &r.inbox); }

void StopListening(EnetLink& link) { Tap(link, TapKind::Coordinator, nullptr); }

// A fresh nonce from the kernel. Without one the coordinator is not asked at all (a
// nonce a stranger could guess lets it answer in the coordinator's place): the guest
// fails, the host stops registering, either with one line.
bool FreshNonce(Rendezvous& r) {
  if (RandomBytes(&r.nonce, sizeof r.nonce)) return true;
  const std::string why =
      std::string("the kernel's random source failed (") + std::strerror(errno) + "); the coordinator is not asked";
  if (r.role == Role::Guest) {
    r.phase = JoinPhase::Failed;
    r.error = why;
  } else {
    r.lines.push_back(why);
  }
  // StepRendezvous does nothing while this is off, so a caller that gets false only has to return.
  r.on = false;
  return false;
}

// Goes out through the socket the game itself uses, so the address the coordinator sees and the
// holes punched in routers belong to that same port. The result is not looked at: a lost datagram
// is made up for by the resend timers. Endpoint holds the address in host order, ENet wants it in
// network order and takes the port as it is.
void SendTo(EnetLink& link, const Endpoint& to, const CoordMessage& m) {
  if (!link.host) return;
  uint8_t bytes[CoordMaxBytes];
  ENetBuffer buffer;
  buffer.data = bytes;
  buffer.dataLength = EncodeCoord(m, bytes);
  ENetAddress address;
  address.host = htonl(to.address);
  address.port = to.port;
  enet_socket_send(link.host->socket, &address, &buffer, 1);
}

// The key is the address above the 16 bits of the port: 0xC0A80102 with port 0x1F90 gives
// 0xC0A801021F90, which is why the address is widened before the shift. A known endpoint gets its
// new route in place; a new one goes to the end, and a full table first loses its front entry, the
// one added longest ago.
void NoteRoute(EnetLink& link, const Endpoint& at, const char* route) {
  const uint64_t key = static_cast<uint64_t>(at.address) << 16 | at.port;
  for (auto& [k, v] : link.routes)
    if (k == key) return void(v = route);
  if (link.routes.size() >= 4 * MaxIntroduced) link.routes.erase(link.routes.begin());
  link.routes.emplace_back(key, route);
}

bool FromCoordinator(const Rendezvous& r, const Datagram& d) { return d.from == r.coordinator; }

// With no key yet the invite id stays unset and the coordinator is asked for a new session. The
// nonce is the same in each resend, so an answer to an earlier copy still counts.
void SendRegister(Rendezvous& r, EnetLink& link, uint32_t now) {
  coord::Register m{.nonce = r.nonce, .port = r.mappedPort, .cookie = r.cookie};
  if (r.key != 0) {  // this session's own id, which the coordinator forgot
    std::memcpy(m.invite, r.inviteId, InviteIdLength);
    m.key = r.key;
  }
  SendTo(link, r.coordinator, m);
  r.lastSentMs = now;
}

// Asks the coordinator afresh: with the session's own id and key when it has them.
void RegisterAgain(Rendezvous& r, EnetLink& link, uint32_t now) {
  // Cleared first, as HostTakes accepts a Registered or Refused answer only while unregistered.
  // The fresh nonce then shuts out late answers to the earlier registration, and clearing
  // toldSilent lets a new silence be reported once more.
  r.registered = false;
  if (!FreshNonce(r)) return;
  r.startMs = now;
  r.retryMs = CoordResendMs;
  r.toldSilent = false;
  SendRegister(r, link, now);
}

void TakeRegistration(Rendezvous& r, const coord::Registered& m, uint32_t now) {
  // Has to be worked out before the id and key are overwritten below. A key of 0 means there was
  // no earlier registration, or that its id was given up, so the codes are built and shown anew.
  const bool same = r.key != 0 && std::memcmp(r.inviteId, m.invite, InviteIdLength) == 0;
  r.registered = true;
  std::memcpy(r.inviteId, m.invite, InviteIdLength);
  r.key = m.key;
  r.lastSentMs = now;
  if (same) return r.lines.push_back("the coordinator has this session again; the invite code stays the same");
  r.invite = std::string(m.invite, InviteIdLength) + r.sessionCode;
  r.lines.push_back("invite code " + ShowInviteCode(r.invite));
  if (r.watchCode.empty()) return;
  r.watchInvite = std::string(m.invite, InviteIdLength) + r.watchCode;
  r.lines.push_back("watch invite code " + ShowInviteCode(r.watchInvite));
}

void HostTakes(Rendezvous& r, EnetLink& link, const Datagram& d, const CoordMessage& message, uint32_t now) {
  switch (TypeOf(message)) {
    case CoordType::Registered: {
      const auto& m = std::get<coord::Registered>(message);
      // Resent requests can bring several answers; the first one settles it and the rest are
      // dropped here.
      if (!FromCoordinator(r, d) || m.nonce != r.nonce || r.registered) return;
      return TakeRegistration(r, m, now);
    }
    case CoordType::Cookie: {
      const auto& m = std::get<coord::Cookie>(message);
      if (!FromCoordinator(r, d)) return;
      // The coordinator wants its cookie back before it goes on, so the same request is sent again
      // at once with the cookie in it, without waiting for the retry timer.
      if (!r.registered && m.nonce == r.nonce) {
        r.cookie = m.cookie;
        return SendRegister(r, link, now);
      }
      // Its answer to a keep-alive, naming this session's key: the coordinator started
      // again and forgot it. It is registered again under the same id, so the code the
      // friends hold keeps working.
      if (r.registered && m.nonce == r.key) {
        r.lines.push_back("the coordinator lost this session; registering it again under the same invite code");
        // Stored before RegisterAgain, which leaves the cookie alone, so that its first request
        // already carries it.
        r.cookie = m.cookie;
        RegisterAgain(r, link, now);
      }
      return;
    }
    case CoordType::Refused: {
      const auto& m = std::get<coord::Refused>(message);
      if (!FromCoordinator(r, d) || m.nonce != r.nonce || r.registered) return;
      if (m.reason == CoordRefusal::UnknownInvite && r.key != 0) {
        // Its id went to another session meanwhile: a new one, a new invite code.
        r.lines.push_back("the coordinator gave this session's invite code to another; asking for a new one");
        // Without a key SendRegister leaves the old id out, and TakeRegistration treats the answer
        // as a new session and shows the new codes. Both have to be cleared before RegisterAgain
        // sends.
        r.key = 0;
        std::memset(r.inviteId, 0, InviteIdLength);
        return RegisterAgain(r, link, now);
      }
      // No room, or too many requests: asked again later, ever more slowly.
      if (!r.toldSilent)
        r.lines.push_back(m.reason == CoordRefusal::Full
                              ? "the coordinator has no room for another session now; asking again later"
                              : "the coordinator turned this machine away for now; asking again later");
      r.toldSilent = true;
      // Raises the wait to at least four resend intervals but never shortens one that has already
      // grown beyond that; HostDue goes on doubling it.
      r.retryMs = std::max(r.retryMs, 4 * CoordResendMs);
      return;
    }
    case CoordType::Probe: {
      // From the coordinator's other port: anyone can reach this one.
      if (!r.registered || d.from.address != r.coordinator.address) return;
      // The answer goes to the coordinator's usual port, not back to where the probe came from,
      // and returns the probe's side along with the session's id and key.
      coord::ProbeSeen a{.key = r.key, .side = std::get<coord::Probe>(message).side};
      std::memcpy(a.invite, r.inviteId, InviteIdLength);
      return SendTo(link, r.coordinator, a);
    }
    case CoordType::Incoming: {
      const auto& m = std::get<coord::Incoming>(message);
      if (!FromCoordinator(r, d) || !r.registered || m.key != r.key) return;
      // The token stands for one introduction: a repeated message updates the guest's endpoint and
      // route in its existing record instead of taking another place. When the list is full, the
      // record at the front, the oldest, makes room.
      auto it = std::find_if(r.guests.begin(), r.guests.end(), [&](const Introduced& g) { return g.token == m.token; });
      if (it == r.guests.end()) {
        if (r.guests.size() >= MaxIntroduced) r.guests.erase(r.guests.begin());
        r.guests.push_back({});
        it = r.guests.end() - 1;
        it->token = m.token;
        it->sinceMs = now;
        // Backdated by a whole interval, so HostDue, which runs after the inbox in the same step,
        // sends the first punch at once.
        it->lastPunchMs = now - HostPunchEveryMs;
      }
      it->guest = m.peer;
      it->punch = m.route == CoordRoute::Punch;
      NoteRoute(link, m.peer, it->punch ? "punched" : "direct");
      return;
    }
    case CoordType::Punch: {
      // This comes from the guest itself, not the coordinator, so the token is what identifies it.
      // Side 1 marks a guest's punch; the guest in turn takes only side 0.
      const auto& m = std::get<coord::Punch>(message);
      for (Introduced& g : r.guests) {
        if (g.token != m.token || m.side != 1) continue;
        // Its router may have given it another port than the coordinator saw: this one works.
        g.answered = true;
        NoteRoute(link, d.from, "punched");
        // Sent for each punch that arrives, even after `answered` has stopped the timed ones in
        // HostDue, so a lost answer is replaced when the guest punches again.
        SendTo(link, d.from, coord::Punch{.token = g.token});
      }
      return;
    }
    case CoordType::RelayOffer: {
      const auto& m = std::get<coord::RelayOffer>(message);
      if (!FromCoordinator(r, d)) return;
      for (Introduced& g : r.guests) {
        // An offer already taken is skipped, as taking it again would clear `bound` and start the
        // binding over.
        if (g.token != m.token || g.relayKey == m.key) continue;
        g.relayKey = m.key;
        g.relay = {r.coordinator.address, m.port};
        g.bound = false;
        g.lastBindMs = now - BindEveryMs;
        NoteRoute(link, g.relay, "via relay");
      }
      return;
    }
    case CoordType::RelayBound: {
      const auto& m = std::get<coord::RelayBound>(message);
      for (Introduced& g : r.guests)
        if (g.relayKey == m.key && d.from == g.relay) g.bound = true;
      return;
    }
    default: return;
  }
}

// Until the session is registered only the registration is pursued; guests get their punches and
// relay binds after that. lastSentMs serves both the registration retries and the keep-alives,
// which never run at the same time.
void HostDue(Rendezvous& r, EnetLink& link, uint32_t now) {
  if (!r.registered) {
    if (now - r.startMs > CoordAnswerMs && !r.toldSilent) {
      r.lines.push_back(r.invite.empty() ? "the coordinator does not answer; asking again (no invite code until it does)"
                                         : "the coordinator does not answer; asking again");
      r.toldSilent = true;
    }
    if (now - r.lastSentMs >= r.retryMs) {
      SendRegister(r, link, now);
      // The interval stays the same for the first CoordAnswerMs, then doubles with each request: a
      // wait of w becomes 2w, then 4w, up to LongestRetryMs. The host never gives up.
      if (now - r.startMs > CoordAnswerMs) r.retryMs = std::min(LongestRetryMs, r.retryMs * 2);
    }
    return;
  }
  if (now - r.lastSentMs >= KeepAliveEveryMs) {
    coord::KeepAlive m{.key = r.key};
    std::memcpy(m.invite, r.inviteId, InviteIdLength);
    SendTo(link, r.coordinator, m);
    r.lastSentMs = now;
  }
  for (Introduced& g : r.guests) {
    // Only guests introduced for punching get these, at most HostPunches each, and they stop as
    // soon as one of the guest's own punches has come in.
    if (g.punch && !g.answered && g.punches < HostPunches && now - g.lastPunchMs >= HostPunchEveryMs) {
      SendTo(link, g.guest, coord::Punch{.token = g.token});
      g.lastPunchMs = now;
      ++g.punches;
    }
    // A relayKey of 0 means no relay was offered. Binding is repeated until the relay confirms it,
    // since either datagram may be lost.
    if (g.relayKey != 0 && !g.bound && now - g.lastBindMs >= BindEveryMs) {
      SendTo(link, g.relay, coord::RelayBind{.key = g.relayKey});
      g.lastBindMs = now;
    }
  }
}

void Ready(Rendezvous& r, const Endpoint& at, const char* route) {
  r.phase = JoinPhase::Ready;
  r.reached = at;
  r.route = route;
}

// Each answer counts only in the phase that waits for it, so late or repeated datagrams cannot
// move the join backwards. The phases run from Asking to Punching to Relaying, and Ready can be
// reached from each of them.
void GuestTakes(Rendezvous& r, EnetLink& link, const Datagram& d, const CoordMessage& message, uint32_t now) {
  switch (TypeOf(message)) {
    case CoordType::Introduce: {
      const auto& m = std::get<coord::Introduce>(message);
      if (!FromCoordinator(r, d) || m.nonce != r.nonce || r.phase != JoinPhase::Asking) return;
      r.token = m.token;
      r.hostAt = m.peer;
      if (m.route == CoordRoute::Direct) return Ready(r, m.peer, "direct");
      r.phase = JoinPhase::Punching;
      r.phaseMs = now;
      // Makes the first punch due at once, in the GuestDue that follows in this step.
      r.lastSentMs = now - PunchEveryMs;
      return;
    }
    case CoordType::Cookie: {
      const auto& m = std::get<coord::Cookie>(message);
      if (!FromCoordinator(r, d) || m.nonce != r.nonce || r.phase != JoinPhase::Asking) return;
      r.cookie = m.cookie;
      r.lastSentMs = now - CoordResendMs;  // asks again at once, with it
      return;
    }
    case CoordType::Redirect: {
      const auto& m = std::get<coord::Redirect>(message);
      // One redirect is followed and no more, so two coordinators that name each other cannot send
      // the guest back and forth.
      if (!FromCoordinator(r, d) || m.nonce != r.nonce || r.phase != JoinPhase::Asking || r.redirected) return;
      // Another coordinator of the group holds the session: from now on that one is asked.
      r.redirected = true;
      r.coordinator = m.peer;
      // The cookie came from the earlier coordinator; the new one is asked without it and can hand
      // out its own. startMs is left as it is, so both coordinators share the one CoordAnswerMs.
      r.cookie = 0;
      r.lastSentMs = now - CoordResendMs;
      r.lines.push_back("the session is held by another coordinator; asking it");
      return;
    }
    case CoordType::Refused: {
      const auto& m = std::get<coord::Refused>(message);
      // A refusal may name the join's nonce or, once the guest is introduced, the token that its
      // later requests carry. One that arrives after Ready changes nothing.
      if (!FromCoordinator(r, d) || (m.nonce != r.nonce && m.nonce != r.token) || r.phase == JoinPhase::Ready) return;
      r.phase = JoinPhase::Failed;
      r.error = m.reason == CoordRefusal::UnknownInvite ? "no session has that invite code (it may have ended)"
                : m.reason == CoordRefusal::Full        ? "the coordinator has no room for this join"
                                                        : "the coordinator turned this machine away for now";
      return;
    }
    case CoordType::Punch: {
      const auto& m = std::get<coord::Punch>(message);
      if (r.phase != JoinPhase::Punching || m.token != r.token || m.side != 0) return;
      // Sent before the guest settles, because GuestDue sends nothing more once Ready: this punch
      // tells the host which endpoint got through. That endpoint, d.from, is also the one to
      // connect to, as it may differ from the hostAt the coordinator named.
      SendTo(link, d.from, coord::Punch{.token = r.token, .side = 1});
      return Ready(r, d.from, "punched");
    }
    case CoordType::RelayOffer: {
      const auto& m = std::get<coord::RelayOffer>(message);
      if (!FromCoordinator(r, d) || m.token != r.token || r.phase != JoinPhase::Relaying) return;
      r.relayKey = m.key;
      r.relay = {r.coordinator.address, m.port};
      return;
    }
    case CoordType::RelayBound: {
      const auto& m = std::get<coord::RelayBound>(message);
      if (r.phase != JoinPhase::Relaying || m.key != r.relayKey || d.from != r.relay) return;
      // The relay is of use only when the host has bound too. Until then the phase stays Relaying
      // and GuestDue keeps sending binds, each of which may bring a newer answer.
      if (m.both) Ready(r, r.relay, "via relay");
      return;
    }
    default: return;
  }
}

void GuestDue(Rendezvous& r, EnetLink& link, uint32_t now) {
  if (r.phase == JoinPhase::Ready || r.phase == JoinPhase::Failed) return;
  // Limits the whole join, whatever phase it is in; the limit on the coordinator's answer below
  // applies to Asking alone.
  if (now - r.startMs > JoinGiveUpMs) {
    r.phase = JoinPhase::Failed;
    r.error = "no way through to the host was found";
    return;
  }
  CoordMessage m;
  // The resend interval and the coordinator are what Asking and the relay request use; punches and
  // relay binds replace both.
  uint32_t every = CoordResendMs;
  Endpoint to = r.coordinator;
  switch (r.phase) {
    case JoinPhase::Asking: {
      if (now - r.startMs > CoordAnswerMs) {
        r.phase = JoinPhase::Failed;
        r.error = "the coordinator does not answer";
        return;
      }
      coord::Join join{.nonce = r.nonce, .cookie = r.cookie};
      std::memcpy(join.invite, r.inviteId, InviteIdLength);
      m = join;
      break;
    }
    case JoinPhase::Punching:
      if (now - r.phaseMs >= PunchForMs) {
        r.phase = JoinPhase::Relaying;
        r.phaseMs = now;
        r.lastSentMs = now - CoordResendMs;
        r.lines.push_back("no hole through the routers; asking for the relay");
        // Runs once more in the new phase, so the relay is asked for in this same step. It goes no
        // deeper, as the phase is now Relaying, and the backdated lastSentMs lets the request
        // through.
        return GuestDue(r, link, now);
      }
      m = coord::Punch{.token = r.token, .side = 1};
      to = r.hostAt;
      every = PunchEveryMs;
      break;
    case JoinPhase::Relaying:
      // First the coordinator is asked for a relay; once GuestTakes has stored the offered key,
      // the binds go to the relay itself.
      if (r.relayKey == 0) {
        m = coord::RelayAsk{.token = r.token};
      } else {
        m = coord::RelayBind{.key = r.relayKey, .side = 1};
        to = r.relay;
        every = BindEveryMs;
      }
      break;
    default: return;
  }
  if (now - r.lastSentMs < every) return;
  SendTo(link, to, m);
  r.lastSentMs = now;
}

}  // namespace

// Splits at the last colon: 'host:7000' gives the name 'host' and port 7000, a text without a
// colon keeps the default port, and ':7000' is refused for its empty name. The lookup may ask a
// name server and hold up the caller. `out` is written only on success, `error` only on failure.
bool ResolveCoordinator(const std::string& text, Endpoint& out, std::string& error) {
  std::string name = text;
  uint16_t port = DefaultCoordinatorPort;
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    if (!ParsePort(text.substr(colon + 1), port)) return error = "the coordinator's port must be 1 to 65535", false;
    name.resize(colon);
  }
  if (name.empty()) return error = "the coordinator needs a host name or address", false;
  if (enet_initialize() != 0) return error = "the network layer could not start", false;
  ENetAddress a{};
  if (enet_address_set_host(&a, name.c_str()) != 0) return error = "cannot find the coordinator '" + name + "'", false;
  out = {ntohl(a.host), port};
  return true;
}

// Dashes are dropped wherever they stand and small letters are raised. Anything else, a space
// included, stays in and makes the length or alphabet check fail; an empty result means the text
// is no invite code.
std::string ReadInviteCode(const std::string& typed) {
  std::string code;
  for (char c : typed) {
    if (c == '-') continue;
    code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (code.size() != static_cast<size_t>(InviteCodeLength) || !InAlphabet(code.data(), code.size())) return "";
  return code;
}

// Reports the first such character in either case: for an 'o' it says that O may be a Q or a D.
// Returns an empty string when none occurs.
std::string LookAlikeLine(const std::string& typed) {
  struct LookAlike {
    char typed;
    const char* meant;
  };
  // The four characters left out of the alphabet because they read as others.
  static const LookAlike lookAlikes[] = {
      {'O', "a Q or a D"}, {'0', "a Q or a D"}, {'I', "a J, an L or a 7"}, {'1', "a J, an L or a 7"}};
  for (char c : typed) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const LookAlike& l : lookAlikes)
      if (up == l.typed) return std::string(1, up) + " is not used in codes: it may be " + l.meant;
  }
  return "";
}

// Groups characters 0 to 4, 5 to 9 and the rest; ReadInviteCode takes the dashes out again. A code
// of another length is returned unchanged, which also keeps substr from throwing on a short one.
std::string ShowInviteCode(const std::string& code) {
  if (code.size() != static_cast<size_t>(InviteCodeLength)) return code;
  return code.substr(0, 5) + "-" + code.substr(5, 5) + "-" + code.substr(10);
}

void StartRegistering(Rendezvous& r, EnetLink& link, const Endpoint& coordinator, const std::string& sessionCode,
                      const std::string& watchCode, uint16_t mappedPort, uint32_t now) {
  r = Rendezvous{};
  r.on = true;
  // Set before FreshNonce, which chooses by role between a line for the host and a failed phase
  // for the guest.
  r.role = Role::Host;
  r.coordinator = coordinator;
  if (!FreshNonce(r)) return;
  r.sessionCode = sessionCode;
  r.watchCode = watchCode;
  r.mappedPort = mappedPort;
  r.startMs = now;
  r.lastSentMs = now - CoordResendMs;
  // The tap is in place before the first request goes out, so its answer cannot be missed.
  Listen(r, link);
  HostDue(r, link, now);
}

void StartJoining(Rendezvous& r, EnetLink& link, const Endpoint& coordinator, const std::string& inviteId,
                  uint32_t now) {
  r = Rendezvous{};
  r.on = true;
  r.role = Role::Guest;
  r.coordinator = coordinator;
  if (!FreshNonce(r)) return;
  // Copies at most InviteIdLength characters, whatever the length of the string passed in.
  std::memcpy(r.inviteId, inviteId.data(), std::min<size_t>(inviteId.size(), InviteIdLength));
  r.startMs = r.phaseMs = now;
  // GuestDue below compares with this same interval, so the first Join leaves at once.
  r.lastSentMs = now - CoordResendMs;
  Listen(r, link);
  GuestDue(r, link, now);
}

void StepRendezvous(Rendezvous& r, EnetLink& link, uint32_t now) {
  if (!r.on || !link.host) return;
  std::vector<Datagram> in;
  // Takes the whole batch and leaves the inbox empty, so each datagram is handled once and the
  // loop does not run over a vector the tap fills.
  in.swap(r.inbox);
  for (const Datagram& d : in) {
    CoordMessage m;
    if (DecodeCoord(d.bytes.data(), d.bytes.size(), m) != CoordDecoded::Ok) continue;
    if (r.role == Role::Host) HostTakes(r, link, d, m, now);
    else GuestTakes(r, link, d, m, now);
    // A failed FreshNonce while registering again switches everything off; the remaining datagrams
    // and the timers are then skipped.
    if (!r.on) return;
  }
  if (r.role == Role::Host) HostDue(r, link, now);
  else GuestDue(r, link, now);
}

void EndRendezvous(Rendezvous& r, EnetLink& link) {
  // Only a host ever becomes registered, so a guest sends nothing here. The message goes out once,
  // with no resend, and a second call sends none because `on` is cleared below.
  if (r.on && r.registered && link.host) {
    coord::Unregister m{.key = r.key};
    std::memcpy(m.invite, r.inviteId, InviteIdLength);
    SendTo(link, r.coordinator, m);
  }
  if (link.host) StopListening(link);
  r.on = false;
}

}  // namespace net
