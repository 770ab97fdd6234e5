// seeds:
// "trafcfg.dat", any bytes: read only when whole, never past its end, and a
// catch-up strength that would divide is refused.
#include <cstdint>
#include <cstdlib>

#include "fuzzsupport.h"
#include "race/race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    if (size > (1u << 16))
        return 0;
    TrafficConfig config{};
    const char *problem = Ai_ReadTrafficConfig(data, static_cast<int32_t>(size), &config);
    if (!*problem)
        for (const auto &row : config.catchUp)
            for (const auto &pair : row)
                if (pair[0] <= 0 || pair[1] <= 0)
                    std::abort();
    return 0;
}
