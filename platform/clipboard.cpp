/*
 * Copies SDL's clipboard text into a string of its own, then frees SDL's buffer.
 */
#include "platform/clipboard.h"

#include <cstring>

#include <SDL.h>

std::string ClipboardText(size_t limit) {
  if (!SDL_HasClipboardText()) return "";
  char* text = SDL_GetClipboardText();
  if (!text) return "";
  std::string out(text, strnlen(text, limit));
  SDL_free(text);
  return out;
}
