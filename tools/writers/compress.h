// Compressors for the packing methods that the game's decoders read: each
// returns the packed-data header followed by the packed stream. Inputs of
// 2^24 bytes or more do not fit the header's size field and throw
// std::length_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace writers {

using Bytes = std::vector<uint8_t>;

// The five-byte header: method, 0xFB, unpacked size big-endian.
Bytes packedHeader(uint8_t method, size_t size);

Bytes packLz(const uint8_t *data, size_t n);
// method 0x30 (plain), 0x32 or 0x34 (decoded through running sums).
Bytes packHuff(const uint8_t *data, size_t n, uint8_t method = 0x30);
Bytes packPairs(const uint8_t *data, size_t n);
Bytes packRle(const uint8_t *data, size_t n);

// Packs with the given method (0x10, 0x30, 0x32, 0x34, 0x46 or 0x4A).
Bytes packWith(uint8_t method, const Bytes &data);

}  // namespace writers
