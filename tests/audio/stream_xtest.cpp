// The stream player and the arrangement player with the sound library on a
// real game window: files queued back to back on the music stream, a voice
// restarted for another format, supplier mode with its clock and end marks,
// arrangements queueing their nodes, and streams heard through SDL's disk
// driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/adpcm.h"
#include "audio/arrangement_internal.h"
#include "audio/streamplayer_internal.h"
#include "audio/voice.h"
#include "tests/audio/soundlibrary.h"
#include "tests/core/waituntil.h"
#include "tools/writers/arrangementmap.h"
#include "tools/writers/soundsignals.h"
#include "tools/writers/streamfile.h"

namespace {

using writers::StreamFormat;
using writers::StreamSection;

constexpr int32_t kBlock = 441;  // 50 blocks a second at 22050 Hz

StreamFormat pcm(int32_t rate = 22050) {
    StreamFormat f;
    f.rate = rate;
    f.blockFrames = kBlock;
    return f;
}

StreamSection sectionof(const StreamFormat &f, const std::vector<int16_t> &frames) {
    return writers::codeStreamSection(f, frames.data(), frames.size() / f.channels);
}

class StreamPlayback : public SoundLibrary {
protected:
    static void SetUpTestSuite() {
        releasememory();
        ASSERT_GT(initmemory(1024, 32 << 20), 0);
        SoundLibrary::SetUpTestSuite();
    }
    void SetUp() override {
        SoundLibrary::SetUp();
        stream_ = opencdstream(307200, 16384, 0);
        ASSERT_NE(stream_, nullptr);
    }
    void TearDown() override {
        // The library's shutdown closes the stream and the arrangement.
        SoundLibrary::TearDown();
        closecdstream(stream_);
        clearstreamplayer();
        cleararrangement();
    }
    void putfile(const std::string &name, const std::vector<StreamSection> &sections) {
        testsupport::writeFile(dir_->file(name), writers::streamFileBytes(sections));
    }
    // Polls the task list (the pump runs there) until done(); bounded.
    template <typename Done>
    static bool pumpuntil(Done done, uint32_t ms = 15000) {
        return waitUntil(
            [&] {
                polltasks(0);
                return done();
            },
            ms);
    }
    // Waits, without running the pump, until the reader has put the whole
    // file in its ring: what the player then takes does not depend on how
    // quickly the reader's thread gets to run.
    static void readwhole() {
        ASSERT_TRUE(waitUntil([] { return cdstreamidle() != 0; }, 15000));
    }
    static SndPlayParams defaults() {
        SndPlayParams p{};
        defaultplayparams(&p);
        return p;
    }
    CdStream *stream_ = nullptr;
};

TEST_F(StreamPlayback, QueuedFilesPlayBackToBackAndAnotherFormatRestartsTheVoice) {
    putfile("a.str", {sectionof(pcm(), waveform(20 * kBlock))});
    putfile("b.str", {sectionof(pcm(), waveform(10 * kBlock))});
    putfile("c.str", {sectionof(pcm(11025), waveform(10 * kBlock))});
    start("dummy");
    EXPECT_EQ(streambufferedms(), kSndNoSource);
    EXPECT_EQ(queuestreamfile("a.str", 0), kSndNoSource) << "no stream is open";
    ASSERT_EQ(openstreamqueue(stream_, defaults()), 0);
    EXPECT_EQ(openstreamqueue(stream_, defaults()), kSndNoWindow) << "one stream at a time";
    EXPECT_EQ(startstream(stream_, 5, 10, 1), kSndNoWindow);
    ASSERT_EQ(queuestreamfile("a.str", 0), 0);
    EXPECT_EQ(streamstate(), kStreamPriming);
    EXPECT_EQ(streambufferedms(), kSndNoSource) << "nothing plays while priming";
    ASSERT_TRUE(pumpuntil([] { return streamstate() == kStreamPlaying; }));
    const int32_t first = streamvoice();
    EXPECT_EQ(voicedone(first), 0);
    EXPECT_EQ(sndvoice(first & 31).blockRate, 50) << "the header's blocks per second";
    EXPECT_GE(streambufferedms(), 0);

    // The same format: the voice plays on into the next file.
    ASSERT_EQ(queuestreamfile("b.str", 0), 0);
    EXPECT_EQ(streamfilesrequested(), 1);
    ASSERT_TRUE(pumpuntil([] { return streamfilesrequested() == 0; }));
    EXPECT_EQ(streamvoice(), first);
    EXPECT_EQ(streamstate(), kStreamPlaying);

    // Another rate: once the first files have played out, a new voice.
    ASSERT_EQ(queuestreamfile("c.str", 0), 0);
    ASSERT_TRUE(pumpuntil([&] { return streamstate() == kStreamPlaying && streamvoice() != first; }));
    EXPECT_EQ(voicedone(first), 1);
    ASSERT_NE(streamheaderpatch(), nullptr);
    EXPECT_EQ(streamheaderpatch()->regions[0].sample.rate, 11025);
    EXPECT_EQ(voicedone(streamvoice()), 0);
    EXPECT_EQ(stopstream(), 0);
    EXPECT_EQ(stopstream(), kSndNoSource);
}

TEST_F(StreamPlayback, TooManyFilesInFlightAreRefused) {
    putfile("a.str", {sectionof(pcm(), waveform(40 * kBlock))});
    start("dummy");
    ASSERT_EQ(openstreamqueue(stream_, defaults()), 0);
    ASSERT_EQ(queuestreamfile("a.str", 0), 0);
    int32_t result = 0;
    for (int i = 0; i < 30 && result == 0; ++i)
        result = queuestreamfile("a.str", 100);
    EXPECT_EQ(result, kSndQueueFull);
    EXPECT_LE(streamfilesrequested(), 19);
}

TEST_F(StreamPlayback, ASupplierPrimesStartsTheVoiceAndTheEndMarkEndsIt) {
    putfile("a.str", {sectionof(pcm(), waveform(20 * kBlock))});
    putfile("short.str", {sectionof(pcm(), waveform(3 * kBlock))});
    start("dummy");
    cdstreamplay(stream_, "a.str");
    readwhole();
    EXPECT_EQ(startstream(stream_, 0, 100, 0), kSndBadArgument);
    ASSERT_EQ(startstream(stream_, 5, 200, 0), 5);
    EXPECT_EQ(streamtime(), 0);
    const int32_t voice = startstreamvoice(50, 127);
    ASSERT_GE(voice, 0);
    EXPECT_EQ(startstreamvoice(50, 127), kSndBusy) << "already playing";
    ASSERT_TRUE(pumpuntil([voice] { return voicedone(voice) == 1; }));
    // Every block but the one before the end chunk reached the mixer.
    EXPECT_EQ(streamtime(), 19);
    EXPECT_EQ(streamstate(), kStreamPlaying) << "until the supplier halts it";
    EXPECT_EQ(haltstream(), 0);
    EXPECT_EQ(streamtime(), kSndNoSource);
    EXPECT_EQ(stopstream(), 0);

    // A time-out before n blocks came: the count reached.
    cdstreamplay(stream_, "short.str");
    readwhole();
    EXPECT_EQ(startstream(stream_, 10, 30, 1), 3);
    EXPECT_EQ(stopstream(), 0);
}

TEST_F(StreamPlayback, AnArrangementQueuesItsNodesUntilOneWithoutBranches) {
    // Three sections; the map goes 0 -> 1 -> (level 50) 2, which ends it.
    const std::vector<StreamSection> sections = {sectionof(pcm(), waveform(4 * kBlock)),
                                                 sectionof(pcm(), waveform(4 * kBlock)),
                                                 sectionof(pcm(), waveform(4 * kBlock))};
    putfile("m.mus", sections);
    const std::vector<int32_t> offsets = writers::streamSectionOffsets(sections);
    writers::ArrangementMap map;
    map.nodes = {{0, {{0, 127, 1}}, offsets[0]}, {0, {{0, 40, 0}, {41, 127, 2}}, offsets[1]}, {0, {}, offsets[2]}};
    map.sections = 3;
    map.table = {{0, 1, 2}};
    const std::vector<uint8_t> bytes = writers::arrangementMapBytes(map);
    EXPECT_EQ(loadarrangement(bytes.data(), static_cast<int32_t>(bytes.size())), kSndNotStarted);
    start("dummy");
    EXPECT_EQ(playarrangement(stream_, "m.mus", 1500), kSndBadArgument) << "no map";
    std::vector<uint8_t> bad = bytes;
    bad[0] = 'X';
    EXPECT_EQ(loadarrangement(bad.data(), static_cast<int32_t>(bad.size())), kSndBadFormat);
    ASSERT_EQ(loadarrangement(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    EXPECT_EQ(setarrangementsection(3, 0), kSndBadArgument);
    const int32_t ends = streamendcount();
    ASSERT_EQ(playarrangement(stream_, "m.mus", 1500), 0);
    EXPECT_EQ(arrangementexpectedends(), ends + 1);
    ASSERT_EQ(setarrangementlevel(50), 0);
    ASSERT_TRUE(pumpuntil([] { return arrangementnode() == 2; }));
    EXPECT_EQ(streamlastfile(), "m.mus");
    EXPECT_EQ(arrangementexpectedends(), ends + 3);
    // The last node removed the service: nothing more is queued.
    locksound();
    EXPECT_EQ(arrangementservicehook(), nullptr);
    unlocksound();
    EXPECT_EQ(voicedone(streamvoice()), 0);
    EXPECT_EQ(sndstoparrangement(), 0);
    EXPECT_EQ(stopstream(), kSndNoSource) << "the arrangement's stream is closed";
    EXPECT_EQ(arrangementnodecount(), 0);
}

// Streams of each coding played on the floating-point path through SDL's
// disk driver: the device gets the decoded samples, in order, across the
// blocks of the stream.
class StreamToDisk : public StreamPlayback {
protected:
    std::vector<int16_t> play(const std::vector<StreamSection> &sections, size_t frames) {
        putfile("d.str", sections);
        const std::string file = dir_->file("out.raw");
        std::remove(file.c_str());
        mixselectpath(MixPath::Float);
        start("disk", -1, file);
        EXPECT_EQ(openstreamqueue(stream_, defaults()), 0);
        EXPECT_EQ(queuestreamfile("d.str", 0), 0);
        // Every block is queued before the voice starts: the disk driver
        // pulls far faster than real time and must not starve the stream.
        readwhole();
        pumpuntil([&] { return heard(file, frames).size() >= 2 * frames; }, 10000);
        stop();
        return heard(file, frames);
    }
};

TEST_F(StreamToDisk, PcmArrivesSampleBySample) {
    const std::vector<int16_t> samples = waveform(20 * kBlock);
    const std::vector<int16_t> out = play({sectionof(pcm(), samples)}, samples.size() + 500);
    ASSERT_EQ(out.size(), 2 * (samples.size() + 500));
    for (size_t f = 0; f < samples.size() + 500; ++f) {
        // After the last block the stream starves: silence, voice alive.
        const int16_t want = f < samples.size() ? samples[f] : 0;
        ASSERT_EQ(out[2 * f], want) << f;
        ASSERT_EQ(out[2 * f + 1], want) << f;
    }
}

TEST_F(StreamToDisk, StereoCodecSevenArrivesAsItsDecoderGivesIt) {
    StreamFormat f = pcm();
    f.codec = 7;
    f.channels = 2;
    const size_t frames = 20 * 420;
    // Lifted off zero, so that no frame reads as the driver's leading silence.
    std::vector<int16_t> music = writers::musicLikeStereo(frames, 22050);
    for (int16_t &v : music)
        v = static_cast<int16_t>(std::clamp(v / 2 + 3000, -32768, 32767));
    f.blockFrames = 420;
    const StreamSection s = sectionof(f, music);
    // What the decoder makes of the blocks one after another.
    std::vector<float> want(2 * frames);
    AdpcmDecoder d{};
    for (size_t k = 0; k < s.blocks.size(); ++k) {
        if (k == 0)
            adpcmdecoderinit(s.blocks[k].data.data(), s.blocks[k].data.size(), &d);
        else
            adpcmsetdata(s.blocks[k].data.data(), s.blocks[k].data.size(), &d);
        d.frames = s.blocks[k].frames;
        d.out = want.data() + 2 * k * 420;
        adpcmdecodestereo(&d);
    }
    const std::vector<int16_t> out = play({s}, frames);
    ASSERT_EQ(out.size(), 2 * frames);
    for (size_t i = 0; i < 2 * frames; ++i)
        ASSERT_NEAR(out[i], std::clamp(want[i], -32768.0f, 32767.0f), 1.0) << i;
}

}  // namespace
