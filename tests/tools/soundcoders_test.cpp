// Round trips of the sound encoders through the game's decoders, with the
// signal-to-noise floors the demo data's sounds can rely on (2 s of 22050 Hz
// speech-like and music-like sound).
#include "audio/audio.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/adpcmencoder.h"
#include "tools/writers/frameencoder.h"
#include "tools/writers/soundsignals.h"
#include "tools/writers/streamfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Samples = std::vector<int16_t>;
constexpr int kRate = 22050;
constexpr size_t kLength = 2 * kRate;

// Signal to noise in dB, the decoded sound clipped to 16 bits as the mixer's
// output does.
template <class T>
double snr(const Samples &original, const std::vector<T> &decoded) {
    // The loop runs over the original's size, so the decoded sound must hold at least as many
    // samples. For stereo, both channels go into one ratio.
    double signal = 0.0, noise = 0.0;
    for (size_t i = 0; i < original.size(); ++i) {
        const double d = std::clamp(double(decoded[i]), -32768.0, 32767.0);
        signal += double(original[i]) * original[i];
        noise += (original[i] - d) * (original[i] - d);
    }
    // An exact copy has no noise and scores 1000 dB instead of dividing by zero. Noise on a silent
    // original would give log10(0), minus infinity, which fails any floor.
    return noise > 0.0 ? 10.0 * std::log10(signal / noise) : 1000.0;
}

struct AdpcmDecoded {
    std::vector<float> real;
    std::vector<int16_t> fixed;
};

// Overloads the decoder's own adpcmdecode: the call below that passes a decoder pointer reaches
// the game's function, not this helper. The frames are counted per channel.
AdpcmDecoded adpcmdecode(const std::vector<uint8_t> &data, size_t frames, int channels) {
    AdpcmDecoded out;
    // Whole blocks of 28 frames, so that a padded last block has room: 30 mono frames take 56
    // samples, and 15 stereo frames take 28 * 2, also 56.
    const size_t room = (frames + 27) / 28 * 28 * size_t(channels);
    out.real.resize(room);
    out.fixed.resize(room);
    for (bool integer : {false, true}) {
        // Each pass initialises a new decoder at the first byte, so no prediction state passes
        // from the float run to the integer run.
        AdpcmDecoder d;
        adpcmdecoderinit(data.data(), data.size(), &d);
        d.frames = int32_t(frames);
        d.out = out.real.data();
        d.outint = out.fixed.data();
        adpcmdecode(&d, channels, integer);
    }
    // Cuts the padding off again, so that the sizes equal the original's and whole vectors can be
    // compared.
    out.real.resize(frames * size_t(channels));
    out.fixed.resize(frames * size_t(channels));
    return out;
}

// Decodes frame by frame until count samples are there, then drops the rest of the last frame. The
// data must hold enough frames for count, as only the output's length ends the loop. With integer
// set, the values have to go through frameint16 before they are compared.
std::vector<float> framedecodeall(const std::vector<uint8_t> &data, size_t count, bool integer = false) {
    FrameDecoder d;
    framedecoderinit(data.data(), data.size(), &d);
    std::vector<float> out;
    while (out.size() < count) {
        framedecode(&d, integer);
        out.insert(out.end(), frameoutput(&d), frameoutput(&d) + FRAME_SAMPLES);
    }
    out.resize(count);
    return out;
}

TEST(AdpcmEncoder, RoundTripSignalToNoise) {
    const struct {
        const char *name;
        Samples sound;
        int channels;
        double floorInteger, floorReal;
    } cases[] = {
        {"speech", writers::speechLikeSound(kLength, kRate), 1, 42.0, 38.0},
        {"music", writers::musicLikeSound(kLength, kRate), 1, 32.0, 31.5},
        {"music stereo", writers::musicLikeStereo(kLength, kRate), 2, 32.0, 32.0},
    };
    for (const auto &c : cases) {
        // The encoder takes frames per channel: the stereo sound holds 2 * kLength samples but is
        // passed as kLength frames.
        const std::vector<uint8_t> coded = writers::adpcmEncode(c.sound.data(), kLength, c.channels);
        EXPECT_EQ(coded.size(), adpcmdatasize(kLength, c.channels));
        const AdpcmDecoded d = adpcmdecode(coded, kLength, c.channels);
        EXPECT_GE(snr(c.sound, d.fixed), c.floorInteger) << c.name;
        EXPECT_GE(snr(c.sound, d.real), c.floorReal) << c.name;
    }
}

