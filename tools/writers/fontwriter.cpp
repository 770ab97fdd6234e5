/*
 * Turns TrueType faces into the game's bitmap font files. FreeType renders the wanted characters
 * into a FontSpec, holding metrics and one coverage value of 0 to 15 per pixel, and fontImage
 * packs that into a single block: a header, a table of glyph records and a sheet with all glyphs
 * side by side in one row. The demo writer runs both steps for each listed font and saves the
 * result. FontSpec is the only link between the steps, so fontImage checks its ranges itself and
 * answers with an empty vector when something does not fit.
 */
#include "fontwriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/core.h"

namespace writers {

// The usual place of the DejaVu faces on Debian-style Linux systems.
const char *const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

namespace {

constexpr size_t kHeaderSize = 32;
// Two bytes of code, width and height, two 16-bit fields, then advance and the two offsets: 2 + 1
// + 1 + 2 + 2 + 1 + 1 + 1 = 11, with no padding between records.
constexpr size_t kRecordSize = 11;
constexpr uint8_t kSheet1 = 0x79;
constexpr uint8_t kSheet4 = 0x7A;

void put16(std::vector<uint8_t> &v, size_t at, uint32_t x) { putlittleendian(&v[at], x, 2); }
void put32(std::vector<uint8_t> &v, size_t at, uint32_t x) { putlittleendian(&v[at], x, 4); }

// Guards the fields stored as one signed byte; the cast to uint8_t then keeps the two's complement
// pattern, so -1 is stored as 0xFF.
bool fitsbyte(int32_t v) { return v >= -128 && v <= 127; }

// Sets pixel x of a sheet row to the coverage value.
void putpixel(uint8_t *row, int32_t bits, int32_t x, uint8_t c) {
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Any non-zero coverage
    // counts as set.
    if (bits == 1) {
        if (c)
            row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    } else {
        // Even pixels take the high half of the byte, odd ones the low half, so x = 5 lands in the
        // low half of byte 2. Values are ORed in, which relies on the sheet starting out zeroed
        // and each pixel being written once.
        row[x >> 1] |= uint8_t((x & 1) ? c & 15 : (c & 15) << 4);
    }
}

// Frees the library on every way out of the rasteriser, including the early error returns.
struct FtLibrary {
    FT_Library lib = nullptr;
    ~FtLibrary() {
        if (lib)
            FT_Done_FreeType(lib);
    }
};

// Must be declared after the FtLibrary it came from: locals are destroyed in reverse order, and
// closing the library also destroys its faces, so the face has to be released first.
struct FtFace {
    FT_Face face = nullptr;
    ~FtFace() {
        if (face)
            FT_Done_Face(face);
    }
};

// FreeType gives these metrics in 1/64 pixel; adding 32 rounds to the nearest whole pixel, so 100
// (1.56 pixels) becomes 2.
int32_t pixelsof(FT_Pos v) { return int32_t((v + 32) >> 6); }

}  // namespace

std::vector<uint8_t> fontImage(const FontSpec &spec) {
    if ((spec.bits != 1 && spec.bits != 4) || spec.glyphs.size() > 0xFFFF)
        return {};
    if (!fitsbyte(spec.xoffset) || !fitsbyte(spec.yoffset) || !fitsbyte(spec.lineheight1) ||
        !fitsbyte(spec.lineheight2))
        return {};
    // Sorting pointers leaves the caller's spec untouched and avoids moving the coverage data.
    std::vector<const FontGlyph *> glyphs;
    for (const FontGlyph &g : spec.glyphs)
        glyphs.push_back(&g);
    // Records go out in ascending code order, and equal codes end up next to each other, which is
    // all the duplicate check below looks at.
    std::sort(glyphs.begin(), glyphs.end(), [](const FontGlyph *a, const FontGlyph *b) { return a->code < b->code; });
    // Columns of each glyph in the one-row sheet.
    std::vector<int32_t> at;
    int32_t width = 0, height = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const FontGlyph &g = *glyphs[i];
        if (i > 0 && g.code == glyphs[i - 1]->code)
            return {};
        if (g.width < 0 || g.width > 255 || g.height < 0 || g.height > 255 ||
            g.coverage.size() != size_t(g.width) * size_t(g.height))
            return {};
        if (!fitsbyte(g.advance) || !fitsbyte(g.xoffset) || !fitsbyte(g.yoffset))
            return {};
        at.push_back(width);
        // Each glyph takes an even number of columns, so a width of 7 uses 8. At 4 bits a pixel
        // this starts every glyph on a whole byte.
        width += (g.width + 1) & ~1;
        height = std::max(height, g.height);
    }
    // Sheet width and glyph columns are stored in 16 bits.
    if (width > 0xFFFF)
        return {};
    // Rounds up to whole bytes: 10 columns need 2 bytes at 1 bit and 5 bytes at 4 bits.
    const int32_t rowbytes = (width * spec.bits + 7) / 8;
    const size_t sheetAt = kHeaderSize + glyphs.size() * kRecordSize;
    // The vector starts zeroed; putpixel depends on that, and header bytes not set below stay 0.
    // The 16 is the sheet's own header, ahead of its rows.
    std::vector<uint8_t> image(sheetAt + 16 + size_t(rowbytes) * size_t(height));
    std::memcpy(image.data(), "FNTF", 4);
    put32(image, 4, uint32_t(image.size()));
    put16(image, 8, 100);
    put16(image, 10, uint32_t(glyphs.size()));
    put32(image, 12, spec.flags);
    image[16] = uint8_t(spec.xoffset);
    image[17] = uint8_t(spec.yoffset);
    image[18] = uint8_t(spec.lineheight1);
    image[19] = uint8_t(spec.lineheight2);
    put32(image, 20, uint32_t(kHeaderSize));
    put32(image, 28, uint32_t(sheetAt));
    put32(image, sheetAt, spec.bits == 1 ? kSheet1 : kSheet4);
    put16(image, sheetAt + 4, uint32_t(width));
    put16(image, sheetAt + 6, uint32_t(height));
    uint8_t *rows = image.data() + sheetAt + 16;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const FontGlyph &g = *glyphs[i];
        const size_t rec = kHeaderSize + i * kRecordSize;
        put16(image, rec, g.code);
        image[rec + 2] = uint8_t(g.width);
        image[rec + 3] = uint8_t(g.height);
        put16(image, rec + 4, uint32_t(at[i]));
        put16(image, rec + 6, 0);
        image[rec + 8] = uint8_t(g.advance);
        image[rec + 9] = uint8_t(g.xoffset);
        image[rec + 10] = uint8_t(g.yoffset);
        // Glyphs are aligned to the top of the sheet; below a glyph shorter than the tallest, the
        // rows stay zero.
        for (int32_t y = 0; y < g.height; ++y)
            for (int32_t x = 0; x < g.width; ++x)
                putpixel(rows + size_t(y) * rowbytes, spec.bits, at[i] + x, g.coverage[size_t(y) * g.width + x]);
    }
    return image;
}

