// The mixer and its stages on both paths: what reaches the output of known
// sounds, the gain ramps, stops handed to the next block, the reverb, the
// sources at their edges, the pitch and pan helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "audio/dsp.h"
#include "audio/mixer.h"
#include "audio/mixer_internal.h"
#include "tests/audio/mixpaths.h"
#include "tools/writers/soundbank.h"

namespace {

std::vector<int32_t> g_ended;
void recordend(int32_t channel) { g_ended.push_back(channel); }

// What a 16-bit sample at one gain becomes at the 16-bit stereo output.
int32_t expected(int32_t sample, int32_t gain, MixPath path) {
    if (path == MixPath::Integer)
        return std::clamp(2 * ((sample * gain * 256) >> 16), -32768, 32767);
    return static_cast<int32_t>(std::lrint(static_cast<float>(sample) * (static_cast<float>(gain) / 127.0f)));
}

std::vector<int16_t> mixframes(int32_t frames) {
    std::vector<int16_t> out(2 * frames);
    mixfill(out.data(), frames);
    return out;
}

std::vector<uint8_t> constant16(int16_t value, int32_t frames) {
    return writers::pcm16(std::vector<int16_t>(frames, value));
}

class MixerPaths : public ::testing::TestWithParam<MixPath> {
protected:
    void SetUp() override {
        g_ended.clear();
        mixselectpath(GetParam());
        ASSERT_EQ(mixstart(0x808, recordend), 0);
        ASSERT_EQ(mixpath(), GetParam());
    }
    void TearDown() override {
        // A new start clears the channels without reading the test's sounds,
        // which are gone by now.
        mixstart(0x808, recordend);
        mixsetstreamhook(nullptr);
        mixsetdecoder(7, nullptr);
        mixselectpath(MixPath::Auto);
    }
    // A 16-bit mono sound in memory at unity step.
    int32_t play(int32_t channel, const std::vector<uint8_t> &data, int32_t left, int32_t right, int32_t loopStart = -1,
                 int32_t loopEnd = -1, int32_t send = 0) {
        return mixstartchannel(channel, kLayout16Mono, 0, 1, data.data(), static_cast<int32_t>(data.size()),
                               static_cast<int32_t>(data.size() / 2), loopStart, loopEnd, left, right, kMixUnityStep, 0,
                               send);
    }
};

INSTANTIATE_FOR_BOTH_MIX_PATHS(MixerPaths);

TEST_P(MixerPaths, AChannelPlaysItsSamplesThenEndsAtTheNextRead) {
    std::vector<int16_t> samples(300);
    for (int i = 0; i < 300; ++i)
        samples[i] = static_cast<int16_t>((i * 2477) % 30000 - 15000);
    const std::vector<uint8_t> data = writers::pcm16(samples);
    ASSERT_EQ(play(3, data, 127, 64), 0);
    std::vector<int16_t> out = mixframes(256);
    const std::vector<int16_t> more = mixframes(256);
    out.insert(out.end(), more.begin(), more.end());
    for (int f = 0; f < 512; ++f) {
        const int32_t s = f < 300 ? samples[f] : 0;
        ASSERT_EQ(out[2 * f], expected(s, 127, GetParam())) << f;
        ASSERT_EQ(out[2 * f + 1], expected(s, 64, GetParam())) << f;
    }
    // The end comes with the read after the last frames, and is reported on
    // the control side, not from inside the fill.
    mixreapchannels();
    EXPECT_TRUE(g_ended.empty());
    EXPECT_EQ(mixframes(256), std::vector<int16_t>(512, 0));
    EXPECT_TRUE(g_ended.empty());
    mixreapchannels();
    EXPECT_EQ(g_ended, std::vector<int32_t>{3});
    EXPECT_EQ(mixsetgains(3, 1, 1), -1);
}

TEST_P(MixerPaths, ARampFromSilenceTakes127FramesThenTheRestInOnePiece) {
    const std::vector<uint8_t> data = constant16(10000, 64);
    ASSERT_EQ(play(0, data, 0, 0, 0, 63), 0);
    ASSERT_EQ(mixsetgains(0, 127, 127), 0);
    const std::vector<int16_t> out = mixframes(256);
    for (int f = 0; f < 256; ++f) {
        const int32_t gain = std::min(f + 1, 127);
        ASSERT_EQ(out[2 * f], expected(10000, gain, GetParam())) << f;
        ASSERT_EQ(out[2 * f + 1], expected(10000, gain, GetParam())) << f;
    }
}

TEST_P(MixerPaths, AStopFadesOutOver127FramesAtTheStartOfTheNextBlock) {
    std::vector<uint8_t> data = constant16(10000, 64);
    ASSERT_EQ(play(5, data, 127, 127, 0, 63), 0);
    mixframes(256);
    ASSERT_EQ(mixstopchannel(5), 0);
    // The end is reported at once, and the data are not read again.
    EXPECT_EQ(g_ended, std::vector<int32_t>{5});
    EXPECT_EQ(mixstopchannel(5), -1);
    std::fill(data.begin(), data.end(), 0x55);
    const std::vector<int16_t> out = mixframes(256);
    for (int f = 0; f < 256; ++f)
        ASSERT_EQ(out[2 * f], f < 127 ? expected(10000, 126 - f, GetParam()) : 0) << f;
    const std::vector<int16_t> after = mixframes(256);
    EXPECT_EQ(after, std::vector<int16_t>(512, 0));
}

TEST_P(MixerPaths, ChannelsThatCannotStartSayWhy) {
    const std::vector<uint8_t> data = constant16(1, 64);
    struct Case {
        int32_t channel, layout, codec, mode, loopEnd, result;
    } cases[] = {
        {0, 3, 0, 1, -1, -15},  // no such PCM layout
        {0, kLayout16Mono, 5, 1, -1, -15},  // no such codec
        {0, kLayout16Mono, 2, 1, -1, -14},  // codec 2: no decoder
        {0, kLayout8Mono, 7, 1, -1, -7},  // codec 7 in 8 bits
        {0, kLayout16Stereo, 8, 1, -1, -7},  // the frame codec is mono
        {0, kLayout16Mono, 8, 1, 40, -14},  // nor looped
        {0, kLayout16Mono, 0, 3, -1, -14},  // no such play mode
        {16, kLayout16Mono, 0, 1, -1, -8},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mixstartchannel(c.channel, c.layout, c.codec, c.mode, data.data(), 128, 64, 0, c.loopEnd, 127, 127,
                                  kMixUnityStep, 0, 0),
                  c.result)
            << c.layout << " " << c.codec << " " << c.mode;
        EXPECT_EQ(mixchannelactive(0), 0);
    }
    EXPECT_EQ(mixstart(0x800, recordend), -8);  // no layout
    EXPECT_EQ(mixstart(0x008, recordend), -8);  // no rate
}

