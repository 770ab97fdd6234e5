#include "audio/audio.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/lsbbits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr float kHalfBand1 = 0.59738597f, kHalfBand3 = 0.11459156f, kHalfBand5 = 0.01803268f;
constexpr int kFlat6 = 32, kFlat5 = 16;  // table indexes of 0.0

// A coded stream written field by field. With header g = 0 and r = 0 the
// excitation gain of index 0 is 8.
class Stream {
public:
    explicit Stream(bool halfRate = false, int t = 0, int g = 0, int r = 0) {
        w.put(halfRate, 1);
        w.put(uint32_t(t), 4);
        w.put(uint32_t(g), 4);
        w.put(uint32_t(r), 6);
    }
    void coefficients(const std::array<int, FRAME_ORDER> &index) {
        for (int j = 0; j < FRAME_ORDER; ++j)
            w.put(uint32_t(index[size_t(j)]), j < 4 ? 6 : 5);
    }
    // All coefficients 0.0; index 0 of the first selects the variable-length
    // code, index 32 the simple code.
    void flat(bool variable) {
        coefficients({variable ? 0 : kFlat6, kFlat6, kFlat6, kFlat6, kFlat5, kFlat5, kFlat5, kFlat5, kFlat5, kFlat5,
                      kFlat5, kFlat5});
    }
    void subframe(int lag, int pitch, int gain) {
        w.put(uint32_t(lag), 8);
        w.put(uint32_t(pitch), 4);
        w.put(uint32_t(gain), 6);
    }
    void halfrate(int phase, int sparse) {
        w.put(uint32_t(phase), 1);
        w.put(uint32_t(sparse), 1);
    }
    void code(const char *bits) { w.putcode(bits); }
    void codes(const char *bits, int times) {
        for (int i = 0; i < times; ++i)
            w.putcode(bits);
    }
    // A zero run of n + 7 in state 0 or 1.
    void run(int state, int n) {
        w.putcode(state ? "1111111" : "11111111");
        w.put(uint32_t(n), 6);
    }
    // `count` zeros from state 0: runs of at most 70, then single zeros.
    void zeros(int count) {
        for (; count >= 7; count -= std::min(count, 70))
            run(0, std::min(count, 70) - 7);
        codes("00", count);
    }
    // Subframes of zeros with no pitch part, at gain index 0.
    void silentsubframes(int count) {
        for (int i = 0; i < count; ++i) {
            subframe(0, 0, 0);
            zeros(108);
        }
    }
    const Bytes &data() const { return bytes; }

private:
    Bytes bytes;
    writers::LsbBitWriter w{&bytes};
};

std::vector<float> decodeframes(const Bytes &data, int frames, bool integer = false) {
    FrameDecoder d;
    framedecoderinit(data.data(), data.size(), &d);
    std::vector<float> out;
    for (int f = 0; f < frames; ++f) {
        framedecode(&d, integer);
        out.insert(out.end(), frameoutput(&d), frameoutput(&d) + FRAME_SAMPLES);
    }
    return out;
}

TEST(FrameDecoder, HeaderAndBitReader) {
    // Header: 15 one bits; then bit 15 (0), 0xB5, 0x3C, then past the end.
    const Bytes data = {0xFF, 0x7F, 0xB5, 0x3C};
    FrameDecoder d;
    framedecoderinit(data.data(), data.size(), &d);
    EXPECT_EQ(d.halfRateAllowed, 1);
    EXPECT_EQ(d.threshold, 17);
    EXPECT_EQ(d.gain[0], 128.0f);
    EXPECT_EQ(d.gain[1], 128.0f * (63 * 0.001f + 1.04f));
    EXPECT_NEAR(d.gain[63], 128.0 * std::pow(1.103, 63), 1.0);  // single-precision products
    EXPECT_EQ(framebits(&d, 1), 0u);
    EXPECT_EQ(framebits(&d, 3), 0x5u);
    EXPECT_EQ(framebits(&d, 5), 0x16u);
    EXPECT_EQ(framebits(&d, 4), 0xCu);
    frameskip(&d, 2);
    EXPECT_EQ(framebits(&d, 2), 0x0u);
    EXPECT_EQ(framebits(&d, 8), 0x0u);  // zeros past the end

    const Bytes plain = {0x00, 0x00};
    framedecoderinit(plain.data(), plain.size(), &d);
    EXPECT_EQ(d.halfRateAllowed, 0);
    EXPECT_EQ(d.threshold, 32);
    EXPECT_EQ(d.gain[0], 8.0f);
    EXPECT_EQ(d.gain[1], 8.0f * 1.04f);
}

