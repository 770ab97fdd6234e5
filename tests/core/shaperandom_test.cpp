// Damaged shape files: random byte changes, truncations and garbage fed to
// the file check and the loader. A file that is accepted is then walked and
// converted in every way, so that the sanitizer build catches any read past
// the image. Every image is a vector of exactly its size.
#include "core/core.h"
#include "core/raster.h"
#include "tools/testsupport/blitall.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/compress.h"
#include "tools/writers/shapewriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<uint32_t> ramp(size_t n, uint32_t step) {
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint32_t(i * step);
    return v;
}

// A small file of every kind of entry: indexed images with palettes, direct
// colour images, a rectangle, and a palette as an entry of its own.
Bytes basefile() {
    using namespace writers;
    std::vector<ShapeEntrySpec> e(6);
    e[0].name = "ind4";
    e[0].shape = shapeImage(0x7A, 5, 3, ramp(15, 1));
    e[0].attachments = {shapePalette(0x2D, ramp(16, 0x0F0F0F))};
    e[1].name = "ind8";
    e[1].shape = shapeImage(0x7B, 4, 4, ramp(16, 17));
    e[1].attachments = {shapeRectangle({1, 2, 3}), shapePalette(0x2A, ramp(256, 0x01010101))};
    e[2].name = "c565";
    e[2].shape = shapeImage(0x78, 3, 2, ramp(6, 0x1234));
    e[3].name = "argb";
    e[3].shape = shapeImage(0x7D, 2, 2, ramp(4, 0x40302010));
    e[4].name = "pal ";
    e[4].shape = shapePalette(0x22, ramp(256, 0x010101));
    e[5].name = "a444";
    e[5].shape = shapeImage(0x6D, 3, 1, ramp(3, 0x1111));
    return writeShapeFile(e);
}

const uint8_t kTargets[] = {kShape4, kShape8, kShape1555, kShape565, kShape24, kShape8888, kShape4444, kShapePad15};

// The race palette reader takes any file in a memory block, checked or not:
// it bounds itself by the block.
void palettefromblock(const Bytes &b) {
    if (b.empty())
        return;
    void *block = allocmem("damaged", int32_t(b.size()), 0);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, b.data(), b.size());
    uint8_t out[768];
    Palette_FromShapeFile(static_cast<const ShapeFile *>(block), out);
    freemem(block);
}

// Uses everything an accepted file offers.
void exercise(const ShapeFile *file) {
    uint32_t buffer[256];
    uint64_t sum = 0;
    for (int32_t i = 0; i < shapecount(file); ++i) {
        const ShapeHeader *s = shapebyindex(file, i);
        ASSERT_NE(s, nullptr);
        const uint32_t name = file->entries[i].name;
        EXPECT_NE(lookupshape(file, &name), nullptr);
        if (const uint8_t *rect = findshaperect(s))
            sum += loadle32(rect) + loadle32(rect + 4);
        const uint32_t *p32 = shapepalette32(s, buffer);
        for (int k = 0; k < 256; ++k)
            sum += p32[k];
        uint16_t buffer16[256];
        const uint16_t *p16 = shapepalette16(s, buffer16);
        for (int k = 0; k < 256; ++k)
            sum += p16[k];
        const uint32_t *pa = shapepalette565a(s, buffer);
        for (int k = 0; k < 256; ++k)
            sum += pa[k];
        if (formatindex(shapeformat(s)) < 0 || s->width > 64 || s->height > 64)
            continue;
        ASSERT_TRUE(testsupport::drawWithEveryBlit(s));
        for (uint8_t t : kTargets) {
            ShapeHeader *out = convertshape(s, t, int32_t(t & 1));
            ASSERT_NE(out, nullptr);
            freemem(out);
        }
    }
    (void)sum;
}

class ShapeRandomTest : public ::testing::Test {
protected:
    void SetUp() override {
        releasememory();
        ASSERT_GT(initmemory(512, 4 << 20), 0);
        for (uint32_t &c : Raster_gPalette)
            c = 0xFF404040;
        Raster_gScreenOpen = 0;
        setscreensize(0, 0, 0);
        Raster_gWindow.depth = 8;
        Raster_gConvertPalette = Raster_gPalette;
    }
    void TearDown() override { releasememory(); }
};

Bytes damage(std::mt19937 &rng, const Bytes &base) {
    Bytes b = base;
    switch (rng() % 4) {
    case 0:  // a few random bytes anywhere
        for (int k = 1 + rng() % 6; k > 0; --k)
            b[rng() % b.size()] = uint8_t(rng());
        break;
    case 1: {  // a directory word or a header's first word
        const size_t at = (rng() & 1) ? 8 + 4 * (rng() % 14) : 4 * (rng() % (b.size() / 4));
        const uint32_t v = rng();
        for (int k = 0; k < 4 && at + k < b.size(); ++k)
            b[at + k] = uint8_t(v >> (8 * k));
        break;
    }
    case 2:  // cut short
        b.resize(rng() % b.size());
        break;
    default:  // garbage behind a plausible directory
        b.resize(16 + rng() % 200);
        for (size_t k = 8; k < b.size(); ++k)
            b[k] = uint8_t(rng());
        b[8] = uint8_t(rng() % 6);
        b[9] = b[10] = b[11] = 0;
        break;
    }
    return b;
}

TEST_F(ShapeRandomTest, DamagedImagesAreRefusedOrSafe) {
    const Bytes base = basefile();
    ASSERT_TRUE(shapefilecheck(base.data(), base.size()));
    exercise(reinterpret_cast<const ShapeFile *>(base.data()));
    std::mt19937 rng(20261231);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        const Bytes b = damage(rng, base);
        palettefromblock(b);
        if (!shapefilecheck(b.data(), b.size()))
            continue;
        ++accepted;
        exercise(reinterpret_cast<const ShapeFile *>(b.data()));
    }
    // Most single-byte damage lands in pixels and leaves the file sound.
    EXPECT_GT(accepted, 200);
    EXPECT_LT(accepted, 4000);
}

TEST_F(ShapeRandomTest, DamagedFilesThroughTheLoader) {
    testsupport::TempDir dir;
    const Bytes base = basefile();
    std::mt19937 rng(7);
    for (int round = 0; round < 600; ++round) {
        Bytes b = damage(rng, base);
        if (round % 3 == 0)
            b = writers::packWith(uint8_t(round % 2 ? 0x10 : 0x46), b.empty() ? Bytes{0} : b);
        if (round % 5 == 0 && b.size() > 8)  // a packed stream damaged as well
            b[5 + rng() % (b.size() - 5)] ^= uint8_t(1 + rng() % 255);
        const std::string name = dir.file("d" + std::to_string(round) + ".fsh");
        testsupport::writeFile(name, b);
        ShapeFile *f = loadshapes(name.c_str(), 0);
        if (f) {
            ASSERT_TRUE(shapefilecheck(f, size_t(blocksize(f))));
            exercise(f);
            freemem(f);
        }
    }
}

}  // namespace
