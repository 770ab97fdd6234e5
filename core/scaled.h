// Nearest-neighbour scaled drawing of shapes onto the current target.
//
// A destination row is gathered from one source row through a column map
// (one source column per destination column). Four row scalers produce the
// same pixels and differ only in how they store them; drawscaled picks one
// by the processor flags, or the palette scaler for an 8-bit shape on a
// 16-bit target.
#pragma once

#include <cstdint>

#include "shape.h"

// Destination columns the column map holds: the widest run any target's
// clip rectangle allows (the bitmap limit). A wider clipped run is refused.
constexpr int32_t kColumnMapEntries = 16384;
extern int32_t Raster_gColumnMap[kColumnMapEntries];

// Entry i = (xacc + i * xstep) >> 16 (16.16 steps) for i below width,
// rounded up to even; entries are kept within the source's columns 0..
// sourcewidth - 1. Returns 0 (and builds nothing) when width is outside
// 1..kColumnMapEntries.
int32_t buildcolumnmap(int64_t xacc, int64_t xstep, int32_t width, int32_t sourcewidth);

// The pixel size (1, 2 or 4 bytes; 1 for the palette scaler's indices) and
// column map the scalers read.
void setscalesource(const int32_t *map, int32_t pixelbytes);

// One destination row of count pixels from a source row.
using ScaleRow = void (*)(const void *srcrow, void *dst, int32_t count);
void scalerow(const void *srcrow, void *dst, int32_t count);  // 16 pixels per round, 32-bit stores
void scalerowfast(const void *srcrow, void *dst, int32_t count);  // 8 pixels per round, 32-bit stores
void scalerowmmx(const void *srcrow, void *dst, int32_t count);  // 64-bit stores, 8-aligned
void scalerowpal16(const void *srcrow, void *dst, int32_t count);  // 8-bit indices to Raster_gPalette16 colours

// The shape scaled to |width| x |height| at (x, y); a negative width or
// height mirrors. Targets of 8, 15, 16 and 32 bits.
void drawscaled(const ShapeHeader *shape, int32_t x, int32_t y, int32_t width, int32_t height);
