// Codecs 8 and 9: the library's frame codec, a linear-prediction coder.
//
// The coded data is a bit stream read least significant bit first: a 15-bit
// stream header (half-rate flag, excitation-coding threshold, gain table),
// then frames of 432 samples. Each frame carries 12 reflection coefficients
// as table indexes and four subframes of 108 samples, each with a pitch lag
// and gain, an excitation gain and excitation values in one of two codes.
// The decoder rebuilds the excitation (long-term predictor plus the scaled
// values, optionally at half rate through a half-band interpolator) and runs
// it through a 12th-order all-pole filter whose reflection coefficients move
// from the previous frame's to the new ones over the first 36 samples.
//
// Damaged data decodes to bounded samples: bits past the end of the data
// read as 0, a pitch period reaching before the kept history reads zeros,
// and the excitation and the filter output are held within fixed bounds.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

constexpr int FRAME_SAMPLES = 432;
constexpr int FRAME_SUBFRAMES = 4;
constexpr int FRAME_SUBFRAME = 108;
constexpr int FRAME_HISTORY = 324;  // excitation samples kept for the pitch predictor
constexpr int FRAME_ORDER = 12;
constexpr int FRAME_MIN_PERIOD = 108;  // pitch period = lag + 108
constexpr int FRAME_GAINS = 64;
constexpr int FRAME_HEADER_BITS = 15;
// Index of the 5-bit coefficient table's first entry in the 6-bit table.
constexpr int FRAME_TABLE5_BASE = 16;
// Added to every output sample by an integer-output decode: the low mantissa
// bits of the single-precision sum then hold the rounded integer.
constexpr float FRAME_INT_OFFSET = 12582912.0f;
// The bounds that keep damaged data finite: far above any sound a coder can
// produce from 16-bit samples, below where the integer trick breaks.
constexpr float FRAME_OUTPUT_LIMIT = 1048576.0f;
constexpr float FRAME_EXCITATION_LIMIT = 16777216.0f;

// The 6-bit reflection coefficient table; the 5-bit table is its entries
// 16..47.
extern const float Frame_gReflection[64];

// The variable-length excitation code, per state: bits in reading order,
// where 's' is a sign bit (1 for the positive value); a value code without
// a sign bit stands for its signed magnitude.
enum FrameSymbolKind : uint8_t { FRAME_VALUE, FRAME_ESCAPE, FRAME_ZERORUN };
struct FrameCodeWord {
    const char *bits;
    FrameSymbolKind kind;
    int8_t magnitude;
};
inline constexpr FrameCodeWord Frame_gCodeState0[] = {
    {"00", FRAME_VALUE, 0},         {"01", FRAME_VALUE, -1},      {"10", FRAME_VALUE, 1},
    {"110s", FRAME_VALUE, 2},       {"1110s", FRAME_VALUE, 3},    {"11110s", FRAME_VALUE, 4},
    {"111110s", FRAME_VALUE, 5},    {"1111110s", FRAME_VALUE, 6}, {"11111110", FRAME_ESCAPE, 0},
    {"11111111", FRAME_ZERORUN, 0},
};
inline constexpr FrameCodeWord Frame_gCodeState1[] = {
    {"00", FRAME_VALUE, 0},      {"01s", FRAME_VALUE, 1},      {"10s", FRAME_VALUE, 2},
    {"110s", FRAME_VALUE, 3},    {"1110s", FRAME_VALUE, 4},    {"11110s", FRAME_VALUE, 5},
    {"111110s", FRAME_VALUE, 6}, {"1111110", FRAME_ESCAPE, 0}, {"1111111", FRAME_ZERORUN, 0},
};
// An escape stands for 7 plus the count of 1 bits after it (ended by a 0),
// then a sign bit; a zero run for 7 plus the next 6 bits of zeros.
constexpr int FRAME_ESCAPE_BASE = 7;
constexpr int FRAME_RUN_BASE = 7;
constexpr int FRAME_RUN_BITS = 6;

