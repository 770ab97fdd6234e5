// Writer of sound banks ("BNKl", versions 0 to 2) with their patches:
// "PATl" patches of 68-byte regions with "TMpl" sample templates, and "PT"
// patches of tagged regions with tagged sample headers. All numbers are
// little-endian except the tag values, which are big-endian.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace writers {

// A sound's format and its sample data.
struct SoundSample {
    std::string magic = "TMpl";  // templates only
    uint8_t version = 0;  // templates only
    uint8_t bits = 16, channels = 1, codec = 0;
    int32_t rate = 22050;
    int32_t frames = -1;  // -1: as many as the data hold
    int32_t loopStart = -1, loopEnd = -1;
    std::vector<uint8_t> data;
    int32_t frameCount() const;
};

// 16-bit little-endian sample bytes.
std::vector<uint8_t> pcm16(const std::vector<int16_t> &samples);
std::vector<uint8_t> pcm8(const std::vector<int8_t> &samples);

// The 28 bytes of a template whose data field holds dataOffset.
std::vector<uint8_t> templateBytes(const SoundSample &s, uint32_t dataOffset);

using Envelope = std::vector<std::pair<int32_t, int32_t>>;  // {ticks, level}

struct PatlRegion {
    uint8_t velocityLow = 0, velocityHigh = 127, noteLow = 0, noteHigh = 127;
    uint32_t voiceMask = 0xFFFF;
    uint8_t voices = 1, root = 60, defaultBend = 64, bendRange = 0, send = 0, priority = 0;
    uint8_t pan = 64, panRange = 0, volume = 127, volumeRange = 0;
    int16_t tuning = 0;
    uint16_t pitchRange = 0;
    std::vector<uint8_t> levelCurve, panCurve, bendCurve;  // empty: none, else 128 bytes
    Envelope envelope = {{-1, 127}};
    SoundSample sample;
};

struct PatlPatch {
    uint8_t version = 1, playMode = 1;
    int16_t tuning = 0;
    uint8_t pan = 64, volume = 127;
    std::vector<PatlRegion> regions;
};

// A tag entry with a big-endian value of `bytes` bytes (0..4).
struct Tag {
    uint8_t tag;
    int32_t value;
    int32_t bytes = 4;
};

struct PtRegion {
    std::vector<Tag> tags;  // region values, tags 0..37
    // Tables the region points at (tags 18, 21, 23, 25, 29, 32), placed
    // after the patch's tags: {tag, bytes}.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> tables;
    bool withHeader = true;
    std::vector<Tag> header;  // sample header tags 0x81..0x92 (0x88 and 0x8A are added)
    std::vector<uint8_t> data;  // the sample bytes
    // A streamed sound's header: its data come in stream blocks, so the
    // header names none (no 0x88 and 0x8A).
    bool streamed = false;
};

struct PtPatch {
    uint8_t version = 0;
    bool longHeader = false;  // four more header bytes
    std::vector<PtRegion> regions;
};

using BankPatch = std::variant<std::monostate, PatlPatch, PtPatch>;

// Where the sample data go: after the patches in the image (opened in
// place), in a block of their own, or in the image with each template's
// offset counted from its data field (a bank opened without a base).
enum class SampleData { InImage, Separate, FieldRelative };

struct Bank {
    uint8_t version = 2;
    SampleData samples = SampleData::InImage;
    std::vector<BankPatch> patches;
};

struct BankFile {
    std::vector<uint8_t> image;
    std::vector<uint8_t> data;  // SampleData::Separate only
};

BankFile bankBytes(const Bank &bank);
// The bytes of one "PT" patch on its own (a stream's header); its regions
// are streamed ones.
std::vector<uint8_t> ptPatchBytes(const PtPatch &patch);
bool writeBank(const std::string &path, const Bank &bank);

// A uniform value in -1..1 from a linear congruential state.
double noise(uint32_t &state);

// A mono 16-bit sound at 22050 Hz from a function of time in seconds.
template <typename F>
std::vector<int16_t> synthesise(double seconds, F f) {
    const int n = static_cast<int>(seconds * 22050);
    std::vector<int16_t> out(n);
    for (int i = 0; i < n; ++i) {
        const double v = f(i / 22050.0) * 20000.0;
        out[i] = static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v))));
    }
    return out;
}

// A one-region patch of the samples, played once.
PatlPatch oneshot(const std::vector<int16_t> &samples);

// The demo data's front-end effects bank: short synthesised clicks, a chime
// and a whoosh (PATl patches, 16-bit mono at 22050 Hz).
Bank demoFrontEndBank();
// The demo data's sound bank folder, under the working folder.
inline constexpr const char *kDemoSoundFolder = "gamedata/sound";
// Writes the demo banks ("fesfx.bnk") into the sound bank folder under root.
bool writeDemoSoundBanks(const std::string &root);

}  // namespace writers
