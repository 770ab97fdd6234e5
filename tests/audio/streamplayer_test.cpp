// The stream player's chunk handling without the sound library: chunks read
// by the CD stream reader from files the stream writer made, dispatched by
// tag and fetched as the mixer's stream source fetches them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/patch.h"
#include "audio/streamplayer_internal.h"
#include "tests/core/filefixture.h"
#include "tests/core/waituntil.h"
#include "tools/writers/chunkstream.h"
#include "tools/writers/soundbank.h"
#include "tools/writers/streamfile.h"

namespace {

using writers::StreamBlock;
using writers::StreamFormat;
using writers::StreamSection;

// A PCM block of `frames` 16-bit samples, all `value`.
StreamBlock block(int32_t frames, int16_t value) {
    return {frames, writers::pcm16(std::vector<int16_t>(static_cast<size_t>(frames), value))};
}

StreamSection section(const std::vector<StreamBlock> &blocks, int32_t rate = 22050) {
    StreamFormat f;
    f.rate = rate;
    StreamSection s;
    s.header = writers::streamHeader(f);
    s.blocks = blocks;
    return s;
}

class StreamChunks : public FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        stream_ = opencdstream(65536, 4096, 0);
        ASSERT_NE(stream_, nullptr);
    }
    void TearDown() override {
        flushstreamqueue();
        clearstreamplayer();
        closecdstream(stream_);
        FileFixture::TearDown();
    }
    // Every chunk of the file, kept in the ring (the player releases them).
    std::vector<CdPacket *> chunks(const std::vector<uint8_t> &file) {
        put("s.str", file);
        cdstreamplay(stream_, "s.str");
        std::vector<CdPacket *> got;
        EXPECT_TRUE(waitUntil([&] {
            while (CdPacket *p = cdstreamgetpacket(stream_)) {
                if (p == CDSTREAM_ENDOFFILE)
                    return true;
                got.push_back(p);
            }
            return false;
        }));
        return got;
    }
    struct Fetched {
        int32_t result;
        int32_t frames;
        int32_t value;  // the first sample, -1 for no data
    };
    static Fetched fetch() {
        const uint8_t *data = nullptr;
        int32_t frames = 0, bytes = 0;
        const int32_t result = streamfetch(&data, &frames, &bytes);
        const int32_t value = data && bytes >= 2 ? static_cast<int16_t>(data[0] | data[1] << 8) : -1;
        return {result, frames, value};
    }
    static void expectfetch(int32_t result, int32_t frames, int32_t value, const char *what) {
        const Fetched f = fetch();
        EXPECT_EQ(f.result, result) << what;
        EXPECT_EQ(f.frames, frames) << what;
        EXPECT_EQ(f.value, value) << what;
    }
    CdStream *stream_ = nullptr;
};

TEST_F(StreamChunks, TheLastBlockRepeatsWhileStarvingAndTheNextOneResumes) {
    const std::vector<CdPacket *> c =
        chunks(writers::streamFileBytes({section({block(4, 100), block(6, 200), block(8, 300)})}));
    ASSERT_EQ(c.size(), 6u);  // header, count, three blocks, end
    bindstreamplayer(stream_, 0, 1);
    const int32_t kinds[] = {kChunkHeader, kChunkCount, kChunkData, kChunkData};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dispatchstreamchunk(c[i]), kinds[i]) << i;
    ASSERT_NE(streamheaderpatch(), nullptr);
    expectfetch(0, 4, 100, "the first block");
    expectfetch(0, 6, 200, "the last block queued, handed once");
    expectfetch(1, 6, 200, "handed again: starving");
    expectfetch(1, 6, 200, "and again");
    EXPECT_EQ(dispatchstreamchunk(c[4]), kChunkData);
    expectfetch(0, 8, 300, "the next block resumes");
    const int32_t ends = streamendcount();
    EXPECT_EQ(dispatchstreamchunk(c[5]), kChunkEnd);
    EXPECT_EQ(streamendcount(), ends + 1);
    // With end marks counted only, the end chunk does not end the stream.
    expectfetch(1, 8, 300, "the end only counts");
}

