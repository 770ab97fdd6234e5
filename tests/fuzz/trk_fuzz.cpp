// seeds: gamedata/tracks/*.trk
// The stream reader: a checked stream, given slices that match its chunks,
// installs every block, and the locators and queries then read only what
// the checks let through.
#include "trackfuzz.h"

namespace {

constexpr int kSlices = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    trackfuzz::startMemory();
    TrackCheck check;
    if (size > size_t(kStreamCopySize) || !Stream_Check(data, int64_t(size), kSlices, check))
        return 0;
    // Slices for the chunks: opened once to read what the chunks name.
    StreamFile *probe = Stream_OpenImage(data, int32_t(size));
    const std::vector<uint8_t> collection = trackfuzz::lineCollection(trackfuzz::slicesOfStream(probe, kSlices));
    Stream_Close(probe);
    const TrackImages images{collection.data(), int64_t(collection.size()), data, int64_t(size), nullptr, 0};
    if (BWorld_LoadTrackImages(images, check))
        trackfuzz::exerciseTrack();
    BWorld_UnloadTrack();
    return 0;
}
