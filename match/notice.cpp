/*
 * Counts a notice's x down and retires it at -1280.
 */
#include "match/notice.h"

#include "match/state.h"

void SlideNotice() {
  if (noticeIndex < 0) return;
  noticeX -= 1;
  if (noticeX <= -1280) noticeIndex = -1;
}
