/*
 * Draws small shapes through drawscaled and compares the window with a picture worked out in the
 * test, then checks the column map and the row scalers by direct calls. A drawing test selects a
 * zeroed window with target, draws a shape of known pixels and reads the window back through
 * image. The window, clip, palette, processor flags and scaler source are globals, so the fixture
 * builds a new heap for every test and puts the processor flags back afterwards.
 */
#include "core/core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

int32_t pixelbytes(int32_t depth) { return depth == 8 ? 1 : depth == 32 ? 4 : 2; }

// A shape of the target's format with pixel i = base + i (in as many bytes
// as the depth takes).
struct ScaleShape {
    // A 16-byte header and then the rows without padding; header() points into this vector, so it
    // is good only while the ScaleShape lives.
    std::vector<uint8_t> bytes;
    ShapeHeader *header() { return reinterpret_cast<ShapeHeader *>(bytes.data()); }
    ScaleShape(int32_t depth, int32_t width, int32_t height, uint32_t base = 1) {
        const int32_t n = pixelbytes(depth);
        bytes.assign(16 + size_t(width) * height * n, 0);
        ShapeHeader h{};
        h.code = depthtoformat(depth);
        h.width = uint16_t(width);
        h.height = uint16_t(height);
        std::memcpy(bytes.data(), &h, sizeof h);
        // The factor adds i to every byte, so the pixels of these small shapes differ at any
        // depth: with base 1, pixel 2 is 0x02020203, stored as 0x03 in 8 bits and 0x0203 in 16.
        for (int32_t i = 0; i < width * height; ++i) {
            const uint32_t v = base + uint32_t(i) * 0x01010101u;
            std::memcpy(bytes.data() + 16 + i * n, &v, size_t(n));
        }
    }
};

class Scaled : public ::testing::Test {
protected:
    void SetUp() override {
        releasememory();
        ASSERT_GT(initmemory(256, 8 << 20), 0);
        Raster_gScreenOpen = 0;
        std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
        setscreensize(0, 0, 0);
        family6 = Cpu_gFamily6;
        mmx = Cpu_gHasMmx;
    }
    // The flags are overwritten by the scaler comparison and would otherwise reach later tests;
    // the window record is cleared before the heap its pixels came from is released.
    void TearDown() override {
        Cpu_gFamily6 = family6;
        Cpu_gHasMmx = mmx;
        std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
        releasememory();
    }
    int32_t family6 = 0, mmx = 0;

    // Pixels start 16 bytes into the block. They are zeroed so that a pixel left undrawn reads as
    // 0. The caller frees the window.
    static WIND *target(int32_t width, int32_t height, int32_t depth) {
        WIND *w = newwindow(width, height, depth, 0);
        EXPECT_NE(w, nullptr);
        std::memset(w->pixels + 16, 0, size_t(w->pitch) * height);
        EXPECT_EQ(selectwindow(w), 1);
        return w;
    }
    static uint32_t at(const WIND *w, int32_t x, int32_t y) {
        uint32_t v = 0;
        const int32_t n = pixelbytes(w->depth);
        std::memcpy(&v, w->pixels + 16 + y * w->pitch + x * n, size_t(n));
        return v;
    }
    static std::vector<uint32_t> image(const WIND *w) {
        std::vector<uint32_t> p;
        for (int32_t y = 0; y < w->height; ++y)
            for (int32_t x = 0; x < w->width; ++x)
                p.push_back(at(w, x, y));
        return p;
    }
    // Pixel value of shape column c, row r (see ScaleShape).
    static uint32_t pixel(int32_t depth, int32_t sw, int32_t c, int32_t r) {
        const uint32_t v = 1 + uint32_t(r * sw + c) * 0x01010101u;
        // 32 bits go apart because shifting a 32-bit 1 by 32 is undefined. In 16 bits, column 2 of
        // row 1 in a shape 3 wide is index 5: 0x05050506 cut to 0x0506.
        return depth == 32 ? v : v & ((1u << (8 * pixelbytes(depth))) - 1);
    }
};

