// seeds: gamedata/music/*.map
// Arrangement maps from untrusted bytes: a map that is installed has every
// node, branch and section entry within its tables, so walking it by level
// and by section requests stays inside them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/arrangement_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1 << 16))
        return 0;
    const std::vector<uint8_t> map(data, data + size);
    cleararrangement();
    if (installarrangement(map.data(), static_cast<int32_t>(size)) != 0)
        return 0;
    for (int32_t step = 0; step < 64; ++step) {
        setarrangementlevel((step * 37) & 127);
        if (step % 5 == 0)
            requestarrangementsection(step % 9, step % 3 == 0 ? 1 : 0);
        const int32_t node = choosearrangementnode();
        if (node < 0 || node >= arrangementnodecount())
            __builtin_trap();
    }
    cleararrangement();
    return 0;
}
