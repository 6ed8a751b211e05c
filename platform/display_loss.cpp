// Losing the display: the X server goes away, or another program kills the game's
// connection or its window. Xlib's own handlers print a paragraph and call exit(), whose
// static destructors then free the sounds under the sound thread still mixing them. These
// say one line and end the program at once instead.
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/display_loss.h"
#include "platform/system_internal.h"

namespace {
void (*lastHook)() = nullptr;

[[noreturn]] void Lost(const char* what) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, "%s: %s\n", program_invocation_short_name, what);
  if (n > 0) (void)!write(STDERR_FILENO, line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
  // Taken first, so that a hook that loses the display again does not run twice.
  if (void (*last)() = lastHook) {
    lastHook = nullptr;
    last();
  }
  // Every thread ends with the process here, nothing is torn down under one, and no
  // handler that might talk to the dead display runs.
  _exit(1);
}

int OnConnectionLost(Display*) { Lost("lost the connection to the display"); }

// Only errors nobody expected get here: SDL catches the ones it provokes with handlers
// of its own. Xlib's default would end the program too.
int OnRequestFailed(Display*, XErrorEvent* e) {
  // Another program destroying the window shows so.
  const bool windowGone = e->error_code == BadWindow || e->error_code == BadDrawable;
  char what[128];
  std::snprintf(what, sizeof what, "%s (X error %d, request %d.%d)",
                windowGone ? "the window was closed from outside" : "the display refused a request", e->error_code,
                e->request_code, e->minor_code);
  Lost(what);
}
}  // namespace

void SetDisplayLossHook(void (*last)()) { lastHook = last; }

void WatchDisplay() {
  static bool watching = false;
  if (watching) return;
  // A write to a display that has gone would end the program by SIGPIPE before Xlib
  // could say so; ignored, the write fails and the handler below says it in one line.
  std::signal(SIGPIPE, SIG_IGN);
  // Before SDL opens the display: its own last-resort handler then passes on to these.
  XSetIOErrorHandler(OnConnectionLost);
  XSetErrorHandler(OnRequestFailed);
  watching = true;
}