TEST_P(MixerPaths, TheReverbRingsOnAfterTheSoundAndSleepsAfter500QuietBlocks) {
    ASSERT_EQ(mixsetreverb(22050), 0);
    const std::vector<uint8_t> click = constant16(20000, 200);
    // Without a send nothing follows the sound.
    ASSERT_EQ(play(0, click, 127, 127), 0);
    mixframes(256);
    EXPECT_EQ(mixframes(4096), std::vector<int16_t>(8192, 0));
    ASSERT_EQ(play(0, click, 127, 127, -1, -1, 127), 0);
    mixframes(256);
    // The first line delays by about a tenth of a second.
    const std::vector<int16_t> tail = mixframes(4096);
    EXPECT_NE(tail, std::vector<int16_t>(8192, 0));
    EXPECT_EQ(tail[0], 0);
    for (int block = 0; block < 500; ++block)
        mixframes(256);
    EXPECT_EQ(mixframes(256), std::vector<int16_t>(512, 0));
}

// A test codec: blocks of 4 frames, one byte per sample, each the change
// from the previous sample in steps of 16: so a block decodes right only
// from the state the block before left.
struct DeltaState {
    const uint8_t *data;
    int32_t bytes, pos, channels, integer;
    int32_t last[2];
};

void deltabegin(void *s, const uint8_t *data, int32_t bytes, int32_t channels, int32_t integer) {
    *static_cast<DeltaState *>(s) = {data, bytes, 0, channels, integer, {0, 0}};
}
void deltaresume(void *s, const uint8_t *data, int32_t bytes) {
    auto &d = *static_cast<DeltaState *>(s);
    d.data = data;
    d.bytes = bytes;
    d.pos = 0;
}
void deltadecode(void *s, void *out) {
    auto &d = *static_cast<DeltaState *>(s);
    for (int i = 0; i < 4 * d.channels; ++i) {
        const int ch = i % d.channels;
        const int8_t delta = d.pos < d.bytes ? static_cast<int8_t>(d.data[d.pos]) : 0;
        ++d.pos;
        d.last[ch] += delta * 16;
        if (d.integer)
            static_cast<int16_t *>(out)[i] = static_cast<int16_t>(d.last[ch]);
        else
            static_cast<float *>(out)[i] = static_cast<float>(d.last[ch]);
    }
}
const SndBlockDecoder kDelta{4, sizeof(DeltaState), deltabegin, deltaresume, deltadecode};

