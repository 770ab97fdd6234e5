// seeds: gamedata/sound/*.bnk
// Sound banks and their patches from untrusted bytes: the bank is read with
// its sample data in the image, in a block of its own and counted from each
// template's data field, and every region that reads has its sound played
// through the mixer for a few blocks, on both paths.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/audio.h"

namespace {

constexpr size_t kLargestBank = 1 << 20;
constexpr int32_t kRegionsPlayed = 32;

void noend(int32_t) {}

int32_t layoutof(const SndSample &s) {
    if (s.bits == 8)
        return s.channels == 2 ? kLayout8Stereo : kLayout8Mono;
    return s.channels == 2 ? kLayout16Stereo : kLayout16Mono;
}

void playregions(const SndBankRecord &bank, bool integer) {
    mixselectpath(integer ? MixPath::Integer : MixPath::Float);
    mixstart(0x808, noend);
    mixsetreverb(22050);
    int32_t played = 0;
    std::vector<uint8_t> out(4 * kMixBlockFrames);
    for (const auto &patch : bank.patches) {
        if (!patch)
            continue;
        for (const SndRegion &r : patch->regions) {
            if (!r.hasSample || played >= kRegionsPlayed)
                continue;
            const SndSample &s = r.sample;
            const int32_t step = pitchstep(s.rate, 22050, r.tuning);
            const int32_t channel = played % kMixChannels;
            if (mixstartchannel(channel, layoutof(s), s.codec, 1, s.data, s.dataBytes, s.frameCount, s.loopStart,
                                s.loopEnd, 127, 100, step, s.quality, 64) == 0) {
                mixfill(out.data(), kMixBlockFrames);
                mixfill(out.data(), kMixBlockFrames);
            }
            ++played;
        }
    }
    for (int32_t c = 0; c < kMixChannels; ++c)
        mixstopchannel(c);
    mixfill(out.data(), kMixBlockFrames);
    mixreapchannels();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kLargestBank)
        return 0;
    // A copy of exactly the input, so reading past it is caught.
    const std::vector<uint8_t> image(data, data + size);
    const auto bytes = static_cast<int32_t>(size);
    const uint8_t *half = image.data() + size / 2;
    const struct {
        const uint8_t *base;
        int32_t baseSize;
    } areas[] = {{image.data(), bytes}, {half, static_cast<int32_t>(size - size / 2)}, {nullptr, 0}};
    for (const auto &area : areas) {
        SndBankRecord bank{};
        if (readbank(image.data(), bytes, area.base, area.baseSize, &bank) >= 0)
            playregions(bank, (size & 1) != 0);
    }
    return 0;
}
