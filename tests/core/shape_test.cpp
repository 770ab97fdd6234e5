/*
 * Checks shape files from raw bytes up to files on disk: directory lookup, header fields,
 * attachment chains, the check that refuses damaged data, palettes, pixel conversion and loading.
 * Most inputs are byte vectors put together by le, header and directory and then viewed as a
 * ShapeFile or ShapeHeader; the loading tests write files with the writers and read them back. The
 * fixture gives each test a new heap, but Raster_gPalette and Raster_gWindow are shared globals it
 * does not reset, so a test that depends on them sets them first. Comparing largestfree before and
 * after shows whether a failed call left a block behind.
 */
#include "core/core.h"
#include "core/raster.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/hudwriter.h"
#include "tools/writers/shapewriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first, so le(b, 0x1234, 2) appends 0x34, 0x12.
void le(Bytes &b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// Appends 16 bytes. The first word has the code in its low byte and next, counted from this
// header, in the upper 24 bits; the unsigned shift keeps a negative distance in two's complement,
// so -64 becomes 0xFFFFC000 plus the code.
void header(Bytes &b, uint8_t code, int32_t next, uint16_t w, uint16_t h, int16_t xc = 0, int16_t yc = 0,
            uint32_t pos = 0) {
    le(b, code | uint32_t(next) << 8, 4);
    le(b, w, 2);
    le(b, h, 2);
    le(b, uint16_t(xc), 2);
    le(b, uint16_t(yc), 2);
    le(b, pos, 4);
}
// Reads four bytes whatever the length, so shorter names are padded with spaces to four. On a
// little-endian machine le then writes the letters in their order.
uint32_t name4(const char *s) {
    uint32_t v;
    std::memcpy(&v, s, 4);
    return v;
}
// Writes a 16-byte file header with the count at byte 8, then 8 bytes per entry. Four entries
// therefore end at 16 + 4 * 8 = 48, where the first shape of layoutfixture stands.
void directory(Bytes &b, const std::vector<std::pair<const char *, uint32_t>> &entries) {
    b.insert(b.end(), {'t', 'e', 's', 't', 0, 0, 0, 0});
    le(b, uint32_t(entries.size()), 4);
    le(b, 0, 4);
    for (auto &[n, off] : entries) {
        le(b, name4(n), 4);
        le(b, off, 4);
    }
}
const ShapeFile *asfile(const Bytes &b) { return reinterpret_cast<const ShapeFile *>(b.data()); }
const uint8_t *at(const void *p, ptrdiff_t off) { return static_cast<const uint8_t *>(p) + off; }

class ShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        releasememory();
        ASSERT_GT(initmemory(512, 8 << 20), 0);
        Mem_gAllocFlags = 0;
        Raster_gConvertPalette = Raster_gPalette;
    }
    void TearDown() override { releasememory(); }
};

// --- directory and layout ---------------------------------------------------

