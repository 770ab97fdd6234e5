// Track world: the module state shared by its source files and the entry
// points its tests and fuzz targets use.
#pragma once

#include <cstdint>

#include "bworld.h"
#include "trackcheck.h"

// The state of the loaded track.
struct BWorldState {
    int32_t loaded = 0;  // kWorldLoaded while a track is loaded
    int32_t track = 0;  // the track number of the file names
    ChunkList *chunks = nullptr;
    int32_t pendingChunk = -1;  // -1 none
    const uint8_t *pendingBlock = nullptr;
    int32_t lastChunk = -1;  // chunk count - 1
    StreamFile *stream = nullptr;
    uint8_t *persist = nullptr;  // the collection's data block
    const uint8_t *trackInstances = nullptr, *trackDefinitions = nullptr;  // collection entries 7 and 8
    ShapeFile *artFile = nullptr;
    uint8_t *drawDepths = nullptr;  // forward bytes of every slice, then backward bytes
    int64_t worldMemory = 0;  // bytes allocated for the world
    Fix16 fourthListOffset = 0;
    int32_t tracksideHeight = 0, tracksideSpacing = 1;
    uint32_t palette[256] = {};  // the track palette handed to the display
};
extern BWorldState BWorld_gState;

// Sound data a track is installed from: the collection file's bytes, the
// stream image (which must outlive the track) and the draw-depth bytes (0
// for none). The same steps as the file load, with the problem reported in
// check instead of a fatal error; false when a file is damaged.
struct TrackImages {
    const uint8_t *col;
    int64_t colSize;
    const uint8_t *trk;
    int64_t trkSize;
    const uint8_t *dis;
    int64_t disSize;
};
bool BWorld_LoadTrackImages(const TrackImages &images, TrackCheck &check);

// Whether a collection file's bytes are sound (header and data block).
bool Col_CheckFile(const uint8_t *file, int64_t size, TrackCheck &check);
// Whether a draw-depth file's bytes are sound for sliceCount slices.
bool BWorld_CheckDrawDepths(const uint8_t *bytes, int64_t size, int32_t sliceCount, TrackCheck &check);
// Whether the slices and the open stream agree (chunk numbers, per-slice records).
bool BWorld_CheckSlicesAgainstStream(const StreamFile *stream, TrackCheck &check);
bool Stream_IsTrac(const uint8_t *image, int64_t size);

// The record of chunk c in the stream (0 when the stream has no such record).
const uint8_t *Stream_FindChunkRecord(const StreamFile *stream, int32_t c);
// Index of a slice in the per-slice records of a chunk starting at first.
int32_t BWorld_SliceInChunk(int32_t slice, int32_t first);
