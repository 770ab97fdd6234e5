// seeds:
// Frame-codec decoding of any bytes as a stream, in both output forms: no
// read outside the data or the tables, and finite, bounded samples.
#include "audio/audio.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A frame takes at least 136 bits; two more frames decode past the end.
    const size_t frames = size * 8 / 136 + 2;
    static FrameDecoder d;
    for (int integer : {0, 1}) {
        framedecoderinit(data, size, &d);
        for (size_t f = 0; f < frames && f < 4096; ++f) {
            framedecode(&d, integer);
            const float *out = frameoutput(&d);
            for (int n = 0; n < FRAME_SAMPLES; ++n) {
                const float y = integer ? out[n] - FRAME_INT_OFFSET : out[n];
                if (!std::isfinite(y) || std::fabs(y) > FRAME_OUTPUT_LIMIT)
                    __builtin_trap();
            }
        }
    }
    return 0;
}
