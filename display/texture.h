// Texture records: which card texture a polygon selects and which corner of
// the texture each of its vertices takes.
#pragma once

#include <cstdint>

struct Hw3dTexture;
struct ShapeHeader;

// Corner index k gives a vertex the texture coordinates (0, 0), (1, 0),
// (1, 1), (0, 1) for k = 0, 1, 2, 3.
struct TextureRecord {
    const ShapeHeader *shape;  // the copy of the shape's header
    int32_t corner[4];  // corner taken by polygon vertices 0..3; fresh: 0, 1, 2, 3
    Hw3dTexture *texture;  // 0: drawn untextured
    int32_t keyed;  // 1 when the texture has transparent texels
};

void Texture_CopyRecord(const TextureRecord *source, TextureRecord *destination);

// Copies a record and reorders its corners: 0 mirrors left to right, 1 top
// to bottom, 2 and 4 turn a quarter either way, 3 half a turn; orientations
// above 4 copy unchanged. source and destination may be the same record.
void Texture_CopyOriented(const TextureRecord *source, int32_t orientation, TextureRecord *destination);
