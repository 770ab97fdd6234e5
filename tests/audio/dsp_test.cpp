// The stages on their own, both paths: sources at the end and at the loop,
// resamplers across block boundaries, gain stages at their special gains.
#include <gtest/gtest.h>

#include <vector>

#include "audio/dsp.h"
#include "tests/audio/mixpaths.h"
#include "tools/writers/soundbank.h"

namespace {

// One path's function tables. The flag goes with them because the buffers are untyped bytes, and
// the tests must know whether to read them as integers or floats.
struct Stages {
    MixRoutines routines{};
    SourceInit sources[kSourceSlots]{};
    bool integer = false;
};

Stages stages(bool integer) {
    Stages s;
    s.integer = integer;
    if (integer) {
        integerroutines(&s.routines);
        integersources(s.sources, nullptr, nullptr);
    } else {
        floatroutines(&s.routines);
        floatsources(s.sources, nullptr, nullptr);
    }
    return s;
}

// A run of 16-bit mono frames as the next stage sees them, on the 16-bit
// scale.
std::vector<int32_t> frames16(const void *p, int32_t n, bool integer) {
    // Floats are cut towards zero, so a fraction in a float result is lost here; tests that care
    // about it must allow for a difference of one.
    std::vector<int32_t> out(n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = integer ? static_cast<const int16_t *>(p)[i] : static_cast<int32_t>(static_cast<const float *>(p)[i]);
    return out;
}

// Both ends are included: ramp(0, 63) has 64 values, 0 to 6300.
std::vector<int32_t> ramp(int32_t from, int32_t to, int32_t scale = 100) {
    std::vector<int32_t> v;
    for (int32_t f = from; f <= to; ++f)
        v.push_back(f * scale);
    return v;
}

std::vector<int32_t> concat(std::vector<int32_t> a, const std::vector<int32_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class StagePaths : public ::testing::TestWithParam<MixPath> {
protected:
    Stages s = stages(GetParam() == MixPath::Integer);
    SourceStage source{};
    // Eight bytes a frame is room for two floats, the widest frame used here.
    alignas(16) unsigned char buffer[kMixSourceFrames * 8];

    // Reads n frames: the frames, or an empty vector at the end.
    std::vector<int32_t> read(int32_t n) {
        // The frames are read from where the stage points out, which need not be assumed to be the
        // buffer.
        const void *out = nullptr;
        if (source.read(source.state, n, buffer, &out) < 0)
            return {};
        return frames16(out, n, s.integer);
    }
};

INSTANTIATE_FOR_BOTH_MIX_PATHS(StagePaths);

TEST_P(StagePaths, AOneShotSoundGivesItsFramesThenZerosThenItsEnd) {
    std::vector<int16_t> samples(100);
    for (int i = 0; i < 100; ++i)
        samples[i] = static_cast<int16_t>(i * 100);
    const std::vector<uint8_t> data = writers::pcm16(samples);
    // The fields are the data, its bytes (100 frames of 2), the frame count and the first and last
    // frame of the loop, with -1 for no loop. The call also sets source.read, so it must come
    // before any read.
    s.sources[kSourcePcm16Mono](source.state, {data.data(), 200, 100, -1, -1, kLayout16Mono, nullptr, nullptr},
                                &source.read);
    EXPECT_EQ(read(64), ramp(0, 63));
    // Frames 64 to 99 are the last 36, and 28 zeros fill the block. The end is reported only by
    // the next read, so a partly filled block is still heard.
    EXPECT_EQ(read(64), concat(ramp(64, 99), std::vector<int32_t>(28, 0)));
    EXPECT_TRUE(read(64).empty());
    // Samples at an odd address read the same.
    std::vector<uint8_t> odd(1);
    // One byte in front shifts every 16-bit sample to an odd address, where a plain aligned load
    // would not do.
    odd.insert(odd.end(), data.begin(), data.end());
    s.sources[kSourcePcm16Mono](source.state, {odd.data() + 1, 200, 100, -1, -1, kLayout16Mono, nullptr, nullptr},
                                &source.read);
    EXPECT_EQ(read(100), ramp(0, 99));
}

TEST_P(StagePaths, ALoopedSoundPlaysItsStartOnceThenTheLoopForEver) {
    std::vector<int16_t> samples(30);
    for (int i = 0; i < 30; ++i)
        samples[i] = static_cast<int16_t>(i * 100);
    const std::vector<uint8_t> data = writers::pcm16(samples);
    // The slot after the one-shot one is its looped form. The loop's last frame is included: 10 to
    // 19 is ten frames.
    s.sources[kSourcePcm16Mono + 1](source.state, {data.data(), 60, 30, 10, 19, kLayout16Mono, nullptr, nullptr},
                                    &source.read);
    std::vector<int32_t> got;
    // Blocks of 16 do not line up with a loop of 10, so the jump back falls at changing places.
    // The second read covers frames 16 to 31 and jumps twice, after 19 and again ten frames later.
    for (int i = 0; i < 5; ++i)
        got = concat(got, read(16));
    std::vector<int32_t> want = ramp(0, 19);
    while (want.size() < got.size())
        want = concat(want, ramp(10, 19));
    want.resize(got.size());
    EXPECT_EQ(got, want);
}

TEST_P(StagePaths, DataShorterThanTheFrameCountEndTheSoundWhereTheyEnd) {
    const std::vector<uint8_t> data = writers::pcm16({100, 200, 300});
    // Six bytes hold three frames, so the data's size must win over the frame count of 1000.
    s.sources[kSourcePcm16Mono](source.state, {data.data(), 6, 1000, -1, -1, kLayout16Mono, nullptr, nullptr},
                                &source.read);
    EXPECT_EQ(read(5), (std::vector<int32_t>{100, 200, 300, 0, 0}));
    EXPECT_TRUE(read(5).empty());
    // A loop past the data is cut at the data's end.
    s.sources[kSourcePcm16Mono + 1](source.state, {data.data(), 6, 1000, 1, 900, kLayout16Mono, nullptr, nullptr},
                                    &source.read);
    // The loop becomes frames 1 to 2, so 200 and 300 repeat after the first pass.
    EXPECT_EQ(read(7), (std::vector<int32_t>{100, 200, 300, 200, 300, 200, 300}));
}

TEST_P(StagePaths, EightBitSamplesComeOnTheSixteenBitScaleOrAsTheyAre) {
    const std::vector<uint8_t> data = writers::pcm8({-128, 127, 1, -1});
    s.sources[kSourcePcm8Stereo](source.state, {data.data(), 4, 2, -1, -1, kLayout8Stereo, nullptr, nullptr},
                                 &source.read);
    // Reads the stage directly, since the read helper understands only 16-bit mono.
    const void *out = nullptr;
    ASSERT_EQ(source.read(source.state, 2, buffer, &out), 0);
    for (int i = 0; i < 4; ++i) {
        // The integer path keeps the signed byte, while the float path multiplies it by 256: -128
        // becomes -32768 and 127 becomes 32512.
        const auto sample = static_cast<int8_t>(data[i]);
        if (s.integer)
            EXPECT_EQ(static_cast<const int8_t *>(out)[i], sample);
        else
            EXPECT_EQ(static_cast<const float *>(out)[i], sample * 256.0f);
    }
}

// Runs a 16-bit mono resampler over consecutive source frames 0, 1000,
// 2000, ... in blocks of the given sizes.
std::vector<int32_t> resampled(const Stages &s, ResamplerInit init, int32_t step, const std::vector<int32_t> &blocks) {
    // One resampler serves all the blocks, because its position between source frames has to carry
    // over from one to the next.
    Resampler r{};
    init(&r);
    // The step is in source frames per output frame with 16 fraction bits: 0x8000 is 0.5 and
    // 0x20000 is 2.0.
    r.setstep(&r, step);
    std::vector<int32_t> out;
    int32_t next = 0;
    for (int32_t n : blocks) {
        // The count must be asked for before process, which takes exactly those frames. As next
        // runs on across blocks, a count that is wrong by one shifts all later output and shows up
        // in the comparison.
        const int32_t need = r.needed(&r, n);
        alignas(16) unsigned char src[kMixSourceFrames * 8];
        alignas(16) unsigned char dst[kMixBlockFrames * 8];
        for (int32_t i = 0; i < need; ++i, ++next) {
            // The values fit 16 bits only up to source frame 32, so longer runs or larger steps
            // would need a smaller factor than 1000.
            if (s.integer)
                reinterpret_cast<int16_t *>(src)[i] = static_cast<int16_t>(next * 1000);
            else
                reinterpret_cast<float *>(src)[i] = static_cast<float>(next * 1000);
        }
        const void *got = nullptr;
        r.process(&r, n, src, dst, &got);
        const std::vector<int32_t> frames = frames16(got, n, s.integer);
        out.insert(out.end(), frames.begin(), frames.end());
    }
    return out;
}

TEST_P(StagePaths, InterpolatingResamplersPutTheMidpointBetweenFramesAlsoAcrossBlocks) {
    const ResamplerInit smooth = s.routines.resampleHigh[2];
    // 22 outputs, half a source frame apart, give 0, 500, 1000 and so on. The odd block sizes end
    // blocks halfway between two frames, so the resampler must remember the earlier one.
    const std::vector<int32_t> half = resampled(s, smooth, 0x8000, {5, 3, 7, 1, 6});
    EXPECT_EQ(half, ramp(0, 21, 500));
    const std::vector<int32_t> twice = resampled(s, smooth, 0x20000, {3, 4, 5});
    EXPECT_EQ(twice, ramp(0, 11, 2000));
    // At 1.0 the frames pass through as they are.
    EXPECT_EQ(resampled(s, smooth, 0x10000, {4, 4}), ramp(0, 7, 1000));
    // At 0.75 every output lies on the line through the source frames.
    const std::vector<int32_t> three = resampled(s, smooth, 0xC000, {7, 9, 4});
    // Output k lies at 0.75 * k source frames: output 1 is 750, three quarters of the way from 0
    // to 1000. The tolerance covers rounding of the weights and the cut to whole numbers.
    for (size_t k = 0; k < three.size(); ++k)
        EXPECT_NEAR(three[k], 750.0 * k, 1.0) << k;
}

TEST(Stages, PlainResamplersRepeatOrSkipFrames) {
    const Stages s = stages(false);
    const ResamplerInit plain = s.routines.resampleLow[2];
    EXPECT_EQ(resampled(s, plain, 0x8000, {3, 5}), (std::vector<int32_t>{0, 0, 1000, 1000, 2000, 2000, 3000, 3000}));
    EXPECT_EQ(resampled(s, plain, 0x20000, {3, 2}), (std::vector<int32_t>{0, 2000, 4000, 6000, 8000}));
    // A step whose blocks do not end on a whole frame still takes every
    // frame in turn: the position runs on across blocks.
    const std::vector<int32_t> third = resampled(s, plain, 0x5556, {4, 4, 4, 4});
    // The position is rounded down to a whole frame. 0x5556 is just over a third: k = 2 gives
    // 43692, still frame 0, and k = 3 gives 65538, just past 65536 and so frame 1.
    for (size_t k = 0; k < third.size(); ++k)
        EXPECT_EQ(third[k], (static_cast<int64_t>(k) * 0x5556 >> 16) * 1000) << k;
}

TEST_P(StagePaths, GainStagesSkipSilentSidesAndAddAtFullGain) {
    GainStage g{};
    s.routines.gain[2](&g);
    alignas(16) unsigned char src[16];
    alignas(16) unsigned char acc[32] = {};
    for (int i = 0; i < 2; ++i) {
        if (s.integer)
            reinterpret_cast<int16_t *>(src)[i] = 20000;
        else
            reinterpret_cast<float *>(src)[i] = 20000.0f;
    }
    // Index 0 is the left and 1 the right side of the first frame. Both kinds come back as float,
    // the common type of the two branches.
    const auto side = [&](int i) {
        return s.integer ? reinterpret_cast<int16_t *>(acc)[i] : reinterpret_cast<float *>(acc)[i];
    };
    g.setgains(&g, 0, 0);
    g.mix(&g, 2, src, acc);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(side(i), 0);
    g.setgains(&g, 127, 0);
    // Gain 127 counts as exactly 1.0 on the float path, so 20000 arrives unchanged; the integer
    // path gives 9921.
    g.mix(&g, 2, src, acc);
    // The integer path scales by gain / 256: half the output scale.
    EXPECT_EQ(side(0), s.integer ? (20000 * 127 * 256) >> 16 : 20000);
    EXPECT_EQ(side(1), 0);
    // Two full adds saturate on the integer path.
    g.setgains(&g, 127, 127);
    for (int k = 0; k < 4; ++k)
        g.mix(&g, 2, src, acc);
    // The left side still holds the add from before, so the float sum is five times 20000 and has
    // no limit, while the integer sum sticks at the 16-bit maximum.
    EXPECT_EQ(side(0), s.integer ? 32767 : 100000);
}

struct OutputCase {
    int32_t layout;
    float left, right;  // the accumulator: floats, or 16-bit at half scale
    std::vector<uint8_t> bytes;  // the output frame
};

void expectoutputs(const Stages &s, const std::vector<OutputCase> &cases) {
    for (const OutputCase &c : cases) {
        alignas(16) unsigned char acc[8] = {};
        if (s.integer) {
            reinterpret_cast<int16_t *>(acc)[0] = static_cast<int16_t>(c.left);
            reinterpret_cast<int16_t *>(acc)[1] = static_cast<int16_t>(c.right);
        } else {
            reinterpret_cast<float *>(acc)[0] = c.left;
            reinterpret_cast<float *>(acc)[1] = c.right;
        }
        // The 0xEE filling makes a byte that the output stage leaves unwritten show up in the
        // comparison.
        std::vector<uint8_t> out(c.bytes.size(), 0xEE);
        s.routines.output[layoutindex(c.layout)](acc, 1, out.data());
        EXPECT_EQ(out, c.bytes) << "layout " << c.layout << ": " << c.left << ", " << c.right;
    }
}

TEST(Stages, FloatingPointOutputsRoundToEvenAndClip) {
    // Ties go to the even number: 2.5 gives 2 and 3.5 gives 4. Mono is the mean of both sides, so
    // 2 and 3 also give 2. Eight-bit output is centred on 0x80 and rounds down: 256 is one step
    // up, 0x81, and -300 is two steps down, 0x7E.
    expectoutputs(stages(false), {
                                     {kLayout16Stereo, 40000.0f, -40000.0f, {0xFF, 0x7F, 0x00, 0x80}},
                                     {kLayout16Stereo, 2.5f, 3.5f, {0x02, 0x00, 0x04, 0x00}},
                                     {kLayout16Stereo, -2.5f, 0.4f, {0xFE, 0xFF, 0x00, 0x00}},
                                     {kLayout16Mono, 30000.0f, 30000.0f, {0x30, 0x75}},
                                     {kLayout16Mono, 40000.0f, 40000.0f, {0xFF, 0x7F}},
                                     {kLayout16Mono, 2.0f, 3.0f, {0x02, 0x00}},
                                     {kLayout8Stereo, 40000.0f, -300.0f, {0xFF, 0x7E}},
                                     {kLayout8Mono, 256.0f, 256.0f, {0x81}},
                                     {kLayout8Mono, -40000.0f, -40000.0f, {0x00}},
                                 });
}

TEST(Stages, IntegerOutputsDoubleTheHalfScaleWithSaturation) {
    // An accumulator value of 1 comes out as 2, and 20000 would be 40000 and clips to 0x7FFF. In 8
    // bits, 256 doubles to 512, two steps above 0x80.
    expectoutputs(stages(true), {
                                    {kLayout16Stereo, 20000, -20000, {0xFF, 0x7F, 0x00, 0x80}},
                                    {kLayout16Stereo, 1, 2, {0x02, 0x00, 0x04, 0x00}},
                                    {kLayout16Mono, 20000, 20000, {0xFF, 0x7F}},
                                    {kLayout16Mono, 1, 1, {0x02, 0x00}},
                                    {kLayout8Stereo, 20000, -150, {0xFF, 0x7E}},
                                    {kLayout8Mono, 256, 256, {0x82}},
                                    {kLayout8Mono, -20000, -20000, {0x00}},
                                });
}

}  // namespace
