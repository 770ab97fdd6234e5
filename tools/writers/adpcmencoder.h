// Encoder of codec 7, the 28-sample 4-bit adaptive differential coding: for
// each block and channel it tries every prediction filter and shift against
// the decoder's own arithmetic and keeps the pair with the least error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace writers {

// Codes `frames` frames of 16-bit samples (interleaved left, right when
// channels is 2) as whole blocks; the last block is padded with silence.
// With standalone, the first block uses no prediction, so the coding decodes
// the same after any other (a stream section that may follow any section).
std::vector<uint8_t> adpcmEncode(const int16_t *samples, size_t frames, int channels, bool standalone = false);

}  // namespace writers
