/*
 * Shapes are built in memory, drawn into a small bitmap that has been made the current target, and
 * the bitmap is read back pixel by pixel and compared with values worked out by hand or by a plain
 * reference copy. The order is the same nearly everywhere: the raster layer starts, a target is
 * made and selected, a clip is set if needed, the draw runs, the pixels are read, the bitmap is
 * freed. The draws depend on global state, namely the selected window, its clip, the palette and
 * the span tables, so tests that change these do so after set-up and before drawing. Later tests
 * swap in a recording row function to see how a draw is split into runs, and the last group draws
 * shapes whose format differs from the target's.
 */
#include "core/core.h"
#include "rasterfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// 15-bit pixels occupy two whole bytes, so sizes are worked out with 16: five of them take (5 * 16
// + 7) / 8 = 10 bytes, where 15 would give a different pixel step.
int32_t stored(int32_t depth) { return depth == 15 ? 16 : depth; }

// A shape built in memory: the header, then rows of the given pixel values.
struct TestShape {
    std::vector<uint8_t> bytes;
    // Points into bytes, so it stays valid only as long as the vector is not resized and the
    // TestShape lives.
    ShapeHeader *header() { return reinterpret_cast<ShapeHeader *>(bytes.data()); }
    int32_t bits = 0, pitch = 0;

    // Pixels are given row by row, and any left out stay 0. The pitch rounds up to whole bytes:
    // width 3 at 4 bits is (12 + 7) / 8 = 2 bytes, with the last half byte unused.
    TestShape(uint8_t format, int32_t bitsperpixel, int32_t width, int32_t height,
              const std::vector<uint32_t> &pixels = {})
        : bits(bitsperpixel), pitch((width * stored(bitsperpixel) + 7) / 8) {
        bytes.assign(16 + size_t(pitch) * height, 0);
        ShapeHeader h{};
        h.code = format;
        h.width = uint16_t(width);
        h.height = uint16_t(height);
        std::memcpy(bytes.data(), &h, sizeof h);
        for (size_t i = 0; i < pixels.size(); ++i)
            put(int32_t(i) % width, int32_t(i) / width, pixels[i]);
    }
    void put(int32_t x, int32_t y, uint32_t v) { putpixel(bytes.data() + 16 + y * pitch, x, bits, v); }

    // At 4 bits the even column is the low half of the byte and the odd one the high half, and the
    // neighbour's half is kept: 1 then 2 gives 0x21. Wider pixels are stored low byte first, and
    // bits of v above the pixel size are dropped.
    static void putpixel(uint8_t *row, int32_t x, int32_t bits, uint32_t v) {
        if (bits == 4) {
            uint8_t &b = row[x / 2];
            b = uint8_t(x & 1 ? (b & 0x0F) | (v & 0x0F) << 4 : (b & 0xF0) | (v & 0x0F));
            return;
        }
        const int32_t n = stored(bits) / 8;
        for (int32_t k = 0; k < n; ++k)
            row[x * n + k] = uint8_t(v >> (8 * k));
    }
    // The inverse of putpixel, on the same layout: the bytes 03 02 01 read back at 24 bits as
    // 0x010203.
    static uint32_t getpixel(const uint8_t *row, int32_t x, int32_t bits) {
        if (bits == 4)
            return (row[x / 2] >> (x & 1 ? 4 : 0)) & 0x0F;
        const int32_t n = stored(bits) / 8;
        uint32_t v = 0;
        for (int32_t k = 0; k < n; ++k)
            v |= uint32_t(row[x * n + k]) << (8 * k);
        return v;
    }
};

// Each test gets a freshly started raster layer. The static helpers act on whichever bitmap
// target() selected last, so a test with two bitmaps has to keep track of which one is current.
class Blit : public ::testing::Test {
protected:
    void SetUp() override { startrasterlayer(); }
    void TearDown() override {
        // The selected window is global and is cleared here so that no target carries over into
        // the next test.
        std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
        releasememory();
    }

    // A selected bitmap with every pixel set to fill.
    static WIND *target(int32_t width, int32_t height, int32_t depth, uint32_t fill = 0) {
        WIND *w = newwindow(width, height, depth, 0);
        // ASSERT macros need a function returning void, hence EXPECT followed by an explicit
        // return. Callers use the result without a further check.
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                TestShape::putpixel(row(w, y), x, depth, fill);
        // The draw functions take no bitmap argument; they go to the selected one. Tests that want
        // a smaller clip set it after this call.
        EXPECT_EQ(selectwindow(w), 1);
        return w;
    }
    // A bitmap carries a 16-byte header ahead of its pixels, the same layout as a shape, which is
    // why windowshape can hand it to the draw functions.
    static uint8_t *row(const WIND *w, int32_t y) { return w->pixels + 16 + y * w->pitch; }
    static uint32_t at(const WIND *w, int32_t x, int32_t y) { return TestShape::getpixel(row(w, y), x, w->depth); }
    // One 8-8-8-8 source pixel drawn over a one-pixel target of dst: blended
    // at the level, or by its own alpha when level is kAlpha.
    static constexpr int32_t kAlpha = -1;
    // Makes a new 1 x 1 bitmap for each blend, so no result depends on an earlier one. kAlpha is
    // -1, outside the levels 0 to 255 used here, and selects drawalpha.
    static uint32_t blendone(int32_t depth, uint32_t src, uint32_t dst, int32_t level) {
        WIND *w = target(1, 1, depth, dst);
        TestShape s(kShape8888, 32, 1, 1, {src});
        if (level == kAlpha)
            drawalpha(s.header(), 0, 0);
        else
            drawtranslucent(s.header(), 0, 0, level);
        // Read before freewindow, which ends the life of the pixels.
        const uint32_t out = at(w, 0, 0);
        freewindow(w);
        return out;
    }
    // Row by row without the padding at row ends, the same order copiedimage uses, so the two
    // vectors compare directly.
    static std::vector<uint32_t> image(const WIND *w) {
        std::vector<uint32_t> p;
        for (int32_t y = 0; y < w->height; ++y)
            for (int32_t x = 0; x < w->width; ++x)
                p.push_back(at(w, x, y));
        return p;
    }
};

