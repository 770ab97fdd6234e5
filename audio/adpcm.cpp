/*
 * Decodes blocks of 28 samples to float or 16-bit output through one block loop, decodeblocks,
 * instantiated for each sample type. For every block takeblock supplies the bytes, a channel
 * object is built from the header nibbles and the decoder's saved samples, and the mono or stereo
 * routine feeds the codes to next() and stores the samples back. Prediction runs on from block to
 * block, so blocks have to be decoded in order. Code values come from a table computed at compile
 * time.
 */
#include "adpcm.h"

#include <algorithm>
#include <array>
#include <cstring>

const float Adpcm_gK0[ADPCM_FILTERS] = {0.0f, 0.9375f, 1.796875f, 1.53125f};
const float Adpcm_gK1[ADPCM_FILTERS] = {0.0f, 0.0f, -0.8125f, -0.859375f};
// Each entry is exactly 256 times its float counterpart, as in 460 = 1.796875 x 256, so a change
// to one table needs the same change in the other.
const int32_t Adpcm_gK0Int[ADPCM_FILTERS] = {0, 240, 460, 392};
const int32_t Adpcm_gK1Int[ADPCM_FILTERS] = {0, 0, -208, -220};

namespace {

constexpr int kShifts = ADPCM_MAX_SHIFT + 1;

// One row per shift, one entry per nibble 0..15 (read as -8..7).
struct CodeTables {
    float real[kShifts][16];
    int32_t fixed[kShifts][16];
};

constexpr CodeTables makecodetables() {
    CodeTables t{};
    for (int s = 0; s < kShifts; ++s)
        for (int nibble = 0; nibble < 16; ++nibble) {
            const int32_t c = nibble < 8 ? nibble : nibble - 16;
            // 4096 is 2 to the 12th and s stops at 12, so the shift drops no bits: code 5 at shift
            // 3 gives 20480 >> 3 = 2560, and code -1 at shift 12 gives -1.
            const int32_t value = (c * 4096) >> s;
            t.real[s][nibble] = float(value);
            t.fixed[s][nibble] = value * 256;
        }
    return t;
}

constexpr CodeTables kCodes = makecodetables();

// Only the upper bound is tested here and in clampfilter, because the arguments are nibbles,
// 0..15, and cannot be negative.
int clampshift(int s) { return s > ADPCM_MAX_SHIFT ? ADPCM_MAX_SHIFT : s; }
int clampfilter(int f) { return f < ADPCM_FILTERS ? f : 0; }

// The next block's bytes: in place when the whole block lies inside the
// data, else the part that does followed by zeros.
const uint8_t *takeblock(AdpcmDecoder *d, size_t bytes, uint8_t *spare) {
    const size_t left = d->in < d->end ? size_t(d->end - d->in) : 0;
    const uint8_t *block = d->in;
    if (left < bytes) {
        std::memset(spare, 0, bytes);
        // With null data `in` is null, and memcpy must not be given a null pointer even for zero
        // bytes.
        if (left)
            std::memcpy(spare, d->in, left);
        block = spare;
        // From here on every block is all zeros: filter 0 and code 0, which decodes to silence.
        d->in = d->end;
    } else {
        d->in += bytes;
    }
    return block;
}

// One channel's sample from its code row: the floating-point form keeps the
// sum unclipped.
// The samples are held locally for the block (the output could alias them)
// and stored back at its end.
struct FloatChannel {
    const float *row;
    float k0, k1, s1, s2;

    // The unnamed last parameter is ignored; it lets decodeblocks construct either channel type
    // with the same arguments.
    FloatChannel(const AdpcmDecoder *d, int ch, int filter, int shift, int32_t)
        : row(kCodes.real[clampshift(shift)]), k0(Adpcm_gK0[clampfilter(filter)]), k1(Adpcm_gK1[clampfilter(filter)]),
          s1(d->s1[ch]), s2(d->s2[ch]) {}

    float next(int nibble) {
        const float sample = row[nibble] + k0 * s1 + k1 * s2;
        s2 = s1;
        s1 = sample;
        return sample;
    }
    void store(AdpcmDecoder *d, int ch) const {
        d->s1[ch] = s1;
        d->s2[ch] = s2;
    }
};

// The integer form: the same sum with 8 fraction bits; `rounding` is 128 for
// the stereo form, which rounds, and 0 for the mono form, which floors.
struct IntChannel {
    const int32_t *row;
    int32_t k0, k1, rounding, s1, s2;

    IntChannel(const AdpcmDecoder *d, int ch, int filter, int shift, int32_t round)
        : row(kCodes.fixed[clampshift(shift)]), k0(Adpcm_gK0Int[clampfilter(filter)]),
          k1(Adpcm_gK1Int[clampfilter(filter)]), rounding(round), s1(d->s1int[ch]), s2(d->s2int[ch]) {}

