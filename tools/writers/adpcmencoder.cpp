#include "tools/writers/adpcmencoder.h"

#include "audio/audio.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace writers {

namespace {

// One channel's coding of one block: its filter and shift, its 28 nibbles
// and the decoder's samples at its end.
struct BlockChoice {
    int filter = 0;
    int shift = 0;
    uint8_t nibbles[ADPCM_BLOCK_FRAMES] = {};
    int32_t s1 = 0, s2 = 0;
    double error = std::numeric_limits<double>::infinity();
};

// Codes the block with one filter and shift, each code the one that brings
// the decoder's sample nearest, from the decoder's own previous samples;
// gives up once the error passes `bound`. The decoder modelled is the
// integer form the mixer uses on processors with MMX (every x86-64): mono
// floors, stereo rounds (`rounding` 0 or 128); the floating-point form
// decodes the same codes to within a fraction of a step.
BlockChoice tryblock(const float *x, int32_t s1, int32_t s2, int filter, int shift, int32_t rounding, double bound) {
    BlockChoice c;
    c.filter = filter;
    c.shift = shift;
    const int32_t k0 = Adpcm_gK0Int[filter], k1 = Adpcm_gK1Int[filter];
    const double unit = double(1 << (ADPCM_MAX_SHIFT - shift));
    double error = 0.0;
    for (int i = 0; i < ADPCM_BLOCK_FRAMES; ++i) {
        const int32_t prediction = k0 * s1 + k1 * s2 + rounding;
        auto decoded = [&](int code) {
            return std::clamp((adpcmcodeint(code & 15, shift) + prediction) >> 8, int32_t(-32768), int32_t(32767));
        };
        // The nearest code, or the one above it where flooring lands short.
        const int near = std::clamp(int(std::floor((x[i] - prediction / 256.0) / unit)), -8, 7);
        int code = near;
        for (int other : {near + 1, near - 1})
            if (other >= -8 && other <= 7 && std::fabs(x[i] - decoded(other)) < std::fabs(x[i] - decoded(code)))
                code = other;
        const int32_t sample = decoded(code);
        const double miss = double(x[i]) - sample;
        error += miss * miss;
        if (error >= bound)
            return c;
        c.nibbles[i] = uint8_t(code & 15);
        s2 = s1;
        s1 = sample;
    }
    c.error = error;
    c.s1 = s1;
    c.s2 = s2;
    return c;
}

// The shift whose codes just reach the filter's residual from the signal's
// own previous samples: a good first guess, so that the search's bound is
// tight from the start and most other pairs give up early.
int likelyshift(const float *x, int32_t s1, int32_t s2, int filter) {
    double peak = 0.0, p1 = s1, p2 = s2;
    for (int i = 0; i < ADPCM_BLOCK_FRAMES; ++i) {
        peak = std::max(peak, std::fabs(x[i] - (Adpcm_gK0[filter] * p1 + Adpcm_gK1[filter] * p2)));
        p2 = p1;
        p1 = x[i];
    }
    int shift = ADPCM_MAX_SHIFT;
    while (shift > 0 && peak > 7.5 * double(1 << (ADPCM_MAX_SHIFT - shift)))
        --shift;
    return shift;
}

// The pair with the least error of all; the guesses are tried first.
BlockChoice bestblock(const float *x, int32_t s1, int32_t s2, int32_t rounding, int filters) {
    BlockChoice best;
    int guess[ADPCM_FILTERS] = {};
    auto tryone = [&](int filter, int shift) {
        BlockChoice c = tryblock(x, s1, s2, filter, shift, rounding, best.error);
        if (c.error < best.error)
            best = c;
    };
    for (int filter = 0; filter < filters; ++filter) {
        guess[filter] = likelyshift(x, s1, s2, filter);
        tryone(filter, guess[filter]);
    }
    for (int filter = 0; filter < filters; ++filter)
        for (int shift = 0; shift <= ADPCM_MAX_SHIFT; ++shift)
            if (shift != guess[filter])
                tryone(filter, shift);
    return best;
}

}  // namespace

std::vector<uint8_t> adpcmEncode(const int16_t *samples, size_t frames, int channels, bool standalone) {
    channels = channels == 2 ? 2 : 1;
    const size_t blocks = (frames + ADPCM_BLOCK_FRAMES - 1) / ADPCM_BLOCK_FRAMES;
    std::vector<uint8_t> out;
    out.reserve(blocks * ADPCM_BLOCK_BYTES * size_t(channels));
    int32_t s1[2] = {}, s2[2] = {};
    const int32_t rounding = channels == 2 ? 128 : 0;
    for (size_t b = 0; b < blocks; ++b) {
        BlockChoice choice[2];
        for (int ch = 0; ch < channels; ++ch) {
            float x[ADPCM_BLOCK_FRAMES] = {};
            for (size_t i = 0; i < ADPCM_BLOCK_FRAMES; ++i) {
                const size_t frame = b * ADPCM_BLOCK_FRAMES + i;
                if (frame < frames)
                    x[i] = float(samples[frame * size_t(channels) + size_t(ch)]);
            }
            choice[ch] = bestblock(x, s1[ch], s2[ch], rounding, standalone && b == 0 ? 1 : ADPCM_FILTERS);
            s1[ch] = choice[ch].s1;
            s2[ch] = choice[ch].s2;
        }
        if (channels == 1) {
            out.push_back(uint8_t(choice[0].filter << 4 | choice[0].shift));
            for (int i = 0; i < ADPCM_BLOCK_FRAMES; i += 2)
                out.push_back(uint8_t(choice[0].nibbles[i] << 4 | choice[0].nibbles[i + 1]));
        } else {
            out.push_back(uint8_t(choice[0].filter << 4 | choice[1].filter));
            out.push_back(uint8_t(choice[0].shift << 4 | choice[1].shift));
            for (int i = 0; i < ADPCM_BLOCK_FRAMES; ++i)
                out.push_back(uint8_t(choice[0].nibbles[i] << 4 | choice[1].nibbles[i]));
        }
    }
    return out;
}

}  // namespace writers
