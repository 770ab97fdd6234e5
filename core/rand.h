// The shared 32-bit pseudo-random generator: six words of add-with-carry
// state. A race seeds it from its set-up, so every machine draws the same
// numbers. No lock: callers use it from the main thread.
#pragma once
#include <cstdint>

void randseed(uint32_t seed);
uint32_t randnext();

// The same generator on a state of the caller's own, for draws that must
// not move the shared sequence (the display's purely visual effects).
struct RandState {
    uint32_t w[6];
};
void randseedstate(RandState &state, uint32_t seed);
uint32_t randnextstate(RandState &state);
