/*
 * Sorts what the player typed into the RunOptions fields that opening the link later reads. A
 * direct invite fills the address, port and session code and needs no coordinator. Other text is
 * tried as a coordinator's invite, which is accepted only when CoordinatorOf finds a name to go
 * with it.
 */
#include "game/online_choice.h"

#include <cstdio>
#include <cstdlib>

#include "game/online_settings.h"
#include "net/direct_invite.h"
#include "net/rendezvous.h"

namespace game {

std::string CoordinatorOf(const RunOptions& options) {
  if (!options.coordinator.empty()) return options.coordinator;
  const char* named = std::getenv("KOLBRIN_COORDINATOR");
  // A variable that is set but empty counts as unset, so the remembered coordinator still gets its
  // turn.
  return named && *named ? named : RememberedCoordinator(stderr);
}

bool ReadTypedCode(const std::string& typed, RunOptions& options, std::string& why) {
  net::DirectInvite direct;
  const net::DirectRead read = net::ReadDirectInvite(typed, direct);
  if (read == net::DirectRead::Ok) {
    char address[16];
    options.join = net::AddressText(direct.host.address, address);
    options.joinPort = direct.host.port;
    options.code = direct.code;
    return true;
  }
  // Only NotOne lets the text be tried as a coordinator's invite; any other failed reading is
  // reported with its own reason.
  if (read != net::DirectRead::NotOne) return why = net::DirectReadLine(read, direct), false;
  const std::string invite = net::ReadInviteCode(typed);
  if (invite.empty()) {
    const std::string lookAlike = net::LookAlikeLine(typed);
    why = lookAlike.empty() ? "an invite code has " + std::to_string(net::InviteCodeLength) + " or " +
                                  std::to_string(net::DirectInviteLength) + " characters"
                            : lookAlike;
    return false;
  }
  options.invite = invite;
  // The first InviteIdLength characters name the host at the coordinator; the rest is the session
  // code.
  options.code = invite.substr(net::InviteIdLength);
  options.coordinator = CoordinatorOf(options);
  if (options.coordinator.empty())
    return why = "that invite code needs a coordinator: start once with --coordinator HOST[:PORT]", false;
  return true;
}

bool ChooseCoordinator(const std::string& typed, RunOptions& options, std::string& why) {
  if (!typed.empty() && !CoordinatorShaped(typed)) {
    why = typed;
    why.append(" is no NAME or NAME:PORT");
    return false;
  }
  // An empty name skips the shape check and is stored too, so the next run no longer finds the old
  // one.
  RememberCoordinator(typed, stderr);
  options.coordinator = typed;
  return true;
}

}  // namespace game