TEST(FrameDecoder, FlatCoefficientsPassTheSimpleCodeThrough) {
    Stream s;
    s.flat(false);
    std::vector<float> expected;
    const char *words[3] = {"0", "10", "11"};
    const float values[3] = {0.0f, -2.0f, 2.0f};
    for (int i = 0; i < FRAME_SUBFRAMES; ++i) {
        s.subframe(0, 0, 0);
        for (int p = 0; p < FRAME_SUBFRAME; ++p) {
            const int which = (p * (i + 1) + i) % 3;
            s.code(words[which]);
            expected.push_back(8.0f * values[which]);
        }
    }
    EXPECT_EQ(decodeframes(s.data(), 1), expected);
}

TEST(FrameDecoder, VariableLengthCodeEveryWord) {
    const struct {
        const char *bits;
        std::vector<float> values;
    } words[] = {
        {"00", {0}},
        {"01", {-1}},
        {"10", {1}},
        {"1101", {2}},  // to state 1
        {"011", {1}},  // back to state 0
        {"11100", {-3}},
        {"100", {-2}},
        {"1101", {3}},
        {"11100", {-4}},
        {"111101", {5}},
        {"1111100", {-6}},
        {"00", {0}},
        {"111101", {4}},
        {"010", {-1}},
        {"1111100", {-5}},
        {"00", {0}},
        {"11111101", {6}},
        {"1111110"
         "110"
         "1",
         {9}},  // escape in state 1: 7 + two 1 bits
        {"1111111"
         "110000",
         std::vector<float>(10, 0.0f)},  // run of 3 + 7
        {"11111110"
         "0"
         "0",
         {-7}},  // escape in state 0
        {"1111110"
         "11111111111111111111"
         "0"
         "1",
         {27}},
        {"1111111"
         "111111",
         std::vector<float>(70, 0.0f)},
        {"11111111"
         "111111",
         std::vector<float>(8, 0.0f)},  // cut at the subframe's end
    };
    Stream s;
    s.flat(true);
    s.subframe(0, 0, 0);
    std::vector<float> expected;
    for (const auto &w : words) {
        s.code(w.bits);
        for (float v : w.values)
            expected.push_back(8.0f * v);
    }
    ASSERT_EQ(expected.size(), 108u);
    // Each subframe starts in state 0: "01" is -1 there, not a +-1 with a sign.
    s.subframe(0, 0, 0);
    s.code("01");
    s.zeros(107);
    expected.push_back(-8.0f);
    expected.resize(432, 0.0f);
    s.silentsubframes(2);
    // The next frame starts where the cut runs left the stream.
    s.flat(true);
    s.subframe(0, 0, 0);
    s.code("10");
    s.zeros(107);
    s.silentsubframes(3);
    expected.push_back(8.0f);
    expected.resize(864, 0.0f);
    EXPECT_EQ(decodeframes(s.data(), 2), expected);
}

TEST(FrameDecoder, PitchPredictorRepeatsThePastExcitation) {
    Stream s;
    s.flat(true);
    s.subframe(0, 0, 0);  // a single +1 at position 5
    s.codes("00", 5);
    s.code("10");
    s.zeros(102);
    s.subframe(0, 6, 0);  // lag 0: exactly 108 samples back, gain 6/15
    s.zeros(108);
    s.subframe(0, 15, 0);
    s.zeros(108);
    s.subframe(1, 15, 0);  // period 109
    s.zeros(108);
    std::vector<float> expected(432, 0.0f);
    expected[5] = 8.0f;
    expected[113] = 6.0f / 15.0f * 8.0f;
    expected[221] = expected[113];
    expected[330] = expected[113];
    EXPECT_EQ(decodeframes(s.data(), 1), expected);
}