// Three entries: "img1" (a 4x2 8-bit image with a rectangle and then a
// palette behind it), "dup " twice (the first a 5-6-5 shape), and a palette
// directory entry "pal " whose attachment chain goes backwards.
Bytes layoutfixture() {
    Bytes b;
    // The offsets are counted by hand: 48 + 16 + 8 = 72, 72 + 16 = 88, 88 + 16 + 8 = 112 and so on
    // to a total of 169 bytes. A change in the size of one part moves those after it, and the
    // damage table patches by the same offsets.
    directory(b, {{"img1", 48}, {"dup ", 112}, {"dup ", 132}, {"pal ", 152}});
    // 48: image, next +24 (the rectangle at 72)
    header(b, kShape8, 24, 4, 2, -3, 7, 0x1FFF5005);
    b.insert(b.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    // 72: rectangle, values 11 and 22 from its byte 8; next +16 (palette at 88)
    le(b, kShapeRect | 16u << 8, 4);
    le(b, 0, 4);
    le(b, 11, 4);
    le(b, 22, 4);
    // 88: 0x24 palette of 2 entries, padded to 112
    header(b, kPal24, 0, 2, 1);
    b.insert(b.end(), {10, 20, 30, 40, 50, 60, 0, 0});
    // 112: 5-6-5 shape 2x1
    header(b, kShape565, 0, 2, 1);
    le(b, 0x1234, 2);
    le(b, 0x5678, 2);
    // 132: a second "dup " (8-bit 2x1)
    header(b, kShape8, 0, 4, 1);
    b.insert(b.end(), {9, 9, 9, 9});
    // 152: "pal " is itself an image whose chain points back at the palette at 88
    header(b, kShape4, 88 - 152, 2, 1);
    b.push_back(0x21);
    return b;
}

TEST_F(ShapeTest, DirectoryLookupByNameAndIndex) {
    const Bytes b = layoutfixture();
    ASSERT_TRUE(shapefilecheck(b.data(), b.size()));
    const ShapeFile *f = asfile(b);
    EXPECT_EQ(shapecount(f), 4);
    EXPECT_EQ(shapebyindex(f, 0), reinterpret_cast<const ShapeHeader *>(at(f, 48)));
    EXPECT_EQ(shapebyindex(f, 3), reinterpret_cast<const ShapeHeader *>(at(f, 152)));
    EXPECT_EQ(shapebyindex(f, 4), nullptr);
    EXPECT_EQ(shapebyindex(f, -1), nullptr);
    EXPECT_EQ(lookupshape(f, "img1"), shapebyindex(f, 0));
    EXPECT_EQ(getshape(f, "dup "), shapebyindex(f, 1));  // the first of two
    EXPECT_EQ(lookupshape(f, "IMG1"), nullptr);  // exact, case-sensitive
    EXPECT_EQ(lookupshape(f, "img2"), nullptr);
    EXPECT_EQ(lookupshape(nullptr, "img1"), nullptr);
    EXPECT_EQ(shapecount(nullptr), 0);
}

TEST_F(ShapeTest, HeaderFieldsAndPosition) {
    const Bytes b = layoutfixture();
    ShapeHeader h;
    std::memcpy(&h, at(b.data(), 48), sizeof h);
    EXPECT_EQ(shapeformat(&h), kShape8);
    EXPECT_EQ(shapenext(&h), 24);
    EXPECT_EQ(h.xcentre, -3);
    EXPECT_EQ(h.ycentre, 7);
    EXPECT_EQ(shapeposx(&h), 5);
    EXPECT_EQ(shapeposy(&h), -1);  // 0xFFF in bits 16-27
    setshapepos(&h, -2, 300);
    // x takes bits 0-11 and y bits 16-27: -2 is 0xFFE and 300 is 0x12C, while the 5 in bits 12-15
    // and the 1 in bits 28-31 stay as they were.
    EXPECT_EQ(h.position, 0x112C5FFEu);
    EXPECT_EQ(shapeposx(&h), -2);
    EXPECT_EQ(shapeposy(&h), 300);
    // The 24-bit next offset is signed.
    std::memcpy(&h, at(b.data(), 152), sizeof h);
    EXPECT_EQ(shapenext(&h), -64);
}

TEST_F(ShapeTest, AttachmentWalk) {
    const Bytes b = layoutfixture();
    const ShapeFile *f = asfile(b);
    const ShapeHeader *img = lookupshape(f, "img1");
    // 48 + 24 leads to the rectangle at 72 and 72 + 16 to the palette at 88: the walk passes over
    // an attachment of another kind.
    EXPECT_EQ(shapepalette(img), reinterpret_cast<const ShapeHeader *>(at(f, 88)));
    const uint8_t *rect = findshaperect(img);
    // The pointer is to the values, 8 bytes past the start of the rectangle.
    ASSERT_EQ(rect, at(f, 72 + 8));
    EXPECT_EQ(loadle32(rect), 11u);
    EXPECT_EQ(loadle32(rect + 4), 22u);
    // A chain may run backwards; a palette entry is its own palette.
    EXPECT_EQ(shapepalette(lookupshape(f, "pal ")), reinterpret_cast<const ShapeHeader *>(at(f, 88)));
    EXPECT_EQ(shapepalette(shapepalette(img)), shapepalette(img));
    // No attachments and not a palette.
    EXPECT_EQ(shapepalette(lookupshape(f, "dup ")), nullptr);
    EXPECT_EQ(findshaperect(lookupshape(f, "dup ")), nullptr);
    EXPECT_EQ(findshaperect(lookupshape(f, "pal ")), nullptr);  // the walk ends at the palette's 0
    EXPECT_EQ(shapepalette(nullptr), nullptr);
    EXPECT_EQ(findshaperect(nullptr), nullptr);
}

struct PitchCase {
    uint8_t format;
    uint16_t width;
    int32_t pitch;
    int32_t bits;
};
// Rows round up to whole bytes, and the padded kinds further to an even count: five 4-bit pixels
// need 20 bits, so 3 bytes or 4 padded; five 24-bit pixels need 15 or 16. kShape4 | 0x80 shows
// that the top bit of the code does not change the result.
const PitchCase kPitches[] = {
    {kShape8, 5, 5, 8},     {kShape4, 5, 3, 4},       {kShapePad4, 5, 4, 4},     {kShapePad8, 5, 6, 8},
    {kShape1555, 3, 6, 15}, {kShapePad15, 3, 6, 15},  {kShape565, 1, 2, 16},     {kShape4444, 3, 6, 16},
    {kShape24, 5, 15, 24},  {kShapePad24, 5, 16, 24}, {kShape8888, 3, 12, 32},   {kShape1, 9, 2, 1},
    {kShapePad1, 17, 4, 1}, {kShape1, 17, 3, 1},      {kShape4 | 0x80, 5, 3, 4}, {kPal2E, 0, 0, 32},
};

TEST_F(ShapeTest, PitchAndBitsOfEveryFormat) {
    for (const PitchCase &c : kPitches) {
        SCOPED_TRACE(int(c.format));
        ShapeHeader h{};
        h.code = c.format;
        h.width = c.width;
        EXPECT_EQ(shapepitch(&h), c.pitch);
        EXPECT_EQ(shapebits(c.format), c.bits);
    }
    EXPECT_EQ(shapebits(kPal15Swapped), 0);
    EXPECT_EQ(shapebits(kShapeRect), 0);
    // An index is a place in the order of kSamples: kShapePad15 gives 7, and kShapePad8 gives 1,
    // the place of kShape8. The first two codes here have no place and give -1.
    EXPECT_EQ(formatindex(kShape1), -1);
    EXPECT_EQ(formatindex(kPal8888), -1);
    EXPECT_EQ(formatindex(kShapePad8), 1);
    EXPECT_EQ(formatindex(kShapePad15), 7);
}

TEST_F(ShapeTest, HighBit) {
    // Negative numbers are judged by their complement: ~(-2) is 1, so bit 0, and ~INT32_MIN is
    // 0x7FFFFFFF, so bit 30. For 0 and -1 no bit remains, and the answer is 63.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 63}, {-1, 63}, {1, 0}, {2, 1}, {3, 1}, {256, 8}, {0x7FFFFFFF, 30}, {INT32_MIN, 30}, {-2, 0}, {0x10000, 16},
    };
    for (auto [x, bit] : cases)
        EXPECT_EQ(highbit(x), bit) << x;
}