// The image a plain per-pixel copy of the shape at (x, y) gives inside the
// clip rectangle (x0, y0, x1, y1).
std::vector<uint32_t> copiedimage(const std::vector<uint32_t> &before, int32_t width,
                                  const std::vector<uint32_t> &shape, int32_t sw, int32_t x, int32_t y,
                                  const int32_t clip[4]) {
    // Starts from the old image because pixels outside the shape or the clip must survive. The
    // right and bottom clip edges are exclusive: a 4-wide shape at x = 8 with clip 0 to 10 writes
    // columns 8 and 9 only. A clip whose left edge is past its right one lets nothing through.
    std::vector<uint32_t> after = before;
    for (size_t i = 0; i < shape.size(); ++i) {
        const int32_t tx = x + int32_t(i) % sw, ty = y + int32_t(i) / sw;
        if (tx >= clip[0] && tx < clip[2] && ty >= clip[1] && ty < clip[3])
            after[ty * width + tx] = shape[i];
    }
    return after;
}

TEST_F(Blit, OpaqueCopiesTheShapeAtEveryDepth) {
    // From 8 bits up the pixels include the value a keyed draw would skip (255, 0, or alpha 0 at
    // 32 bits); an opaque draw copies it like any other. The 15-bit values with the top bit set
    // show that this bit is copied too.
    struct Case {
        int32_t depth;
        std::vector<uint32_t> pixels;  // 4 x 2
        uint32_t fill;
    } cases[] = {
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, 0xF},
        {8, {1, 2, 3, 4, 250, 251, 252, 255}, 0x77},
        {15, {0x8001, 0x7FFF, 0, 0x8421, 1, 2, 3, 4}, 0x1234},
        {16, {0xF800, 0x07E0, 0x001F, 0, 0xFFFF, 1, 2, 3}, 0x5555},
        {24, {0x010203, 0xFFFFFF, 0, 0x808080, 4, 5, 6, 0xABCDEF}, 0x999999},
        {32, {0xFF010203, 0x00FFFFFF, 0, 0x80808080, 4, 5, 6, 0xABCDEF12}, 0x11111111},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        WIND *w = target(8, 4, c.depth, c.fill);
        TestShape s(depthtoformat(c.depth), c.depth, 4, 2, c.pixels);
        const std::vector<uint32_t> before = image(w);
        drawopaque(s.header(), 2, 1);
        const int32_t clip[4] = {0, 0, 8, 4};
        EXPECT_EQ(image(w), copiedimage(before, 8, c.pixels, 4, 2, 1, clip));
        freewindow(w);
    }
}

TEST_F(Blit, ClipsAtEveryEdgeAndDrawsNothingOutside) {
    const std::vector<uint32_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 4 x 3
    struct Case {
        int32_t x, y;
        int32_t clip[4];
    } cases[] = {
        {3, 2, {0, 0, 10, 8}},  // inside
        {-2, 2, {0, 0, 10, 8}},  // left edge of the bitmap
        {8, 2, {0, 0, 10, 8}},  // right
        {3, -1, {0, 0, 10, 8}},  // top
        {3, 6, {0, 0, 10, 8}},  // bottom
        {1, 1, {2, 2, 5, 4}},  // every side of an inner clip at once
        {-4, 2, {0, 0, 10, 8}},  // wholly left
        {10, 2, {0, 0, 10, 8}},  // wholly right
        {3, -3, {0, 0, 10, 8}},  // wholly above
        {3, 8, {0, 0, 10, 8}},  // wholly below
        {3, 2, {6, 0, 4, 8}},  // an empty clip rectangle
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        // Not 4 bits: those rows copy whole bytes, and odd columns such as x = 3 begin in the
        // middle of one, which the per-pixel reference does not model.
        for (const int32_t depth : {8, 15, 16, 24, 32}) {
            WIND *w = target(10, 8, depth, 0xEE);
            setclip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
            TestShape s(depthtoformat(depth), depth, 4, 3, pixels);
            const std::vector<uint32_t> before = image(w);
            // The keyed draw goes over the opaque one and must leave the same image. Values 1 to
            // 12 are not the key at 8 to 24 bits, so they are written again; at 32 bits they all
            // have alpha 0, are skipped, and the opaque copy stays.
            drawopaque(s.header(), c.x, c.y);
            drawtransparent(s.header(), c.x, c.y);
            EXPECT_EQ(image(w), copiedimage(before, 10, pixels, 4, c.x, c.y, c.clip)) << depth;
            freewindow(w);
        }
    }
}

TEST_F(Blit, BitmapsDrawAsShapes) {
    for (const int32_t depth : {4, 8, 15, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        // Rows of an odd number of bytes. 4-bit rows copy whole bytes only,
        // so that width stays even.
        const int32_t width = depth == 4 ? 6 : 5, pixelcount = 3 * width;
        WIND *from = newwindow(width, 3, depth, 0);
        ASSERT_NE(from, nullptr);
        for (int32_t i = 0; i < pixelcount; ++i)
            TestShape::putpixel(row(from, i / width), i % width, depth, uint32_t(i + 1));
        // Read back instead of taken as i + 1, because a 4-bit pixel keeps only the low half:
        // value 16 is stored as 0.
        const std::vector<uint32_t> pixels = image(from);
        // The shape is a view of the bitmap's own memory, not a copy, as the grab below shows by
        // changing image(from). It must not be used after from is freed.
        ShapeHeader *shape = windowshape(from);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shapepitch(shape), from->pitch);
        WIND *to = target(8, 5, depth, 0);
        drawopaque(shape, 2, 1);
        const int32_t clip[4] = {0, 0, 8, 5};
        EXPECT_EQ(image(to), copiedimage(std::vector<uint32_t>(40, 0), 8, pixels, width, 2, 1, clip));
        // And back: the grab fills the bitmap from the target.
        fillclip(9);
        // The target, not from, is the selected bitmap, so the grab reads the 9s just filled in
        // there. At (0, 0) the shape lies wholly inside the 8 x 5 target, so all of its pixels are
        // replaced.
        drawcopy(shape, 0, 0);
        EXPECT_EQ(image(from), std::vector<uint32_t>(size_t(pixelcount), 9));
        freewindow(to);
        freewindow(from);
    }
}

