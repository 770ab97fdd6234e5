/*
 * Clips shapes and rectangles to the current target and passes their pixels, row by row, to a span
 * table's row function. The draw functions choose a table and set up palettes or a blend level;
 * drawshape then clips, decides how to convert the format, and blitarea walks the rows. Fills take
 * the same path with a header that has no pixels of its own. The row buffer, the blend palette and
 * the span tables are shared state that one draw sets up and uses before the next, so draws must
 * not overlap or nest.
 */
#include "blit.h"

#include <algorithm>
#include <cstring>

#include "memory.h"
#include "raster.h"

namespace {

// The part of a width x height shape at (x, y) inside the current clip
// rectangle, and how many source rows and columns lie before it.
struct ClippedArea {
    int32_t x, y, width, height;
    int32_t skiprows, skipcolumns;
};

// x0 and y0 are inside the clip, x1 and y1 just outside. With y0 = 0 and y1 = 5, a shape 10 rows
// high at y = -3 gets skiprows 3 and height 7, then is cut to height 5 at y = 0. A shape wholly
// outside ends with a width or height of zero or less, and the result is false.
bool clipshape(int32_t x, int32_t y, int32_t width, int32_t height, ClippedArea &area) {
    const WIND &target = Raster_gWindow;
    area = {x, y, width, height, 0, 0};
    if (area.y < target.y0) {
        area.skiprows = target.y0 - area.y;
        area.height -= area.skiprows;
        area.y = target.y0;
    }
    if (area.height > target.y1 - area.y)
        area.height = target.y1 - area.y;
    if (area.x < target.x0) {
        area.skipcolumns = target.x0 - area.x;
        area.width -= area.skipcolumns;
        area.x = target.x0;
    }
    if (area.width > target.x1 - area.x)
        area.width = target.x1 - area.x;
    return area.width > 0 && area.height > 0;
}

uint8_t gRowBuffer[kRowBufferBytes];

// Converts a run into the row buffer and draws the buffer, in pieces that fit
// it; pieces hold an even number of pixels so 4-bit runs split on whole bytes.
void convertrowthrough(RowConverter convert, RowFunction row, const uint8_t *src, uint8_t *dst, int32_t count,
                       int32_t srcbits, int32_t workbits, int32_t dstbits) {
    // At 32 working bits this is 5120 * 8 / 32 = 1280 pixels, and the mask clears an odd last
    // pixel. A 4-bit source then advances by exactly 640 bytes for each full piece.
    const int32_t piece = (kRowBufferBytes * 8 / workbits) & ~1;
    while (count > 0) {
        const int32_t n = std::min(count, piece);
        convert(src, gRowBuffer, n);
        row(gRowBuffer, dst, n);
        src += n * srcbits / 8;
        dst += n * dstbits / 8;
        count -= n;
    }
}

// Draws the clipped area of a shape (already in the format the row function
// wants, unless convert takes its runs there first).
void blitarea(const ShapeHeader *source, const ClippedArea &area, RowFunction row, RowConverter convert,
              uint8_t workformat) {
    const WIND &target = Raster_gWindow;
    const int32_t srcbits = depthbits(shapebits(shapeformat(source)));
    const int32_t dstbits = depthbits(target.depth);
    const int32_t srcpitch = shapepitch(source);
    const uint8_t *src =
        reinterpret_cast<const uint8_t *>(source + 1) + area.skiprows * srcpitch + area.skipcolumns * srcbits / 8;
    // rows and columns hold byte offsets into the target's pixels, so the start address is a plain
    // sum.
    uint8_t *dst = target.pixels + target.rows[area.y] + target.columns[area.x];
    const int32_t srcskip = srcpitch - area.width * srcbits / 8;
    const int32_t dstskip = target.pitch - area.width * dstbits / 8;
    // With no gap after a row on either side the area is one unbroken run: 100 x 50 pixels become
    // a single call for 5000. Clipping columns leaves a gap, and conversion needs the row loop
    // because its buffer is limited.
    if (!convert && srcskip == 0 && dstskip == 0) {
        row(src, dst, area.width * area.height);
        return;
    }
    const int32_t workbits = depthbits(shapebits(workformat));
    for (int32_t r = 0; r < area.height; ++r, src += srcpitch, dst += target.pitch) {
        if (convert)
            convertrowthrough(convert, row, src, dst, area.width, srcbits, workbits, dstbits);
        else
            row(src, dst, area.width);
    }
}

// Runs a blit with the table's fixed row and working format set for it, and
// puts them back afterwards.
void drawwithfixedrow(const ShapeHeader *shape, int32_t x, int32_t y, SpanTable &table, RowFunction row,
                      uint8_t working) {
    // The tables are globals used by later draws, so both settings must be restored. A null row
    // leaves the choice to the target's depth while the working format still applies.
    const RowFunction oldrow = table.fixedrow;
    const uint8_t oldworking = table.working;
    table.fixedrow = row;
    table.working = working;
    drawshape(shape, x, y, table);
    table.fixedrow = oldrow;
    table.working = oldworking;
}

bool paletted8on16(const ShapeHeader *shape) { return shapeformat(shape) == kShape8 && Raster_gWindow.depth == 16; }

// The 256 palette entries an 8-bit shape blends with.
uint32_t gBlendPalette[256];

// The palette readers fill gBlendPalette or hand back the drawing palette.
void copyblendpalette(const uint32_t *palette) {
    // The reader may return the drawing palette itself. Copying it means that drawtranslucent
    // scales the private copy and leaves the drawing palette alone.
    if (palette != gBlendPalette)
        std::memcpy(gBlendPalette, palette, sizeof gBlendPalette);
}

}  // namespace