TEST_P(MixerPaths, CodecSourcesDecodeWholeBlocksAndLoopFromTheSavedState) {
    mixsetdecoder(7, &kDelta);
    ASSERT_EQ(mixstart(0x808, recordend), 0);
    // Deltas +1 each: the samples are 16, 32, 48, ... (frame f: 16 (f + 1)).
    const std::vector<uint8_t> deltas(16, 1);
    ASSERT_EQ(mixstartchannel(1, kLayout16Mono, 7, 1, deltas.data(), 16, 16, 6, 13, 127, 127, kMixUnityStep, 0, 0), 0);
    const std::vector<int16_t> out = mixframes(40);
    std::vector<int32_t> frames;
    for (int f = 0; f <= 13; ++f)
        frames.push_back(f);
    while (frames.size() < 40)
        for (int f = 6; f <= 13 && frames.size() < 40; ++f)
            frames.push_back(f);
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(out[2 * k], expected(16 * (frames[k] + 1), 127, GetParam())) << k;
    // One-shot: the frames, then silence and the end.
    ASSERT_EQ(mixstartchannel(1, kLayout16Mono, 7, 1, deltas.data(), 16, 10, -1, -1, 127, 127, kMixUnityStep, 0, 0), 0);
    const std::vector<int16_t> once = mixframes(256);
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(once[2 * k], k < 10 ? expected(16 * (k + 1), 127, GetParam()) : 0) << k;
    mixframes(256);
    mixreapchannels();
    EXPECT_EQ(g_ended, std::vector<int32_t>{1});
}

TEST_P(MixerPaths, Codec7SoundsPlayThroughTheLibrarysDecoder) {
    // One mono block, filter 0 and shift 0: each sample is its code x 4096.
    std::vector<uint8_t> block = {0x00};
    for (int i = 0; i < 14; ++i)
        block.push_back(static_cast<uint8_t>(((2 * i) & 7) << 4 | ((2 * i + 1) & 7)));
    ASSERT_EQ(mixstartchannel(6, kLayout16Mono, 7, 1, block.data(), 15, 28, -1, -1, 127, 127, kMixUnityStep, 0, 0), 0);
    const std::vector<int16_t> out = mixframes(256);
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(out[2 * k], k < 28 ? expected((k & 7) * 4096, 127, GetParam()) : 0) << k;
    // The frame codec plays mono only, and not looped.
    EXPECT_EQ(mixstartchannel(7, kLayout16Mono, 8, 1, block.data(), 15, 432, -1, -1, 127, 127, kMixUnityStep, 0, 0), 0);
    EXPECT_EQ(mixstartchannel(7, kLayout16Mono, 9, 1, block.data(), 15, 432, 0, 431, 127, 127, kMixUnityStep, 0, 0),
              -14);
}

// The stream-source hook's script: blocks, a starving answer, then the end.
struct StreamScript {
    std::vector<std::vector<uint8_t>> blocks;  // empty: starving
    size_t next = 0;
    int32_t bytesPerFrame = 2;
    std::vector<uint8_t> silence = std::vector<uint8_t>(64, 0);
};
StreamScript g_stream;