TEST_F(Blit, FourBitRowsClippedAtTheTopStartAtWholeSourceRows) {
    // Width 3 at 4 bits: a row takes 2 bytes, the opaque row copies 1.
    WIND *w = target(8, 4, 4, 0);
    // The rows pack to 21 03, 54 06 and 87 09. With the clip starting at row 1 the source must
    // advance by the whole pitch of 2 bytes, not by the 1 byte copied; otherwise row 1 would begin
    // with 0x03 and not 0x54.
    TestShape s(kShape4, 4, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    setclip(0, 1, 8, 4);
    drawopaque(s.header(), 0, 0);
    EXPECT_EQ(row(w, 0)[0], 0x00);
    EXPECT_EQ(row(w, 1)[0], 0x54);
    EXPECT_EQ(row(w, 2)[0], 0x87);
    EXPECT_EQ(row(w, 1)[1], 0x00);
    freewindow(w);
}

// The key is 0 at 4, 15, 16 and 24 bits, 255 at 8 bits, and any pixel with alpha 0 at 32 bits. It
// is compared as a whole pixel: 0x8000 at 15 bits and 0x010000 at 24 bits are drawn although some
// of their bytes are 0.
TEST_F(Blit, KeyedBlitSkipsTheKeyOfEachDepth) {
    struct Case {
        int32_t depth;
        std::vector<uint32_t> pixels;  // 4 x 1
        std::vector<uint32_t> want;  // over a target of fill
        uint32_t fill;
    } cases[] = {
        {4, {0, 1, 0xF, 0}, {9, 1, 0xF, 9}, 9},
        {8, {255, 0, 7, 255}, {0x33, 0, 7, 0x33}, 0x33},
        {15, {0, 0x8000, 0x7FFF, 0}, {0x1111, 0x8000, 0x7FFF, 0x1111}, 0x1111},
        {16, {0, 1, 0xFFFF, 0}, {0x1111, 1, 0xFFFF, 0x1111}, 0x1111},
        {24, {0, 0x000001, 0x010000, 0}, {0x222222, 0x000001, 0x010000, 0x222222}, 0x222222},
        {32, {0x00FFFFFF, 0x01000000, 0xFF123456, 0}, {0x33333333, 0x01000000, 0xFF123456, 0x33333333}, 0x33333333},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        WIND *w = target(4, 1, c.depth, c.fill);
        TestShape s(depthtoformat(c.depth), c.depth, 4, 1, c.pixels);
        drawtransparent(s.header(), 0, 0);
        EXPECT_EQ(image(w), c.want);
        freewindow(w);
    }
}

TEST_F(Blit, KeyedBlitSkipsKeysAnywhereInLongRows) {
    struct Case {
        int32_t depth;
        uint32_t key, fill;
    } cases[] = {{8, 255, 0x44}, {16, 0, 0x4444}, {32, 0x00FFFFFF, 0x44444444}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        const int32_t width = 37;  // whole vectors and a tail, at an odd start
        WIND *w = target(width + 1, 2, c.depth, c.fill);
        std::vector<uint32_t> pixels, want(size_t(width + 1) * 2, c.fill);
        for (int32_t i = 0; i < 2 * width; ++i) {
            // Every third pixel is the key. As 37 is not a multiple of 3, the keys sit in columns
            // 1, 4, 7 in the first row and 0, 3, 6 in the second, so they meet different positions
            // within a vector. At 32 bits the factor repeats the value in the alpha byte, so the
            // other pixels never count as key.
            const uint32_t v = i % 3 == 1 ? c.key : uint32_t(i + 1) * (c.depth == 32 ? 0x01010101u : 1);
            pixels.push_back(v);
            if (i % 3 != 1)
                want[size_t(i / width) * (width + 1) + 1 + i % width] = v;
        }
        TestShape s(depthtoformat(c.depth), c.depth, width, 2, pixels);
        drawtransparent(s.header(), 1, 0);
        EXPECT_EQ(image(w), want);
        freewindow(w);
    }
}

TEST_F(Blit, KeyedBlitRestoresThePaletteEntryItClears) {
    Raster_gPalette[0] = 0xFF010203;
    Raster_gPalette[255] = 0xFF040506;
    WIND *w = target(4, 1, 8);
    // An 8-bit shape has its key at index 255 and a 4-bit one at index 0, so the two draws between
    // them touch both palette entries. An entry left cleared would alter later conversions and
    // blends that read the palette.
    TestShape eight(kShape8, 8, 4, 1, {255, 1, 2, 3});
    TestShape four(kShape4, 4, 4, 1, {0, 1, 2, 3});
    drawtransparent(eight.header(), 0, 0);
    drawtransparent(four.header(), 0, 0);
    EXPECT_EQ(Raster_gPalette[0], 0xFF010203u);
    EXPECT_EQ(Raster_gPalette[255], 0xFF040506u);
    freewindow(w);
}

// Each source channel, alpha included, is first scaled as c * level >> 8; the result is the scaled
// colour plus dst * (255 - scaled alpha) >> 8. For 0x80204060 over 0x102030 at level 255, alpha is
// 0x7F and red is 0x1F + (0x10 * 128 >> 8) = 0x27. 15 and 16 bits have two shortcuts: a scaled
// alpha below 16 leaves the pixel, and an opaque one is written directly.
TEST_F(Blit, TranslucentBlendsPremultipliedPixelsAtTheLevel) {
    // One 8-8-8-8 source pixel over each depth's destination.
    struct Case {
        int32_t depth;
        uint32_t src, dst, level, want;
    } cases[] = {
        // Level 0 scales every alpha to 0: 15/16-bit pixels stay.
        {16, 0xFFFFFFFF, 0x1234, 0, 0x1234},
        {15, 0xFFFFFFFF, 0x1234, 0, 0x1234},
        // Level 255 takes alpha 255 to 254: written directly.
        {16, 0xFF804020, 0x1234, 255, 0x79E3},  // 0x7F, 0x3F, 0x1F
        {15, 0xFF804020, 0x0000, 255, 0xBCE3},
        // Alpha 0x80 at level 255: 0x7F, ia = 128; destination 0xF800
        // (red 248): red = 0x7F + (248 * 128 >> 8) = 0xFB, 31 as 5 bits.
        {16, 0x80800000, 0xF800, 255, 0xF800},
        {16, 0x80000000, 0xFFFF, 255, 0x7BEF},  // 248*128>>8 = 124, 252*128>>8 = 126
        // A scaled alpha below 16 leaves the pixel.
        {16, 0x1FFFFFFF, 0x0000, 128, 0x0000},
        // 24 bits always blends: at level 0 the destination darkens by 255/256.
        {24, 0xFFFFFFFF, 0x808080, 0, 0x7F7F7F},
        {24, 0x80204060, 0x102030, 255, 0x274F77},  // 0x1F + 8, 0x3F + 0x10, 0x5F + 0x18
        // 32 bits: colour blended, alpha 255; channels wrap without clamping.
        {32, 0x80FF0000, 0x00FF0000, 255, 0xFF7D0000},  // red 0xFE + 0x7F = 0x17D kept to 0x7D
    };
    for (const Case &c : cases) {
        EXPECT_EQ(blendone(c.depth, c.src, c.dst, int32_t(c.level)), c.want)
            << c.depth << " " << std::hex << c.src << " " << c.level;
    }
}

// The same sum as in the translucent blend but with no scaling by a level, so alpha 0x80 leaves
// 255 - 128 = 127 for the destination. Source colours are taken as already multiplied by their
// alpha. On 15-bit targets a written pixel has its top bit set: blue 0xF8 becomes 0x801F.
TEST_F(Blit, AlphaBlendsByTheShapesOwnAlpha) {
    struct Case {
        int32_t depth;
        uint32_t src, dst, want;
    } cases[] = {
        {32, 0x80112233, 0x00FFFFFF, 0x80112233},  // over alpha 0: the source, alpha included
        {32, 0x00FFFFFF, 0x12345678, 0x12345678},  // alpha 0 skipped
        {32, 0x80102030, 0x80404040, 0xC02F3F4F},  // ia 127: 0x10 + 31, ...; alpha 255 - (127 * 127 >> 8)
        {16, 0x0FFFFFFF, 0x1234, 0x1234},  // below 16: left alone
        {16, 0xFC804020, 0x1234, 0x8204},  // 252 and more: written
        {16, 0x80000000, 0xFFFF, 0x7BEF},  // 248 * 127 >> 8 = 123, 252 * 127 >> 8 = 125
        {15, 0xFF0000F8, 0x0000, 0x801F},         {24, 0x00FFFFFF, 0x123456, 0x123456},  // alpha 0 skipped
        {24, 0x80000000, 0x808080, 0x3F3F3F},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(blendone(c.depth, c.src, c.dst, kAlpha), c.want) << c.depth << " " << std::hex << c.src;
    }
}

TEST_F(Blit, BlendsOnEightBitTargetsGoThroughThePalette) {
    Raster_gPalette[0] = 0xFF000000;
    Raster_gPalette[1] = 0xFF808080;
    Raster_gPalette[2] = 0xFF404040;
    Raster_gPalette[5] = 0x003F3F3F;  // no alpha, and not a colour the search may pick
    for (int32_t i = 0; i < 254; ++i)
        Raster_gColourUsed[i] = 1;
    // Entry 5 holds exactly the 0x3F3F3F that several cases produce. With its flag at 0 the colour
    // search passes over it and takes the next closest, entry 2 at 0x404040. If the flag were 1,
    // those cases could yield 5.
    Raster_gColourUsed[5] = 0;
    struct Case {
        bool alpha;
        uint32_t src, level;
        uint8_t dst, want;
    } cases[] = {
        {false, 0xFF404040, 255, 1, 2},  // 0x3F + 0x80 * 1 >> 8: nearest 0x404040
        {false, 0x00000000, 0, 1, 1},  // 0x80 * 255 >> 8 = 0x7F: nearest 0x808080
        {true, 0x80000000, 0, 1, 2},  // 0x80 * 127 >> 8 = 0x3F
        {true, 0x00FFFFFF, 0, 1, 1},  // alpha 0 skipped
        {true, 0x80FFFFFF, 0, 5, 2},  // under an entry without alpha: its own colour again
    };
    for (const Case &c : cases) {
        // A wanted value here is a palette index, not a colour: the blend takes the destination's
        // colour from the palette, mixes it, and stores the index of the nearest colour it may
        // use.
        EXPECT_EQ(blendone(8, c.src, c.dst, c.alpha ? kAlpha : int32_t(c.level)), c.want) << std::hex << c.src;
    }
}

// Only the bits a pixel stores are used: 0x1A at 4 bits fills with 0xA, and 0xAABBCCDD at 24 bits
// with 0xBBCCDD.
TEST_F(Blit, FillRepeatsTheValueOfEachDepthOverTheClippedRectangle) {
    struct Case {
        int32_t depth;
        uint32_t value, pixel;
    } cases[] = {
        {4, 0x5, 0x5},
        {4, 0x1A, 0xA},
        {8, 0x1AB, 0xAB},
        {15, 0x12345, 0x2345},
        {16, 0xFFFF8001, 0x8001},
        {24, 0xAABBCCDD, 0xBBCCDD},
        {32, 0xAABBCCDD, 0xAABBCCDD},
    };
    // The rectangles run over the left and top edges, far past the right and bottom, and have zero
    // or negative sizes, which fill nothing. {-3, -2, 6, 4} leaves columns 0 to 2 of rows 0 and 1.
    struct Rect {
        int32_t x, y, w, h;
    } rects[] = {{1, 1, 4, 2}, {-3, -2, 6, 4}, {7, 5, 100000, 100000}, {0, 0, 10, 6}, {2, 2, 0, 3}, {2, 2, 3, -1}};
    for (const Case &c : cases) {
        for (const Rect &r : rects) {
            SCOPED_TRACE(::testing::Message() << c.depth << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h);
            // 4-bit rows fill whole bytes, so keep those rectangles on even columns.
            if (c.depth == 4 && ((r.x & 1) || (r.w & 1)))
                continue;
            WIND *w = target(10, 6, c.depth, 0);
            fillrect(r.x, r.y, r.w, r.h, c.value);
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 10; ++x) {
                    // The bitmap loop supplies the clipping, so this test can use the unclipped
                    // rectangle. A width of 0 or a height of -1 makes it false everywhere.
                    const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                    EXPECT_EQ(at(w, x, y), inside ? c.pixel : 0) << x << "," << y;
                }
            freewindow(w);
        }
    }
}