// --- damaged files ------------------------------------------------------------

struct Damage {
    const char *what;
    void (*apply)(Bytes &);
};
void put32(Bytes &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// Each entry spoils a fresh layoutfixture. Byte 20 is the offset of the first entry, and size - 15
// leaves it one byte short of a 16-byte header; 48 + 6 is a height, 88 + 4 a palette's entry
// count; 88 linked back to 72 closes a loop, as 72 leads to 88. DamagedFileLoadsAsMissing picks
// entry 7 by number, so new entries belong after it.
const Damage kDamages[] = {
    {"count past the end", [](Bytes &b) { put32(b, 8, 40); }},
    {"negative count", [](Bytes &b) { put32(b, 8, 0xFFFFFFFF); }},
    {"entry offset past the end", [](Bytes &b) { put32(b, 20, uint32_t(b.size()) - 15); }},
    {"rows past the end", [](Bytes &b) { b[48 + 6] = 200; }},
    {"palette entries past the end", [](Bytes &b) { b[88 + 4] = 40; }},
    {"chain leaving the file", [](Bytes &b) { put32(b, 88, kPal24 | 0x400000u << 8); }},
    {"chain before the file", [](Bytes &b) { put32(b, 152, kShape4 | uint32_t(-160) << 8); }},
    {"chain cycling", [](Bytes &b) { put32(b, 88, kPal24 | uint32_t(72 - 88) << 8); }},
    {"chain cycling on a palette",
     [](Bytes &b) {
         put32(b, 88, kShape8 | uint32_t(152 - 88) << 8);  // 152 -> 88 -> 152
     }},
    {"truncated directory", [](Bytes &b) { b.resize(30); }},
    {"shorter than a file header", [](Bytes &b) { b.resize(15); }},
};

TEST_F(ShapeTest, DamagedFilesAreRefused) {
    // The undamaged bytes pass, so each refusal below is due to the damage alone.
    ASSERT_TRUE(shapefilecheck(layoutfixture().data(), layoutfixture().size()));
    for (const Damage &d : kDamages) {
        Bytes b = layoutfixture();
        d.apply(b);
        EXPECT_FALSE(shapefilecheck(b.data(), b.size())) << d.what;
    }
    Bytes empty;
    directory(empty, {});
    EXPECT_TRUE(shapefilecheck(empty.data(), empty.size()));
    EXPECT_FALSE(shapefilecheck(nullptr, 100));
}

// --- palettes ------------------------------------------------------------------

// A shape of one pixel with a palette attachment of the code and entries.
Bytes withpalette(uint8_t code, uint16_t count, const Bytes &entries) {
    // Three zeros pad the one pixel to 20 bytes, which is the distance in next; the palette
    // entries then start at 36.
    Bytes b;
    header(b, kShape8, 20, 1, 1);
    b.insert(b.end(), {0, 0, 0, 0});
    header(b, code, 0, count, 1);
    b.insert(b.end(), entries.begin(), entries.end());
    return b;
}
const ShapeHeader *ash(const Bytes &b) { return reinterpret_cast<const ShapeHeader *>(b.data()); }

struct PaletteCase {
    uint8_t code;
    Bytes entries;  // two entries
    uint32_t c32[2];  // shapepalette32
    uint16_t c16[2];  // shapepalette16
    uint32_t c565a[2];  // shapepalette565a
};
// The first entry is red 0x88, green 0x44, blue 0x10, in 5-6-5 17, 17 and 2, so 0x8A22. In the
// 16-bit form 0 is the transparent key: opaque black from a 24-bit entry becomes 1, and the
// 8-8-8-8 entry with alpha 0x30 becomes 0. The last form has the alpha in the top byte and the
// 5-6-5 colour in the low half, as in 0x30008C51.
const PaletteCase kPalettes[] = {
    {kPal24, {0x88, 0x44, 0x10, 0, 0, 0}, {0xFF884410, 0xFF000000}, {0x8A22, 0x0001}, {0xFF008A22, 0xFF000000}},
    {kPal666, {63, 32, 0, 1, 2, 3}, {0xFFFF8200, 0xFF04080C}, {0xFC00, 0x0041}, {0xFF00FC00, 0xFF000041}},
    {kPal565, {0x51, 0x8C, 0, 0}, {0xFF888888, 0}, {0x8C51, 0}, {0xFF008C51, 0}},
    {kPal1555, {0x31, 0xC6, 0x00, 0x80}, {0xFF888888, 0xFF000000}, {0x8C51, 0}, {0xFF008C51, 0xFF000000}},
    {kPal15Swapped, {0x11, 0x80, 0, 0}, {0xFF880000, 0}, {0x8800, 0}, {0xFF008800, 0}},
    {kPal565A, {0x51, 0x8C, 0, 0x30, 0, 0, 0, 0}, {0x30888888, 0}, {0x8C51, 0}, {0x30008C51, 0}},
    {kPal8888, {0x88, 0x88, 0x88, 0x30, 0, 0, 0, 0xFF}, {0x30888888, 0xFF000000}, {0, 1}, {0x30008C51, 0xFF000000}},
};

TEST_F(ShapeTest, PaletteAttachmentsInEveryForm) {
    for (const PaletteCase &c : kPalettes) {
        SCOPED_TRACE(int(c.code));
        const Bytes b = withpalette(c.code, 2, c.entries);
        uint32_t buffer[256];
        // A fill that no case expects, so entries left unwritten are noticed; those past the
        // palette's two must come out as 0.
        std::memset(buffer, 0xAB, sizeof buffer);
        // The result is read through the returned pointer, which is not always the buffer: without
        // a usable palette it is Raster_gPalette.
        const uint32_t *p32 = shapepalette32(ash(b), buffer);
        EXPECT_EQ(p32[0], c.c32[0]);
        EXPECT_EQ(p32[1], c.c32[1]);
        EXPECT_EQ(p32[255], 0u);
        uint16_t buffer16[256];
        std::memset(buffer16, 0xAB, sizeof buffer16);
        const uint16_t *p16 = shapepalette16(ash(b), buffer16);
        EXPECT_EQ(p16[0], c.c16[0]);
        EXPECT_EQ(p16[1], c.c16[1]);
        EXPECT_EQ(p16[255], 0);
        std::memset(buffer, 0xAB, sizeof buffer);
        const uint32_t *pa = shapepalette565a(ash(b), buffer);
        EXPECT_EQ(pa[0], c.c565a[0]);
        EXPECT_EQ(pa[1], c.c565a[1]);
        EXPECT_EQ(pa[255], 0u);
    }
}

TEST_F(ShapeTest, PaletteEdgeRules) {
    // A whole palette already in the wanted form is copied as it stands (its
    // entries may be unaligned in the file).
    Bytes entries(256 * 4, 0x11);
    entries[4 * 9 + 2] = 0x22;
    const Bytes whole = withpalette(kPal8888, 256, entries);
    uint32_t buffer[256];
    const uint32_t *copied = shapepalette32(ash(whole), buffer);
    EXPECT_EQ(copied, buffer);
    EXPECT_EQ(copied[9], 0x11221111u);
    EXPECT_EQ(copied[255], 0x11111111u);
    // Entry 255 of a 0x24 palette is transparent; 6-bit 63 and 32 give 255 and 130.
    Bytes rgb(256 * 3, 63);
    // Red of entry 7: 32 * 4 + 32 / 16 = 130 = 0x82, while 63 * 4 + 63 / 16 = 255.
    rgb[3 * 7] = 32;
    const Bytes six = withpalette(kPal666, 256, rgb);
    const uint32_t *p = shapepalette32(ash(six), buffer);
    EXPECT_EQ(p[0], 0xFFFFFFFFu);
    EXPECT_EQ(p[7], 0xFF82FFFFu);
    EXPECT_EQ(p[255], 0x00FFFFFFu);
    // Without a palette: the drawing palette, in 16 bits by the keyed rule.
    Raster_gPalette[0] = 0x3F888888;
    // 0x3F and 0x40 lie on either side of the alpha limit: the first becomes the key 0, the second
    // is visible, and being black becomes 1 to stay apart from the key.
    Raster_gPalette[1] = 0x40000000;
    Raster_gPalette[2] = 0xFF888888;
    Bytes bare;
    header(bare, kShape8, 0, 1, 1);
    bare.insert(bare.end(), {0, 0, 0, 0});
    EXPECT_EQ(shapepalette32(ash(bare), buffer), Raster_gPalette);
    uint16_t buffer16[256];
    const uint16_t *p16 = shapepalette16(ash(bare), buffer16);
    EXPECT_EQ(p16[0], 0);
    EXPECT_EQ(p16[1], 1);
    EXPECT_EQ(p16[2], 0x8C51);
    EXPECT_EQ(shapepalette565a(ash(bare), buffer)[0], 0x3F008C51u);
    // The kind without a conversion falls back to the drawing palette.
    const Bytes odd = withpalette(kPal2E, 1, {1, 2, 3, 4});
    EXPECT_EQ(shapepalette32(ash(odd), buffer), Raster_gPalette);
}

// --- conversion ------------------------------------------------------------------

// Two pixels, grey 0xFF888888 and red 0xFF880000, exact in every format.
// Index formats take them as indices 1 and 2 of a whole 8-8-8-8 palette.
struct Sample {
    uint8_t format;
    Bytes pixels;
};
// 0x88 is 17 in five bits and 34 in six, so grey is 0xC631 in 1-5-5-5 and 0x8C51 in 5-6-5.
// kShapePad15 has red in the low bits, which makes its red 0x8011 instead of 0xC400. The place of
// a row here is its index in kLastStep, so both tables must change together.
const Sample kSamples[] = {
    {kShape4, {0x21}},
    {kShape8, {0x01, 0x02}},
    {kShape1555, {0x31, 0xC6, 0x00, 0xC4}},
    {kShape565, {0x51, 0x8C, 0x00, 0x88}},
    {kShape24, {0x88, 0x88, 0x88, 0x00, 0x00, 0x88}},
    {kShape8888, {0x88, 0x88, 0x88, 0xFF, 0x00, 0x00, 0x88, 0xFF}},
    {kShape4444, {0x88, 0xF8, 0x00, 0xF8}},
    {kShapePad15, {0x31, 0xC6, 0x11, 0x80}},
};

// The name of the last block each conversion makes ("%dto%d" of its last
// step), rows by source, columns by target, in the order of kSamples.
const char *const kLastStep[8][8] = {
    {"4to4", "4to8", "4to15", "4to16", "8to24", "8to32", "32to16", "15to15"},
    {"8to4", "8to8", "8to15", "8to16", "8to24", "8to32", "32to16", "15to15"},
    {"8to4", "16to8", "15to15", "15to16", "16to24", "15to32", "32to16", "15to15"},
    {"8to4", "16to8", "16to15", "16to16", "16to24", "16to32", "32to16", "15to15"},
    {"8to4", "16to8", "32to15", "32to16", "24to24", "24to32", "32to16", "15to15"},
    {"8to4", "16to8", "32to15", "32to16", "32to24", "32to32", "32to16", "15to15"},
    {"8to4", "16to8", "32to15", "32to16", "32to24", "16to32", "16to16", "15to15"},
    {"8to4", "16to8", "15to15", "15to16", "16to24", "15to32", "32to16", "15to15"},
};

// 5-6-5 to 1-5-5-5 clears the top bit; the rest arrive at the samples.
struct Exception {
    uint8_t from, to;
    Bytes pixels;
};
// 5-6-5 has no alpha bit to pass on: grey arrives as 0x4631 where the sample has 0xC631.
const Exception kExceptions[] = {
    {kShape565, kShape1555, {0x31, 0x46, 0x00, 0x44}},
    {kShape565, kShapePad15, {0x31, 0x46, 0x11, 0x00}},
};

Bytes sampleshape(const Sample &s, int16_t xc, int16_t yc, uint32_t pos) {
    Bytes b;
    const bool indexed = shapebits(s.format) <= 8;
    // Index pixels are padded to 20 bytes so that the palette stands at the distance given here; a
    // colour shape has no attachment and a next of 0.
    header(b, s.format, indexed ? 16 + 4 : 0, 2, 1, xc, yc, pos);
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    while (b.size() < 20)
        b.push_back(0);
    if (indexed) {
        header(b, kPal8888, 0, 256, 1);
        for (int i = 0; i < 256; ++i)
            le(b, i == 1 ? 0xFF888888 : i == 2 ? 0xFF880000 : 0xFF00FF00, 4);
    }
    return b;
}

// Colours reach 8 bits through the nearest colour of an 8-bit target whose
// palette holds the two samples at 1 and 2.
void indexedtarget() {
    // Both samples are in the palette exactly; the green in all other entries cannot tie with
    // them.
    for (uint32_t &c : Raster_gPalette)
        c = 0xFF00FF00;
    Raster_gPalette[1] = 0xFF888888;
    Raster_gPalette[2] = 0xFF880000;
    Raster_gWindow.depth = 8;
    Raster_gWindow.format = kShape8;
}

// The name is read up to 12 bytes, with or without a terminator. A pointer that belongs to no
// block gives an empty string.
std::string blockname(const void *data) {
    MemBlock *b = findblockdata(data);
    return b ? std::string(b->name, strnlen(b->name, 12)) : "";
}

TEST_F(ShapeTest, EveryConverterPair) {
    indexedtarget();
    for (int f = 0; f < 8; ++f) {
        for (int t = 0; t < 8; ++t) {
            const Sample &from = kSamples[f], &to = kSamples[t];
            SCOPED_TRACE(testing::Message() << std::hex << int(from.format) << " to " << int(to.format));
            // Bits 12-15 and 28-31 of the position are set here and cleared in the result, which
            // leaves 0x01230456.
            const Bytes src = sampleshape(from, -5, 9, 0xF123F456);
            ShapeHeader *out = convertshape(ash(src), to.format, 0);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(shapeformat(out), to.format);
            EXPECT_EQ(shapenext(out), 0);
            EXPECT_EQ(out->width, 2);
            EXPECT_EQ(out->height, 1);
            EXPECT_EQ(out->xcentre, -5);
            EXPECT_EQ(out->ycentre, 9);
            EXPECT_EQ(out->position, 0x01230456u);
            // Each step names its block after itself, so the name tells the route: 4 to 24 bits
            // goes 4 to 8 to 24 and ends in 8to24.
            EXPECT_EQ(blockname(out), kLastStep[f][t]);
            Bytes want = to.pixels;
            for (const Exception &e : kExceptions)
                if (e.from == from.format && e.to == to.format)
                    want = e.pixels;
            const uint8_t *px = at(out, 16);
            EXPECT_EQ(Bytes(px, px + want.size()), want);
            EXPECT_EQ(std::memcmp(px + want.size(), "CSHP", 4), 0);
            EXPECT_EQ(blocksize(out), int32_t(16 + want.size() + 4));
            freemem(out);
        }
    }
}

TEST_F(ShapeTest, ConversionEdges) {
    indexedtarget();
    // A format that no cell produces (padded 24) takes all ten steps and
    // gives the last block, in the format it reached.
    const Bytes src = sampleshape(kSamples[4], 0, 0, 0);
    ShapeHeader *out = convertshape(ash(src), kShapePad24, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(shapeformat(out), kShape24);
    EXPECT_EQ(blockname(out), "24to24");
    freemem(out);
    // Indices take the colours of the palette of the shape converted, not
    // the drawing palette.
    Raster_gPalette[1] = 0xFF123456;
    // The temporary source lives until the end of this statement, and the result is a block of its
    // own. Entry 1 was changed in the drawing palette only, so grey must still come out.
    out = convertshape(ash(sampleshape(kSamples[0], 0, 0, 0)), kShape24, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Bytes(at(out, 16), at(out, 22)), kSamples[4].pixels);
    freemem(out);
    // Formats without a converter.
    Bytes one;
    header(one, kShape1, 0, 8, 1);
    one.push_back(0xFF);
    EXPECT_EQ(convertshape(ash(one), kShape8, 0), nullptr);
    EXPECT_EQ(convertshape(ash(src), kShape1, 0), nullptr);
    EXPECT_EQ(getrowconverter(ash(one), kShape8, 0), nullptr);
    // Rows advance by the source's pitch: a padded 4-bit shape of 3x2.
    Bytes pad;
    header(pad, kShapePad4, 0, 3, 2);
    pad.insert(pad.end(), {0x21, 0x0F, 0x43, 0x0F});
    // Each row takes two bytes, low nibble first: 0x21, 0x0F gives 1, 2, 15, and the fourth nibble
    // is padding.
    out = convertshape(ash(pad), kShape8, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Bytes(at(out, 16), at(out, 22)), (Bytes{1, 2, 15, 3, 4, 15}));
    freemem(out);
    // Out of memory in the second step (8-bit to 8-8-8-8 of 8 MB): null,
    // and the first step's block is not left behind.
    Bytes big;
    header(big, kShape4, 0, 2048, 1024);
    big.resize(16 + 1024 * 1024);
    const int32_t before = largestfree();
    // The first step needs 2048 * 1024 bytes plus 20 and must fit, so that the failure falls in
    // the second, whose 8388608 bytes of pixels alone equal the whole 8 << 20 heap.
    ASSERT_GT(before, 2048 * 1024 + 20);
    EXPECT_EQ(convertshape(ash(big), kShape8888, 0), nullptr);
    EXPECT_EQ(largestfree(), before);
}

// Single converters straight from getrowconverter: the keyed rules and the
// widening rules, pixel by pixel.
struct RowCase {
    uint8_t from, to;
    int32_t keyed;
    uint32_t in, out;
};
// Keyed conversions turn alpha below 0x40 into 0 and visible black into 1 or 0x8000; plain ones to
// these two formats ignore alpha. Widening only shifts five and six bits up, so 31 gives 0xF8,
// whereas 4-bit parts are doubled, 0x1234 to 0x11223344. From 1-5-5-5 and 5-6-5 the whole value 0
// is transparent, while 0x8000 in 1-5-5-5 is opaque black. Green 31 in 1-5-5-5 becomes 62 in
// 5-6-5, hence 0xFFDF.
const RowCase kRows[] = {
    {kShape8888, kShape565, 1, 0x3F888888, 0},
    {kShape8888, kShape565, 1, 0x40000000, 1},  // opaque black stays apart from the key
    {kShape8888, kShape565, 1, 0x40888888, 0x8C51},
    {kShape8888, kShape565, 0, 0x3F888888, 0x8C51},
    {kShape8888, kShape565, 0, 0xFF000000, 0},
    {kShape8888, kShape1555, 1, 0x3FFFFFFF, 0},
    {kShape8888, kShape1555, 1, 0x40000000, 0x8000},
    {kShape8888, kShape1555, 0, 0xFF000000, 0},
    {kShape8888, kShape1555, 0, 0x00888888, 0xC631},
    {kShape8888, kShape4444, 0, 0x12345678, 0x1357},
    {kShape8888, kShape24, 0, 0x12345678, 0x345678},
    {kShape1555, kShape8888, 0, 0, 0},
    {kShape1555, kShape8888, 0, 0x8000, 0xFF000000},
    {kShape1555, kShape8888, 0, 0x7FFF, 0xFFF8F8F8},
    {kShape565, kShape8888, 0, 0, 0},
    {kShape565, kShape8888, 0, 0x0001, 0xFF000008},
    {kShape565, kShape8888, 0, 0xFFFF, 0xFFF8FCF8},
    {kShape565, kShape24, 0, 0xF81F, 0xF800F8},
    {kShape4444, kShape8888, 0, 0x1234, 0x11223344},
    {kShape24, kShape8888, 0, 0x123456, 0xFF123456},
    {kShape1555, kShape565, 0, 0xFFFF, 0xFFDF},
    {kShape565, kShape1555, 0, 0xFFFF, 0x7FFF},
    {kShape1555, kShapePad15, 0, 0x801F, 0xFC00},
    {kShapePad15, kShape1555, 0, 0x7C00, 0x001F},
};

TEST_F(ShapeTest, RowConverterRules) {
    for (const RowCase &c : kRows) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.from) << " to " << int(c.to) << " of " << c.in);
        ShapeHeader h{};
        h.code = c.from;
        RowConverter conv = getrowconverter(&h, c.to, c.keyed);
        ASSERT_NE(conv, nullptr);
        uint8_t in[4], out[8] = {0};
        std::memcpy(in, &c.in, 4);
        conv(in, out + 1, 1);  // at any alignment
        // 15-bit pixels fill two bytes; 15 / 8 would count one.
        const int32_t outbytes = (shapebits(c.to) == 15 ? 16 : shapebits(c.to)) / 8;
        uint32_t got = 0;
        std::memcpy(&got, out + 1, size_t(outbytes));
        EXPECT_EQ(got, c.out);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1 + outbytes], 0);  // one pixel written, no more
    }
    // Two steps are no row converter.
    ShapeHeader h{};
    h.code = kShape4444;
    // convertshape manages both pairs by way of a middle format, 8-8-8-8 for the first and 8 bits
    // for the second.
    EXPECT_EQ(getrowconverter(&h, kShape565, 0), nullptr);
    h.code = kShape4;
    EXPECT_EQ(getrowconverter(&h, kShape24, 0), nullptr);
}