// The printable Latin-1 characters, 95 + 96 = 191 codes, leaving out the control codes 0x7F to
// 0x9F. The 16-bit counter matters: an 8-bit one would wrap after 0xFF and never end the second
// loop.
std::vector<uint16_t> latinCodes() {
    std::vector<uint16_t> codes;
    for (uint16_t c = 0x20; c <= 0x7E; ++c)
        codes.push_back(c);
    for (uint16_t c = 0xA0; c <= 0xFF; ++c)
        codes.push_back(c);
    return codes;
}

bool rasteriseFont(const std::string &ttfPath, int32_t pixels, int32_t bits, const std::vector<uint16_t> &codes,
                   FontSpec &out, std::string &error) {
    return rasteriseFontScaled(ttfPath, pixels, pixels, bits, codes, out, error);
}

// Until the face is open and sized, a failure leaves out as it was; after that it is replaced as a
// whole. Characters the face lacks or cannot load are skipped without an error, so a true result
// does not promise a glyph for each code.
bool rasteriseFontScaled(const std::string &ttfPath, int32_t pixelsWide, int32_t pixelsHigh, int32_t bits,
                         const std::vector<uint16_t> &codes, FontSpec &out, std::string &error) {
    FtLibrary library;
    // FreeType calls return 0 on success, so a non-zero result is the failure branch here and
    // below.
    if (FT_Init_FreeType(&library.lib)) {
        error = "FreeType does not start";
        return false;
    }
    FtFace face;
    if (FT_New_Face(library.lib, ttfPath.c_str(), 0, &face.face)) {
        error = "cannot open " + ttfPath;
        return false;
    }
    if (FT_Set_Pixel_Sizes(face.face, FT_UInt(pixelsWide), FT_UInt(pixelsHigh))) {
        error = "cannot size " + ttfPath;
        return false;
    }
    const FT_Size_Metrics &m = face.face->size->metrics;
    const int32_t ascender = pixelsof(m.ascender);
    out = FontSpec{};
    out.bits = bits;
    out.lineheight1 = ascender;
    // The line height is split at the baseline: the two parts add up to the face's rounded height.
    out.lineheight2 = pixelsof(m.height) - ascender;
    const FT_Int32 load = bits == 1 ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO : FT_LOAD_RENDER;
    for (uint16_t code : codes) {
        // The 8-bit set is Latin-1 here, so a code is its own Unicode value.
        const FT_UInt index = FT_Get_Char_Index(face.face, code);
        // Index 0 is the face's "missing character" glyph, which would otherwise be stored as a
        // box or the like.
        if (index == 0 || FT_Load_Glyph(face.face, index, load))
            continue;
        // The face has a single slot that the next load overwrites, so the pixels are copied out
        // within this pass.
        const FT_GlyphSlot slot = face.face->glyph;
        const FT_Bitmap &bm = slot->bitmap;
        FontGlyph g;
        g.code = code;
        g.width = int32_t(bm.width);
        g.height = int32_t(bm.rows);
        g.advance = pixelsof(slot->advance.x);
        g.xoffset = slot->bitmap_left;
        // FreeType measures bitmap_top upwards from the baseline; this turns it into a distance
        // down from the ascender line. With an ascender of 15 and a top of 11, the glyph starts 4
        // rows down.
        g.yoffset = ascender - slot->bitmap_top;
        g.coverage.resize(size_t(g.width) * g.height);
        for (int32_t y = 0; y < g.height; ++y) {
            // Rows are pitch bytes apart, which can be more than the width needs and can be
            // negative, hence the signed offset.
            const uint8_t *row = bm.buffer + ptrdiff_t(y) * bm.pitch;
            for (int32_t x = 0; x < g.width; ++x) {
                uint8_t c;
                // Both modes end up on the 0 to 15 scale. Grey values are rounded to the nearest
                // step: 128 gives (1920 + 127) / 255 = 8, and 255 gives 15.
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    c = (row[x >> 3] & (0x80 >> (x & 7))) ? 15 : 0;
                else
                    c = uint8_t((row[x] * 15 + 127) / 255);
                g.coverage[size_t(y) * g.width + x] = c;
            }
        }
        out.glyphs.push_back(std::move(g));
    }
    return true;
}