TEST_F(Blit, FourBitFillOfOddWidthWritesWholeBytes) {
    WIND *w = target(10, 2, 4, 0);
    // Seven 4-bit pixels are 28 bits, which round down to 3 whole bytes: columns 0 to 5 are filled
    // and column 6 keeps its 0.
    fillrect(0, 0, 7, 2, 0x5);
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(std::vector<uint8_t>(row(w, y), row(w, y) + 5), (std::vector<uint8_t>{0x55, 0x55, 0x55, 0, 0}));
    // Columns 2 to 7 are bytes 1 to 3 of the row. Byte 0 and all of row 0 lie outside the clip and
    // keep the earlier fill.
    setclip(2, 1, 8, 2);
    fillclip(0x3);
    EXPECT_EQ(std::vector<uint8_t>(row(w, 1), row(w, 1) + 5), (std::vector<uint8_t>{0x55, 0x33, 0x33, 0x33, 0}));
    EXPECT_EQ(row(w, 0)[1], 0x55);
    freewindow(w);
}

TEST_F(Blit, FrameColoursTheBorderWithItsCorners) {
    // The same two opposite corners in different orders; each must give the same frame. Both
    // corners belong to it, so 10 to 12 is three pixels wide with a single untouched pixel at (11,
    // 11).
    const int32_t corners[][4] = {{10, 10, 12, 12}, {12, 12, 10, 10}, {12, 10, 10, 12}};
    for (const auto &c : corners) {
        WIND *w = target(16, 16, 8, 0);
        drawframe(c[0], c[1], c[2], c[3], 7);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const bool border = x >= 10 && x <= 12 && y >= 10 && y <= 12 && !(x == 11 && y == 11);
                EXPECT_EQ(at(w, x, y), border ? 7u : 0u) << x << "," << y;
            }
        freewindow(w);
    }
    WIND *w = target(8, 8, 16, 0);
    drawframe(1, 3, 6, 3, 0xABCD);  // a frame one row high is that row
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(at(w, x, 3), x >= 1 && x <= 6 ? 0xABCDu : 0u) << x;
    EXPECT_EQ(at(w, 1, 2), 0u);
    EXPECT_EQ(at(w, 1, 4), 0u);
    freewindow(w);
}

