/*
 * Packs fonts into images, loads them into the game's text layer and checks what that layer
 * measures and draws. The glyphs come from hand-made specs, from a TrueType face rasterised here,
 * or from the demo font files, and the first two kinds go through fontImage before setfont makes
 * them current. The fixture starts the text layer before each test and stops it afterwards, and it
 * supplies a cleared 16-bit window to draw in and read back. A spec that cannot be packed shows up
 * as an empty image, while rasterising and file writing return false.
 */
#include "tools/writers/fontwriter.h"

#include "core/core.h"
#include "tests/core/textfixture.h"
#include "tools/testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using writers::FontGlyph;
using writers::FontSpec;

class FontWriter : public ::testing::Test {
protected:
    void SetUp() override { starttextlayer(); }
    void TearDown() override { stoptextlayer(); }
    // A 16-bit bitmap, cleared and selected.
    static WIND *target(int32_t width, int32_t height) {
        WIND *w = newwindow(width, height, 16, 0);
        EXPECT_NE(w, nullptr);
        // Pixel rows begin 16 bytes into the buffer, the same offset pixel() reads from. Clearing
        // matters because the tests take any nonzero pixel as drawn.
        std::memset(w->pixels + 16, 0, size_t(w->pitch) * height);
        selectwindow(w);
        return w;
    }
    static uint16_t pixel(const WIND *w, int32_t x, int32_t y) {
        uint16_t v;
        // The pitch is in bytes and a pixel takes two: with a pitch of 16, pixel (3,1) is at 16 +
        // 16 + 6 = 38.
        std::memcpy(&v, w->pixels + 16 + y * w->pitch + 2 * x, 2);
        return v;
    }
};

// Coverage holds one value a pixel, 0 to 15, row by row, so it needs w * h entries: {15, 9, 15, 0,
// 15, 0} at width 3 is the rows 15 9 15 and 0 15 0.
FontGlyph glyph(uint16_t code, int32_t w, int32_t h, int32_t advance, std::vector<uint8_t> coverage) {
    FontGlyph g;
    g.code = code;
    g.width = w;
    g.height = h;
    g.advance = advance;
    g.coverage = std::move(coverage);
    return g;
}

// Odd-width glyphs given out of order: the reader finds each by code, and
// every glyph comes out with exactly its own pixels, none of its neighbour's.
TEST_F(FontWriter, ImageRoundTrip) {
    for (int32_t bits : {1, 4}) {
        FontSpec spec;
        spec.bits = bits;
        spec.lineheight1 = 3;
        spec.lineheight2 = 2;
        spec.glyphs.push_back(glyph('B', 1, 2, 2, {15, 15}));
        spec.glyphs.push_back(glyph('A', 3, 2, 4, {15, 9, 15, 0, 15, 0}));
        spec.glyphs.push_back(glyph(' ', 0, 0, 3, {}));
        const std::vector<uint8_t> image = writers::fontImage(spec);
        ASSERT_FALSE(image.empty());
        ASSERT_TRUE(fontimagecheck(image.data(), image.size()));
        ASSERT_EQ(setfont(image.data()), 1);
        EXPECT_EQ(fontlineheight(), 5);
        EXPECT_EQ(textwidth("A B"), 4 + 3 + 2);
        for (uint16_t c : {' ', 'A', 'B'}) {
            const GlyphRecord *g = findglyph(c);
            ASSERT_NE(g, nullptr);
            // The widths 3 and 1 would put a later glyph on an odd column if the sheet were packed
            // edge to edge.
            EXPECT_EQ(g->sx % 2, 0);
        }
        WIND *w = target(8, 2);
        settextcolours(0xFFFF, 0);
        drawtextat("AB", 0, 0);
        // A is 3 wide but advances 4, so column 3 stays empty and B stands in column 4.
        const bool on[2][8] = {{1, 1, 1, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0}};
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_EQ(pixel(w, x, y) != 0, on[y][x]) << bits << " bits at " << x << "," << y;
        // Full coverage is the foreground at either depth; 9 only blends at 4.
        EXPECT_EQ(pixel(w, 0, 0), 0xFFFF);
        // At 1 bit a coverage of 9 is simply on and gives the full foreground.
        EXPECT_EQ(pixel(w, 1, 0) == 0xFFFF, bits == 1);
        freewindow(w);
    }
}

