#include "core/core.h"
#include "textfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A glyph of a hand-laid test font.
struct TGlyph {
    uint16_t code;
    uint8_t width, height;
    uint16_t sx, sy;
    int8_t advance, xoffset, yoffset;
};

void put16(std::vector<uint8_t> &v, size_t at, uint32_t x) { putlittleendian(&v[at], x, 2); }
void put32(std::vector<uint8_t> &v, size_t at, uint32_t x) { putlittleendian(&v[at], x, 4); }

// Lays out an FNTF image byte by byte: header, glyph table at 32, then the
// sheet header and its rows (given as whole bytes).
std::vector<uint8_t> fontimage(const std::vector<TGlyph> &glyphs, uint8_t format, int32_t sheetw, int32_t sheeth,
                               const std::vector<uint8_t> &rows, uint32_t flags = 0, int8_t xoff = 0, int8_t yoff = 0,
                               int8_t lh1 = 0, int8_t lh2 = 10) {
    const size_t sheetAt = 32 + glyphs.size() * 11;
    std::vector<uint8_t> v(sheetAt + 16 + rows.size());
    std::memcpy(v.data(), "FNTF", 4);
    put32(v, 4, uint32_t(v.size()));
    put16(v, 8, 100);
    put16(v, 10, uint32_t(glyphs.size()));
    put32(v, 12, flags);
    v[16] = uint8_t(xoff);
    v[17] = uint8_t(yoff);
    v[18] = uint8_t(lh1);
    v[19] = uint8_t(lh2);
    put32(v, 20, 32);
    put32(v, 28, uint32_t(sheetAt));
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const TGlyph &g = glyphs[i];
        const size_t at = 32 + i * 11;
        put16(v, at, g.code);
        v[at + 2] = g.width;
        v[at + 3] = g.height;
        put16(v, at + 4, g.sx);
        put16(v, at + 6, g.sy);
        v[at + 8] = uint8_t(g.advance);
        v[at + 9] = uint8_t(g.xoffset);
        v[at + 10] = uint8_t(g.yoffset);
    }
    put32(v, sheetAt, format);
    put16(v, sheetAt + 4, uint32_t(sheetw));
    put16(v, sheetAt + 6, uint32_t(sheeth));
    std::memcpy(v.data() + sheetAt + 16, rows.data(), rows.size());
    return v;
}

// A 1-bit font: '!' a 3x2 glyph of pattern X.X / .X. with advance 4, '"' a
// 2x2 block with offsets (1, 1) and advance 3, space advance 2, and '#' whose
// box leaves the sheet.
std::vector<uint8_t> smallfont1() {
    // Sheet 8x2: '!' at x 0, '"' at x 3.
    const std::vector<uint8_t> rows = {0b10111000, 0b01011000};
    return fontimage({{32, 0, 0, 0, 0, 2, 0, 0},
                      {33, 3, 2, 0, 0, 4, 0, 0},
                      {34, 2, 2, 3, 0, 3, 1, 1},
                      {35, 4, 2, 6, 0, 5, 0, 0}},
                     kShape1, 8, 2, rows);
}

class Font : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&Raster_gFrontWindow, 0, sizeof Raster_gFrontWindow);
        starttextlayer();
    }
    void TearDown() override { stoptextlayer(); }

    // A selected bitmap, every byte cleared.
    static WIND *target(int32_t width, int32_t height, int32_t depth) {
        WIND *w = newwindow(width, height, depth, 0);
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        std::memset(w->pixels + 16, 0, size_t(w->pitch) * height);
        EXPECT_EQ(selectwindow(w), 1);
        return w;
    }
    static uint32_t pixel(const WIND *w, int32_t x, int32_t y) {
        const uint8_t *p = w->pixels + 16 + y * w->pitch;
        switch (w->depth) {
        case 8: return p[x];
        case 15:
        case 16: return uint32_t(p[2 * x] | p[2 * x + 1] << 8);
        case 24: return uint32_t(p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16);
        default: {
            uint32_t v;
            std::memcpy(&v, p + 4 * x, 4);
            return v;
        }
        }
    }
    // The bitmap as rows of '#' (non-zero) and '.'.
    static std::vector<std::string> art(const WIND *w) {
        std::vector<std::string> out;
        for (int32_t y = 0; y < w->height; ++y) {
            std::string row;
            for (int32_t x = 0; x < w->width; ++x)
                row += pixel(w, x, y) ? '#' : '.';
            out.push_back(row);
        }
        return out;
    }
    static void fill16(WIND *w, uint16_t v) {
        for (int32_t y = 0; y < w->height; ++y)
            for (int32_t x = 0; x < w->width; ++x)
                std::memcpy(w->pixels + 16 + y * w->pitch + 2 * x, &v, 2);
    }
};