TEST(AdpcmEncoder, SmallSamplesComeBackExactlyAndTheLastBlockIsPadded) {
    // Codes are -8..7 at the finest shift: such samples need no prediction.
    const std::vector<uint8_t> noise = testsupport::randomBytes(30, 7);
    // The low four bits, 0 to 15, less 8 give -8 to 7. The 30 samples split evenly into one or two
    // channels and fill no whole number of blocks: mono is 28 + 2 frames, stereo 15.
    Samples sound;
    for (uint8_t b : noise)
        sound.push_back(int16_t((b & 15) - 8));
    for (int channels : {1, 2}) {
        const size_t frames = sound.size() / size_t(channels);
        const std::vector<uint8_t> coded = writers::adpcmEncode(sound.data(), frames, channels);
        EXPECT_EQ(coded.size(), adpcmdatasize(int64_t(frames), channels));
        const AdpcmDecoded d = adpcmdecode(coded, frames, channels);
        // Comparing whole vectors checks the length too, so padding left in the output would fail
        // here.
        EXPECT_EQ(d.fixed, sound) << channels;
        for (size_t i = 0; i < sound.size(); ++i)
            EXPECT_EQ(d.real[i], float(sound[i]));
    }
}

TEST(FrameEncoder, RoundTripSignalToNoise) {
    const Samples speech = writers::speechLikeSound(kLength, kRate);
    const Samples music = writers::musicLikeSound(kLength, kRate);
    const struct {
        const char *name;
        // Refers to the two sounds above, which several cases share, so both must outlive the
        // table.
        const Samples &sound;
        bool halfRate;
        int threshold;
        double floor, maxBitsPerSample;
    } cases[] = {
        {"speech", speech, false, 0, 38.0, 2.8},
        {"speech, half rate", speech, true, 0, 27.0, 1.9},
        {"speech, simple code for most unvoiced frames", speech, false, 15, 32.0, 2.6},
        {"music", music, false, 0, 32.0, 3.5},
        {"music, half rate", music, true, 0, 24.0, 2.8},
    };
    for (const auto &c : cases) {
        writers::FrameEncodeOptions options;
        options.halfRate = c.halfRate;
        options.threshold = c.threshold;
        const std::vector<uint8_t> coded = writers::frameEncode(c.sound.data(), kLength, options);
        // Bounds the size as well as the quality, so a better ratio can't be bought with more
        // data: 2.8 bits for each of 44100 samples allow 15435 bytes.
        EXPECT_LE(double(coded.size()) * 8.0 / kLength, c.maxBitsPerSample) << c.name;
        const std::vector<float> decoded = framedecodeall(coded, kLength);
        EXPECT_GE(snr(c.sound, decoded), c.floor) << c.name;
        // The integer output is the same sound rounded.
        const std::vector<float> integer = framedecodeall(coded, kLength, true);
        for (size_t i = 0; i < kLength; ++i) {
            // Rounds first and clips second: 32767.6 becomes 32768 and then 32767. In the default
            // rounding mode nearbyint takes halves to the even number, so 2.5 gives 2.
            const float expected = std::clamp(std::nearbyint(decoded[i]), -32768.0f, 32767.0f);
            // ASSERT ends the test at the first wrong sample instead of reporting up to 44100 of
            // them.
            ASSERT_EQ(frameint16(integer[i]), expected) << c.name << " sample " << i;
        }
    }
}

TEST(FrameEncoder, SilenceStaysSilentAndSmall) {
    const Samples silence(1000, 0);
    const std::vector<uint8_t> coded = writers::frameEncode(silence.data(), silence.size());
    EXPECT_EQ(writers::frameCount(silence.size()), 3u);
    EXPECT_LE(coded.size(), 3u * 32u);
    // Decodes all three frames whole, beyond the 1000 samples given, so the filling after the
    // sound's end must be silent too.
    for (float v : framedecodeall(coded, 3 * FRAME_SAMPLES))
        ASSERT_EQ(v, 0.0f);
}

}  // namespace