void drawshape(const ShapeHeader *shape, int32_t x, int32_t y, SpanTable &table) {
    const WIND &target = Raster_gWindow;
    const RowFunction depthrow = spanrow(table, target.depth);
    // Past this test at least one row function exists, so the fallback to depthrow further down
    // cannot yield null.
    if (!table.fixedrow && !depthrow)
        return;
    // Clipping first: a shape wholly outside converts nothing.
    ClippedArea area;
    if (!clipshape(x, y, shape->width, shape->height, area))
        return;

    // A working format of 0 means that the table works directly in the target's format.
    const uint8_t wanted = table.working ? table.working : target.format;
    RowFunction row = table.fixedrow;
    RowConverter convert = nullptr;
    ShapeHeader *temporary = nullptr;
    // A fixed row function gets the shape's own format, which is how the paletted 8-bit rows see
    // raw indices.
    if (!row && shapeformat(shape) != wanted) {
        const int32_t keyed = table.mode != kSpanStraight;
        // In straight mode the converter can write to the target itself, so it becomes the row
        // function. Other modes must combine with what is already there, so their runs go through
        // the row buffer. Without a row converter the whole shape is converted, and if that gives
        // nothing the draw ends.
        if (const RowConverter c = getrowconverter(shape, wanted, keyed)) {
            if (table.mode == kSpanStraight)
                row = c;
            else
                convert = c;
        } else if (!(temporary = convertshape(shape, wanted, keyed))) {
            return;
        }
    }
    if (!row)
        row = depthrow;
    blitarea(temporary ? temporary : shape, area, row, convert, wanted);
    if (temporary)
        freemem(temporary);
}

void drawopaque(const ShapeHeader *shape, int32_t x, int32_t y) { drawshape(shape, x, y, Raster_gOpaqueSpans); }
void drawopaqueatpos(const ShapeHeader *shape) { drawopaque(shape, shapeposx(shape), shapeposy(shape)); }
void drawopaqueatpos2(const ShapeHeader *shape) { drawopaqueatpos(shape); }
void drawopaquecentred(const ShapeHeader *shape, int32_t x, int32_t y) {
    drawopaque(shape, x - shape->xcentre, y - shape->ycentre);
}

void drawtransparent(const ShapeHeader *shape, int32_t x, int32_t y) {
    if (paletted8on16(shape)) {
        // The palette must be set before the draw, since the row function is handed only indices
        // and looks up the colours itself.
        setrowpalette16(shapepalette16(shape, Raster_gPalette16));
        drawwithfixedrow(shape, x, y, Raster_gTransparentSpans, rowtransparentpal16, kShape8);
        return;
    }
    // The key index converts through the palette to the 16-bit key 0.
    const int32_t key = shapebits(shapeformat(shape)) == 4 ? 0 : 255;
    // The drawing palette is shared, so the changed entry lasts only for this one draw.
    const uint32_t saved = Raster_gPalette[key];
    Raster_gPalette[key] = 0;
    drawshape(shape, x, y, Raster_gTransparentSpans);
    Raster_gPalette[key] = saved;
}
void drawtransparentatpos(const ShapeHeader *shape) { drawtransparent(shape, shapeposx(shape), shapeposy(shape)); }
void drawtransparentcentred(const ShapeHeader *shape, int32_t x, int32_t y) {
    drawtransparent(shape, x - shape->xcentre, y - shape->ycentre);
}

