// seeds: gamedata/art/*.qfs fedata/pc/screens/*.qfs
// Packed data of every method: decoded whole into a buffer of the header's
// size and cut short into a buffer of part of it.
#include <vector>

#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint32_t unpacked = packedsize(data, size);
    if (unpacked == 0 || unpacked > (4u << 20))
        return 0;
    std::vector<uint8_t> out(unpacked);
    uint32_t whole = unpack(data, size, out.data(), out.size());
    if (whole > unpacked)
        __builtin_trap();
    size_t cut = unpacked / 3;
    std::vector<uint8_t> part(cut);
    uint32_t got = unpack(data, size, part.data(), part.size());
    // The shorter buffer gets the same bytes up to its end.
    if (got > cut || (whole == unpacked && got != cut) || std::memcmp(part.data(), out.data(), got) != 0)
        __builtin_trap();
    return 0;
}
