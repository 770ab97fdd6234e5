/*
 * Turns a coded bit stream into frames of 432 samples. framedecoderinit comes first and fills the
 * bit reader and the gain table; each framedecode then reads the coefficient targets, builds the
 * excitation of four subframes in the decoder's buffer and filters it in place. Pending bits,
 * excitation history, reflection coefficients and the last 12 outputs carry over in FrameDecoder,
 * so frames must be decoded in stream order.
 */
#include "framedec.h"

#include <algorithm>
#include <array>
#include <cstring>

// Entries 32 + i and 32 - i are opposite in sign. Every magnitude is below 1, which an all-pole
// filter built from reflection coefficients needs to be stable.
const float Frame_gReflection[64] = {
    0.0f,       -0.996776f, -0.990327f, -0.983879f, -0.977431f, -0.970982f, -0.964534f, -0.958085f,
    -0.951637f, -0.930754f, -0.904960f, -0.879167f, -0.853373f, -0.827579f, -0.801786f, -0.775992f,
    -0.750198f, -0.724405f, -0.698611f, -0.670635f, -0.619048f, -0.567460f, -0.515873f, -0.464286f,
    -0.412698f, -0.361111f, -0.309524f, -0.257937f, -0.206349f, -0.154762f, -0.103175f, -0.051587f,
    0.0f,       0.051587f,  0.103175f,  0.154762f,  0.206349f,  0.257937f,  0.309524f,  0.361111f,
    0.412698f,  0.464286f,  0.515873f,  0.567460f,  0.619048f,  0.670635f,  0.698611f,  0.724405f,
    0.750198f,  0.775992f,  0.801786f,  0.827579f,  0.853373f,  0.879167f,  0.904960f,  0.930754f,
    0.951637f,  0.958085f,  0.964534f,  0.970982f,  0.977431f,  0.983879f,  0.990327f,  0.996776f,
};