TEST(FrameDecoder, PitchPeriodBeforeTheHistoryReadsZeros) {
    Stream s;
    s.flat(true);
    for (int i = 0; i < FRAME_SUBFRAMES; ++i) {
        s.subframe(0, 0, 0);
        s.codes("10", FRAME_SUBFRAME);  // every sample 8, the filter memory too
    }
    s.flat(true);
    s.subframe(255, 15, 0);  // period 363 reaches 39 samples before the history
    s.zeros(108);
    const std::vector<float> out = decodeframes(s.data(), 2);
    for (int n = 0; n < FRAME_SUBFRAME; ++n)
        EXPECT_EQ(out[size_t(FRAME_SAMPLES + n)], n < 39 ? 0.0f : 8.0f) << "sample " << n;
}

TEST(FrameDecoder, HalfRateSparseAndInterpolated) {
    Stream s(true);
    s.flat(true);
    std::vector<float> expected(432, 0.0f);
    // Sparse at phase 1: one value at position 1, the others stay 0.
    s.subframe(0, 0, 0);
    s.halfrate(1, 1);
    s.code("10");
    s.zeros(53);
    expected[1] = 8.0f;
    // Interpolated at phase 0 around position 10, at half the gain.
    s.subframe(0, 0, 0);
    s.halfrate(0, 0);
    s.codes("00", 5);
    s.code("10");
    s.zeros(48);
    const float taps[3] = {4.0f * kHalfBand1, -4.0f * kHalfBand3, 4.0f * kHalfBand5};
    expected[108 + 10] = 4.0f;
    for (int k = 0; k < 3; ++k) {
        expected[size_t(108 + 10 - (2 * k + 1))] = taps[k];
        expected[size_t(108 + 10 + (2 * k + 1))] = taps[k];
    }
    // At the subframe's edges the interpolator sees zeros beyond it.
    s.subframe(0, 0, 0);
    s.halfrate(0, 0);
    s.code("10");
    s.zeros(53);
    expected[216] = 4.0f;
    for (int k = 0; k < 3; ++k)
        expected[size_t(216 + 2 * k + 1)] = taps[k];
    s.subframe(0, 0, 0);
    s.halfrate(1, 0);
    s.run(0, 46);  // 53 zeros, then the last coded position, 107
    s.code("10");
    expected[324 + 107] = 4.0f;
    for (int k = 0; k < 3; ++k)
        expected[size_t(324 + 107 - (2 * k + 1))] = taps[k];
    const std::vector<float> out = decodeframes(s.data(), 1);
    for (size_t n = 0; n < expected.size(); ++n)
        EXPECT_FLOAT_EQ(out[n], expected[n]) << "sample " << n;
}

// An impulse of 8 at sample 0 through a first-order filter whose coefficient
// moves from 0 to k in quarters over the first 36 samples.
TEST(FrameDecoder, CoefficientsMoveOverTheFirstThirtySixSamples) {
    const int index = 16;
    const double k = Frame_gReflection[index];
    Stream s;
    s.coefficients({index, kFlat6, kFlat6, kFlat6, kFlat5, kFlat5, kFlat5, kFlat5, kFlat5, kFlat5, kFlat5, kFlat5});
    s.subframe(0, 0, 0);
    s.code("10");
    s.zeros(107);
    s.silentsubframes(3);
    const std::vector<float> out = decodeframes(s.data(), 1);
    double y = 8.0;
    for (int n = 0; n < 60; ++n) {
        if (n > 0) {
            const int set = n < 36 ? n / 12 : 3;
            y *= -k * (set + 1) / 4.0;
        }
        EXPECT_NEAR(out[size_t(n)], y, 1e-5 * std::fabs(y) + 1e-9) << "sample " << n;
    }
}