TEST_F(Scaled, EnlargesShrinksAndMirrorsByNearestNeighbour) {
    struct Case {
        int32_t sw, sh, w, h;
        // Sampling is at the centre of each destination pixel: 3 columns on 5 give 0.3, 0.9, 1.5,
        // 2.1, 2.7, thus 0, 0, 1, 2, 2. A negative size reverses the list but keeps x and y as the
        // left and top edge.
        std::vector<int32_t> columns, rows;  // source column of each destination column, row of each row
    } cases[] = {
        {2, 2, 4, 4, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {4, 1, 2, 1, {1, 3}, {0}},
        {3, 2, 5, 3, {0, 0, 1, 2, 2}, {0, 0, 1}},
        {2, 2, -4, 4, {1, 1, 0, 0}, {0, 0, 1, 1}},
        {2, 2, 4, -4, {0, 0, 1, 1}, {1, 1, 0, 0}},
        {4, 1, -2, 1, {3, 1}, {0}},
        {3, 1, -3, 1, {2, 1, 0}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h);
        for (const int32_t depth : {8, 15, 16, 32}) {
            WIND *w = target(8, 6, depth);
            ScaleShape s(depth, c.sw, c.sh);
            drawscaled(s.header(), 1, 1, c.w, c.h);
            std::vector<uint32_t> want(48, 0);
            for (size_t r = 0; r < c.rows.size(); ++r)
                for (size_t k = 0; k < c.columns.size(); ++k)
                    want[(1 + r) * 8 + 1 + k] = pixel(depth, c.sw, c.columns[k], c.rows[r]);
            EXPECT_EQ(image(w), want) << depth;
            freewindow(w);
        }
    }
}

TEST_F(Scaled, ClippingCropsTheUnclippedPicture) {
    // The same draw on a large target and on a small clip of it: inside the
    // clip the pixels agree, outside nothing is drawn.
    struct Case {
        int32_t x, y, w, h;
    } cases[] = {{-3, 2, 9, 5}, {4, -4, 7, 9}, {6, 3, 10, 8}, {1, 1, -11, 6}, {-5, -5, -13, -9}, {2, 2, 3, 3}};
    const int32_t clip[4] = {2, 1, 9, 7};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        WIND *whole = target(12, 10, 16);
        ScaleShape s(16, 5, 4);
        // The clipped draw must start at the source pixel this full draw has there; starting
        // afresh at the clip edge would shift the picture.
        drawscaled(s.header(), c.x, c.y, c.w, c.h);
        const std::vector<uint32_t> full = image(whole);
        freewindow(whole);
        WIND *w = target(12, 10, 16);
        setclip(clip[0], clip[1], clip[2], clip[3]);
        drawscaled(s.header(), c.x, c.y, c.w, c.h);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 12; ++x) {
                const bool inside = x >= clip[0] && x < clip[2] && y >= clip[1] && y < clip[3];
                EXPECT_EQ(at(w, x, y), inside ? full[y * 12 + x] : 0u) << x << "," << y;
            }
        freewindow(w);
    }
}

TEST_F(Scaled, NothingForZeroSizesOrWhollyOutside) {
    WIND *w = target(8, 8, 8);
    setclip(2, 2, 6, 6);
    ScaleShape s(8, 2, 2);
    // After the two zero sizes, each rectangle just touches a clip edge from outside: one starting
    // at column 6 begins on the first excluded column, and one of width 4 at -2 ends at column 1,
    // before the clip's 2.
    const int32_t cases[][4] = {{2, 2, 0, 4},  {2, 2, 4, 0},  {6, 2, 4, 4},  {2, 6, 4, 4},
                                {-2, 2, 4, 4}, {2, -2, 4, 4}, {-2, 2, -4, 4}};
    for (const auto &c : cases)
        drawscaled(s.header(), c[0], c[1], c[2], c[3]);
    EXPECT_EQ(image(w), std::vector<uint32_t>(64, 0));
    freewindow(w);
}

TEST_F(Scaled, MirroringFarBeyondTheShapeStaysInsideIt) {
    // A step below 2/65536 leaves no half step to start the mirror from.
    WIND *w = target(16, 2, 32);
    // In 16.16 steps 65536 / 70000 is less than 1, yet every target pixel has to come from the
    // shape's only one; the distinctive value shows a read from anywhere else.
    ScaleShape s(32, 1, 1, 0xCAFEF00D);
    drawscaled(s.header(), -10, 0, -70000, -70000);
    EXPECT_EQ(image(w), std::vector<uint32_t>(32, 0xCAFEF00D));
    freewindow(w);
}

TEST_F(Scaled, TheRowScalersChosenByTheProcessorAgree) {
    const int32_t choices[][2] = {{0, 0}, {1, 0}, {1, 1}};  // plain, fast, 64-bit stores
    for (const int32_t depth : {8, 16, 32})
        for (int32_t sw = 1; sw <= 9; sw += 4)
            for (int32_t w = -37; w <= 37; w += 3)
                for (const int32_t x : {-3, 0, 1, 2, 3, 5}) {
                    // Widths run from -37 to 35 in threes and miss 0; the x values shift the
                    // alignment of the first pixel, and -3 cuts off the left end.
                    std::vector<uint32_t> images[3];
                    for (int32_t k = 0; k < 3; ++k) {
                        Cpu_gFamily6 = choices[k][0];
                        Cpu_gHasMmx = choices[k][1];
                        WIND *t = target(40, 3, depth);
                        ScaleShape s(depth, sw, 2);
                        drawscaled(s.header(), x, 0, w, 3);
                        images[k] = image(t);
                        freewindow(t);
                    }
                    ASSERT_EQ(images[1], images[0]) << depth << " " << sw << " " << w << " " << x;
                    ASSERT_EQ(images[2], images[0]) << depth << " " << sw << " " << w << " " << x;
                }
}