TEST_F(ShapeTest, IndexConvertersUseTheShapesPalette) {
    // 8-bit to 5-6-5, keyed: index 255 (alpha 0 by the palette rule) becomes
    // the key and opaque black becomes 1; plain keeps black 0.
    Bytes rgb(256 * 3, 0);
    rgb[3] = 0x88, rgb[4] = 0x88, rgb[5] = 0x88;
    Bytes b = withpalette(kPal24, 256, rgb);
    for (int32_t keyed : {1, 0}) {
        // conv gets no palette; the colours come from the shape handed over here.
        RowConverter conv = getrowconverter(ash(b), kShape565, keyed);
        ASSERT_NE(conv, nullptr);
        const uint8_t in[3] = {1, 0, 255};
        uint16_t out[3];
        conv(in, out, 3);
        EXPECT_EQ(out[0], 0x8C51);
        EXPECT_EQ(out[1], keyed ? 1 : 0);
        EXPECT_EQ(out[2], 0);
    }
    // 4-bit to 1-5-5-5: the low nibble is the first pixel.
    b[0] = kShape4;
    RowConverter conv = getrowconverter(ash(b), kShape1555, 1);
    ASSERT_NE(conv, nullptr);
    // Low nibble 1 is grey, 0xC631; high nibble 0 is opaque black, which the keyed rule makes
    // 0x8000.
    const uint8_t in = 0x01;
    uint16_t out[2];
    conv(&in, out, 2);
    EXPECT_EQ(out[0], 0xC631);
    EXPECT_EQ(out[1], 0x8000);
    // 8-bit to 4-bit keeps the neighbouring nibble of an odd end.
    ShapeHeader h{};
    h.code = kShape8;
    conv = getrowconverter(&h, kShape4, 0);
    ASSERT_NE(conv, nullptr);
    // Only the low four bits of an index survive: 0x13 and 0x24 pack to 0x43, and 0x05 replaces
    // the low half of 0xBB to give 0xB5.
    const uint8_t idx[3] = {0x13, 0x24, 0x05};
    uint8_t packed[2] = {0xAA, 0xBB};
    conv(idx, packed, 3);
    EXPECT_EQ(packed[0], 0x43);
    EXPECT_EQ(packed[1], 0xB5);
}

