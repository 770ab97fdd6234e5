// The simulation state hash.
#include "simhash.h"

#include "cars.h"
#include "props.h"
#include "standings.h"

namespace {

// Folds the state of several modules into one 64-bit value, byte by byte, with each module adding
// its part to the same running hash.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

}  // namespace

void SimHash_Begin(SimHash *hash) { hash->value = kFnvOffset; }

void SimHash_AddBytes(SimHash *hash, const void *bytes, size_t size) {
    const auto *p = static_cast<const uint8_t *>(bytes);
    for (size_t i = 0; i < size; ++i) {
        // The xor comes before the multiplication, which wraps modulo 2^64; swapping them would
        // change every hash.
        hash->value ^= p[i];
        hash->value *= kFnvPrime;
    }
}

void SimHash_Add32(SimHash *hash, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    // Shifting fixes the byte order on any machine: 512 is added as 0, 2, 0, 0.
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    SimHash_AddBytes(hash, bytes, sizeof bytes);
}

uint64_t SimHash_State() {
    SimHash hash;
    SimHash_Begin(&hash);
    Sim_HashState(&hash);
    GameSetup_HashState(&hash);
    Replay_HashState(&hash);
    Cars_HashState(&hash);
    Props_HashState(&hash);
    Standings_HashState(&hash);
    return hash.value;
}