TEST_F(StreamChunks, WithEndMarksTheBlockBeforeTheEndIsReleasedUnplayedAndTheStreamEnds) {
    const std::vector<CdPacket *> c =
        chunks(writers::streamFileBytes({section({block(4, 100), block(4, 200), block(4, 300)})}));
    bindstreamplayer(stream_, 0, 0);
    for (CdPacket *p : c)
        dispatchstreamchunk(p);
    expectfetch(0, 4, 100, "first");
    expectfetch(0, 4, 200, "second");
    expectfetch(0, 0, -1, "the marked block: no data, the voice ends");
}

TEST_F(StreamChunks, ChunksAreCheckedAgainstTheirSizes) {
    // A header cut to 92 bytes still reads when its patch ends within them;
    // one whose end lies beyond them is refused.
    std::vector<uint8_t> longHeader = writers::streamHeader({});
    const size_t fits = longHeader.size();
    longHeader.resize(fits + 60, 0xAB);
    std::vector<uint8_t> cut = {'P', 'T', 0, 0};
    for (int i = 0; i < 40; ++i)
        cut.insert(cut.end(), {0x0C, 1, 64});  // a pan tag, over and over
    cut.push_back(0xFF);
    const std::vector<uint8_t> file = writers::chunkStreamBytes({
        {"SCHl", longHeader},
        {"SCDl", {200, 0, 0, 0, 7, 0, 9, 0}},  // 200 frames claimed, 2 held
        {"SCDl", {1, 0}},  // too short for its frame count
        {"SCXl", {}},
        {"SCCl", {}},
        {"SCHl", cut},
    });
    const std::vector<CdPacket *> c = chunks(file);
    ASSERT_EQ(c.size(), 6u);
    bindstreamplayer(stream_, 0, 1);
    EXPECT_EQ(dispatchstreamchunk(c[0]), kChunkHeader);
    ASSERT_NE(streamheaderpatch(), nullptr);
    EXPECT_EQ(streamheaderpatch()->regions.at(0).playMode, 2);
    EXPECT_EQ(dispatchstreamchunk(c[1]), kChunkData);
    expectfetch(0, 2, 7, "the frames the chunk holds");
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(dispatchstreamchunk(c[i]), -15) << i;
    EXPECT_EQ(dispatchstreamchunk(c[5]), kChunkHeader);
    EXPECT_EQ(streamheaderpatch(), nullptr);
}

TEST_F(StreamChunks, SectionsLiveUntilTheirDataIsHandedAndHeadersOfAnotherFormatAskForARestart) {
    const std::vector<uint8_t> file = writers::streamFileBytes(
        {section({block(4, 1), block(4, 2)}), section({block(4, 3)}), section({block(4, 4)}, 11025)});
    const std::vector<CdPacket *> c = chunks(file);
    ASSERT_EQ(c.size(), 13u);
    bindstreamplayer(stream_, 1, 1);
    for (int i = 0; i < 4; ++i)
        dispatchstreamchunk(c[i]);
    EXPECT_EQ(streamsectionslive(), 1);
    expectfetch(0, 4, 1, "section one");
    expectfetch(0, 4, 2, "its last block stays queued");
    for (int i = 4; i < 8; ++i)  // its end, the second section of the same format
        dispatchstreamchunk(c[i]);
    EXPECT_EQ(streamstate(), kStreamIdle) << "the same format plays on";
    EXPECT_EQ(streamsectionslive(), 2);
    expectfetch(0, 4, 3, "section two: section one's data is all handed");
    EXPECT_EQ(streamsectionslive(), 1);
    dispatchstreamchunk(c[8]);
    EXPECT_EQ(dispatchstreamchunk(c[9]), kChunkHeader);
    EXPECT_EQ(streamstate(), kStreamFormatChange) << "another rate";
    for (int i = 10; i < 13; ++i)
        dispatchstreamchunk(c[i]);
}

}  // namespace
