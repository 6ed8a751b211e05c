// What the session asks of the game, pass by pass. The session decides which frame
// plays next and on what input, which frames play ahead on predicted input, when a
// prediction was wrong and the game goes back to a kept state to play again, and which
// frame a pass shows; the game only carries the requests out, and says of each frame it
// is asked to play whether it could.
#pragma once

#include <cstdint>

#include "net/ahead.h"

namespace net {

struct Session;

// Starts a pass. `local`: what this machine's devices said this pass. `repeatable`:
// whether the game as it stands could play its next frame again (no sweep under way).
// A machine that only watches plays confirmed frames alone.
void BeginPass(Session& s, const MachineInput& local, bool repeatable);
// The next request of the pass; false once the pass is done.
bool NextRequest(Session& s, Request& out);
// After each request: whether the game carried it out. The game refuses to play a
// frame it could not play again (one that hands over to another screen, changes the
// music, or leaves a screen by Esc) when that frame is predicted or not shown.
void Answer(Session& s, bool done);

}  // namespace net
