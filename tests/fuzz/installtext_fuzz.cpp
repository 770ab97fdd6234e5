// seeds: install.win
// "install.win": any text gives at most 40 terminated lines inside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "frontend/frontend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = initmemory(1000, 10485760) != 0;
    if (!ready || size > 1 << 20)
        return 0;
    InstallText_Parse(reinterpret_cast<const char *>(data), static_cast<int32_t>(size));
    const char *previous = nullptr;
    for (const char *line : InstallText_gLine) {
        if (!line)
            continue;
        if (previous && line <= previous)
            std::abort();  // lines keep the file's order
        if (std::strlen(line) > size)
            std::abort();
        previous = line;
    }
    InstallText_Free();
    return 0;
}
