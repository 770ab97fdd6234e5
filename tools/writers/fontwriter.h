// Writer of "FNTF" font images (".ffn"), and the rasteriser that makes their
// glyphs from an outline font with FreeType.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct FontGlyph {
    uint16_t code = 0;
    int32_t width = 0, height = 0;
    int32_t advance = 0;
    int32_t xoffset = 0, yoffset = 0;  // of the bitmap's top left from the pen
    std::vector<uint8_t> coverage;  // width * height values 0..15, rows top first
};

struct FontSpec {
    int32_t bits = 4;  // 1: set where coverage is not 0; 4: coverage as it stands
    int32_t xoffset = 0, yoffset = 0;
    int32_t lineheight1 = 0, lineheight2 = 0;  // the line height is their sum
    uint32_t flags = 0;  // 0x20000: two-byte character codes
    std::vector<FontGlyph> glyphs;  // any order; written sorted by code
};

// The image: header, glyph table at 32, then the sheet (format 0x79 or 0x7A)
// with the glyphs side by side in one row, each starting on an even column
// and followed by a blank one when its width is odd, so that the 4-bit
// renderer's whole-byte rows never pick up a neighbour. Empty when the glyphs
// does not fit the format (a metric outside a signed byte, a glyph larger
// than 255 pixels, a sheet wider than 65535, two glyphs of one code).
std::vector<uint8_t> fontImage(const FontSpec &spec);

// Rasterises the codes of the game's 8-bit character set (printable ASCII
// and Latin-1 from 0xA0) that the face has, at the given size in pixels per
// em. The line height parts are the face's ascender and the rest of its line
// spacing; a glyph's y offset puts its baseline at the ascender below the pen.
// False (with the reason) when FreeType or the face cannot be opened.
bool rasteriseFont(const std::string &ttfPath, int32_t pixels, int32_t bits, const std::vector<uint16_t> &codes,
                   FontSpec &out, std::string &error);

// The same with the em scaled apart across and down (pixels per em each).
bool rasteriseFontScaled(const std::string &ttfPath, int32_t pixelsWide, int32_t pixelsHigh, int32_t bits,
                         const std::vector<uint16_t> &codes, FontSpec &out, std::string &error);

// The codes 0x20..0x7E and 0xA0..0xFF.
std::vector<uint16_t> latinCodes();

struct FontFile {
    const char *name;  // file name in the font folder
    const char *face;  // file of the outline font
    int32_t pixels;  // per em
};

// The front end's fonts: "swiss13.ffn", "fixed14.ffn", "swiss16.ffn",
// "swiss18.ffn", "swiss36.ffn" and "swiss36a.ffn".
const std::vector<FontFile> &demoFonts();

// Writes every demo font into folder, rasterised from the faces found in
// faceFolder. False (with the reason) on the first failure.
bool writeDemoFonts(const std::string &folder, const std::string &faceFolder, std::string &error);

// Where Debian's fonts-dejavu-core puts its faces.
extern const char *const kDejaVuFolder;

}  // namespace writers