// --- loading ---------------------------------------------------------------------

writers::ShapeEntrySpec grey(const char *name, uint8_t format) {
    writers::ShapeEntrySpec e;
    e.name = name;
    e.shape = writers::shapeImage(format, 3, 2, std::vector<uint32_t>(6, 1));
    e.shape.position = writers::shapePosition(10, -20);
    e.attachments.push_back(writers::shapeRectangle({1, 2, 3, 4, 5}));
    e.attachments.push_back(writers::shapePalette(kPal24, {0xFF000000, 0xFF888888}));
    return e;
}

// Adds a temporary folder per test object, so the files of one test are not met by another.
class ShapeLoadTest : public ShapeTest {
protected:
    testsupport::TempDir dir;
    std::string path(const std::string &name) { return dir.file(name); }
};

TEST_F(ShapeLoadTest, NamingAndReuse) {
    const Bytes file = writers::writeShapeFile({grey("abcd", kShape8)});
    testsupport::writeFile(path("art.fsh"), file);
    testsupport::writeFile(path("art.qfs"), writers::writeShapeFile({grey("qqqq", kShape4)}));
    std::filesystem::create_directories(path("dir.x"));
    testsupport::writeFile(path("dir.x/pic.fsh"), file);

    ShapeFile *f = loadshapes(path("art").c_str(), 0);
    ASSERT_NE(f, nullptr);
    // A name without an extension gets .fsh, even with art.qfs beside it.
    EXPECT_EQ(blockname(f), "art.fsh");
    EXPECT_EQ(Bytes(at(f, 0), at(f, file.size())), file);
    ShapeFile *q = loadshapes(path("art.qfs").c_str(), 0);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(lookupshape(q, "qqqq"), nullptr);
    EXPECT_NE(loadshapes(path("dir.x/pic").c_str(), 0), nullptr);  // the dot is in a folder
    EXPECT_EQ(loadshapes(path("missing").c_str(), 0), nullptr);
    // art.fs has an extension already and no such file exists; neither neighbour is taken for it.
    EXPECT_EQ(loadshapeschecked(path("art.fs").c_str(), 0), nullptr);

    // A block still held under the name is taken instead of the file.
    findblockdata(f)->flags |= MEM_PURGEABLE | MEM_MOVABLE;
    std::remove(path("art.fsh").c_str());
    // The file is gone, so this load can succeed only from the block in memory.
    ShapeFile *again = loadshapes(path("art").c_str(), 0);
    EXPECT_EQ(again, f);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(lookupshape(again, "abcd"), nullptr);
}