using Art = std::vector<std::string>;

TEST_F(Font, BuiltinImageLayout) {
    const uint8_t *img = Font_gBuiltin.data();
    ASSERT_EQ(Font_gBuiltin.size(), 2157u);
    EXPECT_EQ(std::memcmp(img, "FNTF", 4), 0);
    EXPECT_TRUE(fontimagecheck(img, 2157));
    EXPECT_FALSE(fontimagecheck(img, 2156));
    FontHeader h;
    std::memcpy(&h, img, sizeof h);
    EXPECT_EQ(h.size, 2157u);
    EXPECT_EQ(h.version, 100);
    EXPECT_EQ(h.count, 111);
    EXPECT_EQ(h.xoffset, 0);
    EXPECT_EQ(h.yoffset, 0);
    EXPECT_EQ(h.lineheight1, 0);
    EXPECT_EQ(h.lineheight2, 10);
    EXPECT_EQ(h.glyphs, 32u);
    EXPECT_EQ(h.reserved, 0u);
    ShapeHeader sheet;
    std::memcpy(&sheet, img + h.sheet, sizeof sheet);
    EXPECT_EQ(shapeformat(&sheet), kShape1);
    EXPECT_EQ(sheet.width, 888);
    EXPECT_EQ(sheet.height, 8);
    EXPECT_EQ(h.sheet + 16 + 111 * 8, 2157u);
    for (int i = 0; i < 111; ++i) {
        GlyphRecord g;
        std::memcpy(&g, img + 32 + 11 * i, sizeof g);
        EXPECT_EQ(g.code, 32 + i);
        EXPECT_EQ(g.width, 8);
        EXPECT_EQ(g.height, 8);
        EXPECT_EQ(g.sx, 8 * i);
        EXPECT_EQ(g.sy, 0);
        EXPECT_EQ(g.advance, 8);
        EXPECT_EQ(g.xoffset, 0);
        EXPECT_EQ(g.yoffset, 0);
    }
}

// Every printable character has pixels of its own: no blank or repeated
// drawing among 33..126, and the space is empty.
TEST_F(Font, BuiltinGlyphsAreDistinct) {
    const uint8_t *img = Font_gBuiltin.data();
    const uint8_t *rows = img + 32 + 111 * 11 + 16;
    std::set<uint64_t> seen;
    auto bits = [&](int code) {
        uint64_t v = 0;
        for (int r = 0; r < 8; ++r)
            v = v << 8 | rows[r * 111 + (code - 32)];
        return v;
    };
    EXPECT_EQ(bits(32), 0u);
    for (int code = 33; code <= 126; ++code) {
        EXPECT_NE(bits(code), 0u) << char(code);
        EXPECT_TRUE(seen.insert(bits(code)).second) << "glyph " << char(code) << " repeats another";
    }
}

TEST_F(Font, BuiltinWidthsAndPen) {
    ASSERT_EQ(setfont(Font_gBuiltin.data()), 1);
    EXPECT_EQ(fontlineheight(), 10);
    EXPECT_EQ(textwidth("ABC"), 24);
    EXPECT_EQ(textwidthn("ABC", 2), 16);
    EXPECT_EQ(textwidthn("ABC", 0), 0);
    EXPECT_EQ(textwidth("A\tB"), 16);  // no glyph 9
    EXPECT_EQ(textwidth(std::string(300, 'x').c_str()), 256 * 8);
    EXPECT_EQ(textwidth("\xC8"), 0);  // beyond the last glyph

    WIND *w = target(64, 32, 16);
    ASSERT_NE(w, nullptr);
    settextposition(3, 4);
    drawtext("AB\nC");
    EXPECT_EQ(Font_gState.textx, 3 + 8);
    EXPECT_EQ(Font_gState.texty, 4 + 10);
    settextposition(0, 0);
    drawtext("A\tB");
    EXPECT_EQ(Font_gState.textx, 24);  // the tab moves by the space advance
    drawtext("C");  // continues where the last text stopped
    EXPECT_EQ(Font_gState.textx, 32);
    EXPECT_EQ(Font_gState.texty, 0);
}

