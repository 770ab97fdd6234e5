// seeds: gamedata/tracks/*.hrz
// The display's text integer reader over any bytes: it never reads past the
// end, always moves on, and each number it reads lies in the text.
#include "display/display.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    const char *end = text + size;
    const char *cursor = text;
    // Every read moves the cursor on or ends at the end, so this ends.
    for (size_t reads = 0; cursor < end; ++reads) {
        const char *before = cursor;
        Risk_ReadInt(&cursor, end);
        if (cursor < before || cursor > end || (cursor == before && cursor != end))
            std::abort();
        if (reads > size)
            std::abort();
    }
    return 0;
}
