/*
 * Checks how the palette code divides the colour indexes into ranges, how it gets and frees its
 * remap block, and how it reads a palette out of a shape file. Palette state is global and the
 * remap block lies in the allocator's arena, so the fixture sets up an arena for each test and
 * drops the pointer along with it. Shape files are built byte by byte into a block of exactly
 * their size, because the reader takes the file's length from the block it lies in.
 */
#include "core/core.h"
#include "display/display.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Palette : public ::testing::Test {
protected:
    void SetUp() override {
        releasememory();
        ASSERT_GT(initmemory(64, 2 << 20), 0);
    }
    void TearDown() override {
        // The table lies in the arena, so its pointer must not outlive releasememory and reach the
        // next test.
        Palette_gState.remaptable = nullptr;
        releasememory();
    }
};

// One entry of a test file. The reader returns the xcentre of the palette it picks, which tells
// the tests which entry won.
struct Entry {
    uint8_t format;
    int16_t xcentre;
    std::vector<uint8_t> data;  // what follows the header
    uint16_t width = 256;  // declared entry count
};

// A shape file in a memory block of exactly its size: directory, then each
// entry's header and data.
// kEntries: the directory counts the entries given.
constexpr int32_t kEntries = INT32_MIN;
// The file starts with 16 bytes that hold the entry count at offset 8. Then come 8 bytes per
// entry, a 4-byte tag and a 4-byte offset from the file's start, so with two entries the first
// header is at 32. INT32_MIN stands for the true count so that -1 can be passed as a count of its
// own.
ShapeFile *shapefile(const std::vector<Entry> &entries, int32_t count = kEntries) {
    std::vector<uint8_t> image(16 + 8 * entries.size());
    const int32_t n = count == kEntries ? int32_t(entries.size()) : count;
    std::memcpy(image.data() + 8, &n, 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The image grows with each entry, so its size at this point is where the entry's header
        // will start.
        const uint32_t offset = uint32_t(image.size());
        std::memcpy(image.data() + 16 + 8 * i, "pal", 3);
        image[16 + 8 * i + 3] = uint8_t('0' + i);
        std::memcpy(image.data() + 20 + 8 * i, &offset, 4);
        ShapeHeader h{};
        h.code = entries[i].format;
        h.width = entries[i].width;
        h.height = 1;
        h.xcentre = entries[i].xcentre;
        const auto *hb = reinterpret_cast<const uint8_t *>(&h);
        image.insert(image.end(), hb, hb + sizeof h);
        image.insert(image.end(), entries[i].data.begin(), entries[i].data.end());
    }
    // The requested size has no slack: the reader goes by it, and the cases with short data or too
    // high a count depend on that.
    auto *file = static_cast<uint8_t *>(allocmem("test.fsh", int32_t(image.size()), 0));
    std::memcpy(file, image.data(), image.size());
    return reinterpret_cast<ShapeFile *>(file);
}

// 256 entries of the given bytes each, entry i starting with byte i.
std::vector<uint8_t> entries(int32_t bytes, std::vector<uint8_t> first) {
    // The other bytes stay 0, so with 3 bytes each entry 1 is 1, 0, 0. The bytes in first then
    // replace the beginning.
    std::vector<uint8_t> d(size_t(256 * bytes));
    for (int32_t i = 0; i < 256; ++i)
        d[size_t(i * bytes)] = uint8_t(i);
    std::copy(first.begin(), first.end(), d.begin());
    return d;
}

TEST_F(Palette, InitDefinesTheStandardBands) {
    // Leftovers that are not zero, so the zeros expected below have to come from Palette_Init.
    std::memset(Palette_gState.current, 0x55, sizeof Palette_gState.current);
    std::memset(Palette_gState.second, 0x55, sizeof Palette_gState.second);
    Palette_gState.secondValues[1] = 9;
    Palette_gState.ranges[6] = {1, 9, 1};
    std::memset(Color_gUsed, 1, sizeof Color_gUsed);
    Palette_Init();

    // The counts add up to 26 + 120 + 108 = 254, which is where the cursor stands afterwards.
    const PaletteRange expected[] = {{0, 26, 0}, {0, 120, 0}, {1, 108, 0}, {0, 0, 0}};
    for (int32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(Palette_gState.ranges[n].flag, expected[n].flag) << n;
        EXPECT_EQ(Palette_gState.ranges[n].count, expected[n].count) << n;
        EXPECT_EQ(Palette_gState.ranges[n].used, 0) << n;
    }
    EXPECT_EQ(Palette_gState.ranges[6].count, 0);
    EXPECT_EQ(Palette_gState.cursor, 254);
    EXPECT_EQ(Palette_Get(), Palette_gState.current);
    EXPECT_EQ(std::vector<uint8_t>(Palette_gState.current, Palette_gState.current + 768), std::vector<uint8_t>(768, 0));
    EXPECT_EQ(std::vector<uint8_t>(Palette_gState.second, Palette_gState.second + 768), std::vector<uint8_t>(768, 0));
    EXPECT_EQ(Palette_gState.secondValues[1], 0);
    EXPECT_EQ(std::vector<uint8_t>(Color_gUsed, Color_gUsed + kColorCount), std::vector<uint8_t>(kColorCount, 0));

    MemBlock *remap = findblockdata(Palette_gState.remaptable);
    ASSERT_NE(remap, nullptr);
    EXPECT_EQ(std::string(hdrname(remap), strnlen(hdrname(remap), 12)), "remaptable");
    EXPECT_EQ(remap->requested, 0x2E000);
    EXPECT_EQ(Palette_gState.remapValue, 16);
    Palette_FreeRemapTable();
    EXPECT_EQ(findblockdata(remap->data), nullptr);
    EXPECT_EQ(Palette_gState.remaptable, nullptr);
    Palette_FreeRemapTable();  // nothing left to free
}

