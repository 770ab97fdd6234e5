// seeds:
// Codec-7 decoding of any bytes, in every form, from the start and from a
// seek: no read outside the data or the tables, and bounded samples.
#include "audio/audio.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

// Filter 2's impulse response sums to less than 67 in magnitude.
constexpr float kBound = 32768.0f * 67.0f;

void decodeall(const uint8_t *data, size_t size, int channels, bool integer, int32_t seekTo) {
    const int32_t frames = int32_t(size / size_t(ADPCM_BLOCK_BYTES * channels) + 2) * ADPCM_BLOCK_FRAMES;
    std::vector<float> real(size_t(frames * channels));
    std::vector<int16_t> fixed(size_t(frames * channels));
    AdpcmDecoder d;
    adpcmdecoderinit(data, size, &d);
    const int32_t start = adpcmseek(&d, data, seekTo, channels);
    if (start > seekTo || start % ADPCM_BLOCK_FRAMES != 0)
        __builtin_trap();
    d.frames = frames;
    d.out = real.data();
    d.outint = fixed.data();
    adpcmdecode(&d, channels, integer);
    for (float v : real)
        if (!std::isfinite(v) || std::fabs(v) > kBound)
            __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const int32_t seekTo = size ? int32_t(data[0]) * 7 : 0;
    for (int channels : {1, 2})
        for (bool integer : {false, true}) {
            decodeall(data, size, channels, integer, 0);
            decodeall(data, size, channels, integer, seekTo);
        }
    return 0;
}
