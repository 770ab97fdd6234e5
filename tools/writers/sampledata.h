// Deterministic data that looks like the game's files (pixel rows with
// gradients and flat areas, little-endian records with small steps, text
// tables, runs of zeros and a little noise), for packing tests and
// benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace writers {

std::vector<uint8_t> gameLikeData(size_t size, uint32_t seed = 1);

}  // namespace writers
