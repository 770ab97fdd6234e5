// Codec 7: 4-bit adaptive differential coding in blocks of 28 samples with
// the four two-tap prediction filters of CD-ROM XA audio.
//
// A mono block is 15 bytes: filter in the high nibble and shift in the low
// nibble of byte 0, then 28 signed 4-bit codes, high nibble first. A stereo
// block is 30 bytes: the two filters in byte 0 and the two shifts in byte 1
// (left in the high nibble), then one byte per frame with the left code in
// the high nibble. Each sample is code(c, s) + K0[f] x s1 + K1[f] x s2, where
// code(c, s) = (c x 4096) >> s and s1, s2 are the channel's last two samples.
//
// Damaged blocks decode to bounded samples: a shift above 12 is read as 12,
// a filter above 3 as filter 0 (no prediction), and bytes past the end of
// the coded data as zeros.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int ADPCM_BLOCK_FRAMES = 28;
constexpr int ADPCM_BLOCK_BYTES = 15;  // per channel
constexpr int ADPCM_MAX_SHIFT = 12;
constexpr int ADPCM_FILTERS = 4;

// The prediction filters, as floats and scaled by 256 for the integer forms.
extern const float Adpcm_gK0[ADPCM_FILTERS], Adpcm_gK1[ADPCM_FILTERS];
extern const int32_t Adpcm_gK0Int[ADPCM_FILTERS], Adpcm_gK1Int[ADPCM_FILTERS];

// State of one coded sound being decoded: both channels' last two samples
// (index 0 is mono or left), where the next block is read, how many frames
// are still wanted and where the next sample goes. The floating-point forms
// use s1/s2 and `out`, the integer forms s1int/s2int and `outint`. The state
// is a plain value: a source saves a copy to restart a loop.
struct AdpcmDecoder {
    const uint8_t *in;  // next block
    const uint8_t *end;  // end of the coded data
    int32_t frames;  // frames still to decode; drops by 28 per block
    float *out;  // next output sample (floating-point forms)
    int16_t *outint;  // next output sample (integer forms)
    float s1[2], s2[2];  // most recent and previous sample per channel
    int32_t s1int[2], s2int[2];
};

// Clears the samples and points the decoder at coded data of `size` bytes;
// frames and output are left for the caller to set.
void adpcmdecoderinit(const uint8_t *data, size_t size, AdpcmDecoder *d);
// Points the decoder at the next coded data of a stream, keeping its
// samples: a streamed sound is one sound across its blocks.
void adpcmsetdata(const uint8_t *data, size_t size, AdpcmDecoder *d);

// Decode whole blocks while d->frames is positive: 28 frames per block to
// d->out (floats on the 16-bit scale, unclipped; stereo interleaved left,
// right) or d->outint (16-bit, clamped; the stereo form rounds). The output
// must hold d->frames rounded up to a whole block.
void adpcmdecodemono(AdpcmDecoder *d);
void adpcmdecodestereo(AdpcmDecoder *d);
void adpcmdecodemonoint(AdpcmDecoder *d);
void adpcmdecodestereoint(AdpcmDecoder *d);
// One of the four by layout (1 or 2 channels) and form.
void adpcmdecode(AdpcmDecoder *d, int channels, int integer);

// The code table entry: (c x 4096) >> s for a 4-bit code c (read as signed)
// and shift s, with a damaged shift read as 12. The table is built with the
// program; the mixer needs nothing built at start.
float adpcmcode(int nibble, int shift);
int32_t adpcmcodeint(int nibble, int shift);  // the same x 256

// Byte offset of frame p from the data start (whole blocks only make sense).
inline size_t adpcmframeoffset(int64_t p, int channels) {
    return size_t(p * ADPCM_BLOCK_BYTES * channels / ADPCM_BLOCK_FRAMES);
}
// The first frame of the block that holds frame p: where a seek lands.
inline int32_t adpcmblockstart(int32_t p) { return p - p % ADPCM_BLOCK_FRAMES; }
// Bytes of coded data for a sound of n frames.
inline size_t adpcmdatasize(int64_t n, int channels) {
    return size_t((n + ADPCM_BLOCK_FRAMES - 1) / ADPCM_BLOCK_FRAMES) * ADPCM_BLOCK_BYTES * size_t(channels);
}
// Points the decoder at the block that holds frame p of coded data starting
// at `data`, keeping the samples (the caller restores those it saved for the
// block); returns the block's first frame.
int32_t adpcmseek(AdpcmDecoder *d, const uint8_t *data, int32_t p, int channels);
