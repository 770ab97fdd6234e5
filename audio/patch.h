// Patches: the instruments of a sound bank, "PATl" (a table of 68-byte
// regions, each with a "TMpl" template) and "PT" (a tag stream of regions,
// each with a tagged sample header). A patch is read into a record when its
// bank is opened; every offset, count and length it holds is checked
// against the bank image, and nothing is written into the image.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/sampleheader.h"

struct SndEnvelopeSegment {
    int32_t ticks;  // negative: for ever
    int32_t level;  // 0..127
};

// One region: the values a patch player starts a voice with.
struct SndRegion {
    int32_t velocityLow, velocityHigh, noteLow, noteHigh;
    uint32_t voiceMask;  // bit i: voice i may play it
    int32_t voices;  // to reserve
    int32_t priority;
    int32_t root;
    int32_t defaultBend;  // "PATl": used when the request's bend is 255
    int32_t bendRange;  // semitones
    int32_t send;
    int32_t pan, panRange;
    int32_t volume, volumeRange;
    int32_t tuning, pitchRange;  // cents
    // 128-entry tables in the bank image, or null.
    const uint8_t *levelCurve, *panCurve, *bendCurve;
    std::vector<SndEnvelopeSegment> envelope;  // at least one segment
    int32_t envelopeCount;  // segments as the region gives it
    // "PT" only.
    int32_t playMode;
    int32_t blockRate;
    int32_t envelopeStart;  // start level
    const int8_t *tremolo;  // tremoloPeriod entries, or null
    int32_t tremoloPeriod, tremoloRandom;
    const uint8_t *vibrato;  // vibratoPeriod entries, or null
    int32_t vibratoPeriod, vibratoDepth, vibratoRandom;
    int32_t sharedPitchRange;
    // The shared pitch ranges of the tag-36 entries met in this region, in
    // order: each draws a random number when the patch is played.
    std::vector<int32_t> sharedPitchDraws;
    int32_t panScale;
    bool hasSample;
    SndSample sample;
};

enum class SndPatchKind { Patl, Tagged };

struct SndPatch {
    SndPatchKind kind;
    int32_t version;  // "PATl": plays only as 1; "PT": the header version
    int32_t playMode;  // "PATl": 1 memory, 2 streamed
    int32_t tuning, pan, volume;  // "PATl"
    std::vector<SndRegion> regions;
};

// Reads and prepares the patch at `at` of the bank image, its sample data
// in the area: 8, -1 (already prepared, another magic, no sample header) or
// -7 (the patch runs outside the image or its data outside the area).
int32_t preparepatch(const uint8_t *image, int32_t imageSize, int64_t at, const SndDataArea &area,
                     std::unique_ptr<SndPatch> *out);
// The format summary that tells two stream headers apart: byte 0 the first
// region's reverb send ("PT"; 0 for "PATl"), then its bits, codec and
// channels, and its rate as a little-endian 32-bit value. 0.
constexpr int32_t kPatchFormatBytes = 8;
int32_t patchformat(const SndPatch &patch, uint8_t out[kPatchFormatBytes]);

// Moves every address of the patch that lies in the old image by delta.
void rebasepatch(SndPatch *patch, const uint8_t *oldImage, int32_t oldSize, std::ptrdiff_t delta);
