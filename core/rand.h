// The shared 32-bit pseudo-random generator: six words of add-with-carry
// state. A race seeds it from its set-up, so every machine draws the same
// numbers. No lock: callers use it from the main thread.
#pragma once
#include <cstdint>

void randseed(uint32_t seed);
uint32_t randnext();
