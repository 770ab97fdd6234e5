// The stages every mixer channel is built from: a source that reads the
// channel's sound, a resampler that changes its rate by a 16.16 step and two
// gain stages that add it into the main and the reverb accumulators; and the
// output conversions and zero fill that end each block. Every stage exists
// twice: a floating-point form (frames as floats on the 16-bit scale) and an
// integer form (frames in the sound's own width through source and
// resampler, accumulated as 16-bit pairs at half scale). A stage keeps its
// state in the channel record and never allocates.
#pragma once

#include <cstdint>

constexpr int32_t kMixBlockFrames = 256;
constexpr int32_t kMixUnityStep = 0x10000;
constexpr int32_t kMixMaxStep = 0x80000;  // 8.0
// Source frames one block may need: 256 frames at the largest step, and the
// frames the interpolation reads ahead.
constexpr int32_t kMixSourceFrames = 8 * kMixBlockFrames + 8;

// Layout codes of a sound and of the output (the format word's low bits).
constexpr int32_t kLayout8Mono = 0x01;
constexpr int32_t kLayout8Stereo = 0x02;
constexpr int32_t kLayout16Mono = 0x04;
constexpr int32_t kLayout16Stereo = 0x08;
// 0..3 for the four layouts in that order, -1 for any other code.
int32_t layoutindex(int32_t layout);
int32_t layoutchannels(int32_t layout);
int32_t layoutbits(int32_t layout);

// A decoder of block-coded sample data, for the codec sources: it decodes a
// sound one block at a time, every block giving the same number of frames.
// Its state holds its position in the data, so a copy of the state taken
// before a block restarts decoding at that block.
constexpr int32_t kDecoderStateBytes = 4096;
constexpr int32_t kDecoderBlockFrames = 432;
struct SndBlockDecoder {
    int32_t framesPerBlock;  // 1..kDecoderBlockFrames
    int32_t stateBytes;  // 1..kDecoderStateBytes
    // Starts decoding a sound of `channels` channels from the `bytes` bytes
    // at data; integer: 16-bit samples out instead of floats.
    void (*begin)(void *state, const uint8_t *data, int32_t bytes, int32_t channels, int32_t integer);
    // Goes on with the next block of a streamed sound.
    void (*resume)(void *state, const uint8_t *data, int32_t bytes);
    // Decodes the next block: framesPerBlock frames at out, channels
    // interleaved. Data past the end decode as silence.
    void (*decode)(void *state, void *out);
};

// The stream-source hook: gives the next block of the playing stream (its
// sample data, frames and bytes); 1 while the stream is starving (the block
// is then silence to skip), else 0. A null data pointer ends the stream.
using StreamFetch = int32_t (*)(const uint8_t **data, int32_t *frames, int32_t *bytes);

// What a source is built from.
struct SourceSetup {
    const uint8_t *data;  // sample data of a sound in memory
    int32_t dataBytes;  // bytes that may be read at data
    int32_t frameCount;
    int32_t loopStart;  // looped sounds: the loop's first frame
    int32_t loopEnd;  // and its last
    int32_t layout;
    const SndBlockDecoder *decoder;  // codec sources
    StreamFetch fetch;  // streamed sources
};

// Reads `frames` frames for the next stage into buffer (room for
// kMixSourceFrames frames) and points *out at them, or points *out at frames
// of its own instead. 0, or -1 once the sound has ended.
using SourceRead = int32_t (*)(void *state, int32_t frames, void *buffer, const void **out);
// Builds a source in state and writes its read operation.
using SourceInit = void (*)(void *state, const SourceSetup &setup, SourceRead *read);

constexpr int32_t kSourceStateBytes = 12288;
struct SourceStage {
    SourceRead read;
    alignas(16) unsigned char state[kSourceStateBytes];
};

