// The game's sound control.
#include "sfx.h"

namespace {

// A fixed shuffle of 0..255 (Fisher-Yates on a linear congruential
// sequence), so that successive bytes look random and repeat every 256.
constexpr std::array<uint8_t, 256> shuffledBytes() {
    std::array<uint8_t, 256> bytes{};
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    uint32_t state = 0x2545F491;
    for (int i = 255; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
        uint8_t t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
    return bytes;
}

}  // namespace

const std::array<uint8_t, 256> Sfx_gRandomBytes = shuffledBytes();
uint8_t Sfx_gRandomPos;

uint8_t Sfx_NextRandomByte() { return Sfx_gRandomBytes[Sfx_gRandomPos++]; }
