// Fonts and text drawing.
//
// A font is an "FNTF" image used in place: a 32-byte header, 11-byte glyph
// records sorted by character code and a glyph sheet, a ShapeHeader of 1-bit
// (format 0x79) or 4-bit coverage (0x7A) pixels holding every glyph. One font
// is current at a time; everything about it (metrics, glyph table, renderer,
// character reader, pen position, colours) lives in `Font_gState`, which
// callers save and restore around their own text.
//
// Text is single-byte, or double-byte in fonts that say so: there a byte of
// 0x80 or more leads a two-byte code and printable ASCII is drawn with the
// font's full-width glyphs.
//
// Images are checked before they become current: every offset, the glyph
// table and the sheet's rows must lie inside the image, and a glyph whose box
// leaves the sheet is never drawn. Drawing goes to the current target of the
// raster library and runs on the main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "shape.h"

constexpr uint32_t kFontMagic = 0x46544E46;  // "FNTF" read little-endian
constexpr size_t kFontHeaderSize = 32;
constexpr size_t kGlyphRecordSize = 11;
constexpr uint32_t kFontDoubleByte = 0x20000;  // flag bits 16-17 = 2
constexpr uint32_t kFontCodeMask = 0x30000;

// Header of an FNTF image, little-endian (copied out before it is read: an
// image need not be aligned).
struct FontHeader {
    uint32_t magic;  // "FNTF"
    uint32_t size;  // bytes in the image
    uint16_t version;  // 100 in the built-in font; not read
    uint16_t count;  // glyph records
    uint32_t flags;  // kFontCodeMask bits == kFontDoubleByte: two-byte codes
    int8_t xoffset;  // added to the text position before drawing
    int8_t yoffset;
    int8_t lineheight1;  // the line height is the sum of the two parts
    int8_t lineheight2;
    uint32_t glyphs;  // offset of the glyph table
    uint32_t reserved;  // 0 in the built-in font; not read
    uint32_t sheet;  // offset of the glyph sheet's ShapeHeader
};
static_assert(sizeof(FontHeader) == kFontHeaderSize);

// Glyph record, 11 bytes, packed.
#pragma pack(push, 1)
struct GlyphRecord {
    uint16_t code;
    uint8_t width, height;
    uint16_t sx, sy;  // top left of the glyph in the sheet
    int8_t advance;
    int8_t xoffset, yoffset;  // of the glyph from the pen
};
#pragma pack(pop)
static_assert(sizeof(GlyphRecord) == kGlyphRecordSize);

// Kerning pair: the adjustment is added to the pen before the second code.
struct KernPair {
    uint16_t first, second;
    int32_t adjust;
};
static_assert(sizeof(KernPair) == 8);

// Blend table: 16 premultiplied 0xAARRGGBB entries of the foreground colour
// at coverage i / 15, then row i, column d: the palette index nearest to
// entry i over palette colour d (for indexed targets).
constexpr int32_t kTextBlendSize = 16 * 4 + 16 * 256;

using GlyphRenderer = void (*)(int32_t x, int32_t y, const ShapeHeader *sheet, int32_t sx, int32_t sy, int32_t width,
                               int32_t height, int32_t rowbytes);
// Reads one character code and moves the string pointer past it.
using CharReader = uint32_t (*)(const uint8_t **text);

// The state of the current font, copied whole by savefontstate and
// restorefontstate. The hooks and the colour ramp are slots that no
// operation fills.
struct FontState {
    int32_t spare0;
    int32_t textx, texty;
    int32_t xoffset, yoffset;
    int32_t bits;  // the sheet's bits per pixel
    int32_t antialias;  // always 1
    int32_t lineheight1, lineheight2;
    int32_t lineheight, lineheightcopy;
    uint32_t foreground, background;  // pixel values of the target's format
    uint32_t ramp[16];
    int32_t count;  // glyph records
    int32_t rowbytes;  // of the sheet
    int32_t version;  // 100
    const FontHeader *font;
    const GlyphRecord *glyphs;
    const ShapeHeader *sheet;  // may be unaligned: read through sheetinfo
    int32_t sheetwidth, sheetheight;
    uint8_t *blend;  // the text blend table, null until the first setfont
    int32_t blendsize;
    GlyphRenderer renderer;
    void (*beforestring)();
    void (*afterstring)();
    CharReader reader;
    void (*beforeglyph)();
    int32_t kerncount;
    const KernPair *kerning;
    int32_t spare1;
};

extern FontState Font_gState;
extern const std::array<uint8_t, 2157> Font_gBuiltin;  // the 8x8 font, codes 32..142

// Whether len bytes at image hold a sound font: magic, a size within len,
// the glyph table and the sheet's header and rows inside the image, a sheet
// of format 0x79 or 0x7A.
bool fontimagecheck(const void *image, size_t len);

// Makes the image current; 0 (and the current font kept) when the image
// fails fontimagecheck over its own size field, capped at the end of the
// memory block holding it.
int32_t setfont(const void *image);
void savefontstate(FontState *out);
void restorefontstate(const FontState *saved);
// Rebuilds the blend table for the current colours and target, allocating
// it on first use, and chooses the renderer of the sheet.
void settextblend();
void freetextblend();

void settextcolours(uint32_t foreground, uint32_t background);
void settextposition(int32_t x, int32_t y);
// Installs count kerning pairs (used in place; null or 0 removes them).
void setkerning(const KernPair *pairs, int32_t count);

void drawtext(const char *text);
void drawtextat(const char *text, int32_t x, int32_t y);
void drawcentredtext(const char *text, int32_t y);
int32_t textwidthn(const char *text, int32_t n);
int32_t textwidth(const char *text);
int32_t fontlineheight();

// The character readers and the full-width form of printable ASCII.
uint32_t readchar1(const uint8_t **text);
uint32_t readchar2(const uint8_t **text);
uint16_t fullwidthcode(uint8_t ascii);

// The record of a code in the current font, or null.
const GlyphRecord *findglyph(uint32_t code);

// Renderers for 1-bit and 4-bit sheets into the current target.
void drawglyph1(int32_t x, int32_t y, const ShapeHeader *sheet, int32_t sx, int32_t sy, int32_t width, int32_t height,
                int32_t rowbytes);
void drawglyph4(int32_t x, int32_t y, const ShapeHeader *sheet, int32_t sx, int32_t sy, int32_t width, int32_t height,
                int32_t rowbytes);
// Blends count coverage nibbles (two a byte, high first) over 8-bit pixels.
void blendglyphrow8(const uint8_t *src, uint8_t *dst, int32_t count, const uint8_t *table);
