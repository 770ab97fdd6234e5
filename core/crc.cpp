/*
 * Computes a table-driven CRC-16 and uses it to check and strip the trailer of loaded blocks. Once
 * installcrchook has run, the loaders reach crchook, which decides whether a block is kept,
 * shortened or freed.
 */
#include "crc.h"

#include "byteorder.h"
#include "loadfile.h"
#include "memory.h"

#include <array>
#include <cstring>

namespace {

// Each entry is the CRC of one byte after eight shifts, worked out at compile time; entry 1 is
// 0xC0C1.
constexpr std::array<uint16_t, 256> makecrctable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = makecrctable();

}  // namespace

uint16_t crc16more(uint16_t crc, const void *data, size_t n) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < n; ++i)
        crc = uint16_t((crc >> 8) ^ kCrcTable[(crc ^ p[i]) & 0xFF]);
    return crc;
}

uint16_t crc16(const void *data, size_t n) { return crc16more(CRC16_INITIAL, data, n); }

namespace {

const uint8_t *trailer(const MemBlock *header) {
    const uint8_t *data = static_cast<const uint8_t *>(hdrdata(header));
    const int32_t size = hdrsize(header);
    // Must come before the subtraction, which would otherwise point before the data.
    if (!data || size < int32_t(CRCF_SIZE))
        return nullptr;
    const uint8_t *t = data + size - CRCF_SIZE;
    return std::memcmp(t, "CRCF", 4) == 0 ? t : nullptr;
}

}  // namespace

int hascrcf(const MemBlock *header) { return trailer(header) ? 1 : 0; }

int crcvalid(const MemBlock *header) {
    if (!header)
        return 0;
    const uint8_t *t = trailer(header);
    if (!t)
        return 1;
    const uint32_t stored = loadle32(t + 8);
    // All 32 stored bits are compared, so a nonzero upper half fails.
    return stored == crc16(hdrdata(header), size_t(header->requested) - CRCF_SIZE) ? 1 : 0;
}

MemBlock *crchook(MemBlock *header, const char *, uint32_t) {
    if (!header)
        return nullptr;
    // Blocks without a trailer also pass crcvalid, so they must leave here or lose their last 12
    // bytes.
    if (!hascrcf(header))
        return header;
    if (!crcvalid(header)) {
        freeblock(header);
        return nullptr;
    }
    resizeblock(header, header->requested - int32_t(CRCF_SIZE));
    return header;
}

void installcrchook() { Loadfile_gCheckHook = crchook; }
