// seeds: gamedata/tracks/Sm*.dat
// The placement file of movable track objects: a file that is read gives no
// more objects than asked for, each a row of the car tag table.
#include "race/race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (int32_t limit : {0, 3, kPropsMax}) {
        PropPlacement out[kPropsMax];
        int32_t count = -1;
        TrackCheck check;
        if (!Props_ReadPlacement(data, int64_t(size), limit, out, &count, check)) {
            if (count != 0 || !check.failed())
                __builtin_trap();
            continue;
        }
        if (count < 0 || count > limit)
            __builtin_trap();
        for (int32_t i = 0; i < count; ++i)
            if (out[i].player.car < 0 || out[i].player.car >= kCarEndMarkerRow ||
                out[i].player.driverKind != kPropsPlayerKind)
                __builtin_trap();
    }
    return 0;
}