TEST_F(Blit, GrabThenDrawAtPositionRedrawsTheSamePixels) {
    for (const int32_t depth : {4, 8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        WIND *w = target(8, 6, depth, 0);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x)
                TestShape::putpixel(row(w, y), x, depth, uint32_t(x + 8 * y + 1) * 0x01030507u);
        const std::vector<uint32_t> before = image(w);
        TestShape s(depthtoformat(depth), depth, 4, 3);
        // The low half of position holds x and the high half y, with flags in the top four bits of
        // each. The grab at (2, 2) replaces the coordinates and leaves the flags, turning
        // 0xF000F000 into 0xF002F002.
        s.header()->position = 0xF000F000;
        drawcopy(s.header(), 2, 2);
        EXPECT_EQ(s.header()->position, 0xF002F002u);  // flags kept
        EXPECT_EQ(TestShape::getpixel(s.bytes.data() + 16 + s.pitch, 1, depth), at(w, 3, 3));
        // The target is cleared after the grab, so the pixels compared below can only come from
        // the shape, and their place only from its stored position.
        fillclip(0);
        drawopaqueatpos(s.header());
        // Draws over the result of the first form; the image stays right only if both use the same
        // place and pixels.
        drawopaqueatpos2(s.header());
        std::vector<uint32_t> want(before.size(), 0);
        for (int32_t y = 2; y < 5; ++y)
            for (int32_t x = 2; x < 6; ++x)
                want[y * 8 + x] = before[y * 8 + x];
        EXPECT_EQ(image(w), want);
        freewindow(w);
    }
}

TEST_F(Blit, GrabTakesOnlyWhatLiesInsideTheClip) {
    WIND *w = target(4, 4, 8, 9);
    // The shape would cover columns 1 to 3, but the clip ends before column 2. Only its first
    // pixel takes the 9 from the target; the other two keep 2 and 3.
    setclip(0, 0, 2, 4);
    TestShape s(kShape8, 8, 3, 1, {1, 2, 3});
    drawcopy(s.header(), 1, 0);
    EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin() + 16, s.bytes.end()), (std::vector<uint8_t>{9, 2, 3}));
    freewindow(w);
}

TEST_F(Blit, CentredFormsDrawAtThePositionLessTheCentre) {
    WIND *w = target(6, 6, 8, 0);
    TestShape p(kShape8, 8, 1, 1, {7});
    // The centre is subtracted from the given point, and it may be negative: (3, 1) less (1, -2)
    // is (2, 3). The forms that use the stored position ignore the centre, so 0x00040003 draws at
    // (3, 4).
    p.header()->xcentre = 1;
    p.header()->ycentre = -2;
    p.header()->position = 0x00040003;
    drawopaquecentred(p.header(), 3, 1);  // (2, 3)
    drawtransparentcentred(p.header(), 1, 0);  // (0, 2)
    drawtransparentatpos(p.header());  // (3, 4)
    std::vector<uint32_t> want(36, 0);
    want[3 * 6 + 2] = want[2 * 6 + 0] = want[4 * 6 + 3] = 7;
    EXPECT_EQ(image(w), want);
    freewindow(w);

    // The blended forms, one pixel each on a 32-bit target.
    TestShape q(kShape8888, 32, 1, 1, {0xFF808080});
    q.header()->xcentre = 1;
    q.header()->ycentre = -2;
    q.header()->position = 0x00040003;
    struct Case {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing; each one fixes
        // the point and level of its own call.
        void (*draw)(const ShapeHeader *);
        int32_t x, y;
        uint32_t pixel;
    } cases[] = {
        {"alpha centred", [](const ShapeHeader *s) { drawalphacentred(s, 3, 1); }, 2, 3, 0xFF808080},
        {"alpha at its position", [](const ShapeHeader *s) { drawalphaatpos(s); }, 3, 4, 0xFF808080},
        {"translucent centred", [](const ShapeHeader *s) { drawtranslucentcentred(s, 1, 0, 255); }, 0, 2, 0xFF7F7F7F},
        {"translucent at its position", [](const ShapeHeader *s) { drawtranslucentatpos(s, 128); }, 3, 4, 0xFF404040},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A black target with alpha 0 makes the result the source alone: 0x80 stays 0x80 with
        // drawalpha, becomes 0x7F at level 255 and 0x40 at level 128. The translucent forms store
        // alpha 255 at every level.
        WIND *t = target(6, 6, 32, 0);
        c.draw(q.header());
        std::vector<uint32_t> one(36, 0);
        one[size_t(c.y * 6 + c.x)] = c.pixel;
        EXPECT_EQ(image(t), one);
        freewindow(t);
    }
}