TEST_F(Palette, RangesStopAtIndex254) {
    Palette_Init();
    // 254 indexes are taken, so of the 10 asked for just index 254 is granted. The flag 3 is
    // stored as 1.
    Palette_DefineRange(4, 10, 3);
    EXPECT_EQ(Palette_gState.ranges[4].count, 1);
    EXPECT_EQ(Palette_gState.ranges[4].flag, 1);
    EXPECT_EQ(Palette_gState.cursor, 255);
    // With the cursor at 255 a range comes out empty; index 255 is not given out.
    Palette_DefineRange(5, 10, 0);
    EXPECT_EQ(Palette_gState.ranges[5].count, 0);
    EXPECT_EQ(Palette_gState.cursor, 255);
}

TEST_F(Palette, InitWithoutRoomForTheRemapBlock) {
    releasememory();
    // The remap block needs 0x2E000 = 188416 bytes, more than this whole arena. The ranges are set
    // up all the same, and freeing a null table is harmless.
    ASSERT_GT(initmemory(16, 65536), 0);
    Palette_Init();
    EXPECT_EQ(Palette_gState.remaptable, nullptr);
    EXPECT_EQ(Palette_gState.cursor, 254);
    Palette_FreeRemapTable();
}

TEST_F(Palette, PaletteOfAShapeFile) {
    // A well-formed file with one palette, its header at 24 behind a single directory entry, but
    // held by a vector instead of an allocator block.
    std::vector<uint8_t> outside(16 + 8 + 16 + 768);
    outside[8] = 1;
    outside[16 + 4] = 24;
    outside[24] = 0x24;
    uint8_t out[768] = {};
    EXPECT_EQ(Palette_FromShapeFile(reinterpret_cast<const ShapeFile *>(outside.data()), out), 0)
        << "a file that lies in no memory block has no known length";

    const std::vector<uint8_t> image(16, 7);
    const std::vector<uint8_t> red255 = {255, 0, 0};  // entry 255 of the fixtures: first byte 255
    // In the 6-bit case 63 becomes 252, and 0x40 becomes 256, which is 0 in 8 bits; entry 255
    // starts with 255 * 4 = 1020, kept as 252. The short palettes lack one entry (765 of 768
    // bytes) or a single byte (1023 of 1024).
    struct Case {
        const char *what;
        std::vector<Entry> entries;
        int32_t result;
        std::vector<uint8_t> first, last;  // entries 0.. and 255 written; empty: out untouched
        // The count must not lead the reader past the block: the file with one palette has 808
        // bytes, while a directory of 100000 entries would need 800016.
        int32_t count = kEntries;
    } cases[] = {
        {"6-bit values are multiplied by 4 in 8 bits",
         {{0x22, -7, entries(3, {63, 1, 0x40})}},
         -7,
         {252, 4, 0, 4, 0, 0},
         {252, 0, 0}},
        {"B, G, R, A entries lose their alpha",
         {{0x2A, 5, entries(4, {10, 20, 30, 255})}},
         5,
         {30, 20, 10, 0, 0, 1},
         {0, 0, 255}},
        {"R, G, B entries as they stand, whatever the declared count",
         {{0x24, 3, entries(3, {9, 8, 7}), 16}},
         3,
         {9, 8, 7, 1, 0, 0},
         red255},
        {"the palette nearest the end wins",
         {{0x24, 1, entries(3, {1, 1, 1})}, {0x24, 2, entries(3, {2, 2, 2})}, {0x7B, 9, image}},
         2,
         {2, 2, 2},
         red255},
        {"other palette kinds are passed over",
         {{0x24, 1, entries(3, {1, 1, 1})}, {0x29, 2, entries(2, {})}},
         1,
         {1, 1, 1},
         red255},
        {"a palette shorter than 256 entries is passed over",
         {{0x22, 1, entries(3, {5})}, {0x24, 2, std::vector<uint8_t>(765, 3)}},
         1,
         {20},
         {252, 0, 0}},
        {"a short palette alone gives nothing", {{0x2A, 4, std::vector<uint8_t>(1023, 3)}}, 0, {}, {}},
        {"no palette", {{0x7B, 4, image}}, 0, {}, {}},
        {"empty directory", {}, 0, {}, {}},
        {"a directory counting past the file is read as far as the file goes",
         {{0x24, 6, entries(3, {6})}},
         6,
         {6, 0, 0},
         red255,
         100000},
        {"a negative count is an empty directory", {{0x24, 6, entries(3, {6})}}, 0, {}, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShapeFile *file = shapefile(c.entries, c.count);
        // One byte longer than a palette and filled with 0xEE, so a write just past the end shows,
        // as does a write in a case that finds no palette.
        std::vector<uint8_t> written(768 + 1, 0xEE);
        EXPECT_EQ(Palette_FromShapeFile(file, written.data()), c.result);
        if (c.first.empty()) {
            EXPECT_EQ(written, std::vector<uint8_t>(769, 0xEE));
        } else {
            EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + c.first.size()), c.first);
            EXPECT_EQ(std::vector<uint8_t>(written.begin() + 765, written.begin() + 768), c.last);
            EXPECT_EQ(written[768], 0xEE);
        }
        freemem(file);
    }
}

}  // namespace