TEST_F(Font, FindGlyph) {
    // Codes with gaps, so record (code - 32) is not the code's own.
    const std::vector<uint8_t> rows = {0xFF};
    std::vector<TGlyph> glyphs;
    for (uint16_t c : {32, 40, 41, 65, 66, 90, 200})
        glyphs.push_back({c, 1, 1, 0, 0, 1, 0, 0});
    auto img = fontimage(glyphs, kShape1, 8, 1, rows);
    ASSERT_EQ(setfont(img.data()), 1);
    for (uint16_t c : {32, 40, 41, 65, 66, 90, 200}) {
        const GlyphRecord *g = findglyph(c);
        ASSERT_NE(g, nullptr) << c;
        EXPECT_EQ(uint16_t(g->code), c);
    }
    for (uint32_t c : {0u, 10u, 33u, 42u, 91u, 199u, 201u, 0x8260u})
        EXPECT_EQ(findglyph(c), nullptr) << c;
}

TEST_F(Font, OneBitGlyphsExactPixels) {
    auto img = smallfont1();
    ASSERT_EQ(setfont(img.data()), 1);
    WIND *w = target(12, 4, 16);
    ASSERT_NE(w, nullptr);
    settextcolours(0xFFFF, 0);
    drawtextat("! \"#!", 0, 1);
    // '!' at 0; space +2; '"' at 6 drawn at (7, 2); '#' leaves the sheet and
    // draws nothing but advances 5 (6 + 3 + 5 = 14), so the last '!' is off.
    EXPECT_EQ(art(w), (Art{"............",  //
                           "#.#.........", ".#.....##...", ".......##..."}));
    EXPECT_EQ(Font_gState.textx, 18);
    EXPECT_EQ(textwidth("! \"#!"), 4 + 2 + 3 + 5 + 4);  // the space's glyph counts its advance
}

TEST_F(Font, OneBitGlyphClippedAtEveryEdge) {
    auto img = smallfont1();
    ASSERT_EQ(setfont(img.data()), 1);
    struct Case {
        int32_t x, y;
        int32_t cx0, cy0, cx1, cy1;
        Art want;
    };
    const Case cases[] = {
        {-1, 0, 0, 0, 4, 3, {".#..", "#...", "...."}},  // left cut
        {2, 0, 0, 0, 4, 3, {"..#.", "...#", "...."}},  // right cut at 4
        {0, -1, 0, 0, 4, 3, {".#..", "....", "...."}},  // top cut
        {0, 2, 0, 0, 4, 3, {"....", "....", "#.#."}},  // bottom cut
        {0, 0, 1, 1, 3, 2, {"....", ".#..", "...."}},  // inner clip rectangle
        {9, 9, 0, 0, 4, 3, {"....", "....", "...."}},  // wholly outside
    };
    for (const Case &c : cases) {
        WIND *w = target(4, 3, 16);
        ASSERT_NE(w, nullptr);
        setclip(c.cx0, c.cy0, c.cx1, c.cy1);
        settextcolours(0xFFFF, 0);
        drawtextat("!", c.x, c.y);
        EXPECT_EQ(art(w), c.want) << c.x << "," << c.y;
        freewindow(w);
    }
}

TEST_F(Font, OneBitAtEachDepth) {
    auto img = smallfont1();
    ASSERT_EQ(setfont(img.data()), 1);
    for (int32_t depth : {8, 15, 16, 24, 32}) {
        WIND *w = target(4, 2, depth);
        ASSERT_NE(w, nullptr);
        const uint32_t fg = depth == 8 ? 7 : depth == 24 ? 0x123456 : depth == 32 ? 0x89ABCDEF : 0x8421;
        settextcolours(fg, 0);
        drawtextat("!", 0, 0);
        EXPECT_EQ(pixel(w, 0, 0), fg) << depth;
        EXPECT_EQ(pixel(w, 1, 0), 0u) << depth;
        EXPECT_EQ(pixel(w, 2, 0), fg) << depth;
        EXPECT_EQ(pixel(w, 1, 1), fg) << depth;
        EXPECT_EQ(pixel(w, 3, 1), 0u) << depth;
        freewindow(w);
    }
    WIND *w4 = target(4, 2, 4);  // no row writer at 4 bits
    ASSERT_NE(w4, nullptr);
    settextcolours(5, 0);
    drawtextat("!", 0, 0);
    for (int32_t i = 0; i < w4->pitch * 2; ++i)
        EXPECT_EQ(w4->pixels[16 + i], 0) << i;
}

