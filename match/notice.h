// The forecast notice slides one pixel left per drawn frame while one shows, and ends
// once it has crossed the screen.
#pragma once

void SlideNotice();
