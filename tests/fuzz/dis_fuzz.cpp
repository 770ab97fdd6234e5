// seeds: gamedata/tracks/*.dis
// The draw-depth reader: every depth a checked file gives stays within the
// visible lists the drawer walks.
#include "trackfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    trackfuzz::startMemory();
    // The slice count comes from the collection; take the one the file was
    // written for, and one that does not fit it.
    for (size_t slices : {size / 2, size / 2 + 1, size_t(data && size ? data[0] : 0)}) {
        if (slices > 4096)
            continue;
        const std::vector<uint8_t> collection = trackfuzz::lineCollection(std::vector<uint16_t>(slices, 0));
        TrackCheck check;
        const TrackImages images{collection.data(), int64_t(collection.size()), nullptr, 0, data, int64_t(size)};
        if (BWorld_LoadTrackImages(images, check)) {
            for (int s = 0; s < BWorld_gSliceCount; ++s)
                if (BWorld_DrawDepth(s, Vec3{0, 0, 1 << 16}) > kVisibleListSize ||
                    BWorld_DrawDepth(s, Vec3{0, 0, -(1 << 16)}) > kVisibleListSize)
                    __builtin_trap();
        }
        BWorld_UnloadTrack();
    }
    return 0;
}
