// seeds: gamedata/tracks/*.col
// The collection reader: a checked collection installs its slices and
// texture records, and every query of the slice ring then stays in bounds.
#include "trackfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    trackfuzz::startMemory();
    TrackCheck check;
    if (Col_CheckFile(data, int64_t(size), check)) {
        const TrackImages images{data, int64_t(size), nullptr, 0, nullptr, 0};
        if (BWorld_LoadTrackImages(images, check))
            trackfuzz::exerciseTrack();
    }
    BWorld_UnloadTrack();
    return 0;
}
