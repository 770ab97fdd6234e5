// seeds: gamedata/art/textsim.*
// "textsim" files: every index gives a text that ends inside the file, or
// the empty text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    auto *block = static_cast<uint8_t *>(fuzz::inputblock(data, size));
    if (!block)
        return 0;
    for (int32_t i = -1; i <= static_cast<int32_t>(size / 4) + 1; ++i) {
        const char *text = DashHud_TextIn(block, size, i);
        const auto *at = reinterpret_cast<const uint8_t *>(text);
        if (*text && (at < block || at >= block + size || at + std::strlen(text) >= block + size))
            std::abort();
    }
    freemem(block);
    return 0;
}
