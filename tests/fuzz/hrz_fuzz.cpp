// seeds: gamedata/tracks/*.hrz
// Horizon files: any text either gives all 27 fields with a ring height of
// 1..65536 or the default sky; the sky derived from the fields (angle,
// fractions, gradient, clear colour, dome and ring) is built without
// overflow, and the gradient stays between its two ends.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    if (size > 1 << 16)
        return 0;
    HorizonFile file;
    const int32_t ok = Hrzsku_ParseText(reinterpret_cast<const char *>(data), static_cast<int32_t>(size), &file);
    if (file.ringHeight < 1 || file.ringHeight > 65536)
        std::abort();
    const HorizonFile fallback = Hrzsku_DefaultFile();
    if (!ok && std::memcmp(&file, &fallback, sizeof file) != 0)
        std::abort();
    Hrzsku_SetFile(file);
    Hrzsku_BuildDome();
    Horizon_Init();
    const HorizonSky &sky = Hrzsku_gSky;
    for (int ch = 0; ch < 3; ++ch) {
        const int lo = std::clamp(std::min(file.gradientStart[ch], file.gradientEnd[ch]), 0, 255);
        const int hi = std::clamp(std::max(file.gradientStart[ch], file.gradientEnd[ch]), 0, 255);
        for (const auto &entry : sky.gradient)
            if (entry[ch] < lo || entry[ch] > hi)
                std::abort();
    }
    Horizon_Free();
    return 0;
}
