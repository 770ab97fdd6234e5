// The stream file writer's chunks and headers as the game reads them, and
// the demo data's music: its length, its sections and the map over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/core.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/demomusic.h"
#include "tools/writers/racingmusic.h"
#include "tools/writers/soundbank.h"
#include "tools/writers/streamfile.h"

namespace {

// One chunk of a stream file: a four-letter tag, a little-endian size that counts these 8 header
// bytes too, then the payload. The position is the tag's offset from the start of the file.
struct Chunk {
    std::string tag;
    size_t at;
    uint32_t size;
    uint32_t value;  // the first payload word, 0 when there is none
};

// Lists the chunks by stepping from size to size, which lands on the next tag because the size
// includes the header. It stops when fewer than 8 bytes are left, so an empty file gives an empty
// list.
std::vector<Chunk> walk(const std::vector<uint8_t> &file) {
    std::vector<Chunk> out;
    for (size_t at = 0; at + 8 <= file.size();) {
        const uint32_t size = loadle32(&file[at + 4]);
        out.push_back({std::string(file.begin() + at, file.begin() + at + 4), at, size,
                       size >= 12 ? loadle32(&file[at + 8]) : 0});
        at += size;
    }
    return out;
}

// Each sample's value is its own index, so a sample read back from a file tells which position it
// came from.
std::vector<int16_t> ramp(size_t n) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>(i);
    return v;
}

TEST(StreamFiles, SectionsHoldTheirChunksInOrderAndLoopsPointBack) {
    writers::StreamFormat f;
    f.blockFrames = 100;
    const std::vector<int16_t> samples = ramp(350);
    // 350 frames in blocks of 100 make four data chunks of 100, 100, 100 and 50 frames, hence
    // seven chunks a section with the header, count and end.
    writers::StreamSection a = writers::codeStreamSection(f, samples.data(), samples.size());
    writers::StreamSection b = a;
    b.loop = true;
    std::vector<int32_t> offsets;
    // The loop chunk stores a file offset, so the section's start has to be known before the bytes
    // are written. Index 1 is the section itself: it loops to its own header.
    b.loopOffset = writers::streamSectionOffsets({a, b})[1];
    const std::vector<uint8_t> file = writers::streamFileBytes({a, b}, &offsets);
    const std::vector<Chunk> c = walk(file);
    const char *tags[] = {"SCHl", "SCCl", "SCDl", "SCDl", "SCDl", "SCDl", "SCEl"};
    ASSERT_EQ(c.size(), 14u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(c[i].tag, tags[i]) << i;
        EXPECT_EQ(c[7 + i].tag, i == 6 ? "SCLl" : tags[i]) << i;
    }
    EXPECT_EQ(c[1].value, 4u) << "the count of data chunks";
    EXPECT_EQ(c[5].value, 50u) << "the last block's frames";
    // 12 bytes of tag, size and frame count, then 50 frames of 2 bytes each.
    EXPECT_EQ(c[5].size, 12u + 100u);
    // The samples start 12 bytes into a data chunk, and the ramp's value 100 shows that the second
    // block continues right where the first ended.
    EXPECT_EQ(loadle16(&file[c[3].at + 12]), 100) << "the second block's first sample";
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(static_cast<size_t>(offsets[1]), c[7].at);
    EXPECT_EQ(c[13].value, c[7].at) << "the loop goes back to the second section";
    // The last chunk ends exactly at the file's end, so nothing trails it.
    EXPECT_EQ(c[13].at + c[13].size, file.size());
}

TEST(StreamFiles, HeadersArePtPatchesOfAStreamedSound) {
    const struct {
        uint8_t codec, channels;
        // The block rate is the sample rate over the block's frames, as a whole number: 22050 /
        // 1470 = 15, 22050 / 1296 = 17.01 gives 17, and 11025 / 441 = 25.
        int32_t rate, blockFrames, blockRate;
    } cases[] = {{0, 1, 22050, 1470, 15}, {7, 2, 22050, 1470, 15}, {8, 1, 22050, 1296, 17}, {0, 2, 11025, 441, 25}};
    for (const auto &c : cases) {
        writers::StreamFormat f;
        f.codec = c.codec;
        f.channels = c.channels;
        f.rate = c.rate;
        f.blockFrames = c.blockFrames;
        const std::vector<uint8_t> h = writers::streamHeader(f);
        EXPECT_LE(h.size(), 92u) << "fits the player's header copy";
        std::unique_ptr<SndPatch> patch;
        const SndDataArea area{nullptr, 0, h.data(), static_cast<int32_t>(h.size())};
        ASSERT_EQ(preparepatch(h.data(), static_cast<int32_t>(h.size()), 0, area, &patch), 8);
        ASSERT_EQ(patch->regions.size(), 1u);
        const SndRegion &r = patch->regions[0];
        EXPECT_EQ(r.playMode, 2);
        EXPECT_EQ(r.blockRate, c.blockRate);
        EXPECT_EQ(r.sample.codec, c.codec);
        EXPECT_EQ(r.sample.channels, c.channels);
        EXPECT_EQ(r.sample.rate, c.rate);
        EXPECT_FALSE(r.sample.hasDataField) << "the data come in blocks";
    }
}

