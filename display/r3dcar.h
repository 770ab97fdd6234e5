// Car models as the car drawing walks them: the parts of a loaded model in
// the form the part drawer reads.
#pragma once

#include <cstdint>

#include "core/core.h"

// A model vertex: x, y, z in 1/256 units relative to the part origin.
struct PackedVertex {
    int16_t x, y, z;
};
static_assert(sizeof(PackedVertex) == 6);

// Polygon flags.
enum : uint8_t {
    kCarPolyTriangle = 0x01,
    kCarPolyQuad = 0x02,
    kCarPolyReversed = 0x04,
    kCarPolyTwoSided = 0x10,
};

// A polygon of a model part, as stored in the model file.
struct CarGeoPoly {
    uint8_t flags;
    uint8_t frame;  // current texture frame, added to the texture number
    uint16_t texture;  // texture number relative to the car's texture base
    uint8_t v[4];  // vertex indices; a triangle uses the first three
    uint8_t name[4];  // texture name in the car's art
};
static_assert(sizeof(CarGeoPoly) == 12);

// One part of a loaded model.
struct CarGeoPart {
    int32_t vertexCount;  // 0: an empty part
    int32_t polyCount;
    Vec3 origin;
    const PackedVertex *vertices;
    CarGeoPoly *polys;
    const Vec3 *normals;  // one per vertex, or null
    uint8_t light;  // 0 unlit, 1 lit, 2 lit with the second lighting kind
    uint8_t spare;
    uint16_t bucket;  // car bucket 0..31
    int32_t window[4];  // yaw low, yaw high, pitch low, pitch high
};

// A placement entry of a model's part set, copied into its part when the
// part is attached.
struct CarPartEntry {
    uint8_t light;
    uint8_t spare;
    uint16_t bucket;
    int32_t window[4];  // yaw low, yaw high, pitch low, pitch high
};
static_assert(sizeof(CarPartEntry) == 20);

inline constexpr int32_t kCarGeoParts = 32;

struct ShapeFile;

// A loaded model as the car texture build reads and writes it: the 32 part
// slots (null or a part with no polygons for an empty slot), the number of
// the model's first texture record and the art it was built from.
struct CarGeoModel {
    CarGeoPart *parts[kCarGeoParts];
    int32_t baseTexture;
    const ShapeFile *art;
};

// Texture frames of a polygon: flags bits 5-7, 0 counting as 1.
inline int32_t CarGeo_FrameCount(const CarGeoPoly &poly) {
    const int32_t n = poly.flags >> 5;
    return n ? n : 1;
}
