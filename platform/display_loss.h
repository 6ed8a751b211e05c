// Losing the display ends the program at once, with one line (display_loss.cpp): no
// destructor and no handler of the game's runs then. What must still happen before
// the end (a port mapping taken back from the router, say) registers here; it is run
// once, on the thread that found the display gone, and should be quick.
#pragma once

void SetDisplayLossHook(void (*last)());
