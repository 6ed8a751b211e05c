/*
 * Opens, drives and closes the network way that a session runs over, with all its state in one
 * OnlineLink. A host opens its port and draws its codes at once, but contacts a coordinator only
 * at StartRegistration; a guest goes straight to an address or waits here until the rendezvous
 * finds a way. After that PumpOnlineLink must run each pass, since router mappings and coordinator
 * answers arrive late and change the invite codes. CloseOnlineLink ends the helpers before the
 * transport they use.
 */
#include "game/online_link.h"

#include "game/build_identity.h"

#include <cstdio>

#include "net/direct_invite.h"
#include "net/port_map.h"
#include "net/public_address.h"

namespace game {

namespace {

// The lines are cleared once printed, so a later call on the same list does not repeat them. The
// flush comes only when something was printed.
void Say(std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  if (!lines.empty()) std::fflush(stdout);
  lines.clear();
}

void Say(net::Rendezvous& r) { Say(r.lines); }

// A guest before its session: the transport is only turned for the coordinator's
// datagrams, until `done` or `limitMs` have passed.
template <typename Done>
void Await(OnlineLink& o, const std::function<uint32_t()>& now, uint32_t limitMs, Done done) {
  net::Session scratch;  // nothing connects to a guest
  const uint32_t start = now();
  // The unsigned difference stays right when the clock wraps: from 4294967290 to 10 is 16 ms, not
  // a huge or negative time.
  while (!done() && now() - start < limitMs) {
    net::Pump(o.link, scratch, now(), 10);
    net::StepRendezvous(o.rendezvous, o.link, now());
    Say(o.rendezvous);
  }
}

// Builds the whole text anew from the current codes, so it has to be called again after a code
// changes; nothing else updates `corner`.
void MakeCorner(OnlineLink& o) {
  o.corner = "port " + std::to_string(o.port) + "  code " + o.code + "  watch code " + o.watchCode;
  if (!o.rendezvous.invite.empty()) o.corner += "; invite " + net::ShowInviteCode(o.rendezvous.invite);
  if (!o.rendezvous.watchInvite.empty()) o.corner += "; watch invite " + net::ShowInviteCode(o.rendezvous.watchInvite);
  if (!o.directInvite.empty()) o.corner += "; invite " + net::ShowDirectInvite(o.directInvite);
  if (!o.directWatchInvite.empty()) o.corner += "; watch invite " + net::ShowDirectInvite(o.directWatchInvite);
}

// The host is reachable at `at` from the internet: invite codes that lead straight to
// it, said as the coordinator's are. A new address or port makes new ones.
void TakeOutside(OnlineLink& o, const net::Endpoint& at) {
  // PumpOnlineLink comes here on each pass once a mapping is known. Without this return the same
  // codes would be made and printed every time.
  if (at == o.outside) return;
  const std::string invite = net::MakeDirectInvite({at, o.code});
  // `outside` is still the old address here, so the former codes stay in use and the next call
  // with this address tries again.
  if (invite.empty()) return;
  o.outside = at;
  o.directInvite = invite;
  o.directWatchInvite = net::MakeDirectInvite({at, o.watchCode});
  std::printf("invite code %s\n", net::ShowDirectInvite(o.directInvite).c_str());
  if (!o.directWatchInvite.empty())
    std::printf("watch invite code %s\n", net::ShowDirectInvite(o.directWatchInvite).c_str());
  std::fflush(stdout);
  MakeCorner(o);
}

bool OpenHostLink(const RunOptions& options, OnlineLink& o, std::string& error) {
  o.port = static_cast<uint16_t>(options.port != 0 ? options.port : net::DefaultPort);
  // The coordinator's name is resolved before the port is opened, so a name that fails ends the
  // attempt without a socket.
  if (!options.coordinator.empty() && !net::ResolveCoordinator(options.coordinator, o.coordinator, error)) return false;
  o.registers = !options.coordinator.empty();
  if (!net::OpenHost(o.link, o.port, error)) return false;
  o.code = NewSessionCode();
  o.watchCode = NewSessionCode();
  if (o.code.empty() || o.watchCode.empty()) return error = "no random source for a session code", false;
  std::printf("hosting on port %u, code %s, watch code %s\n", o.port, o.code.c_str(), o.watchCode.c_str());
  std::fflush(stdout);
  // Needed even though TakeOutside makes the corner too: without a public address that call does
  // not happen, and the title would have no port or codes.
  MakeCorner(o);
  // No router between this machine and the internet: its own address is the way in.
  if (const uint32_t address = net::PublicInterfaceAddress()) TakeOutside(o, {address, o.port});
  net::StartNearbyAnswerer(o.nearby, o.link, net::MachineName(), o.port, 0);
  return true;
}

// Without an invite the guest connects to the given address at once, and success here means only
// that the attempt has begun as far as OpenGuest reports. With an invite it blocks in Await, and
// the session connects only after a way was found.
bool OpenGuestLink(const RunOptions& options, OnlineLink& o, const std::function<uint32_t()>& now,
                   std::string& error) {
  o.code = options.code;
  if (options.invite.empty()) {
    o.port = static_cast<uint16_t>(options.joinPort != 0 ? options.joinPort : net::DefaultPort);
    o.hostName = options.join + ":" + std::to_string(o.port);
    if (!net::OpenGuest(o.link, options.join, o.port, error)) return false;
    // Without a code only a direct way is let in: the host's answer shows this one works.
    if (options.nearby) o.route = "direct";
    std::printf("%s %s port %u%s\n", options.watch ? "watching" : "joining", options.join.c_str(), o.port,
                options.nearby ? " as a machine nearby" : "");
    std::fflush(stdout);
    return true;
  }
  net::Endpoint coordinator;
  if (!net::ResolveCoordinator(options.coordinator, coordinator, error)) return false;
  if (!net::OpenGuestSocket(o.link, error)) return false;
  std::printf("%s by invite code through %s\n", options.watch ? "watching" : "joining", options.coordinator.c_str());
  std::fflush(stdout);
  o.hostName = options.invite.substr(0, net::InviteIdLength) + "@" + options.coordinator;
  net::Rendezvous& r = o.rendezvous;
  net::StartJoining(r, o.link, coordinator, options.invite.substr(0, net::InviteIdLength), now());
  // The wait ends at Ready, at Failed, or 500 ms after JoinGiveUpMs at the latest. In that last
  // case the phase is neither, and the check below still treats it as a failure.
  Await(o, now, net::JoinGiveUpMs + 500,
        [&] { return r.phase == net::JoinPhase::Ready || r.phase == net::JoinPhase::Failed; });
  if (r.phase != net::JoinPhase::Ready) {
    error = r.error.empty() ? "no way through to the host was found" : r.error;
    net::EndRendezvous(r, o.link);
    return false;
  }
  o.route = r.route;
  // By invite the port is the one the rendezvous reached, as the options carry none for this way.
  o.port = r.reached.port;
  net::EndRendezvous(r, o.link);
  return net::ConnectTo(o.link, r.reached.address, r.reached.port, error);
}

}  // namespace

bool OpenOnlineLink(const RunOptions& options, OnlineLink& o, const std::function<uint32_t()>& now,
                    std::string& error) {
  const bool ok = options.host ? OpenHostLink(options, o, error) : OpenGuestLink(options, o, now, error);
  // The one place that closes after a failure, which is why the two helpers can return false from
  // any step without cleaning up the transport.
  if (!ok) net::Close(o.link);
  return ok;
}

void StartRegistration(OnlineLink& o, uint32_t now) {
  // Does nothing for a guest or for a host without a coordinator, so the caller need not tell them
  // apart.
  if (!o.registers) return;
  net::StartRegistering(o.rendezvous, o.link, o.coordinator, o.code, o.watchCode, 0, now);
  Say(o.rendezvous);
}

void PumpOnlineLink(OnlineLink& o, net::Session& s, uint32_t now, uint32_t waitMs) {
  net::Pump(o.link, s, now, waitMs);
  // Asked on each pass because the router's answer comes at its own time and may differ later.
  if (net::Endpoint mapped; net::MappedFromOutside(mapped.address, mapped.port))
    TakeOutside(o, mapped);
  if (o.nearby.on) {
    net::StepNearbyAnswerer(o.nearby, o.link, now);
    Say(o.nearby.lines);
  }
  if (!o.rendezvous.on) return;
  // Copied before the step, so that the corner is rebuilt only when the coordinator's invite has
  // changed.
  const std::string had = o.rendezvous.invite;
  net::StepRendezvous(o.rendezvous, o.link, now);
  Say(o.rendezvous);
  if (had != o.rendezvous.invite) MakeCorner(o);
}

void CloseOnlineLink(OnlineLink& o, net::Session& s) {
  // The rendezvous and the nearby answerer are both given the link to end with, so they go while
  // it is still open. The flush then sends what the session has queued, which would be lost after
  // Close.
  net::EndRendezvous(o.rendezvous, o.link);
  net::EndNearbyAnswerer(o.nearby, o.link);
  net::Flush(o.link, s);
  net::Close(o.link);
}

std::string InviteOf(const OnlineLink& o) {
  if (!o.directInvite.empty()) return net::ShowDirectInvite(o.directInvite);
  return o.rendezvous.invite.empty() ? "" : net::ShowInviteCode(o.rendezvous.invite);
}

}  // namespace game
