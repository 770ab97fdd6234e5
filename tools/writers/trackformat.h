// Writers of the track files: the collection ".col" ("COLL" version 11:
// texture records, the slice ring, whole-track objects), the stream ".trk"
// ("TRAC" version 22: blocks of chunk records with their geometry and
// sub-records) and the draw depths ".dis", from records laid out in memory.
//
// Polygon vertex bytes v0..v3 of every polygon written by our builder go
// front-right, front-left, back-left, back-right as seen from the side
// that faces the viewer (for ground: from above, forward being the
// direction of travel); the display draws them in the order v1, v0, v3, v2,
// which takes the texture corners (0, 0), (1, 0), (1, 1), (0, 1), so a
// texture's top row lies forward and its left column on the left.
#pragma once

#include <cstdint>
#include <vector>

namespace writers {

using Bytes = std::vector<uint8_t>;

struct SliceSpec {
    int32_t x = 0, y = 0, z = 0;  // centre, 16.16
    int8_t up[3] = {0, 127, 0}, forward[3] = {0, 0, 127}, right[3] = {127, 0, 0};
    uint16_t chunk = 0;
    uint16_t laneMask = 0;  // open lanes 0..13
    uint16_t leftHalfWidth = 0, rightHalfWidth = 0;  // 1/256 units
    uint8_t sideFlags = 0;  // high nibble left, low nibble right: 1 walled, 2 covered
    uint8_t laneCounts = 0;  // high nibble left lanes, low nibble right lanes
    uint8_t leftLaneWidth = 0, rightLaneWidth = 0;  // 0.5 units
};

struct TextureRecordSpec {
    uint16_t firstArt = 0;  // art record (shape index) of the texture's first frame
    uint8_t drawFlags = 0;  // 0x04 animated, 0x10 / 0x40 blend codes, 0x20 second polygon operation
    uint8_t orientation = 0;  // 0x10 / 0x40 mirrors, 0x02 / 0x04 / 0x08 rotations
    uint8_t frames = 0;
    uint8_t ticksPerFrame = 0;
};

// An entry of the collection or a chunk sub-record: its id and element count,
// then the elements.
struct RecordSpec {
    uint16_t id = 0;
    uint16_t count = 0;
    Bytes elements;
};

RecordSpec textureEntry(const std::vector<TextureRecordSpec> &textures);
RecordSpec sliceEntry(const std::vector<SliceSpec> &slices);
// The collection: header, offset table, entries in the order given.
Bytes colFile(const std::vector<RecordSpec> &entries);

struct Vertex16 {
    int16_t x = 0, y = 0, z = 0;  // 1/256 units from a chunk centre
};

struct PolygonSpec {
    uint16_t texture = 0;  // index of the texture record
    uint16_t light = 0;  // corner levels 0..7 of v0..v3 in bits 13-15, 10-12, 7-9, 4-6
    uint8_t v[4] = {};
};

// The light word with one level for every corner.
uint16_t polygonLight(int level);
uint16_t polygonLight(int v0, int v1, int v2, int v3);

struct SliceRecordSpec {
    uint16_t firstPolygon = 0;  // in polygon array 4
    uint8_t polygonCount = 0;
    uint8_t musicSection = 0;
    int16_t alternativeA = -1, alternativeB = -1;
};

struct SurfaceSpec {
    uint8_t descriptor = 0;
    uint8_t groundKind = 1;  // low 6 bits 0: no drivable ground (a wall); 14: passed over
};

// Unit normal and forward of a road polygon, 32767 = 1.0.
struct SurfaceDescSpec {
    int16_t normal[3] = {0, 32767, 0};
    int16_t forward[3] = {0, 0, 32767};
};

struct ObjectDefinitionSpec {
    std::vector<Vertex16> vertices;  // from the instance's position
    std::vector<PolygonSpec> polygons;
};

struct ObjectInstanceSpec {
    uint8_t kind = 1;  // 1 static
    uint8_t definition = 0;
    int32_t x = 0, y = 0, z = 0;  // 16.16
    Bytes data;  // what the kind adds
};

// A road-side strip point (sub-record 9): a chunk vertex, a slice from the
// chunk's first, the face that starts here (255 none) and the road polygon
// (array 4) whose light it takes.
struct StripSpec {
    uint8_t vertex = 0, slice = 0, face = 255, polygon = 0;
};

// A small object that falls over when a car hits it (sub-record 11).
struct KnockableSpec {
    int32_t x = 0, y = 0, z = 0;  // 16.16
    int16_t collision = 0;  // handed to the collision code
    uint16_t object = 0;  // its entry of the object-state table, 0..255
    uint8_t kind = 2;  // 2 knockable
};

// A sound the chunk plays while it is seen (sub-record 17).
struct AmbientSpec {
    int32_t x = 0, y = 0, z = 0;  // 16.16
    uint16_t sound = 0;
    int16_t kind = 0;  // 1 one-shot, else looped
};

RecordSpec visibleListRecord(const std::vector<int16_t> &chunks);
RecordSpec stripRecord(const std::vector<StripSpec> &strips);
RecordSpec knockableRecord(const std::vector<KnockableSpec> &objects);
RecordSpec ambientRecord(const AmbientSpec &emitter);
RecordSpec surfaceRecord(const std::vector<SurfaceSpec> &surfaces);
RecordSpec sliceRecords(const std::vector<SliceRecordSpec> &slices);
RecordSpec surfaceDescRecord(const std::vector<SurfaceDescSpec> &descriptors);
RecordSpec definitionRecord(uint16_t id, const std::vector<ObjectDefinitionSpec> &definitions);
RecordSpec instanceRecord(uint16_t id, const std::vector<ObjectInstanceSpec> &instances);

struct ChunkSpec {
    int16_t number = 0;
    int16_t firstSlice = 0;
    int32_t bounds[4][3] = {};  // bounding points for the view test, 16.16
    uint16_t baseVertices = 0;  // relative to the following chunk's centre
    uint16_t levelVertices[3] = {};  // far, middle, near: prefixes of the others
    std::vector<Vertex16> vertices;  // base vertices, then the near level's
    std::vector<PolygonSpec> polygons[6];  // far 0, 1; middle 2, 3; near 4 (ground), 5
    std::vector<RecordSpec> records;
};

Bytes chunkRecord(const ChunkSpec &chunk);

struct StreamSpec {
    int32_t header8 = 0, header12 = 0;
    std::vector<int32_t> centres;  // x, y, z of each chunk, 16.16
    std::vector<std::vector<ChunkSpec>> blocks;  // the chunk records of each block
};

// The stream: header, block offsets, chunk centres, the block of each
// chunk (from the blocks' chunk numbers), then the blocks.
Bytes trkFile(const StreamSpec &stream);

// Draw depths: the forward byte of every slice, then the backward bytes.
Bytes disFile(const std::vector<uint8_t> &forward, const std::vector<uint8_t> &backward);

}  // namespace writers