// A 4-bit font whose sheet is 5 pixels wide (3 bytes a row): glyph 'A' is
// 3x2 at x 0 with coverage 15 8 0 / 1 0 15 (and 7 in the nibble after it);
// glyph 'B' is 1x1 at x 4, the last column, so the padding nibble of the
// row (column 5) is drawn with it.
std::vector<uint8_t> smallfont4() {
    const std::vector<uint8_t> rows = {0xF8, 0x07, 0x9C,  //
                                       0x10, 0xF0, 0x00};
    return fontimage({{65, 3, 2, 0, 0, 4, 0, 0}, {66, 1, 1, 4, 0, 2, 0, 0}}, kShape4, 5, 2, rows);
}

TEST_F(Font, FourBitOddWidthOn16Bits) {
    auto img = smallfont4();
    ASSERT_EQ(setfont(img.data()), 1);
    EXPECT_EQ(Font_gState.rowbytes, 3);
    WIND *w = target(6, 3, 16);
    ASSERT_NE(w, nullptr);
    fill16(w, 0xFFFF);
    settextcolours(0xFFFF, 0);  // white: 248, 252, 248
    drawtextat("A", 1, 0);
    // Coverage 15 writes white; 8 (alpha 136, channels 132 134 132) over white
    // gives 0xF7DE; 0 leaves the pixel.
    EXPECT_EQ(pixel(w, 1, 0), 0xFFFFu);
    EXPECT_EQ(pixel(w, 2, 0), 0xF7DEu);
    EXPECT_EQ(pixel(w, 3, 0), 0xFFFFu);
    EXPECT_EQ(pixel(w, 0, 0), 0xFFFFu);
    EXPECT_EQ(Font_gState.textx, 5);

    fill16(w, 0);
    drawtextat("A", 1, 0);
    // Over black every entry's own colour comes out.
    EXPECT_EQ(pixel(w, 1, 0), 0xFFFFu);
    EXPECT_EQ(pixel(w, 2, 0), 0x8430u);  // 132 134 132
    EXPECT_EQ(pixel(w, 3, 0), 0u);
    EXPECT_EQ(pixel(w, 4, 0), 0x73AEu);  // the nibble after the glyph, 7: 115 117 115
    EXPECT_EQ(pixel(w, 1, 1), 0x1082u);  // coverage 1: 16 16 16
    EXPECT_EQ(pixel(w, 2, 1), 0u);
    EXPECT_EQ(pixel(w, 3, 1), 0xFFFFu);

    fill16(w, 0);
    drawtextat("B", 0, 2);  // sheet x 4 starts at byte 2: coverage 9, then the padding 12
    EXPECT_EQ(pixel(w, 0, 2), 0x94B2u);  // 9: 148 151 148
    EXPECT_EQ(pixel(w, 1, 2), 0xC658u);  // 12: 198 201 198
}

TEST_F(Font, FourBitCrossingTheClipIsCutExactly) {
    auto img = smallfont4();
    ASSERT_EQ(setfont(img.data()), 1);
    // Drawn whole, then the same glyph across each edge: the pixels inside
    // match the whole drawing, none outside are touched.
    WIND *whole = target(8, 4, 16);
    settextcolours(0xFFFF, 0);
    drawtextat("A", 2, 1);
    std::vector<uint32_t> ref;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ref.push_back(pixel(whole, x, y));
    struct Case {
        int32_t cx0, cy0, cx1, cy1;
    };
    for (const Case &c : {Case{3, 0, 8, 4}, Case{0, 0, 4, 4}, Case{0, 2, 8, 4}, Case{0, 0, 8, 2}}) {
        WIND *w = target(8, 4, 16);
        setclip(c.cx0, c.cy0, c.cx1, c.cy1);
        settextcolours(0xFFFF, 0);
        drawtextat("A", 2, 1);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const bool in = x >= c.cx0 && x < c.cx1 && y >= c.cy0 && y < c.cy1;
                EXPECT_EQ(pixel(w, x, y), in ? ref[y * 8 + x] : 0u) << x << "," << y;
            }
        freewindow(w);
    }
}

