#include "platform/sounddev.h"
#include "sounddev_internal.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int32_t kBlockBytes = kSoundBlockFrames * kSoundFrameBytes;
constexpr int32_t kNoDeviceCarryBytes = kBlockBytes;

struct SoundDevice {
    SoundFillCallback fill = nullptr;
    SoundServiceCallback service = nullptr;
    bool open = false;
    SDL_AudioDeviceID device = 0;
    bool unpaused = false;
    // What a pull produced beyond what SDL asked for, and how much of it waits.
    std::vector<uint8_t> carry;
    int32_t waiting = 0;
    // The most bytes one callback may take in one pass: the granted buffer.
    int32_t passBytes = 0;
};

SoundDevice g_sound;

int32_t roundUpToBlock(int32_t frames) {
    return (frames + kSoundBlockFrames - 1) / kSoundBlockFrames * kSoundBlockFrames;
}

void pull(void *at) {
    if (g_sound.fill)
        g_sound.fill(at, kSoundBlockFrames);
    else
        std::memset(at, 0, kBlockBytes);
}

// Upsamples one 256-frame block to 512 frames: each frame, then the mean of it
// and the next (rounded toward minus infinity); the last frame twice.
void interpolateBlock(const int16_t *in, int16_t *out) {
    for (int i = 0; i < kSoundBlockFrames - 1; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            int a = in[2 * i + ch];
            int b = in[2 * (i + 1) + ch];
            out[4 * i + ch] = static_cast<int16_t>(a);
            out[4 * i + 2 + ch] = static_cast<int16_t>((a + b) >> 1);
        }
    }
    const int last = kSoundBlockFrames - 1;
    for (int ch = 0; ch < 2; ++ch) {
        out[4 * last + ch] = in[2 * last + ch];
        out[4 * last + 2 + ch] = in[2 * last + ch];
    }
}

// Delivers `len` bytes from the carry buffer, topping it up with `produce`
// (which appends `produced` bytes at the end of what waits) as needed.
template <typename Produce>
void deliverFromCarry(uint8_t *stream, int32_t len, int32_t produced, Produce produce) {
    while (len > 0) {
        // Never take more than the granted buffer in one pass, so the carry
        // buffer (sized from it) cannot overflow whatever SDL asks for.
        const int32_t take = std::min(len, g_sound.passBytes);
        while (g_sound.waiting < take) {
            produce(g_sound.carry.data() + g_sound.waiting);
            g_sound.waiting += produced;
        }
        std::memcpy(stream, g_sound.carry.data(), take);
        g_sound.waiting -= take;
        std::memmove(g_sound.carry.data(), g_sound.carry.data() + take, g_sound.waiting);
        stream += take;
        len -= take;
    }
}

void setUp(int32_t grantedFrames, bool interpolated) {
    const int32_t bytes = soundCarryBytes(grantedFrames, interpolated);
    g_sound.carry.assign(bytes, 0);
    g_sound.waiting = 0;
    g_sound.passBytes = roundUpToBlock(std::max(grantedFrames, 1)) * kSoundFrameBytes;
}

}  // namespace

int32_t soundGetVersion() { return 0x60002; }

int32_t soundSetCallbacks(SoundFillCallback fill, void *, void *, SoundServiceCallback service, void *) {
    g_sound.fill = fill;
    g_sound.service = service;
    return 0;
}

int32_t soundGetCaps() { return 0x23E0F; }

int32_t soundCarryBytes(int32_t grantedFrames, bool interpolated) {
    if (grantedFrames <= 0)
        return kNoDeviceCarryBytes;
    const int32_t rounded = roundUpToBlock(grantedFrames);
    if (interpolated)
        return kSoundFrameBytes * (rounded + 2 * kSoundBlockFrames);
    if (rounded == grantedFrames)
        return 0;
    return kSoundFrameBytes * (rounded + kSoundBlockFrames);
}

void audioCallbackDirect(void *, uint8_t *stream, int len) {
    if (len <= 0)
        return;
    if (g_sound.carry.empty()) {
        // Whole blocks go straight into SDL's buffer; a tail shorter than a
        // block (SDL asking for an odd length) is cut from a local block.
        while (len >= kBlockBytes) {
            pull(stream);
            stream += kBlockBytes;
            len -= kBlockBytes;
        }
        if (len > 0) {
            uint8_t block[kBlockBytes];
            pull(block);
            std::memcpy(stream, block, len);
        }
        return;
    }
    deliverFromCarry(stream, len, kBlockBytes, [](uint8_t *at) { pull(at); });
}

void audioCallbackInterpolated(void *, uint8_t *stream, int len) {
    if (len <= 0 || g_sound.carry.empty())
        return;
    deliverFromCarry(stream, len, 2 * kBlockBytes, [](uint8_t *at) {
        int16_t block[kSoundBlockFrames * 2];
        pull(block);
        int16_t upsampled[kSoundBlockFrames * 4];
        interpolateBlock(block, upsampled);
        std::memcpy(at, upsampled, sizeof upsampled);
    });
}

int32_t soundOpen() {
    if (g_sound.open)
        return 0;
    const bool interpolated = Config_gLinearSoundInterpolation != 0;
    SDL_AudioSpec want{};
    want.freq = interpolated ? 44100 : 22050;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = interpolated ? audioCallbackInterpolated : audioCallbackDirect;
    SDL_AudioSpec have{};
    g_sound.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    g_sound.unpaused = false;
    if (g_sound.device != 0)
        setUp(have.samples, interpolated);
    else
        setUp(0, interpolated);
    g_sound.open = true;
    return 0;
}

void soundAttachForTest(int32_t grantedFrames, bool interpolated) {
    setUp(grantedFrames, interpolated);
    g_sound.open = true;
    g_sound.device = 0;
}

void soundService() {
    if (!g_sound.open)
        return;
    if (!g_sound.unpaused) {
        if (g_sound.device != 0)
            SDL_PauseAudioDevice(g_sound.device, 0);
        g_sound.unpaused = true;
    }
    if (g_sound.service)
        g_sound.service();
    if (g_sound.device == 0 && g_sound.carry.size() >= static_cast<size_t>(kBlockBytes))
        pull(g_sound.carry.data());
}

int32_t soundClose() {
    if (g_sound.device != 0)
        SDL_CloseAudioDevice(g_sound.device);
    g_sound.device = 0;
    g_sound.open = false;
    g_sound.unpaused = false;
    g_sound.carry.clear();
    g_sound.carry.shrink_to_fit();
    g_sound.waiting = 0;
    return 0;
}
