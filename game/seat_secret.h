// A guest's seat secret, kept in the state folder so that the machine, killed and
// started again with the same --join, takes its own place back. One file a host and
// session code, named by a short hash of both (never the code itself), made 0600 and
// written whole or not at all, never through a symbolic link. The secret is a
// credential: nothing here prints it.
#pragma once

#include <cstdint>
#include <string>

namespace game {

// A running program's hold on one host and session code's kept secret: two programs on
// one machine joining the same session are two machines, and only the first may take
// the kept place (the second would take it from the first). Let go when destroyed.
struct SeatHold {
  int fd = -1;
  SeatHold() = default;
  SeatHold(const SeatHold&) = delete;
  SeatHold& operator=(const SeatHold&) = delete;
  ~SeatHold();
};
// Takes the hold (a lock file beside the secret, 0600); false when another running
// program has it, or the folder cannot be had.
bool HoldSeat(SeatHold& hold, const std::string& dir, const std::string& host, const std::string& code);

// "seat-" and 16 hex digits, from `host` (how this guest found its host) and `code`.
std::string SeatSecretName(const std::string& host, const std::string& code);
// The kept secret; 0 when there is none or it cannot be read.
uint64_t ReadSeatSecret(const std::string& dir, const std::string& host, const std::string& code);
// Replaces the kept secret. False with one line in `error`.
bool KeepSeatSecret(const std::string& dir, const std::string& host, const std::string& code, uint64_t secret,
                    std::string& error);

}  // namespace game