int32_t scriptfetch(const uint8_t **data, int32_t *frames, int32_t *bytes) {
    if (g_stream.next >= g_stream.blocks.size()) {
        *data = nullptr;
        return 0;
    }
    const std::vector<uint8_t> &b = g_stream.blocks[g_stream.next++];
    if (b.empty()) {
        *data = g_stream.silence.data();
        *frames = 32;
        *bytes = 64;
        return 1;
    }
    *data = b.data();
    *bytes = static_cast<int32_t>(b.size());
    *frames = *bytes / g_stream.bytesPerFrame;
    return 0;
}

TEST_P(MixerPaths, AStreamedSoundPlaysItsBlocksKeepsAliveWhileStarvingAndEndsWithTheStream) {
    g_stream = {};
    g_stream.blocks = {constant16(1000, 100), {}, constant16(2000, 50)};
    mixsetstreamhook(scriptfetch);
    ASSERT_EQ(mixstartchannel(2, kLayout16Mono, 0, 2, nullptr, 0, 0, -1, -1, 127, 127, kMixUnityStep, 0, 0), 0);
    const std::vector<int16_t> first = mixframes(256);
    for (int f = 0; f < 256; ++f)
        ASSERT_EQ(first[2 * f], f < 100 ? expected(1000, 127, GetParam()) : 0) << f;
    const std::vector<int16_t> second = mixframes(256);
    for (int f = 0; f < 256; ++f)
        ASSERT_EQ(second[2 * f], f < 50 ? expected(2000, 127, GetParam()) : 0) << f;
    mixreapchannels();
    EXPECT_TRUE(g_ended.empty()) << "the stream's end is noticed by the next read";
    mixframes(256);
    mixreapchannels();
    EXPECT_EQ(g_ended, std::vector<int32_t>{2});
}

TEST_P(MixerPaths, AStreamedCodecSoundDecodesOnAcrossItsBlocks) {
    mixsetdecoder(7, &kDelta);
    ASSERT_EQ(mixstart(0x808, recordend), 0);
    // Two blocks of whole coded blocks, deltas +1: the second goes on from
    // where the first left.
    g_stream = {};
    g_stream.blocks = {std::vector<uint8_t>(8, 1), std::vector<uint8_t>(4, 1)};
    g_stream.bytesPerFrame = 1;
    mixsetstreamhook(scriptfetch);
    ASSERT_EQ(mixstartchannel(2, kLayout16Mono, 7, 2, nullptr, 0, 0, -1, -1, 127, 127, kMixUnityStep, 0, 0), 0);
    const std::vector<int16_t> out = mixframes(256);
    for (int k = 0; k < 16; ++k)
        ASSERT_EQ(out[2 * k], k < 12 ? expected(16 * (k + 1), 127, GetParam()) : 0) << k;
}

TEST(MixerHelpers, PitchStepsAtUnityAndAtTheEdgesOfTheCentsTable) {
    EXPECT_EQ(pitchstep(22050, 22050, 0), 65536);
    EXPECT_EQ(pitchstep(11025, 22050, 1200), 65536);
    EXPECT_EQ(pitchstep(22050, 22050, -1200), 32767);  // the product falls just below one half
    EXPECT_EQ(pitchstep(44100, 22050, 0), 131072);
    EXPECT_EQ(pitchstep(22050, 22050, 9000), pitchstep(22050, 22050, 8191));  // limited to 8191
    EXPECT_EQ(pitchstep(22050, 22050, -9000), pitchstep(22050, 22050, -8191));
    EXPECT_FLOAT_EQ(centsfactor(0), 1.0f);
    EXPECT_NEAR(centsfactor(8191), std::pow(2.0, 8191 / 1200.0), 0.01);
}