TEST(FrameDecoder, StepUpRecursionOfTwoCoefficients) {
    const std::array<int, FRAME_ORDER> index = {16,     40,     kFlat6, kFlat6, kFlat5, kFlat5,
                                                kFlat5, kFlat5, kFlat5, kFlat5, kFlat5, kFlat5};
    Stream s;
    s.coefficients(index);  // a silent frame that settles the coefficients
    s.silentsubframes(4);
    s.coefficients(index);
    s.subframe(0, 0, 0);
    s.code("10");
    s.zeros(107);
    const std::vector<float> out = decodeframes(s.data(), 2);
    const double k0 = Frame_gReflection[16], k1 = Frame_gReflection[40];
    const double a0 = k0 + k1 * k0, a1 = k1;
    const double y0 = 8.0, y1 = -a0 * y0, y2 = -a0 * y1 - a1 * y0, y3 = -a0 * y2 - a1 * y1;
    EXPECT_FLOAT_EQ(out[432], y0);
    EXPECT_NEAR(out[433], y1, 1e-4);
    EXPECT_NEAR(out[434], y2, 1e-4);
    EXPECT_NEAR(out[435], y3, 1e-4);
}

TEST(FrameDecoder, IntegerOutputAndItsSixteenBitValue) {
    Stream s;
    s.flat(false);
    for (int i = 0; i < 4; ++i) {
        s.subframe(0, 0, 0);
        for (int p = 0; p < FRAME_SUBFRAME; ++p)
            s.code(p % 3 == 0 ? "0" : p % 3 == 1 ? "10" : "11");
    }
    const std::vector<float> out = decodeframes(s.data(), 1, true);
    for (int n = 0; n < FRAME_SAMPLES; ++n) {
        const int16_t expected = n % 108 % 3 == 0 ? 0 : n % 108 % 3 == 1 ? -16 : 16;
        EXPECT_EQ(out[size_t(n)], FRAME_INT_OFFSET + expected);
        EXPECT_EQ(frameint16(out[size_t(n)]), expected);
    }
    // Values beyond 16 bits saturate, also where the low 17 bits would wrap.
    const struct {
        float value;
        int16_t sample;
    } cases[] = {{40000, 32767},
                 {-40000, -32768},
                 {70000, 32767},
                 {-70000, -32768},
                 {FRAME_OUTPUT_LIMIT, 32767},
                 {-FRAME_OUTPUT_LIMIT, -32768},
                 {-3, -3}};
    for (const auto &c : cases)
        EXPECT_EQ(frameint16(FRAME_INT_OFFSET + c.value), c.sample) << c.value;
}

// Damaged streams stay inside the tables and decode to finite, bounded
// samples; run under the sanitizers this also shows no read outside the data.
TEST(FrameDecoder, DamagedStreamsDecodeBounded) {
    std::vector<std::pair<const char *, Bytes>> inputs = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"all ones", Bytes(600, 0xFF)},
        {"all zeros", Bytes(600, 0x00)},
    };
    // Largest gains, pitch gain 1 and resonant coefficients that swap sign
    // each frame, with long escapes.
    Stream loud(false, 15, 15, 63);
    for (int f = 0; f < 12; ++f) {
        const int hi = f % 2 ? 63 : 1, lo = f % 2 ? 31 : 0;
        loud.coefficients({f % 2 ? 1 : 2, hi, hi, hi, lo, lo, lo, lo, lo, lo, lo, lo});
        for (int i = 0; i < 4; ++i) {
            loud.subframe(0, 15, 63);
            for (int p = 0; p < FRAME_SUBFRAME; ++p) {
                loud.code(p ? "1111110" : "11111110");  // escapes of 47
                loud.codes("1", 40);
                loud.code(p % 2 ? "01" : "00");
            }
        }
    }
    inputs.emplace_back("loud", loud.data());
    for (int round = 0; round < 30; ++round)
        inputs.emplace_back("random", testsupport::randomBytes(size_t(3 + round * 41), uint32_t(round)));
    for (const auto &[name, data] : inputs)
        for (bool integer : {false, true}) {
            const std::vector<float> out = decodeframes(data, 20, integer);
            for (float v : out) {
                const float y = integer ? v - FRAME_INT_OFFSET : v;
                ASSERT_TRUE(std::isfinite(y) && std::fabs(y) <= FRAME_OUTPUT_LIMIT) << name << " " << y;
            }
        }
}

}  // namespace