namespace {

// The sample bytes of a stream section's blocks, one after another, decoded
// as the stream source decodes them (codec 7: one sound across the blocks,
// from any decoder state).
Samples decodesection(const writers::StreamSection &s, int channels, int16_t priorSample) {
    Samples out;
    AdpcmDecoder d{};
    for (size_t k = 0; k < s.blocks.size(); ++k) {
        const writers::StreamBlock &b = s.blocks[k];
        if (k == 0) {
            adpcmdecoderinit(b.data.data(), b.data.size(), &d);
            // Comes after the init, so that the init can't overwrite it. Both remembered samples
            // of both channels get the value, as if another sound had just ended there.
            d.s1int[0] = d.s1int[1] = d.s2int[0] = d.s2int[1] = priorSample;
        } else {
            // Later blocks only swap the data: a new init here would lose the prediction state
            // that the sound carries across its blocks.
            adpcmsetdata(b.data.data(), b.data.size(), &d);
        }
        Samples block(size_t((b.frames + 27) / 28 * 28 * channels));
        d.frames = b.frames;
        d.outint = block.data();
        adpcmdecode(&d, channels, 1);
        out.insert(out.end(), block.begin(), block.begin() + b.frames * channels);
    }
    return out;
}

}  // namespace

TEST(StreamSections, CodecSevenDecodesAcrossItsBlocksAndAfterAnyOtherSection) {
    const size_t frames = kLength;
    const Samples music = writers::musicLikeStereo(frames, kRate);
    writers::StreamFormat f;
    f.codec = 7;
    f.channels = 2;
    f.blockFrames = 1470;
    const writers::StreamSection s = writers::codeStreamSection(f, music.data(), frames);
    // 1470 frames are 52.5 codec blocks; rounded down, 52 * 28 = 1456.
    EXPECT_EQ(writers::streamBlockFrames(f), 1456) << "whole codec blocks";
    EXPECT_EQ(writers::streamBlockRate(f), 15);
    // Rounds up: 30 full blocks hold 43680 of the 44100 frames, and a 31st holds the remaining
    // 420. The loop below leaves that short one out.
    ASSERT_EQ(s.blocks.size(), (frames + 1455) / 1456);
    for (size_t k = 0; k + 1 < s.blocks.size(); ++k) {
        EXPECT_EQ(s.blocks[k].frames, 1456);
        // Each 28 frames take 15 bytes per channel, 30 for stereo, so a full block has 52 * 30 =
        // 1560 bytes.
        EXPECT_EQ(s.blocks[k].data.size(), 1456u / 28 * 30);
    }
    const Samples fresh = decodesection(s, 2, 0);
    EXPECT_GE(snr(music, fresh), 30.0);
    // A section starts without prediction: after another section's last
    // samples it decodes the same.
    EXPECT_EQ(decodesection(s, 2, -20000), fresh);
}

TEST(StreamSections, FrameCodecBlocksAreStreamsOfTheirOwn) {
    const Samples music = writers::musicLikeSound(kLength, kRate);
    writers::StreamFormat f;
    f.codec = 8;
    f.blockFrames = 3 * 432;
    const writers::StreamSection s = writers::codeStreamSection(f, music.data(), kLength);
    // 34 full blocks hold 44064 frames, and a 35th holds the last 36.
    ASSERT_EQ(s.blocks.size(), (kLength + 1295) / 1296);
    std::vector<float> decoded;
    for (const writers::StreamBlock &b : s.blocks) {
        // Each call sets up its own decoder, so a block that leaned on the one before it would
        // decode wrongly and pull the ratio down.
        const std::vector<float> one = framedecodeall(b.data, size_t(b.frames));
        decoded.insert(decoded.end(), one.begin(), one.end());
    }
    // Must hold before snr runs, because snr indexes the decoded sound by the original's size.
    ASSERT_EQ(decoded.size(), kLength);
    EXPECT_GE(snr(music, decoded), 20.0);
}