TEST(MixerHelpers, PanLaws) {
    struct Case {
        int32_t pan, volume, left, right;
    } linear[] = {{0, 127, 127, 0}, {127, 127, 0, 127}, {64, 100, 100, 100}, {32, 127, 127, 63}, {96, 127, 61, 127}};
    for (const Case &c : linear) {
        int32_t l = -1, r = -1;
        panlinear(c.pan, c.volume, &l, &r);
        EXPECT_EQ(l, c.left) << c.pan;
        EXPECT_EQ(r, c.right) << c.pan;
    }
    struct Sine {
        int32_t position, volume, left, right;
    } sine[] = {{0, 100, 100, 100}, {0x4000, 100, 0, 127}, {0x4000, 50, 0, 100}, {0xC000, 50, 100, 0}};
    for (const Sine &c : sine) {
        int32_t l = -1, r = -1;
        pansine(c.position, c.volume, &l, &r);
        EXPECT_EQ(l, c.left) << c.position;
        EXPECT_EQ(r, c.right) << c.position;
    }
    // Surround: moving to the rear inverts one side; coming back to the front
    // brings it into phase again.
    int32_t l = 0, r = 0;
    pansurround(0x2000, 100, &l, &r, 100, 100);
    EXPECT_GE(l, 0);
    EXPECT_GE(r, 0);
    pansurround(0x6000, 100, &l, &r, l, r);
    EXPECT_TRUE((l < 0) != (r < 0)) << l << " " << r;
    const int32_t rearLeft = l, rearRight = r;
    pansurround(0x7000, 100, &l, &r, l, r);
    EXPECT_EQ(l < 0, rearLeft < 0) << "stays inverted while at the rear";
    EXPECT_EQ(r < 0, rearRight < 0);
    pansurround(0x1000, 100, &l, &r, l, r);
    EXPECT_EQ(l < 0, r < 0) << l << " " << r;
}

TEST(MixerHelpers, ReverbLinesAtEachRateAndNoneAbove22050) {
    struct Case {
        int32_t rate;
        int32_t lines[4];
    } cases[] = {{22050, {2207, 1543, 1087, 757}}, {11025, {1103, 773, 541, 379}}, {8000, {809, 563, 397, 277}}};
    for (const Case &c : cases) {
        ASSERT_EQ(mixsetreverb(c.rate), 0);
        int32_t lines[4];
        mixreverblines(lines);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(lines[i], c.lines[i]) << c.rate << " line " << i;
    }
    EXPECT_EQ(mixsetreverb(44100), -1);
    int32_t lines[4];
    mixreverblines(lines);
    EXPECT_EQ(lines[0], 809) << "left as it was";
}

// Channels started and stopped on this thread while another mixes: every
// start ends exactly once, by its stop or by its sound's end.
TEST(MixerThreads, ChannelsStartAndStopWhileTheAudioThreadMixes) {
    static std::atomic<int32_t> ends{0};
    mixselectpath(MixPath::Auto);
    ASSERT_EQ(mixstart(0x808, [](int32_t) { ++ends; }), 0);
    ends = 0;
    const std::vector<uint8_t> data = constant16(3000, 700);
    std::atomic<bool> running{true};
    std::thread audio([&running] {
        std::vector<int16_t> block(512);
        while (running)
            mixfill(block.data(), 256);
    });
    std::mt19937 random(7);
    int32_t starts = 0;
    for (int i = 0; i < 3000; ++i) {
        const int32_t c = static_cast<int32_t>(random() % kMixChannels);
        if (random() % 2) {
            mixstopchannel(c);
        } else {
            mixstopchannel(c);
            const int32_t step = 0x8000 + static_cast<int32_t>(random() % 0x40000);
            ASSERT_EQ(mixstartchannel(c, kLayout16Mono, 0, 1, data.data(), 1400, 700, -1, -1, 100, 90, step,
                                      static_cast<int32_t>(random() % 50), 60),
                      0);
            ++starts;
            mixsetgains(c, static_cast<int32_t>(random() % 128), 127);
        }
        mixreapchannels();
    }
    for (int32_t c = 0; c < kMixChannels; ++c)
        mixstopchannel(c);
    running = false;
    audio.join();
    mixreapchannels();
    EXPECT_EQ(ends.load(), starts);
}

}  // namespace
