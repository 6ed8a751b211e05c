/*
 * A seed fixes the whole sequence: each call to Random steps one shared 32-bit state, wrapping on
 * overflow, and returns 0..32767.
 */
#include "platform/kit.h"

namespace {
uint32_t state = 0;
}

void SeedRandom(uint32_t seed) { state = seed; }

int Random() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}
