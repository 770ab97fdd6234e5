// Accessors of the chunk records of the track stream. A chunk record is
// {8 bytes, int16 sub-record count, int16 first slice, int16 chunk number,
// 2 bytes, four bounding points, geometry record}; a block is a group of
// chunk records {4 bytes, uint16 count, 6 bytes, int32 offsets}. Every
// sub-record carries its uint16 id at +4 and, for the ids read here, a uint16
// element count at +6 with the elements from +8.
#pragma once

#include <cstdint>

#include "trackcheck.h"

constexpr int32_t kChunkHeaderSize = 64;
constexpr int32_t kGeometryHeaderSize = 24;
constexpr int32_t kPolygonSize = 8;
constexpr int32_t kVertexSize = 6;
constexpr int32_t kPolygonArrays = 6;
constexpr int32_t kArtTableSize = 800;  // entries of a view's art table: the polygons' texture indexes

const uint8_t *Chunk_Bounds(const uint8_t *chunk);
int32_t Chunk_Number(const uint8_t *chunk);
int32_t Chunk_FirstSlice(const uint8_t *chunk);
int32_t Chunk_RecordCount(const uint8_t *chunk);
const uint8_t *Chunk_Geometry(const uint8_t *chunk);
// The first sub-record with the id; 0 when none or without sub-records.
const uint8_t *Chunk_FindRecord(const uint8_t *chunk, uint16_t id);
int32_t Block_ChunkCount(const uint8_t *block);
const uint8_t *Block_Chunk(const uint8_t *block, int32_t i);
const uint8_t *Geom_Vertices(const uint8_t *geometry);
// The six polygon arrays, one after the other behind the vertices.
void Geom_PolygonArrays(const uint8_t *geometry, const uint8_t *arrays[kPolygonArrays]);
int32_t Geom_BaseVertexCount(const uint8_t *geometry);
// Vertices of detail level 0 (far), 1 (middle), 2 (near), besides the base ones.
int32_t Geom_LevelVertexCount(const uint8_t *geometry, int32_t level);
int32_t Geom_PolygonCount(const uint8_t *geometry, int32_t array);
// The element count of a sub-record.
int32_t Rec_Count(const uint8_t *record);

// Limits a chunk record is checked against.
struct ChunkLimits {
    int32_t chunkCount;
    int32_t sliceCount;
};

// Whether the chunk record at offset at of an image of size bytes is sound:
// every sub-record, count, offset and index it holds lies inside the image
// and inside the tables it names.
// Object definitions and instances (chunk sub-records 8 and 7, 18, 19, and
// the collection's entries 8 and 7) checked in an image; owner and number
// name their holder in the message.
bool Rec_CheckDefinitions(const ImageSpan &image, const uint8_t *record, const char *owner, int32_t number,
                          TrackCheck &check);
bool Rec_CheckInstances(const ImageSpan &image, const uint8_t *record, int32_t definitions, int32_t knockables,
                        const char *owner, int32_t number, TrackCheck &check);

bool Chunk_Check(const uint8_t *image, int64_t size, int64_t at, const ChunkLimits &limits, TrackCheck &check);