// Bits are taken least significant first; `buffer` holds `count` (at least
// 8) pending bits, the first to be read in bit 0.
struct FrameBitReader {
    const uint8_t *next;
    const uint8_t *end;
    uint32_t buffer;
    uint32_t count;
};

struct FrameDecoder {
    FrameBitReader bits;
    uint8_t halfRateAllowed;  // each subframe carries a phase and a sparse flag
    uint8_t threshold;  // frames whose first index is below use the variable-length code
    float gain[FRAME_GAINS];
    float reflection[FRAME_ORDER];  // current coefficients
    float recent[FRAME_ORDER];  // last outputs of the synthesis filter, oldest first
    // The excitation history followed by the current frame; after a decode
    // the frame part holds the frame's output (see frameoutput).
    float buffer[FRAME_HISTORY + FRAME_SAMPLES];
};

// Reads the stream header from coded data of `size` bytes and clears the
// coefficients, the filter and the history.
void framedecoderinit(const uint8_t *data, size_t size, FrameDecoder *d);
// Decodes the next frame into the 432 samples at frameoutput(d): floats on
// the 16-bit scale, or with integerOutput each plus FRAME_INT_OFFSET, to be
// read with frameint16.
void framedecode(FrameDecoder *d, int integerOutput);
inline float *frameoutput(FrameDecoder *d) { return d->buffer + FRAME_HISTORY; }
inline const float *frameoutput(const FrameDecoder *d) { return d->buffer + FRAME_HISTORY; }

// The 16-bit sample of an integer-output value, clamped.
inline int16_t frameint16(float v) {
    const int32_t y = int32_t(std::bit_cast<uint32_t>(v) & 0x7FFFFF) - 0x400000;
    return int16_t(y < -32768 ? -32768 : y > 32767 ? 32767 : y);
}

// Read or skip n bits, n at most 8.
uint32_t framebits(FrameDecoder *d, int n);
void frameskip(FrameDecoder *d, int n);

// Shared with the encoder, so that it models the decoder exactly:
// the gain table of header fields g (4 bits) and r (6 bits);
void framegaintable(int g, int r, float gain[FRAME_GAINS]);
// the direct-form coefficients of reflection coefficients k (step-up);
void framestepup(const float k[FRAME_ORDER], float a[FRAME_ORDER]);
// the half-band interpolation of a subframe whose values stand at phase m
// (positions m, m + 2, ...): fills the other positions.
void frameinterpolate(float v[FRAME_SUBFRAME], int m);
// the four coefficient sets of a frame: the reflection coefficients step a
// quarter of the way to the new ones before each set (updating `reflection`),
// and set j serves the frame's samples from framesetstart(j) on;
void framecoefficientsets(float reflection[FRAME_ORDER], const float target[FRAME_ORDER], float a[4][FRAME_ORDER]);
constexpr int FRAME_SET_SAMPLES = 12;  // samples of each of the first three sets
inline int framesetof(int n) { return n < 3 * FRAME_SET_SAMPLES ? n / FRAME_SET_SAMPLES : 3; }
// one excitation sample: the pitch part plus the scaled value, bounded;
inline float frameexcite(float pitchgain, float past, float gain, float v) {
    const float x = pitchgain * past + gain * v;
    return x < -FRAME_EXCITATION_LIMIT  ? -FRAME_EXCITATION_LIMIT
           : x > FRAME_EXCITATION_LIMIT ? FRAME_EXCITATION_LIMIT
                                        : x;
}
// one output sample of the synthesis filter: x - sum a[i] y[n-1-i], where
// recent[11 - i] holds y[n-1-i]; bounded.
inline float framesynthstep(float x, const float a[FRAME_ORDER], const float *recent) {
    float y = x;
#pragma GCC unroll 12
    for (int i = 0; i < FRAME_ORDER; ++i)
        y -= a[i] * recent[FRAME_ORDER - 1 - i];
    return y < -FRAME_OUTPUT_LIMIT ? -FRAME_OUTPUT_LIMIT : y > FRAME_OUTPUT_LIMIT ? FRAME_OUTPUT_LIMIT : y;
}