TEST_F(Blit, TargetsOfOtherDepthsDrawNothing) {
    WIND *w = target(16, 2, 1, 0);
    TestShape s(kShape1, 1, 16, 2);
    // Sixteen pixels at 1 bit give a pitch of 2 bytes, so the four bytes after the header are the
    // two rows, with every pixel set.
    std::memset(s.bytes.data() + 16, 0xFF, s.bytes.size() - 16);
    drawopaque(s.header(), 0, 0);
    drawtransparent(s.header(), 0, 0);
    fillrect(0, 0, 16, 2, 1);
    drawscaled(s.header(), 0, 0, 16, 2);
    EXPECT_EQ(image(w), std::vector<uint32_t>(32, 0));
    freewindow(w);
}

TEST_F(Blit, BlendsAtFourBitsAndScalingAtFourAndTwentyFourBitsDrawNothing) {
    WIND *four = target(4, 2, 4, 0x9);
    // Opaque pixels at the highest level would show plainly if the blend reached the 4-bit target.
    // All three draws use values other than the fill, so an unchanged image means nothing was
    // written.
    TestShape opaque(kShape8888, 32, 4, 2, std::vector<uint32_t>(8, 0xFF123456));
    drawtranslucent(opaque.header(), 0, 0, 255);
    drawalpha(opaque.header(), 0, 0);
    TestShape nibbles(kShape4, 4, 4, 2, std::vector<uint32_t>(8, 0x3));
    drawscaled(nibbles.header(), 0, 0, 4, 2);
    EXPECT_EQ(image(four), std::vector<uint32_t>(8, 0x9));
    freewindow(four);
    WIND *rgb = target(4, 2, 24, 0x777777);
    TestShape bgr(kShape24, 24, 4, 2, std::vector<uint32_t>(8, 0x123456));
    drawscaled(bgr.header(), 0, 0, 4, 2);
    EXPECT_EQ(image(rgb), std::vector<uint32_t>(8, 0x777777));
    freewindow(rgb);
}

// The calls a row function is handed, as offsets into the shape's pixels
// (-1: not in the shape) and positions in the target.
struct RowCall {
    ptrdiff_t src;
    // x comes from a byte offset, so it equals the pixel column only on 8-bit targets, the kind
    // used with these records. count is in pixels and may span several rows when a run has no
    // gaps.
    int32_t x, y, count;
    bool operator==(const RowCall &o) const { return src == o.src && x == o.x && y == o.y && count == o.count; }
};
// A row function is handed just source, destination and count, so the recorder finds the shape,
// the target and its log in globals. A test sets them before each draw and clears the log.
std::vector<RowCall> gRowCalls;
const uint8_t *gRowShape = nullptr;
size_t gRowShapeBytes = 0;
const WIND *gRowTarget = nullptr;

// Stands in for a real row function and writes no pixels. A source outside the shape's bytes, such
// as the row buffer or a fill value, is logged as -1. gRowTarget must point at the bitmap being
// drawn to, since its pitch splits the destination offset into row and column.
void recordrow(const void *src, void *dst, int32_t count) {
    const auto *s = static_cast<const uint8_t *>(src);
    const ptrdiff_t off = s >= gRowShape && s < gRowShape + gRowShapeBytes ? s - gRowShape : -1;
    const ptrdiff_t at = static_cast<uint8_t *>(dst) - (gRowTarget->pixels + 16);
    gRowCalls.push_back({off, int32_t(at % gRowTarget->pitch), int32_t(at / gRowTarget->pitch), count});
}

// Lets gtest print the fields of a call when two lists differ.
std::ostream &operator<<(std::ostream &os, const RowCall &c) {
    return os << "{" << c.src << ", " << c.x << ", " << c.y << ", " << c.count << "}";
}

// When the clipped run is as wide as both the shape's and the bitmap's rows, the rows follow each
// other in memory and go out as one call: 4 x 3 gives a count of 12. Clipping on the left or right
// leaves gaps, so each row gets its own call, and the source still advances by the full pitch:
// offsets 1 and 5.
TEST_F(Blit, RunsWithoutGapsGoToTheRowFunctionAsOneCall) {
    struct Case {
        const char *what;
        int32_t width, height, x, y;  // target size, shape position
        std::vector<RowCall> calls;
    } cases[] = {
        {"as wide as the bitmap", 4, 3, 0, 0, {{0, 0, 0, 12}}},
        {"clipped at the top and bottom, still whole rows", 4, 1, 0, -1, {{4, 0, 0, 4}}},
        {"narrower than the bitmap", 6, 3, 1, 0, {{0, 1, 0, 4}, {4, 1, 1, 4}, {8, 1, 2, 4}}},
        {"clipped on the left", 4, 2, -1, 0, {{1, 0, 0, 3}, {5, 0, 1, 3}}},
        {"clipped on the right", 4, 2, 1, 0, {{0, 1, 0, 3}, {4, 1, 1, 3}}},
    };
    // Only the 8-bit entry is filled in, which is enough because each target drawn to with this
    // table is 8 bits deep.
    SpanTable table{};
    table.row8 = recordrow;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WIND *w = target(c.width, c.height, 8);
        TestShape s(kShape8, 8, 4, 3);
        gRowShape = s.bytes.data() + 16;
        gRowShapeBytes = s.bytes.size() - 16;
        gRowTarget = w;
        gRowCalls.clear();
        drawshape(s.header(), c.x, c.y, table);
        EXPECT_EQ(gRowCalls, c.calls);
        freewindow(w);
    }

    // A run converted through the row buffer is drawn row by row from it.
    WIND *w = target(3, 2, 8);
    // The shape is as wide as the bitmap, yet there are two calls: pixels that need conversion to
    // the working format pass through the buffer a row at a time. The buffer is not part of the
    // shape, hence the source -1.
    TestShape s(kShape565, 16, 3, 2);
    gRowShape = s.bytes.data() + 16;
    gRowShapeBytes = s.bytes.size() - 16;
    gRowTarget = w;
    gRowCalls.clear();
    table.mode = kSpanBlend;
    table.working = kShape8888;
    drawshape(s.header(), 0, 0, table);
    EXPECT_EQ(gRowCalls, (std::vector<RowCall>{{-1, 0, 0, 3}, {-1, 0, 1, 3}}));

    // A fixed row replaces the depth's entry.
    SpanTable fixed{};
    // row8 stays null in this table, so the draw must use fixedrow. The working format equals the
    // shape's, nothing is converted, and the two rows join into one call of 6.
    fixed.fixedrow = recordrow;
    fixed.working = kShape8;
    gRowCalls.clear();
    TestShape eight(kShape8, 8, 3, 2);
    gRowShape = eight.bytes.data() + 16;
    gRowShapeBytes = eight.bytes.size() - 16;
    drawshape(eight.header(), 0, 0, fixed);
    EXPECT_EQ(gRowCalls, (std::vector<RowCall>{{0, 0, 0, 6}}));
    freewindow(w);
}

