#include "rand.h"

namespace {

RandState shared;  // w0..w5

// a + b + carry in, with the carry out.
uint32_t addCarry(uint32_t a, uint32_t b, uint32_t &carry) {
    const uint64_t s = uint64_t{a} + b + carry;
    carry = static_cast<uint32_t>(s >> 32);
    return static_cast<uint32_t>(s);
}

}  // namespace

void randseed(uint32_t seed) { randseedstate(shared, seed); }

uint32_t randnext() { return randnextstate(shared); }

void randseedstate(RandState &state, uint32_t seed) {
    constexpr uint32_t kSteps[6] = {0xF22D0E56, 0x96041893, 0x3DF3B646, 0x40DDE76D, 0x97327AE1, 0xD1A9FBE7};
    uint32_t w = seed;
    for (int i = 0; i < 6; ++i)
        state.w[i] = w += kSteps[i];
}

uint32_t randnextstate(RandState &state) {
    uint32_t *w = state.w;
    uint32_t carry = 0;
    w[4] = addCarry(w[5], w[4], carry);
    w[3] = addCarry(w[4], w[3], carry);
    w[2] = addCarry(w[3], w[2], carry);
    w[1] = addCarry(w[2], w[1], carry);
    uint32_t r = addCarry(w[1], w[0], carry);

    // A counter through w5..w1: each word steps only when the one below wrapped.
    int i = 5;
    while (i >= 1 && ++w[i] == 0)
        --i;
    if (i == 0)
        ++r;

    w[0] = r;
    return r;
}
