// Start-up time and frame pacing, for measuring: with KOLBRIN_FRAME_STATS set in the
// environment the game prints at exit how long start-up took and how many match
// frames missed their deadline.
#pragma once

// When the start-up question has been answered.
void NoteQuestionAnswered();

// When a pass has drawn its frame and is about to present it: the work of the pass.
void NoteFrameDrawn();
// After each present of a pass that ran the match scene; `matchPass` false breaks
// the chain, so wipes and menus are not measured.
void NoteFramePresented(bool matchPass);
// One line on standard error, only when KOLBRIN_FRAME_STATS is set.
void ReportFrameStats();
