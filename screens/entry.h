// The player-entry screen: seats join, leave or go to the computer, and a joined
// player starts the match.
#pragma once

// Runs 1..39, 0, 1, ...; the characters' animation frame is (counter / 10) mod 4.
extern int EntryAnimCounter;

void UpdateEntry();