namespace {

// Half-band interpolator taps at distances 1, 3 and 5.
constexpr float kHalfBand1 = 0.59738597f, kHalfBand3 = 0.11459156f, kHalfBand5 = 0.01803268f;
// An escape's magnitude stops growing here; damaged data may hold any run.
constexpr int kMaxEscape = 65535;

// The variable-length code as tables of what the next 8 pending bits (first
// read in bit 0) start with, one per state.
struct Symbol {
    FrameSymbolKind kind;
    int8_t value;
    // Bits to consume, sign included. The longest code has 8 bits, so one peeked byte always holds
    // a whole code.
    uint8_t length;
};
using SymbolTable = std::array<Symbol, 256>;

// Tries the code words against each byte, bit 0 first. For 110s, a byte ending in binary 1011
// gives +2 and one ending in 0011 gives -2, both with length 4.
template <size_t N>
constexpr SymbolTable makesymbols(const FrameCodeWord (&words)[N]) {
    SymbolTable table{};
    for (unsigned peek = 0; peek < 256; ++peek)
        for (const FrameCodeWord &w : words) {
            int length = 0;
            bool match = true;
            int sign = 1;
            for (; w.bits[length]; ++length) {
                const unsigned bit = (peek >> length) & 1;
                if (w.bits[length] == 's')
                    sign = bit ? 1 : -1;
                else if (unsigned(w.bits[length] - '0') != bit)
                    match = false;
            }
            if (match) {
                table[peek] = Symbol{w.kind, int8_t(w.magnitude * sign), uint8_t(length)};
                break;
            }
        }
    return table;
}

constexpr SymbolTable kSymbols[2] = {makesymbols(Frame_gCodeState0), makesymbols(Frame_gCodeState1)};

// Leaves 8 to 15 pending bits. At the end of the data it feeds zeros without moving next, so null
// data works too.
void refill(FrameBitReader &r) {
    while (r.count < 8) {
        const uint32_t byte = r.next < r.end ? *r.next++ : 0;
        r.buffer |= byte << r.count;
        r.count += 8;
    }
}

uint32_t peek8(const FrameBitReader &r) { return r.buffer & 0xFF; }

// n must not exceed 8: count is only sure to be 8, and a larger n could wrap it below zero.
void consume(FrameBitReader &r, int n) {
    r.buffer >>= n;
    r.count -= uint32_t(n);
    refill(r);
}

uint32_t readbits(FrameBitReader &r, int n) {
    const uint32_t value = r.buffer & ((1u << n) - 1);
    consume(r, n);
    return value;
}

// The values of one subframe at positions first, first + step, ... < 108.
void readsimple(FrameBitReader &r, float *v, int first, int step) {
    for (int p = first; p < FRAME_SUBFRAME; p += step) {
        const uint32_t bits = peek8(r);
        if (!(bits & 1)) {
            v[p] = 0.0f;
            consume(r, 1);
        } else {
            // Bits 1, 1 give 2 and bits 1, 0 give -2; a single 0 bit gives zero.
            v[p] = (bits & 2) ? 2.0f : -2.0f;
            consume(r, 2);
        }
    }
}

// Bits 1, 1, 0, 1 give 7 + 2 = 9 with a positive sign. Past the end of the data the zero bits stop
// the loop.
int readescape(FrameBitReader &r) {
    int h = FRAME_ESCAPE_BASE;
    while (readbits(r, 1))
        h = std::min(h + 1, kMaxEscape);
    return readbits(r, 1) ? h : -h;
}

void readvariable(FrameBitReader &r, float *v, int first, int step) {
    int state = 0;
    for (int p = first; p < FRAME_SUBFRAME;) {
        const Symbol s = kSymbols[state][peek8(r)];
        consume(r, s.length);
        if (s.kind == FRAME_ZERORUN) {
            // A run covers 7 to 70 coded positions and is cut at the subframe's end; with step 2
            // it passes over every other position.
            int zeros = int(readbits(r, FRAME_RUN_BITS)) + FRAME_RUN_BASE;
            for (; zeros > 0 && p < FRAME_SUBFRAME; --zeros, p += step)
                v[p] = 0.0f;
            state = 0;
            continue;
        }
        const int value = s.kind == FRAME_ESCAPE ? readescape(r) : s.value;
        v[p] = float(value);
        p += step;
        // An escape or a magnitude of 2 or more selects the second table for the next symbol.
        state = (s.kind == FRAME_ESCAPE || value >= 2 || value <= -2) ? 1 : 0;
    }
}

// The excitation of subframe i into the frame part of the buffer.
void decodesubframe(FrameDecoder *d, int i, bool variable) {
    FrameBitReader &r = d->bits;
    // The fields must be read in stream order. The period is 108 to 363, never shorter than a
    // subframe, so the predictor reads only samples finished before this subframe.
    const int period = int(readbits(r, 8)) + FRAME_MIN_PERIOD;
    const float pitchgain = float(readbits(r, 4)) / 15.0f;
    float gain = d->gain[readbits(r, 6)];

    float v[FRAME_SUBFRAME] = {};
    int first = 0, step = 1;
    // At full rate no flag is read, and this default skips the interpolation.
    bool sparse = true;
    if (d->halfRateAllowed) {
        first = int(readbits(r, 1));
        sparse = readbits(r, 1) != 0;
        step = 2;
    }
    if (variable)
        readvariable(r, v, first, step);
    else
        readsimple(r, v, first, step);
    if (!sparse) {
        frameinterpolate(v, first);
        gain *= 0.5f;
    }

    float *x = d->buffer + FRAME_HISTORY + i * FRAME_SUBFRAME;
    const int reach = FRAME_HISTORY + i * FRAME_SUBFRAME;  // samples before x
    for (int n = 0; n < FRAME_SUBFRAME; ++n) {
        // In subframe 0 a period of 363 asks for sample -363, before the 324 kept ones, and gets
        // 0.
        const float past = n - period >= -reach ? x[n - period] : 0.0f;
        x[n] = frameexcite(pitchgain, past, gain, v[n]);
    }
}

// Runs the frame's excitation through the synthesis filter in place.
void synthesize(FrameDecoder *d, const float target[FRAME_ORDER]) {
    float a[4][FRAME_ORDER];
    framecoefficientsets(d->reflection, target, a);
    // The 12 previous outputs stand in front, so y + n is always the 12 outputs before sample n,
    // even at the frame's start.
    float y[FRAME_ORDER + FRAME_SAMPLES];
    std::memcpy(y, d->recent, sizeof d->recent);
    const float *x = frameoutput(d);
    for (int set = 0; set < 4; ++set) {
        const float *coefficients = a[set];
        // The sets cover samples 0-11, 12-23, 24-35 and 36-431.
        const int stop = set < 3 ? (set + 1) * FRAME_SET_SAMPLES : FRAME_SAMPLES;
        for (int n = set * FRAME_SET_SAMPLES; n < stop; ++n)
            y[FRAME_ORDER + n] = framesynthstep(x[n], coefficients, y + n);
    }
    std::memcpy(d->recent, y + FRAME_SAMPLES, sizeof d->recent);
    std::memcpy(frameoutput(d), y + FRAME_ORDER, FRAME_SAMPLES * sizeof(float));
}

}  // namespace

