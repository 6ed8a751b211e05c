// The online screen's choices as a run's options: the code typed (a direct invite, or
// a coordinator's), and the coordinator it goes through.
#pragma once

#include <string>

#include "game/run_options.h"

namespace game {

// The coordinator named on the command line, else in KOLBRIN_COORDINATOR, else the one
// this machine last used; empty: none.
std::string CoordinatorOf(const RunOptions& options);
// A code typed on the screen into `options`, as the command line takes it; false with
// the reason in `why`.
bool ReadTypedCode(const std::string& typed, RunOptions& options, std::string& why);
// A coordinator typed on the screen (empty: none) taken for this run and kept for the
// next; false with the reason in `why` when it is no NAME or NAME:PORT.
bool ChooseCoordinator(const std::string& typed, RunOptions& options, std::string& why);

}  // namespace game