TEST_F(Blit, FullWidthFillIsOneCall) {
    // The fill table is global and shared by all fills, so the old entry is kept and put back as
    // soon as the two fills are done.
    const RowFunction kept = Raster_gFillSpans.row8;
    Raster_gFillSpans.row8 = recordrow;
    WIND *w = target(4, 3, 8);
    gRowTarget = w;
    // An empty shape range makes the recorder log -1 for every source, as a fill has no shape to
    // read from.
    gRowShape = nullptr;
    gRowShapeBytes = 0;
    gRowCalls.clear();
    fillrect(0, 0, 4, 3, 1);
    fillrect(1, 1, 2, 2, 1);
    Raster_gFillSpans.row8 = kept;
    EXPECT_EQ(gRowCalls, (std::vector<RowCall>{{-1, 0, 0, 12}, {-1, 1, 1, 2}, {-1, 1, 2, 2}}));
    freewindow(w);
}

// Shapes in another format than the target's go through the converters.
class ConvertedBlit : public Blit {
protected:
    void SetUp() override {
        // The base set-up starts the raster layer, so the palette is written after it. 0xF8 and
        // 0xFC survive the cut to 5 and 6 bits: entry 1 becomes 0xF800 and entry 255 becomes
        // 0x07E0 at 16 bits. Entry 3 is the half-transparent one.
        Blit::SetUp();
        Raster_gPalette[0] = 0xFF000000;
        Raster_gPalette[1] = 0xFFF80000;
        Raster_gPalette[2] = 0xFF808080;
        Raster_gPalette[3] = 0x80000000;
        Raster_gPalette[255] = 0xFF00FC00;
    }
};

// Drawing converts row by row, or straight into the target; either way the
// pixels are those of the whole shape converted first and then copied, for
// every source format on every target depth, keyed or not.
TEST_F(ConvertedBlit, EveryFormatOnEveryDepthDrawsAsItsConversion) {
    // Every entry is opaque, so the only transparent index in a keyed draw is the one cleared on
    // purpose.
    for (int32_t i = 0; i < 256; ++i)
        Raster_gPalette[i] = 0xFF000000u | (uint32_t(i) * 0x0E1C2A & 0xFFFFFF);
    const uint8_t formats[] = {kShape4, kShape8, kShape1555, kShape565, kShape24, kShape8888, kShape4444, kShapePad15};
    for (const bool keyed : {false, true}) {
        for (const uint8_t format : formats) {
            for (const int32_t depth : {4, 8, 15, 16, 24, 32}) {
                SCOPED_TRACE(::testing::Message() << (keyed ? "keyed " : "opaque ") << std::hex << int(format) << " on "
                                                  << std::dec << depth);
                // 6 x 3 of assorted bytes, with keys of every format in its first rows.
                const int32_t bits = shapebits(format);
                TestShape s(format, bits, 6, 3);
                // Raw bytes are set directly, not pixel values, so one loop serves every source
                // format and also fills the unused bits at row ends.
                for (size_t i = 16; i < s.bytes.size(); ++i)
                    s.bytes[i] = uint8_t(i * 37 + 11);
                std::fill(s.bytes.begin() + 16, s.bytes.begin() + 24, 0);
                // Must follow the zeros, which can reach into the second row: at 8 bits the pitch
                // is 6, so bytes 22 and 23 are zeroed first and then become 0xFF, the 8-bit key.
                std::fill(s.bytes.begin() + 16 + s.pitch, s.bytes.begin() + 18 + s.pitch, 0xFF);

                WIND *w = target(8, 4, depth, 0x5A5A5A5A);
                // Leaves out the last column and row. The 6 x 3 shape at (-2, 1) is thus cut on
                // the left and at the bottom, and shows in columns 0 to 3 of rows 1 and 2.
                setclip(0, 0, 7, 3);
                const std::vector<uint32_t> before = image(w);
                // The keyed blit clears the key's palette entry while it converts.
                const int32_t key = bits == 4 ? 0 : 255;
                const uint32_t kept = Raster_gPalette[key];
                // Imitates what the keyed draw does by itself. The entry is cleared for this one
                // conversion and restored before the draw, which then has to start from the normal
                // palette.
                if (keyed)
                    Raster_gPalette[key] = 0;
                ShapeHeader *whole = convertshape(s.header(), w->format, keyed);
                Raster_gPalette[key] = kept;
                ASSERT_NE(whole, nullptr);
                const auto *rows = reinterpret_cast<const uint8_t *>(whole + 1);
                // Shifted two columns left and one row down; 4-bit rows copy whole bytes.
                std::vector<uint32_t> want = before;
                for (int32_t y = 1; y < 3; ++y)
                    for (int32_t x = 0; x < 4; ++x) {
                        // Undoes the placement: target pixel (x, y) comes from shape column x + 2
                        // and row y - 1. The pitch is that of the converted shape, which can
                        // differ from the source's.
                        const uint32_t p = TestShape::getpixel(rows + (y - 1) * shapepitch(whole), x + 2, depth);
                        // The key is judged in the target's format, after conversion, not in the
                        // source's.
                        const bool iskey = depth == 8 ? p == 255 : depth == 32 ? p >> 24 == 0 : p == 0;
                        if (!keyed || !iskey)
                            want[size_t(y * 8 + x)] = p;
                    }
                // The converted shape is a separate block owned by the caller. It can go now, as
                // the expected image already holds copies of its pixels.
                freemem(whole);
                if (keyed)
                    drawtransparent(s.header(), -2, 1);
                else
                    drawopaque(s.header(), -2, 1);
                EXPECT_EQ(image(w), want);
                freewindow(w);
            }
        }
    }
}

