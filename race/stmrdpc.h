// The track stream: the local copy of a ".trk" file ("TRAC", version 22),
// mapped whole, with its block table, chunk centres and chunk-to-block
// table read out at open.
#pragma once

#include <cstdint>

#include "core/core.h"

struct TrackCheck;

constexpr int32_t kStreamVersion = 22;
constexpr int32_t kStreamHeaderSize = 32;
// Size of the stream copy; larger track files are refused.
constexpr int32_t kStreamCopySize = 1126400;

struct StreamFile {
    WinFileHandle file;  // 0 for a stream over an image in memory
    const uint8_t *base;  // the mapped file
    int32_t size;  // bytes mapped
    int32_t header8, header12;
    int32_t blockCount, chunkCount;
    int32_t *chunkF;  // "StmChunkF": file offset of each block
    Vec3 *centres;  // "StmCenter"
    int16_t *metaI;  // "StmMetaI": the block of each chunk
};

// Opens the stream copy mapped; 0 (nothing open) for a wrong tag or
// version or tables that do not fit the file. A copy that cannot be opened
// and mapped is fatal.
StreamFile *Stream_Open(const char *name);
// The same over an image in memory that outlives the stream.
StreamFile *Stream_OpenImage(const uint8_t *image, int32_t size);
void Stream_Close(StreamFile *stream);
void Stream_CloseIfOpen();
// Tracks are always streamed.
int32_t Stream_Enabled();

const uint8_t *Stream_ChunkBlock(const StreamFile *stream, int32_t block);
// Of the open stream.
int32_t Stream_ChunkBlockIndex(int32_t chunk);
const Vec3 *Stream_ChunkCentre(int32_t chunk);
void Stream_GetChunkCentre(const StreamFile *stream, int32_t chunk, Vec3 *out);
int32_t Stream_BlockCount(const StreamFile *stream);
int32_t Stream_ChunkCount(const StreamFile *stream);
int32_t Stream_HeaderField8(const StreamFile *stream);
int32_t Stream_HeaderField12(const StreamFile *stream);
// The stream last opened and not closed, 0 when none.
StreamFile *Stream_Current();

// Whether a ".trk" image is sound: header, tables, every block and every
// chunk record it reaches with their geometry and sub-records, against
// sliceCount slices.
bool Stream_Check(const uint8_t *image, int64_t size, int32_t sliceCount, TrackCheck &check);
