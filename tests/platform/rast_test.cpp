// Rasteriser entries that need no OpenGL context: the fog lookup and the
// exponential fog table, texture memory sizes and bounds, the frame-buffer
// lock and the constant answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <SDL.h>

#include "platform/rast.h"

namespace {

// Entry i of the table holds i * 4, so each lookup value names its entry.
void loadIndexFogTable() {
    RastFogTable table;
    for (int i = 0; i < 64; ++i)
        table[i] = static_cast<uint8_t>(i * 4);
    rastFogTable(table);
}

TEST(RastFog, LookupRangesFollowThePowerOfTwoBoundaries) {
    loadIndexFogTable();
    struct Case {
        float w;
        int fog;
    } cases[] = {
        {0.5f, 0},  // below the first boundary: never written
        {1.0f, 3 * 4},  // entries 1..2 are empty, entry 3 covers w = 1
        {2.0f, 6 * 4},  // entries 4 and 5 are empty, entry 6 covers w = 2 only
        {3.0f, 7 * 4},  // b(7) = 3, b(8) = 4
        {4.0f, 9 * 4},  // b(8) = b(9) = 4: entry 8 is empty
        {32768.0f, 60 * 4},
        // Entry 60 runs 32768..38966 towards entry 61: halfway is +2.
        {32768.0f + 3100.0f, 60 * 4 + (3100 * 4) / (38967 - 32768)},
        {55108.0f, 63 * 4},
        // The last entry rises towards 255 at w = 65536.
        {65535.0f, 252 + (65535 - 55108) * 3 / (65536 - 55108)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rastFogLookup(1.0f / c.w), c.fog) << "w " << c.w;
}

TEST(RastFog, DecreasingTableInterpolatesDownwards) {
    RastFogTable table;
    for (int i = 0; i < 64; ++i)
        table[i] = static_cast<uint8_t>(252 - i * 4);
    rastFogTable(table);
    EXPECT_EQ(rastFogLookup(1.0f / 32768.0f), 252 - 60 * 4);
    EXPECT_EQ(rastFogLookup(1.0f / (32768.0f + 3100.0f)), 12 - (3100 * 4) / (38967 - 32768));
}

TEST(RastFog, OutOfRangeOneOverWClampsToTheTable) {
    loadIndexFogTable();
    const uint8_t farthest = rastFogLookup(1.0f / 65535.0f);
    EXPECT_EQ(rastFogLookup(0.0f), farthest);  // w infinite
    EXPECT_EQ(rastFogLookup(1.0f / 1.0e9f), farthest);  // beyond 65535
    EXPECT_EQ(rastFogLookup(1.0f / 65536.0f), farthest);  // not wrapped to 0
    EXPECT_EQ(rastFogLookup(-0.5f), 0);  // negative w
    EXPECT_EQ(rastFogLookup(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(RastFog, ExponentialTableRisesToFullAtTheFarthestEntry) {
    RastFogTable table;
    const float density = 0.0005f;
    rastFogGenerateExp(table, density);
    const double e = std::exp(1.0);
    const double farthest = 1.0 - SDL_pow(e, -double(density) * 52428.8);
    auto expected = [&](double w) { return int(255.0 * (1.0 - SDL_pow(e, -double(density) * w)) / farthest); };
    EXPECT_EQ(table[0], expected(1.0));
    EXPECT_EQ(table[5], expected(8.0 / 7.0 * 2.0));  // 2^4 / 7
    EXPECT_EQ(table[40], expected(std::ldexp(1.0, 13) / 8.0));
    EXPECT_EQ(table[63], 255);
    for (int i = 1; i < 64; ++i)
        EXPECT_GE(table[i], table[i - 1]) << i;
}

TEST(RastFog, ExponentialTableOfDegenerateDensityStaysInRange) {
    RastFogTable table;
    rastFogGenerateExp(table, 0.0f);  // 0 / 0 everywhere
    for (uint8_t v : table)
        EXPECT_EQ(v, 0);
    rastFogGenerateExp(table, 1000.0f);  // every entry saturates
    for (uint8_t v : table)
        EXPECT_EQ(v, 255);
}

TEST(RastTexture, MemoryRequiredBySideAndTexelSize) {
    EXPECT_EQ(rastTexMemRequired(0, 0, 0, kRastTexRgb565), 131072u);
    EXPECT_EQ(rastTexMemRequired(0, 0, 3, kRastTexArgb1555), 131072u);
    EXPECT_EQ(rastTexMemRequired(3, 3, 3, kRastTexArgb4444), 2048u);
    EXPECT_EQ(rastTexMemRequired(3, 3, 3, kRastTexPalettised8), 1024u);
    EXPECT_EQ(rastTexMemRequired(8, 8, 3, kRastTexPalettised8), 1u);
    EXPECT_EQ(rastTexMinAddress(0), 0u);
    EXPECT_EQ(rastTexMaxAddress(0), 0x200000u);
}

TEST(RastTexture, PalettisedDownloadCopiesTexelsOnlyWhenTheyFit) {
    std::vector<uint8_t> texels(32 * 32);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 7 + 1);
    RastTexInfo info{3, 3, 3, kRastTexPalettised8, texels.data()};

    const uint32_t last = kRastTextureMemorySize - 1024;
    rastTexDownload(0, last, 3, &info);
    EXPECT_EQ(std::memcmp(&Platform_gTextureMemory[last], texels.data(), 1024), 0);

    std::memset(Platform_gTextureMemory, 0, kRastTextureMemorySize);
    for (uint32_t address : {last + 1, kRastTextureMemorySize, 0xFFFFFFF0u})
        rastTexDownload(0, address, 3, &info);
    RastTexInfo badLods[] = {{0, -1, 3, kRastTexPalettised8, texels.data()},
                             {0, 9, 3, kRastTexPalettised8, texels.data()},
                             {3, 3, 3, kRastTexPalettised8, nullptr}};
    for (const RastTexInfo &bad : badLods)
        rastTexDownload(0, 0, 3, &bad);
    rastTexDownload(0, 0, 3, nullptr);
    for (uint32_t i = 0; i < kRastTextureMemorySize; ++i)
        ASSERT_EQ(Platform_gTextureMemory[i], 0) << "written at " << i;
}

TEST(RastTexture, PaletteTableIsKeptByPointer) {
    const uint32_t palette[256] = {0xFF112233};
    rastTexDownloadTable(0, 1, palette);
    EXPECT_EQ(Platform_gPalette, nullptr);
    rastTexDownloadTable(0, kRastTableTypePalette, palette);
    EXPECT_EQ(Platform_gPalette, palette);
    rastShutdown();
    EXPECT_EQ(Platform_gPalette, nullptr);
}

TEST(RastLfb, WriteLockGivesAWholeScratchScreen) {
    RastLfbInfo info;
    std::memset(&info, 0xAB, sizeof info);
    info.size = sizeof info;
    ASSERT_EQ(rastLfbLock(kRastLfbWrite, 1, 0, 0, 0, &info), 1);
    ASSERT_NE(info.pointer, nullptr);
    EXPECT_EQ(info.strideInBytes, 1280);
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.writeMode, 0);
    // Every pixel of 640x480 at 16 bits is writable (the sanitiser checks).
    std::memset(info.pointer, 0x5A, size_t(info.strideInBytes) * 480);
    // A second lock replaces the first without leaking it.
    ASSERT_EQ(rastLfbLock(kRastLfbWrite, 1, 0, 0, 0, &info), 1);
    EXPECT_EQ(rastLfbUnlock(kRastLfbWrite, 1), 1);

    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(rastLfbLock(0, 1, 0, 0, 0, &info), 0);  // reads are refused
    EXPECT_EQ(info.pointer, nullptr);
}

TEST(RastConstants, HardwareAnswers) {
    uint32_t record[4] = {7, 7, 7, 7};
    EXPECT_EQ(rastQueryHardware(record), 1);
    EXPECT_EQ(record[0], 7u);  // untouched
    EXPECT_EQ(rastBufferNumPending(), 0);
    EXPECT_EQ(rastStatus(), 0x0FFFF03Fu);
}

}  // namespace