struct Resampler;
using ResamplerSetStep = void (*)(Resampler *r, int32_t step);
// Source frames to read for the next `frames` output frames.
using ResamplerNeeded = int32_t (*)(const Resampler *r, int32_t frames);
// Makes `frames` output frames from the source frames at src into buffer and
// points *out at them, or points *out at src when nothing needs changing.
using ResamplerProcess = void (*)(Resampler *r, int32_t frames, const void *src, void *buffer, const void **out);
struct Resampler {
    ResamplerSetStep setstep;
    ResamplerNeeded needed;
    ResamplerProcess process;
    int32_t step;  // 16.16
    // Position of the next output frame, counted from the last source frame
    // read (16.16, at least -1.0): the position runs on across blocks.
    int32_t rel;
    // The last source frame read [0] and the one before it [1], each side.
    float lastF[2][2];
    int32_t lastI[2][2];
};
using ResamplerInit = void (*)(Resampler *r);

struct GainStage;
// Adds `frames` frames at src, scaled by the gains, into the stereo
// accumulator.
using GainMix = void (*)(const GainStage *g, int32_t frames, const void *src, void *acc);
// Gains -127..127 (negative: phase inverted); the stage picks its mix.
using GainSetGains = void (*)(GainStage *g, int32_t left, int32_t right);
struct GainStage {
    GainMix mix;
    GainSetGains setgains;
    float left, right;  // floating point: gain / 127
    int32_t wordL, wordR;  // integer: gain x 256
};
using GainInit = void (*)(GainStage *g);

// Converts `frames` frames of the main accumulator into the output layout.
using OutputConvert = void (*)(const void *acc, int32_t frames, void *dst);
// Clears `words` 32-bit words.
using ZeroFill = void (*)(void *buffer, int32_t words);
using EndIntegerWork = void (*)();

// The routine table, filled when the mixer starts: by layout index 0..3.
struct MixRoutines {
    GainInit gain[4];
    ResamplerInit resampleLow[4];  // quality level 25 or less
    ResamplerInit resampleHigh[4];  // quality level above 25
    OutputConvert output[4];
    ZeroFill zerofill;
    EndIntegerWork endinteger;
};

// Source table slots: base + 0 one-shot, + 1 looped, + 2 streamed.
constexpr int32_t kSourceSlots = 30;
constexpr int32_t kSourcePcm8Mono = 0;
constexpr int32_t kSourcePcm8Stereo = 3;
constexpr int32_t kSourcePcm16Mono = 6;
constexpr int32_t kSourcePcm16Stereo = 9;
constexpr int32_t kSourceAdpcmMono = 12;
constexpr int32_t kSourceAdpcmStereo = 15;
constexpr int32_t kSourceBlockMono = 18;  // codec 2: no decoder, stays empty
constexpr int32_t kSourceBlockStereo = 21;
constexpr int32_t kSourceFrameSpare = 24;  // filled, selected by no format
constexpr int32_t kSourceFrameMono = 27;

// The zero fill and the end of integer work, the same on both paths.
void zerofillwords(void *buffer, int32_t words);
void endintegerwork();
// Fills a routine table from one path's stages, by layout index.
void fillroutines(MixRoutines *table, const GainInit gains[4], const ResamplerInit low[4], const ResamplerInit high[4],
                  const OutputConvert outputs[4]);

void floatroutines(MixRoutines *table);
void integerroutines(MixRoutines *table);
// Fills the PCM slots, and the codec slots whose decoder is given
// (adpcm: codec 7; frame: codecs 8 and 9); the rest become empty.
void floatsources(SourceInit *table, const SndBlockDecoder *adpcm, const SndBlockDecoder *frame);
// The library's decoders: codec 7 (ADPCM) and codecs 8 and 9 (frames).
const SndBlockDecoder *adpcmblockdecoder();
const SndBlockDecoder *frameblockdecoder();
void integersources(SourceInit *table, const SndBlockDecoder *adpcm, const SndBlockDecoder *frame);