TEST_F(Font, FourBitOn8BitsUsesThePaletteTable) {
    // Palette: 0 black, 1 white, 2 mid grey; the rest far away.
    uint8_t pal[256 * 3];
    for (int i = 0; i < 256; ++i) {
        pal[3 * i] = 255;
        pal[3 * i + 1] = 0;
        pal[3 * i + 2] = 255;
    }
    const uint8_t base[] = {0, 0, 0, 255, 255, 255, 128, 128, 128};
    std::memcpy(pal, base, sizeof base);
    setpalette(0, 256, pal);
    auto img = smallfont4();
    WIND *w = target(8, 2, 8);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(setfont(img.data()), 1);
    settextcolours(1, 0);
    drawtextat("A", 0, 0);
    EXPECT_EQ(pixel(w, 0, 0), 1u);  // full coverage: white
    EXPECT_EQ(pixel(w, 1, 0), 2u);  // half: grey
    EXPECT_EQ(pixel(w, 2, 0), 0u);  // none: left black
    EXPECT_EQ(pixel(w, 0, 1), 0u);  // coverage 1 is nearest black
    EXPECT_EQ(pixel(w, 2, 1), 1u);
}

// Text set up on a 16-bit target and drawn on an 8-bit one without setting
// the colours again has no indexed table built: it leaves the pixels alone.
TEST_F(Font, IndexedTableNotBuiltLeavesPixels) {
    WIND *w16 = target(4, 2, 16);
    auto img = smallfont4();
    ASSERT_EQ(setfont(img.data()), 1);
    settextcolours(0xFFFF, 0);
    WIND *w8 = target(4, 2, 8);
    std::memset(w8->pixels + 16, 9, size_t(w8->pitch) * 2);
    drawtextat("A", 0, 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixel(w8, x, y), 9u) << x << "," << y;
    freewindow(w16);
}

TEST_F(Font, SameColoursTwiceKeepTheTable) {
    uint8_t pal[256 * 3] = {};
    pal[3] = pal[4] = pal[5] = 255;  // 1 white
    setpalette(0, 256, pal);
    auto img = smallfont4();
    WIND *w = target(4, 2, 8);  // the whole glyph fits: the table is used
    ASSERT_EQ(setfont(img.data()), 1);
    settextcolours(1, 0);
    // Change the palette: the same colours again do not rebuild, so full
    // coverage still maps to index 1; other colours rebuild.
    pal[3] = pal[4] = pal[5] = 0;
    pal[6] = pal[7] = pal[8] = 255;  // 2 white now
    setpalette(0, 256, pal);
    settextcolours(1, 0);
    drawtextat("A", 0, 0);
    EXPECT_EQ(pixel(w, 0, 0), 1u);
    settextcolours(2, 0);
    drawtextat("A", 0, 0);
    EXPECT_EQ(pixel(w, 0, 0), 2u);
}

TEST_F(Font, DoubleByteCodes) {
    // Glyphs: 0x8140 (full-width space, advance 5), 0x8260 (full-width A,
    // advance 7) and 0x82A0 (advance 9).
    const std::vector<uint8_t> rows = {0xFF};
    auto img = fontimage({{0x8140, 1, 1, 0, 0, 5, 0, 0}, {0x8260, 1, 1, 0, 0, 7, 0, 0}, {0x82A0, 1, 1, 0, 0, 9, 0, 0}},
                         kShape1, 8, 1, rows, kFontDoubleByte);
    ASSERT_EQ(setfont(img.data()), 1);
    EXPECT_EQ(Font_gState.reader, readchar2);
    EXPECT_EQ(textwidth("\x82\xA0"), 9);
    EXPECT_EQ(textwidth("A"), 7);
    EXPECT_EQ(textwidth("A \x82\xA0"), 7 + 5 + 9);  // the space is a full-width glyph too
    WIND *w = target(32, 32, 16);
    ASSERT_NE(w, nullptr);
    settextposition(2, 0);
    drawtext("A\x82\xA0\nA");
    EXPECT_EQ(Font_gState.textx, 2 + 7);
    EXPECT_EQ(Font_gState.texty, 10);

    // A lead byte right before the terminator: the bytes after it stay unread.
    const char tail[] = {'A', '\x82', 0, 'A', 'A', 0};
    EXPECT_EQ(textwidth(tail), 7);
    settextposition(0, 0);
    drawtext(tail);
    EXPECT_EQ(Font_gState.textx, 7);
}

