// Texture records.
#include "texture.h"

namespace {

// New corners 0..3 as old corners, by orientation; the quarter turns take
// the second row when the record's first two corners are already swapped
// (a mirrored record), so that they keep turning the same way.
constexpr int32_t kCornerOrder[5][2][4] = {
    {{1, 0, 3, 2}, {1, 0, 3, 2}}, {{3, 2, 1, 0}, {3, 2, 1, 0}}, {{3, 0, 1, 2}, {1, 2, 3, 0}},
    {{2, 3, 0, 1}, {2, 3, 0, 1}}, {{1, 2, 3, 0}, {3, 0, 1, 2}},
};

}  // namespace

const uint32_t *Texture_gPalette;
int32_t Texture_gLargeTextures;

void Texture_CopyRecord(const TextureRecord *source, TextureRecord *destination) { *destination = *source; }

void Texture_CopyOriented(const TextureRecord *source, int32_t orientation, TextureRecord *destination) {
    TextureRecord copy = *source;
    if (orientation >= 0 && orientation <= 4) {
        const int32_t *order = kCornerOrder[orientation][source->corners[1] >= source->corners[0] ? 0 : 1];
        for (int i = 0; i < 4; ++i)
            copy.corners[i] = source->corners[order[i]];
    }
    *destination = copy;
}
