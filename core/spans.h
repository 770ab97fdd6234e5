// Span tables and the row functions of the shape blits.
//
// A row function processes one run of pixels: count pixels from the source
// (in the table's working format) to the destination (in the target's
// format). A SpanTable names the row function for each target depth and how
// drawshape must convert a shape before the row function sees it.
//
// Pixels at 4 bits share bytes: pixel 2k in the low nibble of byte k, pixel
// 2k + 1 in its high nibble. 15-bit pixels take two bytes; 24-bit pixels are
// B, G, R bytes; 32-bit pixels are B, G, R, A bytes (0xAARRGGBB read as one
// little-endian word).
#pragma once

#include <cstdint>

using RowFunction = void (*)(const void *src, void *dst, int32_t count);

// Conversion modes of a table.
constexpr int32_t kSpanConvertToTarget = 0;  // convert to the target's format
constexpr int32_t kSpanStraight = 2;  // converters write straight into the target
constexpr int32_t kSpanBlend = 3;  // convert into the working format and blend

struct SpanTable {
    RowFunction row4, row8, row15, row16, row24, row32;
    RowFunction fixedrow;  // replaces the choice by depth; null when none
    int32_t mode;
    uint8_t working;  // ShapeFormat the source must be in; 0 = the target's format
};

extern SpanTable Raster_gTranslucentSpans;
extern SpanTable Raster_gAlphaSpans;
extern SpanTable Raster_gOpaqueSpans;
extern SpanTable Raster_gCopySpans;
extern SpanTable Raster_gTransparentSpans;
extern SpanTable Raster_gFillSpans;

// The pattern the fill rows store, built by fillrect.
extern uint32_t Raster_gFillPattern;

// The table's row function for a target depth, null at a depth it has none.
RowFunction spanrow(const SpanTable &table, int32_t depth);

// Rebuilds the translucent level table t[k] = (k * level) >> 8, only when the
// level differs from the last one.
void setblendlevel(int32_t level);
// The level the table was last built for (-1 before the first build).
int32_t blendlevel();

// The palette the pal16 rows look up: 16-bit colours (rowtransparentpal16),
// premultiplied 0xAARRGGBB entries (rowtranslucentpal16) or 5-6-5 colours
// with alpha in the top byte (rowalphapal16). Set by the blit that uses them.
void setrowpalette16(const uint16_t *palette);
void setrowpalette32(const uint32_t *palette);

void rownone(const void *src, void *dst, int32_t count);

// Opaque rows: byte copies of count / 2 (rounded down), count, 2 * count,
// 3 * count and 4 * count bytes. The 8-bit one is the memory library's.
void rowopaque4(const void *src, void *dst, int32_t count);
void rowopaque16(const void *src, void *dst, int32_t count);
void rowopaque24(const void *src, void *dst, int32_t count);
void rowopaque32(const void *src, void *dst, int32_t count);

// Copy rows move the bytes the other way, from the target into the shape
// (overlap-safe), so a blit through them grabs the target.
void rowcopy4(const void *src, void *dst, int32_t count);
void rowcopy8(const void *src, void *dst, int32_t count);
void rowcopy16(const void *src, void *dst, int32_t count);
void rowcopy24(const void *src, void *dst, int32_t count);
void rowcopy32(const void *src, void *dst, int32_t count);

// Keyed rows skip the key: nibble 0, index 255, the 16-bit value 0, three
// zero bytes, alpha 0. The pal16 row skips index 255 and writes every other
// index as its 16-bit palette colour.
void rowtransparent4(const void *src, void *dst, int32_t count);
void rowtransparent8(const void *src, void *dst, int32_t count);
void rowtransparent16(const void *src, void *dst, int32_t count);
void rowtransparent24(const void *src, void *dst, int32_t count);
void rowtransparent32(const void *src, void *dst, int32_t count);
void rowtransparentpal16(const void *src, void *dst, int32_t count);

// Translucent rows: 8-8-8-8 sources, premultiplied, each byte scaled through
// the level table first.
void rowtranslucent8(const void *src, void *dst, int32_t count);
void rowtranslucent15(const void *src, void *dst, int32_t count);
void rowtranslucent16(const void *src, void *dst, int32_t count);
void rowtranslucent24(const void *src, void *dst, int32_t count);
void rowtranslucent32(const void *src, void *dst, int32_t count);
void rowtranslucentpal16(const void *src, void *dst, int32_t count);

// Alpha rows: 8-8-8-8 sources blended by their own alpha.
void rowalpha8(const void *src, void *dst, int32_t count);
void rowalpha15(const void *src, void *dst, int32_t count);
void rowalpha16(const void *src, void *dst, int32_t count);
void rowalpha24(const void *src, void *dst, int32_t count);
void rowalpha32(const void *src, void *dst, int32_t count);
void rowalphapal16(const void *src, void *dst, int32_t count);

// Fill rows ignore the source and store Raster_gFillPattern.
void rowfill4(const void *src, void *dst, int32_t count);
void rowfill8(const void *src, void *dst, int32_t count);
void rowfill16(const void *src, void *dst, int32_t count);
void rowfill24(const void *src, void *dst, int32_t count);
void rowfill32(const void *src, void *dst, int32_t count);