TEST_F(Font, ReadersAndFullWidthTable) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t code;
        size_t used;
    };
    const Case cases[] = {
        {{0x82, 0xA0}, 0x82A0, 2},
        {{'A'}, 0x8260, 1},
        {{'z'}, 0x829A, 1},
        {{'0'}, 0x824F, 1},
        {{'9'}, 0x8258, 1},
        {{' '}, 0x8140, 1},
        {{'!'}, 0x8149, 1},
        {{'?'}, 0x8148, 1},
        {{'.'}, 0x8144, 1},
        {{','}, 0x8143, 1},
        {{10}, 10, 1},
        {{9}, 9, 1},
        {{0}, 0, 1},
        {{0xFF, 0x01}, 0xFF01, 2},
        {{0x81, 0}, 0, 1},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> s = c.bytes;
        s.push_back(0);
        s.push_back(0);
        const uint8_t *p = s.data();
        EXPECT_EQ(readchar2(&p), c.code) << int(c.bytes[0]);
        EXPECT_EQ(size_t(p - s.data()), c.used) << int(c.bytes[0]);
    }
    const uint8_t one[] = {0x82, 0xA0, 0};
    const uint8_t *p = one;
    EXPECT_EQ(readchar1(&p), 0x82u);
    EXPECT_EQ(readchar1(&p), 0xA0u);
    // Every printable ASCII byte has a distinct full-width code in row 1 or 2.
    std::set<uint16_t> codes;
    for (int c = 0x20; c < 0x7F; ++c) {
        const uint16_t f = fullwidthcode(uint8_t(c));
        EXPECT_TRUE(f >= 0x8140 && f < 0x82A0) << c;
        codes.insert(f);
    }
    EXPECT_EQ(codes.size(), size_t(0x7F - 0x20));
}

TEST_F(Font, ReaderChoice) {
    const std::vector<uint8_t> rows = {0xFF};
    struct Case {
        std::vector<TGlyph> glyphs;
        uint32_t flags;
        CharReader reader;
    };
    std::vector<TGlyph> many;
    for (int i = 0; i < 256; ++i)
        many.push_back({uint16_t(32 + i), 1, 1, 0, 0, 1, 0, 0});
    const Case cases[] = {
        {{{65, 1, 1, 0, 0, 1, 0, 0}}, 0, readchar1},
        {{{65, 1, 1, 0, 0, 1, 0, 0}}, 0x20000, readchar2},
        {{{65, 1, 1, 0, 0, 1, 0, 0}}, 0x30000, readchar1},  // bits 16-17 must equal 2
        {{{256, 1, 1, 0, 0, 1, 0, 0}}, 0, readchar2},  // first code above 255
        {many, 0, readchar2},  // more than 255 glyphs
    };
    for (const Case &c : cases) {
        auto img = fontimage(c.glyphs, kShape1, 8, 1, rows, c.flags);
        ASSERT_EQ(setfont(img.data()), 1);
        EXPECT_EQ(Font_gState.reader, c.reader) << c.flags << " " << c.glyphs.size();
    }
}

TEST_F(Font, OffsetsAndLineHeight) {
    // x offset 3, y offset -2, line height 4 + 5.
    const std::vector<uint8_t> rows = {0x80};
    auto img = fontimage({{33, 1, 1, 0, 0, 2, 0, 0}}, kShape1, 1, 1, rows, 0, 3, -2, 4, 5);
    ASSERT_EQ(setfont(img.data()), 1);
    EXPECT_EQ(fontlineheight(), 9);
    WIND *w = target(16, 16, 16);
    settextcolours(0xFFFF, 0);
    drawtextat("!!\n!", 1, 4);
    // The pen starts at (4, 2); the newline returns to text x without the
    // offset, so the third '!' lands at (1, 11).
    EXPECT_EQ(pixel(w, 4, 2), 0xFFFFu);
    EXPECT_EQ(pixel(w, 6, 2), 0xFFFFu);
    EXPECT_EQ(pixel(w, 1, 11), 0xFFFFu);
    EXPECT_EQ(Font_gState.textx, 1 + 2 - 3);
    EXPECT_EQ(Font_gState.texty, 4 + 9);
}

