/*
 * Turns signed PCM samples into floats, the 8-bit ones through a table computed at compile time.
 */
#include "pcmconv.h"

#include <array>

namespace {

constexpr std::array<float, 256> make8bittable() {
    std::array<float, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = float(int8_t(uint8_t(b))) * 256.0f;
    return table;
}

constexpr std::array<float, 256> k8BitTable = make8bittable();

}  // namespace

void pcm16tofloat(int count, const int16_t *src, float *dst) {
    for (int i = 0; i < count; ++i)
        dst[i] = float(src[i]);
}

void pcm8tofloat(int count, const int8_t *src, float *dst) {
    // The cast keeps the index in 0..255: sample -1 reads entry 255, which holds -256.
    for (int i = 0; i < count; ++i)
        dst[i] = k8BitTable[uint8_t(src[i])];
}