TEST_F(FontWriter, SpecsThatDoNotFitAreRefused) {
    struct Case {
        const char *what;
        void (*change)(FontSpec &);
    };
    // Each change breaks one rule only: the 256-wide glyph brings 256 coverage values, and the 300
    // wide glyphs have codes of their own but need 300 * 255 = 76500 columns.
    const Case cases[] = {
        {"bits", [](FontSpec &s) { s.bits = 2; }},
        {"line height", [](FontSpec &s) { s.lineheight1 = 128; }},
        {"advance", [](FontSpec &s) { s.glyphs[0].advance = -129; }},
        {"coverage size", [](FontSpec &s) { s.glyphs[0].coverage.pop_back(); }},
        {"width", [](FontSpec &s) { s.glyphs[0] = glyph('A', 256, 1, 1, std::vector<uint8_t>(256)); }},
        {"same code twice", [](FontSpec &s) { s.glyphs.push_back(s.glyphs[0]); }},
        {"sheet too wide",
         [](FontSpec &s) {
             for (uint16_t c = 0; c < 300; ++c)
                 s.glyphs.push_back(glyph(uint16_t(0x100 + c), 255, 1, 1, std::vector<uint8_t>(255)));
         }},
    };
    for (const Case &c : cases) {
        FontSpec spec;
        spec.glyphs.push_back(glyph('A', 2, 1, 2, {15, 15}));
        // The unchanged spec must pack first, so that the refusal below can only come from the
        // change.
        ASSERT_FALSE(writers::fontImage(spec).empty());
        c.change(spec);
        EXPECT_TRUE(writers::fontImage(spec).empty()) << c.what;
    }
}

TEST_F(FontWriter, RasterisedFace) {
    FontSpec spec;
    std::string error;
    const std::string face = std::string(writers::kDejaVuFolder) + "/DejaVuSans.ttf";
    ASSERT_TRUE(writers::rasteriseFont(face, 18, 4, writers::latinCodes(), spec, error)) << error;
    EXPECT_EQ(spec.glyphs.size(), writers::latinCodes().size());  // the face has all of Latin-1
    EXPECT_GE(spec.lineheight1 + spec.lineheight2, 18);
    EXPECT_LE(spec.lineheight1 + spec.lineheight2, 24);
    const std::vector<uint8_t> image = writers::fontImage(spec);
    ASSERT_EQ(setfont(image.data()), 1);
    // Proportional: an i is narrower than an M; the digits share one width.
    EXPECT_LT(textwidth("i"), textwidth("M"));
    EXPECT_EQ(textwidth("0"), textwidth("8"));
    EXPECT_EQ(textwidth("\xD6"), textwidth("O"));  // O with diaeresis
    // An 'H' sits between the pen's top and the line height, with both
    // stems drawn at full coverage.
    WIND *w = target(40, 30);
    settextcolours(0xFFFF, 0);
    drawtextat("H", 2, 2);
    // If nothing is drawn, bottom - top stays at -1 - 99 = -100 and the height check below fails.
    int32_t top = 99, bottom = -1, full = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (pixel(w, x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                full += pixel(w, x, y) == 0xFFFF;
            }
    EXPECT_GE(top, 2);
    EXPECT_LT(bottom, 2 + fontlineheight());
    EXPECT_GT(bottom - top, 8);
    EXPECT_GT(full, 20);

    EXPECT_FALSE(writers::rasteriseFont("/nonexistent.ttf", 18, 4, writers::latinCodes(), spec, error));
    EXPECT_NE(error.find("/nonexistent.ttf"), std::string::npos);
}

TEST_F(FontWriter, DemoFontsLoad) {
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(writers::writeDemoFonts(dir.path(), writers::kDejaVuFolder, error)) << error;
    for (const writers::FontFile &f : writers::demoFonts()) {
        const std::string bytes = testsupport::readFile(dir.file(f.name));
        auto *image = static_cast<uint8_t *>(allocmem(f.name, int32_t(bytes.size()), 0));
        ASSERT_NE(image, nullptr);
        std::memcpy(image, bytes.data(), bytes.size());
        EXPECT_EQ(setfont(image), 1) << f.name;
        EXPECT_GT(textwidth("Tarvex"), 0) << f.name;
        EXPECT_GE(fontlineheight(), f.pixels) << f.name;
        // Another font is selected before the image is freed, so the current font is never one
        // whose buffer is gone.
        setfont(Font_gBuiltin.data());
        freemem(image);
    }
    EXPECT_FALSE(writers::writeDemoFonts(dir.file("missing/folder"), writers::kDejaVuFolder, error));
}

}  // namespace
