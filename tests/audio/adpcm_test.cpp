#include "audio/audio.h"
#include "tools/testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A mono block from its filter, shift and 28 codes (-8..7).
Bytes monoblock(int filter, int shift, const std::vector<int> &codes) {
    Bytes b(ADPCM_BLOCK_BYTES, 0);
    b[0] = uint8_t(filter << 4 | shift);
    for (size_t i = 0; i < codes.size() && i < ADPCM_BLOCK_FRAMES; ++i)
        b[1 + i / 2] |= uint8_t((codes[i] & 15) << (i % 2 ? 0 : 4));
    return b;
}

struct Decoded {
    std::vector<float> real;
    std::vector<int16_t> fixed;
};

// Decodes `frames` frames with the floating-point or integer form, from the
// given previous samples (mono or left channel).
Decoded decode(const Bytes &data, int frames, int channels, bool integer, float s1 = 0, float s2 = 0) {
    Decoded out;
    const size_t room = size_t((frames + 27) / 28 * 28 * channels);
    out.real.assign(room, -1.0f);
    out.fixed.assign(room, -1);
    AdpcmDecoder d;
    adpcmdecoderinit(data.data(), data.size(), &d);
    d.frames = frames;
    d.out = out.real.data();
    d.outint = out.fixed.data();
    d.s1[0] = s1;
    d.s2[0] = s2;
    d.s1int[0] = int32_t(s1);
    d.s2int[0] = int32_t(s2);
    adpcmdecode(&d, channels, integer);
    return out;
}

TEST(Adpcm, CodeTableEveryShift) {
    // Filter 0 gives the codes as they are: c x 2^(12 - s).
    for (int shift = 0; shift <= ADPCM_MAX_SHIFT; ++shift) {
        const Decoded d = decode(monoblock(0, shift, {7, -8, 1, -1, 0, 3}), 28, 1, false);
        const float unit = float(1 << (12 - shift));
        const float expected[] = {7 * unit, -8 * unit, unit, -unit, 0, 3 * unit};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(d.real[size_t(i)], expected[i]) << "shift " << shift << " sample " << i;
        EXPECT_EQ(adpcmcodeint(15, shift), -int32_t(unit) * 256);
    }
    // Filter 0 and shift 12: the samples are the codes themselves.
    std::vector<int> codes;
    for (int i = 0; i < 28; ++i)
        codes.push_back(i % 16 - 8);
    const Decoded d = decode(monoblock(0, 12, codes), 28, 1, false);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(d.real[size_t(i)], float(codes[size_t(i)]));
}

TEST(Adpcm, EachFilterFromItsPreviousSamples) {
    const struct {
        int filter, shift;
        std::vector<int> codes;
        float s1;
        std::vector<float> expected;
    } cases[] = {
        // Filter 1 with codes 0 decays by 0.9375 per sample.
        {1, 12, {0, 0, 0, 0}, 1000, {937.5f, 878.90625f, 823.974609375f, 772.4761962890625f}},
        {2, 12, {0, 0, 0}, 256, {460.0f, 618.5625f, 737.7294921875f}},
        {3, 12, {0, 0, 0}, 256, {392.0f, 380.25f, 245.3828125f}},
        {2, 8, {1, 1, 1}, 0, {16.0f, 44.75f, 83.41015625f}},
        // The floating-point form does not clip.
        {2, 0, {7, 7}, 0, {28672.0f, 80192.0f}},
    };
    for (const auto &c : cases) {
        const Decoded d = decode(monoblock(c.filter, c.shift, c.codes), 28, 1, false, c.s1);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(d.real[i], c.expected[i]) << "filter " << c.filter << " sample " << i;
    }
}

TEST(Adpcm, IntegerFormsFloorOrRoundAndClamp) {
    const struct {
        int filter, shift, code;
        float s1;
        std::vector<int16_t> mono, stereo;  // the mono form floors, the stereo form rounds
    } cases[] = {
        {1, 12, 0, 1000, {937, 878, 823, 771, 722, 676}, {938, 879, 824, 773, 725, 680}},
        {1, 12, 0, -1000, {-938, -880, -825, -774, -726, -681}, {-937, -878, -823, -772, -724, -679}},
        {2, 0, 7, 0, {28672, 32767, 32767, 32767}, {28672, 32767, 32767, 32767}},
    };
    for (const auto &c : cases) {
        const std::vector<int> codes(28, c.code);
        const Decoded mono = decode(monoblock(c.filter, c.shift, codes), 28, 1, true, c.s1);
        // The same channel as the left of a stereo block.
        Bytes stereo(2 * ADPCM_BLOCK_BYTES, 0);
        stereo[0] = uint8_t(c.filter << 4);
        stereo[1] = uint8_t(c.shift << 4);
        for (int i = 0; i < 28; ++i)
            stereo[size_t(2 + i)] = uint8_t((c.code & 15) << 4);
        const Decoded both = decode(stereo, 28, 2, true, c.s1);
        for (size_t i = 0; i < c.mono.size(); ++i) {
            EXPECT_EQ(mono.fixed[i], c.mono[i]) << "mono sample " << i;
            EXPECT_EQ(both.fixed[2 * i], c.stereo[i]) << "stereo sample " << i;
        }
    }
}