TEST(DemoMusic, AMinuteAndMoreInSectionsTheMapWalksThrough) {
    const std::vector<writers::MusicSection> music = writers::racingMusic();
    ASSERT_EQ(music.size(), 7u);
    size_t frames = 0;
    for (const auto &m : music) {
        // Whole bars at 140 beats a minute.
        EXPECT_EQ(m.frames.size() / 2, static_cast<size_t>(m.bars) * 4 * 9450) << m.name;
        frames += m.frames.size() / 2;
        double energy = 0.0;
        for (int16_t v : m.frames)
            energy += double(v) * v;
        // The mean square has to exceed 1000 squared, which is an RMS level above 1000.
        EXPECT_GT(energy / m.frames.size(), 1000.0 * 1000.0) << m.name << " is not silent";
    }
    // One to two minutes; at 37800 frames a bar, that is 35 to 70 bars over all sections.
    EXPECT_GE(frames, 60u * 22050);
    EXPECT_LE(frames, 120u * 22050);

    // The builder's music, as a data set gets it.
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::copyDemoData(TARVEX_DATABUILD, dir.path()));
    const std::string folder = dir.path() + "/gamedata/music/";
    const std::string mus = testsupport::readFile(folder + "pionrock.mus");
    const std::string asf = testsupport::readFile(folder + "pionrock.asf");
    const std::string map = testsupport::readFile(folder + "pionrock.map");
    ASSERT_FALSE(mus.empty());
    ASSERT_GE(map.size(), 12u);
    // Unsigned bytes, because a plain char of 128 or more may be negative and would spoil the
    // counts taken from the header.
    const std::vector<uint8_t> mapBytes(map.begin(), map.end());
    const int nodes = mapBytes[6];
    EXPECT_EQ(nodes, 7);
    // The map is a 12-byte header, 28 bytes per node, a table whose size is the product of two
    // header bytes, and last a 4-byte offset per node. The exact size check below keeps the reads
    // in the loop within the map.
    const size_t offsetsAt = 12 + 28 * nodes + mapBytes[11] * mapBytes[7];
    ASSERT_EQ(mapBytes.size(), offsetsAt + 4 * nodes);
    for (int i = 0; i < nodes; ++i) {
        // The map's offsets are big-endian, unlike the chunk sizes, which walk reads as
        // little-endian.
        const uint32_t offset = loadbe32(&mapBytes[offsetsAt + 4 * i]);
        ASSERT_LT(offset + 4, mus.size());
        EXPECT_EQ(mus.compare(offset, 4, "SCHl"), 0) << "node " << i << " starts a section";
        EXPECT_GT(mapBytes[12 + 28 * i + 1], 0) << "every node goes on: the music does not end";
    }
    // The plain stream is the same music looping back to the verse.
    const std::vector<uint8_t> asfBytes(asf.begin(), asf.end());
    const std::vector<Chunk> chunks = walk(asfBytes);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.back().tag, "SCLl");
    // Takes the second node's offset, which points into the .mus file. It can only match if the
    // verse starts at the same place in both files.
    EXPECT_EQ(chunks.back().value, loadbe32(&mapBytes[offsetsAt + 4]));
    const std::vector<uint8_t> show = [&] {
        const std::string s = testsupport::readFile(folder + "show.asf");
        return std::vector<uint8_t>(s.begin(), s.end());
    }();
    const std::vector<Chunk> showChunks = walk(show);
    // Also keeps the unsigned subtraction of 3 below from wrapping round.
    ASSERT_GE(showChunks.size(), 3u);
    EXPECT_EQ(showChunks.back().tag, "SCLl");
    EXPECT_EQ(showChunks.back().value, 0u);
    // Leaves out the header, count and end chunks and takes 1296 frames for each data chunk. 20
    // seconds are 441000 frames, so at least 341 data chunks are needed.
    EXPECT_GE((showChunks.size() - 3) * 1296, 20u * 22050) << "a long sound";
}

}  // namespace
