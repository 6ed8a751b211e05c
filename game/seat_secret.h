// A guest's seat secret, kept in the state folder so that the machine, killed and
// started again with the same --join, takes its own place back. One file a host and
// session code, named by a short hash of both (never the code itself), made 0600 and
// written whole or not at all, never through a symbolic link. The secret is a
// credential: nothing here prints it.
#pragma once

#include <cstdint>
#include <string>

namespace game {

// "seat-" and 16 hex digits, from `host` (how this guest found its host) and `code`.
std::string SeatSecretName(const std::string& host, const std::string& code);
// Claims that seat's file for this program while it runs (a lock beside it, ".lock"), so
// that a second program joined the same way on this machine keeps out of the first's
// place. The lock's descriptor, to keep open; -1 when another program holds it or it
// cannot be made (said in `error`): then the seat is not kept.
int ClaimSeatFile(const std::string& dir, const std::string& host, const std::string& code, std::string& error);
// The kept secret; 0 when there is none or it cannot be read.
uint64_t ReadSeatSecret(const std::string& dir, const std::string& host, const std::string& code);
// Replaces the kept secret. False with one line in `error`.
bool KeepSeatSecret(const std::string& dir, const std::string& host, const std::string& code, uint64_t secret,
                    std::string& error);

}  // namespace game