TEST_F(Font, Kerning) {
    ASSERT_EQ(setfont(Font_gBuiltin.data()), 1);
    const KernPair pairs[] = {{'A', 'V', -2}, {'V', 'A', -1}, {'T', 'o', 3}};
    setkerning(pairs, 3);
    EXPECT_EQ(textwidth("AV"), 14);
    EXPECT_EQ(textwidth("AVA"), 21);
    EXPECT_EQ(textwidth("VV"), 16);
    EXPECT_EQ(textwidth("To"), 19);
    EXPECT_EQ(textwidthn("AVA", 2), 14);
    WIND *w = target(64, 8, 16);
    ASSERT_NE(w, nullptr);
    drawtextat("AVA", 0, 0);
    EXPECT_EQ(Font_gState.textx, 21);
    setkerning(nullptr, 0);
    EXPECT_EQ(textwidth("AV"), 16);
    // setfont installs none.
    setkerning(pairs, 3);
    ASSERT_EQ(setfont(Font_gBuiltin.data()), 1);
    EXPECT_EQ(textwidth("AV"), 16);
}

TEST_F(Font, SaveAndRestoreState) {
    WIND *w = target(40, 12, 16);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(setfont(Font_gBuiltin.data()), 1);
    settextcolours(0x001F, 0);
    settextposition(8, 2);
    FontState saved;
    savefontstate(&saved);

    auto other = smallfont1();
    ASSERT_EQ(setfont(other.data()), 1);
    settextcolours(0xF800, 0);
    drawtextat("!!", 0, 0);
    restorefontstate(&saved);
    EXPECT_EQ(textwidth("AB"), 16);
    drawtext("I");
    EXPECT_EQ(Font_gState.textx, 16);
    // The 'I' of the built-in font in the saved colour at the saved pen.
    int blue = 0, red = 0;
    for (int32_t y = 2; y < 10; ++y)
        for (int32_t x = 8; x < 16; ++x) {
            blue += pixel(w, x, y) == 0x001F;
            red += pixel(w, x, y) == 0xF800;
        }
    EXPECT_GT(blue, 0);
    EXPECT_EQ(red, 0);
}

TEST_F(Font, RestoreKeepsTheLiveBlendTable) {
    FontState empty;
    savefontstate(&empty);  // no font, no table yet
    auto img = smallfont4();
    ASSERT_EQ(setfont(img.data()), 1);
    FontState withfont;
    savefontstate(&withfont);
    restorefontstate(&empty);
    restorefontstate(&withfont);
    WIND *w = target(4, 1, 16);
    settextcolours(0xFFFF, 0);
    drawtextat("A", 0, 0);
    EXPECT_EQ(pixel(w, 0, 0), 0xFFFFu);
    freetextblend();
    EXPECT_EQ(Font_gState.blend, nullptr);
    restorefontstate(&withfont);  // the freed address is not brought back
    ASSERT_NE(Font_gState.blend, nullptr);
    std::memset(w->pixels + 16, 0, 8);
    settextcolours(0x07E0, 0);
    drawtextat("A", 0, 0);
    EXPECT_EQ(pixel(w, 0, 0), 0x07E0u);
}

TEST_F(Font, CentredText) {
    ASSERT_EQ(setfont(Font_gBuiltin.data()), 1);
    Raster_gScreenWidth = 21;
    WIND *w = target(21, 10, 16);
    ASSERT_NE(w, nullptr);
    settextcolours(0xFFFF, 0);
    settextposition(5, 6);
    drawcentredtext("||", 1);  // width 16: x = (21 - 16) / 2 = 2
    EXPECT_EQ(Font_gState.textx, 5);
    EXPECT_EQ(Font_gState.texty, 6);
    // The '|' stroke is column 3 of its cell.
    EXPECT_EQ(pixel(w, 2 + 3, 1), 0xFFFFu);
    EXPECT_EQ(pixel(w, 10 + 3, 1), 0xFFFFu);
    Raster_gScreenWidth = 640;
}

