// seeds: fedata/pc/movies/*.dct
// A movie file's picture chunks decoded as the player decodes them, and the
// whole input as one coded picture: no read or write outside the chunk, the
// token buffer or the picture, and every pair converts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/core.h"
#include "frontend/dct.h"
#include "frontend/showdct_internal.h"

namespace {

void decodeInto(const uint8_t *chunk, int32_t bytes, int32_t width, int32_t height) {
    std::vector<uint16_t> tokens(size_t(width * height));
    std::vector<uint32_t> picture(size_t(width * height / 2));
    const int32_t macroblocks = dctdecodeframe(chunk, bytes, width, height, tokens.data(), picture.data());
    if (macroblocks < 0 || macroblocks > (width / 16) * (height / 16))
        __builtin_trap();
    for (uint32_t pair : picture) {
        uint16_t left = 0, right = 0;
        if (!dctpixelpair(pair, 16, left, right))
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 22))
        return 0;
    // The chunks of a movie: the first picture gives the size.
    // The first pictures only: a whole movie decodes too slowly for a run.
    int32_t width = 0, height = 0, pictures = 0;
    for (size_t at = 0; at + 8 <= size && pictures < 3;) {
        const uint32_t chunkSize = loadle32(data + at + 4);
        if (chunkSize < 8 || chunkSize > size - at)
            break;
        const uint8_t *chunk = data + at;
        // A refused size leaves its values behind: only an accepted one is kept.
        int32_t w = 0, h = 0;
        if (chunk[0] == 'm' && chunk[1] == 'T' && chunk[2] == 'C' && chunk[3] == 'D' && width == 0 &&
            dctpicturesize(chunk, int32_t(chunkSize), w, h)) {
            width = w;
            height = h;
        }
        if (chunk[0] == 'm' && chunk[1] == 'T' && chunk[2] == 'C' && chunk[3] == 'D' && width > 0) {
            decodeInto(chunk, int32_t(chunkSize), width, height);
            ++pictures;
        }
        at += chunkSize;
    }
    // The input as a chunk of a small picture.
    std::vector<uint8_t> chunk(size_t(kDctHeaderBytes), 0);
    chunk.insert(chunk.end(), data, data + size);
    chunk[0x14] = size ? data[0] : 1;
    decodeInto(chunk.data(), int32_t(chunk.size()), 48, 32);
    return 0;
}
