// What the track readers' fuzz targets and the damaged-file tests share:
// a collection written in code and a run through everything the race reads
// of a loaded track.
#pragma once

#include "core/core.h"
#include "race/bworld_internal.h"

#include <cstdint>
#include <vector>

namespace trackfuzz {

inline void startMemory() {
    static const bool started = initmemory(1024, 64 << 20) > 0;
    (void)started;
}

inline void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A collection of n slices 4.0 apart along +z; slice s in chunk chunkOf[s].
inline std::vector<uint8_t> lineCollection(const std::vector<uint16_t> &chunkOf) {
    const uint32_t n = uint32_t(chunkOf.size());
    std::vector<uint8_t> entry;
    put32(entry, 0);
    entry.push_back(15), entry.push_back(0);
    entry.push_back(uint8_t(n)), entry.push_back(uint8_t(n >> 8));
    for (uint32_t s = 0; s < n; ++s) {
        const uint8_t axes[9] = {0, 127, 0, 0, 0, 127, 127, 0, 0};
        put32(entry, 0), put32(entry, 0), put32(entry, s << 18);
        entry.insert(entry.end(), axes, axes + 9);
        entry.push_back(0);
        entry.push_back(uint8_t(chunkOf[s])), entry.push_back(uint8_t(chunkOf[s] >> 8));
        const uint8_t rest[12] = {0xE0, 0x01, 0, 8, 0, 8, uint8_t(s % 3 ? 0x11 : 0x22), 0x22, 7, 7, 0, 0};
        entry.insert(entry.end(), rest, rest + 12);
    }
    std::vector<uint8_t> file = {'C', 'O', 'L', 'L'};
    put32(file, 11);
    put32(file, uint32_t(16 + 4 + entry.size()));
    put32(file, 1);
    put32(file, 4);
    file.insert(file.end(), entry.begin(), entry.end());
    return file;
}

// Slices matching a stream: each chunk's per-slice records name the slices
// that belong to it; any other slice goes to chunk 0.
inline std::vector<uint16_t> slicesOfStream(const StreamFile *stream, int sliceCount) {
    std::vector<uint16_t> chunkOf(sliceCount, 0);
    for (int c = 0; stream && c < stream->chunkCount; ++c) {
        const uint8_t *chunk = Stream_FindChunkRecord(stream, c);
        const uint8_t *slices = chunk ? Chunk_FindRecord(chunk, kRecSlices) : nullptr;
        for (int i = 0; slices && i < Rec_Count(slices); ++i)
            if (Chunk_FirstSlice(chunk) + i < sliceCount)
                chunkOf[Chunk_FirstSlice(chunk) + i] = uint16_t(c);
    }
    return chunkOf;
}

// Everything the race reads of the loaded track: every chunk made resident
// and its records walked, positions located on and beside every few slices,
// the ring's queries, the frame's end.
inline int64_t exerciseTrack() {
    int64_t sum = 0;
    for (int c = 0; c <= BWorld_gState.lastChunk; ++c) {
        BWorld_EnsureChunk(c);
        const ChunkSlot *slot = BWorld_ResidentSlot(c);
        if (!slot)
            continue;
        for (int a = 0; a < kPolygonArrays; ++a)
            for (int i = 0; i < Geom_PolygonCount(slot->geometry, a); ++i)
                sum += loadle16(slot->polys[a] + 8 * i);
        for (int16_t v : slot->visible)
            sum += v;
    }
    const int n = BWorld_gSliceCount;
    const int step = n > 64 ? n / 64 : 1;
    for (int s = 0; s < n; s += step) {
        const Vec3 centre = BWorld_SliceCentre(s);
        for (int32_t offset : {0, 3 << 16, -(20 << 16), 200 << 16}) {
            TrackPos tp{};
            BWorld_ResetPos(&tp, s);
            // Sums wrap as the 16.16 arithmetic of the race does.
            const Vec3 at{Fix16(uint32_t(centre.x) + uint32_t(offset)), centre.y,
                          Fix16(uint32_t(centre.z) + uint32_t(offset / 3))};
            sum += BWorld_FindSlice(at, &tp, 1);
            sum += BWorld_GroundKind(&tp, 1) + tp.slice + tp.polygonIndex;
            Vec3 post{};
            sum += BWorld_TracksidePoint(&tp, &post, s & 1);
            sum += BWorld_FindSlice(centre, &tp, 0);
        }
        sum += BWorld_MusicSectionAhead(s, Vec3{40 << 16, 0, 0}, 0);
        sum += BWorld_DrawDepth(s, Vec3{0, 0, 1 << 16}) + BWorld_DrawDepth(s, Vec3{0, 0, -(1 << 16)});
        sum += BWorld_CoverAheadOfCar(s, s & 1) + BWorld_ViewUnderCover(s, centre, Vec3{0, 0, 1 << 16});
    }
    BWorld_EndFrame();
    BWorld_ResetTrack();
    return sum;
}

}  // namespace trackfuzz