const std::vector<FontFile> &demoFonts() {
    static const std::vector<FontFile> fonts = {
        {"swiss13.ffn", "DejaVuSans.ttf", 13}, {"fixed14.ffn", "DejaVuSansMono.ttf", 14},
        {"swiss16.ffn", "DejaVuSans.ttf", 16}, {"swiss18.ffn", "DejaVuSans.ttf", 18},
        {"swiss36.ffn", "DejaVuSans.ttf", 36}, {"swiss36a.ffn", "DejaVuSans-Bold.ttf", 36},
    };
    return fonts;
}

// Stops at the first font that fails, with error saying why; files already written stay.
bool writeDemoFonts(const std::string &folder, const std::string &faceFolder, std::string &error) {
    for (const FontFile &f : demoFonts()) {
        FontSpec spec;
        if (!rasteriseFont(faceFolder + "/" + f.face, f.pixels, 4, latinCodes(), spec, error))
            return false;
        const std::vector<uint8_t> image = fontImage(spec);
        // Even a font without glyphs has 48 bytes of headers, so an empty image can only mean that
        // fontImage refused the spec.
        if (image.empty()) {
            error = std::string(f.name) + ": the glyphs do not fit the font format";
            return false;
        }
        const std::string path = folder + "/" + f.name;
        FILE *file = std::fopen(path.c_str(), "wb");
        // The close is part of the test because buffered data may reach the disk only then.
        // Calling it before looking at written makes sure the file is closed after a short write
        // too.
        bool written = file && std::fwrite(image.data(), 1, image.size(), file) == image.size();
        if (file)
            written = std::fclose(file) == 0 && written;
        if (!written) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace writers
