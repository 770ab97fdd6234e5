// seeds: gamedata/cars/cardata.viv
// A car parameter file, any bytes: a file the load check passes derives
// complete car specs without dividing by zero, whatever the player's
// tuning and the option bit; the first eight bytes choose those.
#include <cstdint>

#include "core/core.h"
#include "race/race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 8)
        return 0;
    GameSetupPlayer record{};
    record.tuning[2] = loadles32(data) | 1;  // a tuning factor of 0 means none
    record.tuning[4] = loadles32(data + 4) & 1 ? 0 : loadles32(data + 4);
    record.car = data[0] % kCarEndMarkerRow;
    GameSetup_gData = {};
    GameSetup_gData.simLevel = data[1] & 1;
    GameSetup_gData.optionBits = data[2] & 4;
    carSpecs specs{};
    if (!Physics_ParseCarParams(data + 8, static_cast<int32_t>(size - 8), &specs))
        return 0;
    if (Physics_CheckCarParams(specs))
        return 0;
    Physics_DeriveCarSpecs(&specs, record);
    return 0;
}
