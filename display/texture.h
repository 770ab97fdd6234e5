// The renderer's description of a texture: which device texture to select
// and which corner of it each polygon vertex takes. The texture loading
// fills these records; the render handlers read them.
#pragma once

#include <cstdint>

struct Hw3dTexture;
struct ShapeHeader;

struct TextureRecord {
    // The shape's header copy: its width and height scale sprite texels.
    const ShapeHeader *shape;
    // Corner index 0..3 taken by polygon vertex k: corner 0 is (0, 0), 1 is
    // (1, 0), 2 is (1, 1), 3 is (0, 1). A fresh record has 0, 1, 2, 3.
    int32_t corners[4];
    Hw3dTexture *texture;  // null: drawn untextured
    int32_t keyed;  // 1 when some texels are transparent
};