TEST_F(Scaled, ScalersGatherThroughTheMapAtEveryAlignmentAndLength) {
    // Direct calls: every destination offset within 8 bytes and every
    // count up to 40 against the map read one pixel at a time.
    uint8_t source[64 * 4];
    // As 7 is odd, the 256 bytes are all different and a pixel from the wrong place shows.
    for (size_t i = 0; i < sizeof source; ++i)
        source[i] = uint8_t(i * 7 + 3);
    // The entries jump about (11, 48, 21, 58 and so on) and stay below 64, the number of 4-byte
    // pixels in source.
    int32_t map[48];
    for (int32_t i = 0; i < 48; ++i)
        map[i] = (i * 37 + 11) % 64;
    const ScaleRow scalers[] = {scalerow, scalerowfast, scalerowmmx};
    for (const int32_t bytes : {1, 2, 4}) {
        // The scalers take just source, destination and count; the map and the pixel size reach
        // them through this call, which must come first.
        setscalesource(map, bytes);
        for (int32_t offset = 0; offset < 8; offset += bytes)
            for (int32_t count = 0; count <= 40; ++count)
                for (const ScaleRow scale : scalers) {
                    alignas(8) uint8_t out[48 * 4 + 16];
                    std::memset(out, 0xEE, sizeof out);
                    scale(source, out + offset, count);
                    for (int32_t i = 0; i < count; ++i)
                        ASSERT_EQ(std::memcmp(out + offset + i * bytes, source + map[i] * bytes, size_t(bytes)), 0)
                            << bytes << " " << offset << " " << count << " " << i;
                    // The byte after the run must be untouched, which for count 0 means that
                    // nothing is written at the start either.
                    ASSERT_EQ(out[offset + count * bytes], 0xEE) << bytes << " " << offset << " " << count;
                }
    }
    // The map above is a local array, so the shared source must not keep pointing at it after the
    // test.
    setscalesource(Raster_gColumnMap, 1);
}

TEST_F(Scaled, ColumnMapRefusesRunsWiderThanItHolds) {
    EXPECT_EQ(buildcolumnmap(0, 1 << 16, kColumnMapEntries + 1, 4), 0);
    EXPECT_EQ(buildcolumnmap(0, 1 << 16, 0, 4), 0);
    // Starting at one half with a step of one in 16.16 gives 0.5, 1.5, 2.5, cut to 0, 1, 2. The
    // odd run also fills the next entry, from 3.5.
    ASSERT_EQ(buildcolumnmap(1 << 15, 1 << 16, 3, 4), 1);
    EXPECT_EQ(Raster_gColumnMap[0], 0);
    EXPECT_EQ(Raster_gColumnMap[2], 2);
    EXPECT_EQ(Raster_gColumnMap[3], 3);  // written in pairs
}

TEST_F(Scaled, ShapesOfOtherFormatsScaleThroughThePaletteOrAConversion) {
    std::memset(Raster_gPalette, 0, sizeof Raster_gPalette);
    Raster_gPalette[1] = 0xFFF80000;
    Raster_gPalette[2] = 0xFF0000F8;
    struct Case {
        int32_t depth;
        uint8_t format;
        int32_t bits;
        uint32_t a, b;  // the two source pixels
        uint32_t wa, wb;  // as the target's pixels
    } cases[] = {
        {16, kShape8, 8, 1, 2, 0xF800, 0x001F},  // palette scaler
        {32, kShape8, 8, 1, 2, 0xFFF80000, 0xFF0000F8},  // whole-shape conversion
        {15, kShape565, 16, 0xF800, 0x001F, 0x7C00, 0x001F},  // the top bit stays 0
        {16, kShape8888, 32, 0xFF0000F8, 0x80F80000, 0x001F, 0xF800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.depth << " " << int(c.format));
        // Taken before the window exists, so the check after freewindow also catches a temporary
        // converted shape that was not freed.
        const int32_t free = largestfree();
        WIND *w = target(4, 2, c.depth);
        std::vector<uint8_t> bytes(16 + 2 * c.bits / 8, 0);
        ShapeHeader h{};
        h.code = c.format;
        h.width = 2;
        h.height = 1;
        std::memcpy(bytes.data(), &h, sizeof h);
        std::memcpy(bytes.data() + 16, &c.a, size_t(c.bits / 8));
        std::memcpy(bytes.data() + 16 + c.bits / 8, &c.b, size_t(c.bits / 8));
        const auto *shape = reinterpret_cast<const ShapeHeader *>(bytes.data());
        drawscaled(shape, 0, 0, -4, 2);
        EXPECT_EQ(image(w), (std::vector<uint32_t>{c.wb, c.wb, c.wa, c.wa, c.wb, c.wb, c.wa, c.wa}));
        freewindow(w);
        EXPECT_EQ(largestfree(), free);
    }
}

}  // namespace
