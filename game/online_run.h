// An online session from its link to its close, in the steps a program takes it:
// the link opened (before the start-up question, so a port or a name that fails is
// said at once), the session begun once the kit is up, its passes in the one frame
// loop, and the close. The command line and the online screen both take them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/frame_loop.h"
#include "game/online_link.h"
#include "game/online_state.h"
#include "game/run_options.h"
#include "game/state.h"
#include "shell/assets.h"

namespace game {

// A host's port mapping, asked of the router on a thread of its own and taken back
// however the run ends: every return (a quit, Ctrl-C, SIGTERM and SIGHUP come as SDL's
// quit event) passes its end, and a lost display the last moment's hook.
struct PortMapGuard {
  explicit PortMapGuard(uint16_t port);
  ~PortMapGuard();
  PortMapGuard(const PortMapGuard&) = delete;
  PortMapGuard& operator=(const PortMapGuard&) = delete;
};

struct OnlineRun {
  std::unique_ptr<Online> online = std::make_unique<Online>();
  OnlineLink link;
  std::optional<PortMapGuard> mapping;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool host = false;
};

// The session's clock: milliseconds since the run began.
uint32_t SessionNow(const OnlineRun& run);
// The link; false with one line in `error`. A host's port mapping starts here.
bool OpenOnline(OnlineRun& run, const RunOptions& options, std::string& error);
// Once the kit is up: a guest's kept seat, the session, the host's registration.
void BeginSession(OnlineRun& run, const RunOptions& options, uint32_t seed);
// The session's passes for RunFrames: `before` and `play`, and the observer that sends
// what each pass asked. `read` reads this pass's devices (it may change what is read).
struct SessionLoop {
  FrameSource source;
  FrameObserver sender;
};
SessionLoop SessionPasses(OnlineRun& run, Game& game, const shell::Assets& assets,
                          const std::function<bool(shell::RawInput& raw)>& read);
// Leaves the session if it is on, closes the recording and the link; true when the
// host refused this machine.
bool CloseOnline(OnlineRun& run);

}  // namespace game
