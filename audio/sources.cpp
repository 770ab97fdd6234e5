// The sources: the first stage of a channel, reading its sound one-shot,
// looped or streamed, as PCM or through a block decoder. The floating-point
// sources convert to floats; the integer sources keep the sound's width and
// hand out pointers into the sample data where nothing needs changing.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "audio/adpcm.h"
#include "audio/dsp.h"
#include "audio/framedec.h"
#include "audio/pcmconv.h"
#include "core/core.h"

namespace {

// 16-bit samples can be read as they lie: a little-endian machine and an
// even address.
bool readable16(const uint8_t *at) {
    return std::endian::native == std::endian::little && reinterpret_cast<uintptr_t>(at) % 2 == 0;
}

// What every PCM source knows of its sound.
struct PcmFormat {
    int32_t channels;
    int32_t bits;
    int32_t frameBytes;  // of the sound
    bool integer;  // the integer path: frames kept in the sound's width
    // Bytes per frame given to the next stage: 16-bit stereo stays at 4 on the integer path and
    // becomes 8 as two floats.
    int32_t outBytes() const { return integer ? frameBytes : channels * 4; }
};

// An unknown layout is read as 8-bit mono, because layoutchannels and layoutbits fall back to 1
// and 8, so frameBytes is at least 1 and can be divided by. 16-bit stereo gives 2 * 16 / 8 = 4.
PcmFormat pcmformat(int32_t layout, bool integer) {
    PcmFormat f{};
    f.channels = layoutchannels(layout);
    f.bits = layoutbits(layout);
    f.frameBytes = f.channels * f.bits / 8;
    f.integer = integer;
    return f;
}

// Writes `frames` frames of the sound at `from` for the next stage at dst.
void convert(const PcmFormat &f, const uint8_t *from, int32_t frames, uint8_t *dst) {
    const int32_t samples = frames * f.channels;
    if (f.integer) {
        std::memcpy(dst, from, static_cast<size_t>(frames) * f.frameBytes);
        return;
    }
    auto *out = reinterpret_cast<float *>(dst);
    if (f.bits == 8) {
        pcm8tofloat(samples, reinterpret_cast<const int8_t *>(from), out);
    } else if (readable16(from)) {
        pcm16tofloat(samples, reinterpret_cast<const int16_t *>(from), out);
    } else {
        for (int32_t i = 0; i < samples; ++i)
            out[i] = static_cast<float>(loadles16(from + 2 * i));
    }
}

// The integer path reads the sample data in place when its samples can be
// read as they lie: a little-endian machine and aligned 16-bit samples.
bool inplace(const PcmFormat &f, const uint8_t *at) {
    if (!f.integer)
        return false;
    return f.bits == 8 || readable16(at);
}

// Zero bytes are silence in the three sample formats used here: signed 8-bit, 16-bit and float.
// Callers pass the frames left over, and with 0 of them dst isn't touched.
void silence(uint8_t *dst, int32_t frames, int32_t frameBytes) {
    if (frames > 0)
        std::memset(dst, 0, static_cast<size_t>(frames) * frameBytes);
}

struct PcmSource {
    PcmFormat format;
    const uint8_t *data;
    int32_t frameCount;  // no more than the data holds
    int32_t pos;
    // Both ends are inclusive: a loop from 10 to 19 is ten frames long.
    int32_t loopStart, loopEnd;
    // Streamed: the current block from the stream-source hook.
    StreamFetch fetch;
    const uint8_t *block;
    int32_t blockFrames, blockPos;
    bool ended;  // the hook gave no block: the stream is over
};
static_assert(sizeof(PcmSource) <= kSourceStateBytes);

// A count larger than the data is cut so that reads stay inside it: 100 frames of 16-bit stereo in
// 150 bytes become 150 / 4 = 37. Missing data gives 0, which makes both unstreamed readers return
// -1 on their first call.
int32_t framesheld(int32_t frameCount, int32_t dataBytes, int32_t frameBytes, bool hasData) {
    if (!hasData || frameCount <= 0 || dataBytes <= 0)
        return 0;
    return std::min(frameCount, dataBytes / frameBytes);
}

// The end is told one call late: the last frames go out padded with silence and return 0, and the
// call after that returns -1. With 100 frames and n = 64, the second call takes 36, adds 28 silent
// frames and leaves pos at 128.
int32_t pcmoneshot(void *statev, int32_t n, void *buffer, const void **out) {
    auto &s = *static_cast<PcmSource *>(statev);
    if (s.pos >= s.frameCount)
        return -1;
    const int32_t take = std::min(n, s.frameCount - s.pos);
    const uint8_t *from = s.data + static_cast<size_t>(s.pos) * s.format.frameBytes;
    s.pos += n;
    // A short last piece needs silence after it, which can't be written into the sample data, so
    // only a full request is handed out in place.
    if (take == n && inplace(s.format, from)) {
        *out = from;
        return 0;
    }
    auto *dst = static_cast<uint8_t *>(buffer);
    convert(s.format, from, take, dst);
    silence(dst + static_cast<size_t>(take) * s.format.outBytes(), n - take, s.format.outBytes());
    *out = buffer;
    return 0;
}

// Doesn't run out once there is a loop: frames before loopStart play once, then loopStart to
// loopEnd repeat. For a sound with no frames setuploop gives a loopEnd of -1, and the read fails
// here.
int32_t pcmlooped(void *statev, int32_t n, void *buffer, const void **out) {
    auto &s = *static_cast<PcmSource *>(statev);
    if (s.loopEnd < 0)
        return -1;  // nothing to loop
    const uint8_t *from = s.data + static_cast<size_t>(s.pos) * s.format.frameBytes;
    if (s.pos + n - 1 <= s.loopEnd && inplace(s.format, from)) {
        s.pos += n;
        if (s.pos > s.loopEnd)
            s.pos = s.loopStart;
        *out = from;
        return 0;
    }
    auto *dst = static_cast<uint8_t *>(buffer);
    for (int32_t k = 0; k < n;) {
        // At least 1, as pos stays at or below loopEnd, so the loop always advances. With a loop
        // from 10 to 19, pos 15 and n = 8, the first run takes 15 to 19, the second 10 to 12, and
        // pos ends at 13.
        const int32_t run = std::min(n - k, s.loopEnd + 1 - s.pos);
        convert(s.format, s.data + static_cast<size_t>(s.pos) * s.format.frameBytes, run,
                dst + static_cast<size_t>(k) * s.format.outBytes());
        k += run;
        s.pos += run;
        if (s.pos > s.loopEnd)
            s.pos = s.loopStart;
    }
    *out = buffer;
    return 0;
}

// Asks the stream-source hook for the next block: false when there is none
// to play now (the stream is starving, or has ended).
bool nextblock(StreamFetch fetch, const uint8_t **block, int32_t *frames, int32_t *bytes, bool *ended) {
    const uint8_t *data = nullptr;
    int32_t f = 0, b = 0;
    const int32_t starving = fetch ? fetch(&data, &f, &b) : 0;
    if (!data) {
        *ended = true;
        return false;
    }
    // A starving hook can still give a pointer. Its block is left alone and ended stays false, so
    // the caller fills up with silence and asks again on its next read.
    if (starving || f <= 0 || b <= 0)
        return false;
    *block = data;
    *frames = f;
    *bytes = b;
    return true;
}

// Plays across block borders, and turns a hook that has nothing just now into silence instead of
// an end. Only a null block sets ended, and -1 then comes on the following call, after the frames
// gathered so far have gone out.
int32_t pcmstreamed(void *statev, int32_t n, void *buffer, const void **out) {
    auto &s = *static_cast<PcmSource *>(statev);
    if (s.ended)
        return -1;
    const int32_t fb = s.format.frameBytes, ob = s.format.outBytes();
    if (s.blockPos + n <= s.blockFrames) {
        const uint8_t *from = s.block + static_cast<size_t>(s.blockPos) * fb;
        if (inplace(s.format, from)) {
            s.blockPos += n;
            *out = from;
            return 0;
        }
    }
    auto *dst = static_cast<uint8_t *>(buffer);
    int32_t k = 0;
    while (k < n) {
        if (s.blockPos >= s.blockFrames) {
            int32_t frames = 0, bytes = 0;
            // Emptied before the hook is asked, so that after a failed fetch the next read asks
            // again instead of reading the old block.
            s.blockFrames = s.blockPos = 0;
            if (!nextblock(s.fetch, &s.block, &frames, &bytes, &s.ended))
                break;
            // The frame count is not taken beyond what the bytes hold. A block too small for one
            // frame counts as empty, and the rest of this request is silence.
            s.blockFrames = std::min(frames, bytes / fb);
            if (s.blockFrames == 0)
                break;
        }
        const int32_t run = std::min(n - k, s.blockFrames - s.blockPos);
        convert(s.format, s.block + static_cast<size_t>(s.blockPos) * fb, run, dst + static_cast<size_t>(k) * ob);
        k += run;
        s.blockPos += run;
    }
    silence(dst + static_cast<size_t>(k) * ob, n - k, ob);
    *out = buffer;
    return 0;
}

enum class Play { OneShot, Looped, Streamed };

// Cuts the loop to the frames that exist and keeps start at or below end, on which the run lengths
// of the looped readers depend. With 100 frames, 150 to 200 becomes 99 to 99; with none, end is -1
// and start 0.
void setuploop(int32_t frames, int32_t loopStart, int32_t loopEnd, int32_t *start, int32_t *end) {
    *end = std::min(loopEnd, frames - 1);
    *start = std::clamp(loopStart, 0, std::max(*end, 0));
}

template <bool Integer, Play P>
void pcminit(void *statev, const SourceSetup &setup, SourceRead *read) {
    auto &s = *new (statev) PcmSource{};
    s.format = pcmformat(setup.layout, Integer);
    s.data = setup.data;
    s.frameCount = framesheld(setup.frameCount, setup.dataBytes, s.format.frameBytes, setup.data != nullptr);
    setuploop(s.frameCount, setup.loopStart, setup.loopEnd, &s.loopStart, &s.loopEnd);
    s.fetch = setup.fetch;
    if constexpr (P == Play::OneShot)
        *read = pcmoneshot;
    else if constexpr (P == Play::Looped)
        *read = pcmlooped;
    else
        *read = pcmstreamed;
}

// A source reading through a block decoder: whole blocks are decoded into
// the source's own buffer and handed on as they are asked for.
struct CodecSource {
    const SndBlockDecoder *decoder;
    int32_t channels;
    int32_t outBytes;  // per decoded frame
    bool integer;
    int32_t frameCount;
    int32_t pos;  // frames delivered of the sound
    int32_t loopStart, loopEnd, loopBlock;
    bool saved;  // the decoder state before loopBlock is kept
    int32_t block;  // the next block to decode
    int32_t bufFrames, bufPos;
    // Streamed: the current block from the hook.
    StreamFetch fetch;
    bool begun, ended;
    int32_t blockLeft;  // frames of it still to deliver
    // Raw bytes that the decoder's own type is laid over. codeclooped saves and restores them with
    // memcpy, so a decoder that loops must stay valid when copied that way.
    alignas(16) unsigned char state[kDecoderStateBytes];
    alignas(16) unsigned char savedState[kDecoderStateBytes];
    // Room for the widest output of one block: two channels of 4-byte floats.
    alignas(16) unsigned char decoded[kDecoderBlockFrames * 2 * 4];
};
static_assert(sizeof(CodecSource) <= kSourceStateBytes);

// Blocks are decoded in order, each from the state the one before it left. Going back therefore
// means restoring an earlier state first, as codeclooped does.
void decodeblock(CodecSource &s) {
    s.decoder->decode(s.state, s.decoded);
    s.bufFrames = s.decoder->framesPerBlock;
    s.bufPos = 0;
    ++s.block;
}

// Copies up to `frames` decoded frames to dst; the frames copied.
int32_t takedecoded(CodecSource &s, int32_t frames, uint8_t *dst) {
    const int32_t run = std::min(frames, s.bufFrames - s.bufPos);
    std::memcpy(dst, s.decoded + static_cast<size_t>(s.bufPos) * s.outBytes, static_cast<size_t>(run) * s.outBytes);
    s.bufPos += run;
    return run;
}

// Ends one call late like pcmoneshot. With 28-frame blocks, a 40-frame sound and n = 64, two
// blocks are decoded, 28 and 12 frames are copied and 24 silent ones follow.
int32_t codeconeshot(void *statev, int32_t n, void *buffer, const void **out) {
    auto &s = *static_cast<CodecSource *>(statev);
    if (s.pos >= s.frameCount)
        return -1;
    const int32_t take = std::min(n, s.frameCount - s.pos);
    auto *dst = static_cast<uint8_t *>(buffer);
    int32_t k = 0;
    while (k < take) {
        if (s.bufPos >= s.bufFrames)
            decodeblock(s);
        k += takedecoded(s, take - k, dst + static_cast<size_t>(k) * s.outBytes);
    }
    silence(dst + static_cast<size_t>(take) * s.outBytes, n - take, s.outBytes);
    s.pos += n;
    *out = buffer;
    return 0;
}

int32_t codeclooped(void *statev, int32_t n, void *buffer, const void **out) {
    auto &s = *static_cast<CodecSource *>(statev);
    if (s.loopEnd < 0)
        return -1;
    const int32_t fpb = s.decoder->framesPerBlock;
    auto *dst = static_cast<uint8_t *>(buffer);
    int32_t k = 0;
    while (k < n) {
        if (s.bufPos >= s.bufFrames) {
            // The last moment at which the state still stands before loopBlock. The copy is made
            // once and serves all later rounds; without it the wrap below would have nothing to
            // restore.
            if (s.block == s.loopBlock && !s.saved) {
                std::memcpy(s.savedState, s.state, static_cast<size_t>(s.decoder->stateBytes));
                s.saved = true;
            }
            decodeblock(s);
        }
        const int32_t run =
            takedecoded(s, std::min(n - k, s.loopEnd + 1 - s.pos), dst + static_cast<size_t>(k) * s.outBytes);
        k += run;
        s.pos += run;
        if (s.pos > s.loopEnd) {
            // Back to the block holding the loop start, decoded again from
            // the state it was first decoded with.
            std::memcpy(s.state, s.savedState, static_cast<size_t>(s.decoder->stateBytes));
            // decodeblock raises block and sets bufPos to 0, so block is set before it and bufPos
            // after it. A loop start of 60 with 28-frame blocks lies in block 2, at frame 60 - 56
            // = 4 of it.
            s.block = s.loopBlock;
            decodeblock(s);
            s.bufPos = s.loopStart - s.loopBlock * fpb;
            s.pos = s.loopStart;
        }
    }
    *out = buffer;
    return 0;
}

// Keeps two counts, bufPos within the decoded block and blockLeft within the hook's block. They
// need not end together, since the hook's frame count may not be a multiple of framesPerBlock.
int32_t codecstreamed(void *statev, int32_t n, void *buffer, const void **out) {
    auto &s = *static_cast<CodecSource *>(statev);
    if (s.ended)
        return -1;
    auto *dst = static_cast<uint8_t *>(buffer);
    int32_t k = 0;
    while (k < n) {
        if (s.blockLeft <= 0) {
            const uint8_t *data = nullptr;
            int32_t frames = 0, bytes = 0;
            s.blockLeft = 0;
            if (!nextblock(s.fetch, &data, &frames, &bytes, &s.ended))
                break;
            // The first block sets the decoder up; later ones go through resume, which lets a
            // codec carry its state across the border.
            if (s.begun)
                s.decoder->resume(s.state, data, bytes);
            else
                s.decoder->begin(s.state, data, bytes, s.channels, s.integer);
            s.begun = true;
            s.blockLeft = frames;
            // Frames decoded beyond the previous block's count are dropped. A hook block of 100
            // frames decodes as four blocks of 28, and 12 frames of the last one are never played.
            s.bufFrames = s.bufPos = 0;
        }
        if (s.bufPos >= s.bufFrames)
            decodeblock(s);
        const int32_t run = takedecoded(s, std::min(n - k, s.blockLeft), dst + static_cast<size_t>(k) * s.outBytes);
        k += run;
        s.blockLeft -= run;
    }
    silence(dst + static_cast<size_t>(k) * s.outBytes, n - k, s.outBytes);
    *out = buffer;
    return 0;
}

template <bool Integer, Play P>
void codecinit(void *statev, const SourceSetup &setup, SourceRead *read) {
    auto &s = *new (statev) CodecSource{};
    s.decoder = setup.decoder;
    s.channels = layoutchannels(setup.layout);
    s.integer = Integer;
    // Decoded integer samples are 16-bit, whatever width the layout names.
    s.outBytes = s.channels * (Integer ? 2 : 4);
    s.fetch = setup.fetch;
    const bool hasData = setup.data != nullptr && setup.dataBytes > 0;
    s.frameCount = hasData ? std::max(setup.frameCount, 0) : 0;
    setuploop(s.frameCount, setup.loopStart, setup.loopEnd, &s.loopStart, &s.loopEnd);
    s.loopBlock = s.loopStart / s.decoder->framesPerBlock;
    // A streamed source begins its decoder on the hook's first block instead. Without data the
    // decoder isn't begun at all; frameCount 0 then stops the readers before they decode.
    if (P != Play::Streamed && hasData)
        s.decoder->begin(s.state, setup.data, setup.dataBytes, s.channels, Integer);
    if constexpr (P == Play::OneShot)
        *read = codeconeshot;
    else if constexpr (P == Play::Looped)
        *read = codeclooped;
    else
        *read = codecstreamed;
}

template <bool Integer>
void fillsources(SourceInit *t, const SndBlockDecoder *adpcm, const SndBlockDecoder *frame) {
    // Slots not filled below stay null, among them those of a decoder that isn't given. No looped
    // reader is installed for the frame decoder.
    std::fill(t, t + kSourceSlots, nullptr);
    // Each base is followed by its variants in a fixed order: one-shot, looped, streamed.
    for (int32_t base : {kSourcePcm8Mono, kSourcePcm8Stereo, kSourcePcm16Mono, kSourcePcm16Stereo}) {
        t[base] = pcminit<Integer, Play::OneShot>;
        t[base + 1] = pcminit<Integer, Play::Looped>;
        t[base + 2] = pcminit<Integer, Play::Streamed>;
    }
    if (adpcm) {
        for (int32_t base : {kSourceAdpcmMono, kSourceAdpcmStereo}) {
            t[base] = codecinit<Integer, Play::OneShot>;
            t[base + 1] = codecinit<Integer, Play::Looped>;
            t[base + 2] = codecinit<Integer, Play::Streamed>;
        }
    }
    if (frame) {
        t[kSourceFrameSpare] = codecinit<Integer, Play::OneShot>;
        t[kSourceFrameMono] = codecinit<Integer, Play::OneShot>;
        t[kSourceFrameMono + 2] = codecinit<Integer, Play::Streamed>;
    }
}

// Codec 7 through the ADPCM decoder, one 28-frame block at a time.
struct AdpcmBlocks {
    AdpcmDecoder decoder;
    int32_t channels;
    int32_t integer;
};
static_assert(sizeof(AdpcmBlocks) <= kDecoderStateBytes);

void adpcmbegin(void *state, const uint8_t *data, int32_t bytes, int32_t channels, int32_t integer) {
    auto &a = *static_cast<AdpcmBlocks *>(state);
    adpcmdecoderinit(data, static_cast<size_t>(bytes), &a.decoder);
    a.channels = channels;
    a.integer = integer;
}

// Only the data is replaced; channels and integer stay as adpcmbegin set them.
void adpcmresume(void *state, const uint8_t *data, int32_t bytes) {
    adpcmsetdata(data, static_cast<size_t>(bytes), &static_cast<AdpcmBlocks *>(state)->decoder);
}

void adpcmblock(void *state, void *out) {
    auto &a = *static_cast<AdpcmBlocks *>(state);
    a.decoder.frames = ADPCM_BLOCK_FRAMES;
    a.decoder.out = static_cast<float *>(out);
    a.decoder.outint = static_cast<int16_t *>(out);
    adpcmdecode(&a.decoder, a.channels, a.integer);
}

// Codecs 8 and 9 through the frame decoder, one 432-sample frame at a time;
// every streamed block starts with a stream header of its own.
struct FrameBlocks {
    FrameDecoder decoder;
    int32_t integer;
};
static_assert(sizeof(FrameBlocks) <= kDecoderStateBytes);

void framebegin(void *state, const uint8_t *data, int32_t bytes, int32_t, int32_t integer) {
    auto &f = *static_cast<FrameBlocks *>(state);
    framedecoderinit(data, static_cast<size_t>(bytes), &f.decoder);
    f.integer = integer;
}

// integer lies outside the decoder, so it survives this full restart.
void frameresume(void *state, const uint8_t *data, int32_t bytes) {
    framedecoderinit(data, static_cast<size_t>(bytes), &static_cast<FrameBlocks *>(state)->decoder);
}

void frameblock(void *state, void *out) {
    auto &f = *static_cast<FrameBlocks *>(state);
    framedecode(&f.decoder, f.integer);
    const float *samples = frameoutput(&f.decoder);
    if (!f.integer) {
        std::memcpy(out, samples, FRAME_SAMPLES * sizeof(float));
        return;
    }
    auto *dst = static_cast<int16_t *>(out);
    for (int i = 0; i < FRAME_SAMPLES; ++i)
        dst[i] = frameint16(samples[i]);
}

}  // namespace