TEST_F(ConvertedBlit, PalettedShapesOnSixteenBitTargets) {
    // Indices 0, 1, 2, 255 over 0xFFFF.
    struct Case {
        const char *blit;
        uint8_t format;
        std::vector<uint32_t> want;
    } cases[] = {
        {"opaque", kShape8, {0x0000, 0xF800, 0x8410, 0x07E0}},  // plain 5-6-5 of each entry
        {"keyed", kShape8, {0x0001, 0xF800, 0x8410, 0xFFFF}},  // 255 skipped, black kept apart from the key
        {"keyed", kShape4, {0xFFFF, 0xF800, 0x8410, 0xFFFF}},  // 4 bits: index 0 is the key; 15 has alpha 0
        {"translucent", kShape8, {0x0000, 0xF800, 0x8410, 0x07E0}},  // level 255 writes opaque entries
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.blit << " " << int(c.format));
        WIND *w = target(4, 1, 16, 0xFFFF);
        const bool four = c.format == kShape4;
        // Four bits cannot hold 255, so the last pixel is 15 there.
        TestShape s(c.format, four ? 4 : 8, 4, 1, {0, 1, 2, four ? 15u : 255u});
        if (std::string(c.blit) == "opaque")
            drawopaque(s.header(), 0, 0);
        if (std::string(c.blit) == "keyed")
            drawtransparent(s.header(), 0, 0);
        // At level 255 the grey entry comes out as 0x8410, its plain 5-6-5 value. Direct 8-8-8-8
        // pixels would have 0x80 cut to 0x7F at that level and give 0x7BEF, so palette entries are
        // not reduced at the highest level.
        if (std::string(c.blit) == "translucent")
            drawtranslucent(s.header(), 0, 0, 255);
        EXPECT_EQ(image(w), c.want);
        freewindow(w);
    }
}

TEST_F(ConvertedBlit, PalettedBlendsScaleThePaletteByTheLevel) {
    WIND *w = target(3, 1, 16, 0);
    TestShape s(kShape8, 8, 3, 1, {2, 3, 1});
    drawtranslucent(s.header(), 0, 0, 128);
    // 0x808080 at 128: 0x40 each, alpha 0x7F over black; 0x80000000 at 128:
    // alpha 0x40, black; red at 128: 0x7C.
    EXPECT_EQ(image(w), (std::vector<uint32_t>{0x4208, 0x0000, 0x7800}));
    // Level 0 brings every alpha to 0, below the limit of 16 for this depth, so the pixels of the
    // first draw stay.
    drawtranslucent(s.header(), 0, 0, 0);
    EXPECT_EQ(image(w), (std::vector<uint32_t>{0x4208, 0x0000, 0x7800}));
    // Alpha: entry 3 is alpha 0x80 black over the pixels.
    fillclip(0xFFFF);
    // Over white, entries 2 and 1 are opaque and replace the pixel. Entry 3 adds black and keeps
    // 127 / 256 of the white, which gives 0x7BEF.
    drawalpha(s.header(), 0, 0);
    EXPECT_EQ(image(w), (std::vector<uint32_t>{0x8410, 0x7BEF, 0xF800}));
    freewindow(w);
}

TEST_F(ConvertedBlit, TranslucentSixteenBitShapeConvertsThroughTheRowBuffer) {
    // Wider than the buffer holds at 32 bits: the run converts in pieces.
    const int32_t width = 3001;
    WIND *w = target(width + 2, 2, 16, 0x1234);
    // All 3001 pixels are white, so a gap or overlap between two converted pieces would show as a
    // pixel that differs from its neighbours.
    TestShape s(kShape565, 16, width, 1, std::vector<uint32_t>(size_t(width), 0xFFFF));
    s.put(0, 0, 0);  // 0 converts to alpha 0: left alone
    drawtranslucent(s.header(), 1, 1, 255);
    // 0xFFFF widens to 248, 252, 248; level 255 gives 247, 251, 247: 0xF7DE.
    EXPECT_EQ(at(w, 0, 1), 0x1234u);
    EXPECT_EQ(at(w, 1, 1), 0x1234u);
    // ASSERT stops at the first wrong pixel instead of reporting up to 3000 of them. It also skips
    // freewindow, and the memory is then released by TearDown.
    for (int32_t x = 2; x <= width; ++x)
        ASSERT_EQ(at(w, x, 1), 0xF7DEu) << x;
    EXPECT_EQ(at(w, width + 1, 1), 0x1234u);
    for (int32_t x = 0; x < width + 2; ++x)
        ASSERT_EQ(at(w, x, 0), 0x1234u) << x;
    freewindow(w);
}

TEST_F(ConvertedBlit, KeyedSixteenBitShapeOnFifteenBitTarget) {
    WIND *w = target(3, 1, 15, 0x1111);
    // Red moves from the top five bits to bits 10 to 14, so 0xF800 becomes 0x7C00, and blue stays
    // 0x001F. The top bit is left clear here, unlike in pixels written by a blend.
    TestShape s(kShape565, 16, 3, 1, {0, 0xF800, 0x001F});
    drawtransparent(s.header(), 0, 0);
    EXPECT_EQ(image(w), (std::vector<uint32_t>{0x1111, 0x7C00, 0x001F}));
    freewindow(w);
}

TEST_F(ConvertedBlit, WholeShapeConversionIsFreedAndSkippedOutsideTheClip) {
    // 4 bits to 24 takes two steps: the shape is converted whole.
    WIND *w = target(4, 2, 24, 0x777777);
    TestShape s(kShape4, 4, 2, 1, {1, 2});
    // Taken once the target exists, so a difference at the end can only be a converted copy that a
    // draw did not free. The first two draws lie wholly outside, right of column 3 and above row
    // 0.
    const int32_t free = largestfree();
    drawopaque(s.header(), 4, 0);
    drawopaque(s.header(), 0, -1);
    EXPECT_EQ(image(w), std::vector<uint32_t>(8, 0x777777));
    drawopaque(s.header(), 1, 1);
    EXPECT_EQ(largestfree(), free);
    EXPECT_EQ(image(w),
              (std::vector<uint32_t>{0x777777, 0x777777, 0x777777, 0x777777, 0x777777, 0xF80000, 0x808080, 0x777777}));
    freewindow(w);
}

TEST_F(ConvertedBlit, GrabIntoAShapeOfAnotherFormatLeavesItsPixels) {
    WIND *w = target(4, 1, 16, 0xABCD);
    TestShape s(kShape8, 8, 2, 1, {5, 6});
    // A grab copies only between equal formats: 16-bit pixels are not converted to palette
    // indices, and the shape keeps its 5 and 6.
    drawcopy(s.header(), 0, 0);
    EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin() + 16, s.bytes.end()), (std::vector<uint8_t>{5, 6}));
    freewindow(w);
}

}  // namespace
