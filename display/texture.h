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

void Texture_CopyRecord(const TextureRecord *source, TextureRecord *destination);

// Copies a record and reorders its corners: 0 mirrors left to right, 1 top
// to bottom, 2 and 4 turn a quarter either way, 3 half a turn; orientations
// above 4 copy unchanged. source and destination may be the same record.
void Texture_CopyOriented(const TextureRecord *source, int32_t orientation, TextureRecord *destination);

// Conversion switches the loaders set before they load: the palette of
// 8-bit shapes (256 entries {blue, green, red, x}; set by the track world to
// its art's "!pal") and large textures (sides up to 128, raised while the
// track world loads its art).
extern const uint32_t *Texture_gPalette;
extern int32_t Texture_gLargeTextures;