TEST_F(ShapeLoadTest, WriterOutputReadsBack) {
    const Bytes file = writers::writeShapeFile({grey("one ", kShape8), grey("two ", kShape565)});
    // Method 0 stands for the file written plain; the others are packed, and every one must load
    // as the same bytes, with the block as long as the unpacked file.
    for (uint8_t method : {uint8_t(0), uint8_t(0x10), uint8_t(0x30), uint8_t(0x46), uint8_t(0x4A)}) {
        SCOPED_TRACE(int(method));
        const std::string name = path("m" + std::to_string(method) + ".fsh");
        testsupport::writeFile(name,
                               method ? writers::writeShapeFilePacked({grey("one ", kShape8), grey("two ", kShape565)},
                                                                      method)
                                      : file);
        ShapeFile *f = loadshapes(name.c_str(), 0);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(blocksize(f), int32_t(file.size()));
        EXPECT_EQ(Bytes(at(f, 0), at(f, file.size())), file);
        EXPECT_EQ(shapefilelength(f), file.size());
        const ShapeHeader *two = lookupshape(f, "two ");
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(shapeformat(two), kShape565);
        EXPECT_EQ(shapeposx(two), 10);
        EXPECT_EQ(shapeposy(two), -20);
        const uint8_t *rect = findshaperect(two);
        ASSERT_NE(rect, nullptr);
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(loadle32(rect + 4 * i), i + 1);
        uint32_t buffer[256];
        EXPECT_EQ(shapepalette32(lookupshape(f, "one "), buffer)[1], 0xFF888888u);
        freemem(f);
    }
}