// -1 says that the layout isn't one of the four. layoutchannels and layoutbits give no such sign.
int32_t layoutindex(int32_t layout) {
    switch (layout) {
    case kLayout8Mono: return 0;
    case kLayout8Stereo: return 1;
    case kLayout16Mono: return 2;
    case kLayout16Stereo: return 3;
    default: return -1;
    }
}

int32_t layoutchannels(int32_t layout) { return layout == kLayout8Stereo || layout == kLayout16Stereo ? 2 : 1; }

int32_t layoutbits(int32_t layout) { return layout == kLayout16Mono || layout == kLayout16Stereo ? 16 : 8; }

const SndBlockDecoder *adpcmblockdecoder() {
    static const SndBlockDecoder decoder{ADPCM_BLOCK_FRAMES, sizeof(AdpcmBlocks), adpcmbegin, adpcmresume, adpcmblock};
    return &decoder;
}

const SndBlockDecoder *frameblockdecoder() {
    static const SndBlockDecoder decoder{FRAME_SAMPLES, sizeof(FrameBlocks), framebegin, frameresume, frameblock};
    return &decoder;
}

void floatsources(SourceInit *table, const SndBlockDecoder *adpcm, const SndBlockDecoder *frame) {
    fillsources<false>(table, adpcm, frame);
}

void integersources(SourceInit *table, const SndBlockDecoder *adpcm, const SndBlockDecoder *frame) {
    fillsources<true>(table, adpcm, frame);
}