TEST(Adpcm, StereoBlockLayout) {
    // Left: filter 0, shift 12 (codes as they are); right: filter 0, shift 10
    // (codes x 4). Byte 2 + i holds frame i, left in the high nibble.
    Bytes block(2 * ADPCM_BLOCK_BYTES, 0);
    block[0] = 0x00;
    block[1] = 0xCA;
    for (int i = 0; i < 28; ++i)
        block[size_t(2 + i)] = uint8_t((i % 8) << 4 | ((-i) & 15));
    for (bool integer : {false, true}) {
        const Decoded d = decode(block, 28, 2, integer);
        for (int i = 0; i < 28; ++i) {
            const int right = ((-i) & 15) < 8 ? ((-i) & 15) : ((-i) & 15) - 16;
            const float left = float(i % 8);
            EXPECT_EQ(integer ? float(d.fixed[size_t(2 * i)]) : d.real[size_t(2 * i)], left);
            EXPECT_EQ(integer ? float(d.fixed[size_t(2 * i + 1)]) : d.real[size_t(2 * i + 1)], float(4 * right));
        }
    }
}

TEST(Adpcm, WholeBlocksWhileFramesRemainAndStateCarriesOver) {
    Bytes data = monoblock(0, 0, std::vector<int>(28, 1));  // ends on 4096, 4096
    const Bytes decay = monoblock(1, 12, {});
    data.insert(data.end(), decay.begin(), decay.end());

    std::vector<float> out(3 * 28, -1.0f);  // the third block comes from another buffer
    AdpcmDecoder d;
    adpcmdecoderinit(data.data(), data.size(), &d);
    d.out = out.data();
    d.frames = 29;  // two blocks
    adpcmdecodemono(&d);
    EXPECT_EQ(d.frames, 29 - 56);
    EXPECT_EQ(d.out, out.data() + 56);
    EXPECT_EQ(d.in, data.data() + 30);
    EXPECT_EQ(out[27], 4096.0f);
    EXPECT_EQ(out[28], 3840.0f);
    EXPECT_EQ(out[56], -1.0f);
    // A later call goes on from the samples the last one left, also in the
    // next block of a stream.
    const Bytes next = decay;
    adpcmsetdata(next.data(), next.size(), &d);
    d.frames = 1;
    adpcmdecodemono(&d);
    EXPECT_NEAR(out[56], 4096.0 * std::pow(0.9375, 29.0), 1e-3);
    EXPECT_EQ(d.in, next.data() + ADPCM_BLOCK_BYTES);
}

TEST(Adpcm, SeekLandsOnBlockBoundaries) {
    EXPECT_EQ(adpcmframeoffset(56, 1), 30u);
    EXPECT_EQ(adpcmframeoffset(56, 2), 60u);
    EXPECT_EQ(adpcmframeoffset(30, 1), 16u);  // inside a block: p x 15 / 28
    EXPECT_EQ(adpcmdatasize(29, 2), 60u);
    Bytes data;
    for (int b = 0; b < 3; ++b) {
        const Bytes block = monoblock(0, 12, std::vector<int>(28, b + 1));
        data.insert(data.end(), block.begin(), block.end());
    }
    AdpcmDecoder d;
    adpcmdecoderinit(data.data(), data.size(), &d);
    EXPECT_EQ(adpcmseek(&d, data.data(), 60, 1), 56);
    EXPECT_EQ(d.in, data.data() + 30);
    std::vector<float> out(28);
    d.out = out.data();
    d.frames = 28;
    adpcmdecodemono(&d);
    EXPECT_EQ(out[0], 3.0f);
    // A seek past the data lands at its end, where only silence follows.
    EXPECT_EQ(adpcmseek(&d, data.data(), 1000, 1), 980);
    EXPECT_EQ(d.in, d.end);
}

// Damaged headers decode as the nearest sound block: a shift above 12 as 12,
// a filter above 3 as filter 0; cut data as zeros after its end.
TEST(Adpcm, DamagedInputStaysInsideTheTables) {
    const std::vector<int> codes = {7, -8, 3, -3, 1, 0, 5, -5};
    const Decoded reference = decode(monoblock(0, 12, codes), 28, 1, false);
    for (int header : {0x0D, 0x0E, 0x0F, 0x4C, 0x9C, 0xFC, 0xFF}) {
        Bytes block = monoblock(0, 0, codes);
        block[0] = uint8_t(header);
        for (bool integer : {false, true}) {
            const Decoded d = decode(block, 28, 1, integer, 0, 0);
            for (size_t i = 0; i < codes.size(); ++i)
                EXPECT_EQ(integer ? float(d.fixed[i]) : d.real[i], reference.real[i])
                    << "header " << std::hex << header << " sample " << i;
        }
    }
    // A stereo block cut after five bytes of its frames.
    Bytes cut(2 + 5);
    cut[1] = 0xCC;
    for (int i = 0; i < 5; ++i)
        cut[size_t(2 + i)] = 0x11;
    for (bool integer : {false, true}) {
        const Decoded d = decode(cut, 56, 2, integer);
        for (size_t i = 0; i < 112; ++i) {
            const float expected = i < 10 ? 1.0f : 0.0f;
            EXPECT_EQ(integer ? float(d.fixed[i]) : d.real[i], expected) << "sample " << i;
        }
    }
}

TEST(Adpcm, RandomDataDecodesToBoundedSamples) {
    // Filter 2's impulse response sums to less than 67 in magnitude.
    const float bound = 32768.0f * 67.0f;
    for (int round = 0; round < 20; ++round) {
        const Bytes data = testsupport::randomBytes(size_t(1 + round * 37), uint32_t(round));
        for (int channels : {1, 2})
            for (bool integer : {false, true}) {
                const Decoded d = decode(data, 28 * 40, channels, integer);
                for (float v : d.real)
                    ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= bound);
            }
    }
}

}  // namespace
