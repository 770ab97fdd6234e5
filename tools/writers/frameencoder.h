// Encoder of codecs 8 and 9, the frame codec: a linear-prediction coder that
// writes what the game's frame decoder reads.
//
// Per frame of 432 samples: reflection coefficients by autocorrelation of a
// windowed stretch around the frame and the Levinson recursion, quantised to
// the decoder's tables. Per subframe of 108 samples: a pitch lag and gain
// from an open-loop search on the residual refined against the decoder's
// synthesis, then the excitation values and gain chosen by analysis through
// synthesis (each value the one that brings the decoder's output nearest the
// signal), the gain by least error plus a price on the bits. The gain table
// of the stream header is fitted to the signal's residual levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace writers {

struct FrameEncodeOptions {
    // Half rate: 54 coded values per subframe, the rest interpolated or
    // left zero, whichever serves the subframe better.
    bool halfRate = false;
    // The header's t: frames whose first coefficient index lies below 32 - t
    // use the variable-length code, the others the 0/+-2 code.
    int threshold = 0;
    // Typical size of a coded excitation value: larger codes the signal
    // finer and costs more bits.
    float level = 1.5f;
};

// Codes `count` 16-bit mono samples as a stream header and whole frames; the
// last frame is padded with silence.
std::vector<uint8_t> frameEncode(const int16_t *samples, size_t count, const FrameEncodeOptions &options = {});

// Frames a stream of `count` samples holds.
inline size_t frameCount(size_t count) { return (count + 431) / 432; }

}  // namespace writers