    int16_t next(int nibble) {
        // Without rounding a sum of 384 (1.5) becomes 1; with 128 added it becomes 512 >> 8 = 2.
        const int32_t sum = (row[nibble] + k0 * s1 + k1 * s2 + rounding) >> 8;
        // The clamped value is also what goes into the history, which keeps the next sums well
        // inside 32 bits.
        const int32_t sample = std::clamp(sum, int32_t(-32768), int32_t(32767));
        s2 = s1;
        s1 = sample;
        return int16_t(sample);
    }
    void store(AdpcmDecoder *d, int ch) const {
        d->s1int[ch] = s1;
        d->s2int[ch] = s2;
    }
};

template <class Channel, class Out>
void decodemonoblock(AdpcmDecoder *d, const uint8_t *block, Channel ch, Out *&out) {
    Out *o = out;
    for (int i = 0; i < ADPCM_BLOCK_FRAMES / 2; ++i) {
        const uint8_t b = block[1 + i];
        // The high nibble has to go first: each next() call predicts from the sample the previous
        // one produced.
        o[2 * i] = ch.next(b >> 4);
        o[2 * i + 1] = ch.next(b & 15);
    }
    // `out` refers to the decoder's own output pointer, so the next block or call continues after
    // these samples.
    out = o + ADPCM_BLOCK_FRAMES;
    ch.store(d, 0);
}

template <class Channel, class Out>
void decodestereoblock(AdpcmDecoder *d, const uint8_t *block, Channel left, Channel right, Out *&out) {
    Out *o = out;
    for (int i = 0; i < ADPCM_BLOCK_FRAMES; ++i) {
        const uint8_t b = block[2 + i];
        o[2 * i] = left.next(b >> 4);
        o[2 * i + 1] = right.next(b & 15);
    }
    out = o + 2 * ADPCM_BLOCK_FRAMES;
    left.store(d, 0);
    right.store(d, 1);
}

template <class Channel, class Out>
void decodeblocks(AdpcmDecoder *d, Out *&out, int channels, int32_t rounding) {
    uint8_t spare[2 * ADPCM_BLOCK_BYTES];
    // The count may end below zero: 30 frames take two blocks and leave -26.
    for (; d->frames > 0; d->frames -= ADPCM_BLOCK_FRAMES) {
        const uint8_t *block = takeblock(d, size_t(channels) * ADPCM_BLOCK_BYTES, spare);
        if (channels == 1)
            decodemonoblock(d, block, Channel(d, 0, block[0] >> 4, block[0] & 15, rounding), out);
        else
            decodestereoblock(d, block, Channel(d, 0, block[0] >> 4, block[1] >> 4, rounding),
                              Channel(d, 1, block[0] & 15, block[1] & 15, rounding), out);
    }
}

}  // namespace

void adpcmdecoderinit(const uint8_t *data, size_t size, AdpcmDecoder *d) {
    *d = AdpcmDecoder{};
    adpcmsetdata(data, size, d);
}

void adpcmsetdata(const uint8_t *data, size_t size, AdpcmDecoder *d) {
    d->in = data;
    // Null data gives an empty range whatever the size, which takeblock turns into zero blocks.
    d->end = data ? data + size : nullptr;
}

void adpcmdecodemono(AdpcmDecoder *d) { decodeblocks<FloatChannel>(d, d->out, 1, 0); }
void adpcmdecodestereo(AdpcmDecoder *d) { decodeblocks<FloatChannel>(d, d->out, 2, 0); }
void adpcmdecodemonoint(AdpcmDecoder *d) { decodeblocks<IntChannel>(d, d->outint, 1, 0); }
void adpcmdecodestereoint(AdpcmDecoder *d) { decodeblocks<IntChannel>(d, d->outint, 2, 128); }

void adpcmdecode(AdpcmDecoder *d, int channels, int integer) {
    if (channels == 2)
        integer ? adpcmdecodestereoint(d) : adpcmdecodestereo(d);
    else
        integer ? adpcmdecodemonoint(d) : adpcmdecodemono(d);
}

float adpcmcode(int nibble, int shift) { return kCodes.real[clampshift(shift & 15)][nibble & 15]; }

int32_t adpcmcodeint(int nibble, int shift) { return kCodes.fixed[clampshift(shift & 15)][nibble & 15]; }

int32_t adpcmseek(AdpcmDecoder *d, const uint8_t *data, int32_t p, int channels) {
    const int32_t start = adpcmblockstart(std::max(p, int32_t(0)));
    // Frame 100 lies in the block starting at frame 84, so a mono seek goes to byte 84 x 15 / 28 =
    // 45 and a stereo one to byte 90.
    const size_t offset = adpcmframeoffset(start, channels);
    const size_t size = d->end > data ? size_t(d->end - data) : 0;
    // A seek past the data stops at its end, and decoding then yields zero blocks.
    d->in = data + std::min(offset, size);
    return start;
}