void drawtranslucent(const ShapeHeader *shape, int32_t x, int32_t y, int32_t level) {
    if (paletted8on16(shape)) {
        copyblendpalette(shapepalette32(shape, gBlendPalette));
        // Level 255 skips the scaling, which would otherwise darken slightly: 255 * 255 >> 8 is
        // 254. At level 128 a channel of 200 becomes 100. All four bytes are scaled alike, so the
        // colours stay premultiplied by the scaled alpha.
        if (level < 255) {
            for (uint32_t &entry : gBlendPalette) {
                uint32_t scaled = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    scaled |= ((((entry >> shift) & 0xFF) * uint32_t(level)) >> 8) << shift;
                entry = scaled;
            }
        }
        setrowpalette32(gBlendPalette);
        drawwithfixedrow(shape, x, y, Raster_gTranslucentSpans, rowtranslucentpal16, kShape8);
        return;
    }
    // Here the level is applied by the row functions instead of through a palette, so it must be
    // set before drawing.
    setblendlevel(level);
    drawwithfixedrow(shape, x, y, Raster_gTranslucentSpans, nullptr, kShape8888);
}
void drawtranslucentatpos(const ShapeHeader *shape, int32_t level) {
    drawtranslucent(shape, shapeposx(shape), shapeposy(shape), level);
}
void drawtranslucentcentred(const ShapeHeader *shape, int32_t x, int32_t y, int32_t level) {
    drawtranslucent(shape, x - shape->xcentre, y - shape->ycentre, level);
}

void drawalpha(const ShapeHeader *shape, int32_t x, int32_t y) {
    if (paletted8on16(shape)) {
        // Same path as the paletted translucent draw, but the entries come from a different
        // palette reader and are used unscaled.
        copyblendpalette(shapepalette565a(shape, gBlendPalette));
        setrowpalette32(gBlendPalette);
        drawwithfixedrow(shape, x, y, Raster_gAlphaSpans, rowalphapal16, kShape8);
        return;
    }
    drawwithfixedrow(shape, x, y, Raster_gAlphaSpans, nullptr, kShape8888);
}
void drawalphaatpos(const ShapeHeader *shape) { drawalpha(shape, shapeposx(shape), shapeposy(shape)); }
void drawalphacentred(const ShapeHeader *shape, int32_t x, int32_t y) {
    drawalpha(shape, x - shape->xcentre, y - shape->ycentre);
}

void drawcopy(ShapeHeader *shape, int32_t x, int32_t y) {
    drawshape(shape, x, y, Raster_gCopySpans);
    // Stores the position as passed, not as clipped, even when no part of the shape was inside the
    // clip.
    setshapepos(shape, x, y);
}

void fillrect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t pixel) {
    const WIND &target = Raster_gWindow;
    // The pixel is repeated to fill 32 bits: at depth 4, 0xA becomes 0xAA and then 0xAAAAAAAA; at
    // depth 16, 0x1234 becomes 0x12341234. Bits above the depth are masked off first, so they
    // cannot spill into neighbouring pixels.
    switch (target.depth) {
    case 4: Raster_gFillPattern = ((pixel & 0x0F) * 0x11) * 0x01010101u; break;
    case 8: Raster_gFillPattern = (pixel & 0xFF) * 0x01010101u; break;
    case 15:
    case 16: Raster_gFillPattern = (pixel & 0xFFFF) * 0x00010001u; break;
    default: Raster_gFillPattern = pixel; break;
    }
    // The rectangle is cut to the clip first so that its size fits the
    // header's 16-bit fields whatever the caller passed.
    ClippedArea area;
    if (!clipshape(x, y, width, height, area))
        return;
    ShapeHeader header{};
    // Carrying the target's format means drawshape finds nothing to convert unless the fill table
    // names another working format.
    header.code = target.format;
    header.width = uint16_t(area.width);
    header.height = uint16_t(area.height);
    drawshape(&header, area.x, area.y, Raster_gFillSpans);
}

void fillclip(uint32_t pixel) {
    const WIND &target = Raster_gWindow;
    fillrect(target.x0, target.y0, target.x1 - target.x0, target.y1 - target.y0, pixel);
}

void drawframe(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel) {
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    // Both corners are drawn, hence the + 1. From (0, 0) to (9, 4) the width is 10 and inner is 3,
    // so the side columns cover rows 1 to 3 and leave the corners to the horizontal lines. When y0
    // equals y1, inner is -1 and the clip drops both sides.
    const int32_t width = x1 - x0 + 1, inner = y1 - y0 - 1;
    fillrect(x0, y0, width, 1, pixel);
    fillrect(x1, y0 + 1, 1, inner, pixel);
    fillrect(x0, y0 + 1, 1, inner, pixel);
    fillrect(x0, y1, width, 1, pixel);
}