TEST_F(ShapeLoadTest, DamagedFileLoadsAsMissing) {
    Bytes bad = layoutfixture();
    kDamages[7].apply(bad);  // a cycling chain
    testsupport::writeFile(path("bad.fsh"), bad);
    Bytes packed = writers::writeShapeFilePacked({grey("one ", kShape8)}, 0x10);
    packed.resize(packed.size() - 3);  // the packed stream ends early
    testsupport::writeFile(path("short.fsh"), packed);
    // Measured once around both loads: a refused file must give back whatever was taken for it.
    const int32_t before = largestfree();
    EXPECT_EQ(loadshapes(path("bad").c_str(), 0), nullptr);
    EXPECT_EQ(loadshapes(path("short").c_str(), 0), nullptr);
    EXPECT_EQ(largestfree(), before);
}

}  // namespace

namespace {

TEST_F(ShapeLoadTest, DemoDataSetShapes) {
    ASSERT_TRUE(writers::writeDemoShapeFiles(dir.path()));
    ShapeFile *loading = loadshapes(path("gamedata/art/Load.qfs").c_str(), 0);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(shapecount(loading), 6);
    ShapeFile *race = loadshapes(path("gamedata/art/fxtext").c_str(), 0);
    ASSERT_NE(race, nullptr);
    const uint8_t *hud0 = findshaperect(lookupshape(race, "hud0"));
    ASSERT_NE(hud0, nullptr);
    EXPECT_EQ(int32_t(loadle32(hud0 + 4 * 12)), writers::kHudLayout0[12]);  // the seventh pair, the lap counter
    EXPECT_NE(findshaperect(lookupshape(race, "hud2")), nullptr);
    EXPECT_NE(findshaperect(lookupshape(race, "hud3")), nullptr);
    EXPECT_NE(lookupshape(race, "f065"), nullptr);
    // The front end takes its textures as 4-4-4-4.
    ShapeHeader *tex = convertshape(lookupshape(race, "f065"), kShape4444, 1);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(shapeformat(tex), kShape4444);
    freemem(tex);
}

}  // namespace