// With g = 0 and r = 0 the table starts at 8 and grows by 1.04 per entry: 8, 8.32 and so on.
void framegaintable(int g, int r, float gain[FRAME_GAINS]) {
    const float ratio = float(r & 63) * 0.001f + 1.04f;
    gain[0] = float((g & 15) + 1) * 8.0f;
    for (int i = 1; i < FRAME_GAINS; ++i)
        gain[i] = gain[i - 1] * ratio;
}

void framecoefficientsets(float reflection[FRAME_ORDER], const float target[FRAME_ORDER], float a[4][FRAME_ORDER]) {
    float step[FRAME_ORDER];
    // Going from 0 to 0.4, the four sets use 0.1, 0.2, 0.3 and 0.4.
    for (int j = 0; j < FRAME_ORDER; ++j)
        step[j] = (target[j] - reflection[j]) * 0.25f;
    for (int set = 0; set < 4; ++set) {
        for (int j = 0; j < FRAME_ORDER; ++j)
            reflection[j] += step[j];
        framestepup(reflection, a[set]);
    }
}

void framestepup(const float k[FRAME_ORDER], float a[FRAME_ORDER]) {
    for (int m = 0; m < FRAME_ORDER; ++m) {
        float old[FRAME_ORDER];
        // Each new value needs two old ones, so the copy is required. For k = 0.5, 0.2 the first
        // pass gives 0.5 and the second 0.5 + 0.2 * 0.5 = 0.6 and 0.2.
        std::copy(a, a + m, old);
        for (int i = 0; i < m; ++i)
            a[i] = old[i] + k[m] * old[m - 1 - i];
        a[m] = k[m];
    }
}

void frameinterpolate(float v[FRAME_SUBFRAME], int m) {
    constexpr int kGuard = 5;
    // Five zeros on each side let the widest taps reach past both ends of the subframe.
    float padded[kGuard + FRAME_SUBFRAME + kGuard] = {};
    for (int p = m & 1; p < FRAME_SUBFRAME; p += 2)
        padded[kGuard + p] = v[p];
    const float *w = padded + kGuard;
    for (int p = 1 - (m & 1); p < FRAME_SUBFRAME; p += 2)
        v[p] = kHalfBand1 * (w[p - 1] + w[p + 1]) - kHalfBand3 * (w[p - 3] + w[p + 3]) +
               kHalfBand5 * (w[p - 5] + w[p + 5]);
}

void framedecoderinit(const uint8_t *data, size_t size, FrameDecoder *d) {
    std::memset(d, 0, sizeof *d);
    d->bits.next = data;
    d->bits.end = data ? data + size : nullptr;
    // The reader must hold 8 bits before the first readbits.
    refill(d->bits);
    d->halfRateAllowed = uint8_t(readbits(d->bits, 1));
    // Gives 17 to 32, so a first index of 32 or more never selects the variable-length code.
    d->threshold = uint8_t(32 - readbits(d->bits, 4));
    const int g = int(readbits(d->bits, 4));
    const int r = int(readbits(d->bits, 6));
    framegaintable(g, r, d->gain);
}

void framedecode(FrameDecoder *d, int integerOutput) {
    FrameBitReader &r = d->bits;
    float target[FRAME_ORDER];
    const uint32_t first = readbits(r, 6);
    target[0] = Frame_gReflection[first];
    for (int j = 1; j < 4; ++j)
        target[j] = Frame_gReflection[readbits(r, 6)];
    for (int j = 4; j < FRAME_ORDER; ++j)
        target[j] = Frame_gReflection[FRAME_TABLE5_BASE + readbits(r, 5)];
    const bool variable = first < d->threshold;

    for (int i = 0; i < FRAME_SUBFRAMES; ++i)
        decodesubframe(d, i, variable);
    // The frame's last 324 excitation samples are the next frame's history.
    std::memcpy(d->buffer, d->buffer + FRAME_SAMPLES, FRAME_HISTORY * sizeof(float));
    // Must follow the history copy, because the filter overwrites the excitation with its output.
    synthesize(d, target);
    if (integerOutput) {
        // Added after the filter has saved its state, so the offset never feeds back. An output of
        // 100.3 becomes 12583012, which frameint16 turns into 100.
        float *out = frameoutput(d);
        for (int n = 0; n < FRAME_SAMPLES; ++n)
            out[n] += FRAME_INT_OFFSET;
    }
}

// The clamp keeps to the reader's limit: asking for 12 bits reads 8.
uint32_t framebits(FrameDecoder *d, int n) { return readbits(d->bits, std::clamp(n, 0, 8)); }

void frameskip(FrameDecoder *d, int n) { consume(d->bits, std::clamp(n, 0, 8)); }
