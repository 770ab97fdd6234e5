// Shape blits and rectangles on the current target.
//
// Every blit runs through drawshape: the shape is clipped against the current
// target's clip rectangle and its rows are handed to the span table's row
// function, converted first when the shape's format differs from the one the
// table works in (straight into the target, through a row buffer, or as a
// whole temporary shape). The forms ending in `atpos` draw at the shape's
// packed position, those ending in `centred` at (x - x centre, y - y centre).
#pragma once

#include <cstdint>

#include "shape.h"
#include "spans.h"

// Bytes of the row buffer conversions go through; wider rows convert in
// pieces that fit it.
constexpr int32_t kRowBufferBytes = 5120;

void drawshape(const ShapeHeader *shape, int32_t x, int32_t y, SpanTable &table);

void drawopaque(const ShapeHeader *shape, int32_t x, int32_t y);
void drawopaqueatpos(const ShapeHeader *shape);
void drawopaqueatpos2(const ShapeHeader *shape);
void drawopaquecentred(const ShapeHeader *shape, int32_t x, int32_t y);

void drawtransparent(const ShapeHeader *shape, int32_t x, int32_t y);
void drawtransparentatpos(const ShapeHeader *shape);
void drawtransparentcentred(const ShapeHeader *shape, int32_t x, int32_t y);

// level 0..255: the shape's premultiplied pixels are scaled by level / 256.
void drawtranslucent(const ShapeHeader *shape, int32_t x, int32_t y, int32_t level);
void drawtranslucentatpos(const ShapeHeader *shape, int32_t level);
void drawtranslucentcentred(const ShapeHeader *shape, int32_t x, int32_t y, int32_t level);

void drawalpha(const ShapeHeader *shape, int32_t x, int32_t y);
void drawalphaatpos(const ShapeHeader *shape);
void drawalphacentred(const ShapeHeader *shape, int32_t x, int32_t y);

// Grabs the target's pixels under the shape into the shape (which must have
// the target's format) and stores (x, y) as its position.
void drawcopy(ShapeHeader *shape, int32_t x, int32_t y);

void fillrect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t pixel);
void fillclip(uint32_t pixel);
// Outline of the rectangle with corners (x0, y0) and (x1, y1), both included.
void drawframe(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel);