TEST_F(Font, DamagedImagesAreRefused) {
    auto good = smallfont1();
    ASSERT_TRUE(fontimagecheck(good.data(), good.size()));
    const size_t sheetAt = 32 + 4 * 11;
    struct Case {
        const char *what;
        size_t at;
        uint32_t value;
        int bytes;
    };
    const Case cases[] = {
        {"magic", 0, 0x46544E47, 4},
        {"size below the header", 4, 31, 4},
        {"glyph table past the end", 20, uint32_t(good.size() - 10), 4},
        {"glyph count past the end", 10, 200, 2},
        {"sheet header past the end", 28, uint32_t(good.size() - 8), 4},
        {"sheet offset huge", 28, 0xFFFFFFF0u, 4},
        {"sheet rows past the end", sheetAt + 6, 3, 2},
        {"sheet format", sheetAt, kShape8, 1},
        {"table offset huge", 20, 0xFFFFFFFFu, 4},
    };
    ASSERT_EQ(setfont(Font_gBuiltin.data()), 1);
    for (const Case &c : cases) {
        auto bad = good;
        for (int i = 0; i < c.bytes; ++i)
            bad[c.at + i] = uint8_t(c.value >> (8 * i));
        EXPECT_FALSE(fontimagecheck(bad.data(), bad.size())) << c.what;
        EXPECT_EQ(setfont(bad.data()), 0) << c.what;
        EXPECT_EQ(Font_gState.font, reinterpret_cast<const FontHeader *>(Font_gBuiltin.data())) << c.what;
    }
    // A size field larger than the memory block holding the image.
    auto *block = static_cast<uint8_t *>(allocmem("font", int32_t(good.size()), 0));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, good.data(), good.size());
    EXPECT_EQ(setfont(block), 1);
    block[4] = uint8_t(good.size() + 1);
    EXPECT_EQ(setfont(block), 0);
    freemem(block);
}

// Damaged fonts, random texts: every call must stay inside the image and
// the target. Even seeds keep the image in an exact-size heap buffer (its
// size field capped at the buffer, as a loader guarantees), odd ones in a
// memory block, whose end caps the size field.
TEST_F(Font, RandomDamageIsHarmless) {
    const std::vector<uint8_t> seeds[] = {smallfont1(), smallfont4(),
                                          std::vector<uint8_t>(Font_gBuiltin.begin(), Font_gBuiltin.end())};
    WIND *w16 = target(24, 16, 16);
    WIND *w8 = newwindow(24, 16, 8, 0);
    ASSERT_NE(w8, nullptr);
    int accepted = 0;
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        std::mt19937 rng(seed);
        std::vector<uint8_t> img = seeds[seed % 3];
        const int flips = 1 + int(rng() % 8);
        for (int i = 0; i < flips; ++i) {
            const size_t at = rng() % (rng() % 2 ? img.size() : std::min<size_t>(img.size(), 48));
            img[at] = uint8_t(rng());
        }
        if (rng() % 4 == 0)
            img.resize(1 + rng() % img.size());
        char text[24];
        for (char &c : text)
            c = char(rng() % 16 ? rng() : 0);
        text[23] = 0;
        selectwindow(seed % 3 ? w16 : w8);
        std::unique_ptr<uint8_t[]> heap;
        uint8_t *image;
        if (seed % 2 == 0) {
            heap.reset(new uint8_t[img.size()]);
            std::memcpy(heap.get(), img.data(), img.size());
            image = heap.get();
            if (img.size() >= 8) {
                uint32_t size;
                std::memcpy(&size, image + 4, 4);
                size = std::min<uint32_t>(size, uint32_t(img.size()));
                std::memcpy(image + 4, &size, 4);
            } else {
                EXPECT_FALSE(fontimagecheck(image, img.size()));
                continue;
            }
        } else {
            image = static_cast<uint8_t *>(allocmem("fuzz", int32_t(img.size()), 0));
            ASSERT_NE(image, nullptr);
            std::memcpy(image, img.data(), img.size());
        }
        if (setfont(image)) {
            ++accepted;
            settextcolours(rng() & 0xFFFF, 0);
            drawtextat(text, int32_t(rng() % 40) - 12, int32_t(rng() % 40) - 12);
            textwidth(text);
            drawcentredtext(text, 3);
        }
        ASSERT_EQ(setfont(Font_gBuiltin.data()), 1);
        if (!heap)
            freemem(image);
    }
    EXPECT_GT(accepted, 50);  // the damage reached the drawing, not only the checks
}

}  // namespace
