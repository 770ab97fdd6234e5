/*
 * Draws a shape at any size by nearest-neighbour sampling in 16.16 fixed point, mirroring it when
 * a size is negative. The drawing routine clips the destination rectangle, turns the horizontal
 * steps into a table of source columns, picks a row function and calls it once per destination row
 * with the source row the vertical accumulator points at. The row functions take the table, the
 * pixel size and the 16-bit palette from globals, so these must be set before a row is drawn, and
 * two draws cannot overlap. A shape in another format is converted into a temporary block first,
 * except 8-bit shapes on 16-bit targets, which are coloured while scaling.
 */
#include "scaled.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cpu.h"
#include "memory.h"
#include "raster.h"

int32_t Raster_gColumnMap[kColumnMapEntries];

namespace {

const int32_t *gMap = Raster_gColumnMap;
int32_t gPixelBytes = 1;

template <class T>
T pick(const void *srcrow, int32_t column) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t *>(srcrow) + column * int32_t(sizeof(T)), sizeof(T));
    return v;
}

// Gathers n pixels from the map into dst, one store of sizeof(Word) bytes at
// a time.
template <class T, class Word>
void gatherwords(const void *srcrow, uint8_t *dst, const int32_t *map, int32_t n) {
    // Four, two or one pixels for a 32-bit word. Pixels beyond a multiple of this are not written,
    // so callers pass a rounded count and finish the rest themselves.
    constexpr int32_t perword = sizeof(Word) / sizeof(T);
    for (int32_t w = 0; w < n / perword; ++w, dst += sizeof(Word), map += perword) {
        T pixels[perword];
        for (int32_t k = 0; k < perword; ++k)
            pixels[k] = pick<T>(srcrow, map[k]);
        Word word;
        std::memcpy(&word, pixels, sizeof word);
        std::memcpy(dst, &word, sizeof word);
    }
}

template <class T>
void gatherone(const void *srcrow, uint8_t *dst, int32_t column) {
    const T v = pick<T>(srcrow, column);
    std::memcpy(dst, &v, sizeof v);
}

// Rounds of `round` pixels in words of sizeof(Word) bytes, the rest one by one.
template <class T, class Word>
void scalerounds(const void *srcrow, void *dst, int32_t count, int32_t round) {
    uint8_t *d = static_cast<uint8_t *>(dst);
    const int32_t *map = gMap;
    // With 16 pixels per round a count of 37 gives 32 here, and the last 5 go through gatherone.
    const int32_t whole = count / round * round;
    gatherwords<T, Word>(srcrow, d, map, whole);
    for (int32_t i = whole; i < count; ++i)
        gatherone<T>(srcrow, d + i * int32_t(sizeof(T)), map[i]);
}

template <class T>
void scalealigned(const void *srcrow, void *dst, int32_t count) {
    uint8_t *d = static_cast<uint8_t *>(dst);
    const int32_t *map = gMap;
    int32_t i = 0;
    // Single pixels until d is 8-aligned: a 16-bit row starting at an address ending in 6 needs
    // one. If the pixel size can never reach alignment, such as 16-bit pixels at an odd address,
    // this loop draws the whole row.
    for (; i < count && reinterpret_cast<uintptr_t>(d) % 8; ++i, d += sizeof(T))
        gatherone<T>(srcrow, d, map[i]);
    constexpr int32_t perword = 8 / sizeof(T);
    const int32_t whole = (count - i) / perword * perword;
    gatherwords<T, uint64_t>(srcrow, d, map + i, whole);
    d += whole * int32_t(sizeof(T));
    for (i += whole; i < count; ++i, d += sizeof(T))
        gatherone<T>(srcrow, d, map[i]);
}

template <template <class> class Scaler>
void bypixelsize(const void *srcrow, void *dst, int32_t count) {
    switch (gPixelBytes) {
    case 1: Scaler<uint8_t>::run(srcrow, dst, count); break;
    case 2: Scaler<uint16_t>::run(srcrow, dst, count); break;
    default: Scaler<uint32_t>::run(srcrow, dst, count); break;
    }
}

template <class T>
struct Rounds16 {
    static void run(const void *s, void *d, int32_t n) { scalerounds<T, uint32_t>(s, d, n, 16); }
};
template <class T>
struct Rounds8 {
    static void run(const void *s, void *d, int32_t n) { scalerounds<T, uint32_t>(s, d, n, 8); }
};
template <class T>
struct Aligned64 {
    static void run(const void *s, void *d, int32_t n) { scalealigned<T>(s, d, n); }
};

int32_t pixelbytes(int32_t depth) {
    switch (depth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 32: return 4;
    default: return 0;  // 4- and 24-bit targets are not scaled to
    }
}

ScaleRow choosescaler() {
    // The MMX flag counts only together with the family 6 flag; otherwise scalerow is used.
    if (Cpu_gFamily6)
        return Cpu_gHasMmx ? scalerowmmx : scalerowfast;
    return scalerow;
}

// Mirrors a negative size; returns the starting accumulator and makes the
// size positive.
int64_t startaccumulator(int64_t &size, int64_t step, int64_t sourcesize) {
    // Half a step puts the sample in the middle of each destination pixel: 4 columns drawn 8 wide
    // step by 0.5 and start at 0.25.
    if (size > 0)
        return step / 2;
    size = -size;
    // The step is negative here, so sampling runs back from the far edge: 4 columns at width -8
    // start at 4 - 0.25 = 3.75, column 3.
    return (sourcesize << 16) + step / 2;
}

// Cuts [pos, pos + size) to [lo, hi), advancing the accumulator past what
// is cut at the start.
void clipaxis(int64_t &pos, int64_t &size, int64_t &acc, int64_t step, int32_t lo, int32_t hi) {
    // With pos -3, size 10 and lo 0, three steps are skipped and 7 pixels remain, so the visible
    // part samples the same columns as an unclipped draw.
    if (pos < lo) {
        const int64_t d = lo - pos;
        acc += d * step;
        size -= d;
        pos = lo;
    }
    if (size > hi - pos)
        size = hi - pos;
}

}  // namespace

int32_t buildcolumnmap(int64_t xacc, int64_t xstep, int32_t width, int32_t sourcewidth) {
    if (width <= 0 || width > kColumnMapEntries)
        return 0;
    const int32_t entries = std::min((width + 1) & ~1, kColumnMapEntries);
    for (int32_t i = 0; i < entries; ++i)
        Raster_gColumnMap[i] = int32_t(std::clamp<int64_t>((xacc + i * xstep) >> 16, 0, sourcewidth - 1));
    return 1;
}

void setscalesource(const int32_t *map, int32_t bytes) {
    gMap = map;
    gPixelBytes = bytes;
}

void scalerow(const void *srcrow, void *dst, int32_t count) { bypixelsize<Rounds16>(srcrow, dst, count); }
void scalerowfast(const void *srcrow, void *dst, int32_t count) { bypixelsize<Rounds8>(srcrow, dst, count); }
void scalerowmmx(const void *srcrow, void *dst, int32_t count) { bypixelsize<Aligned64>(srcrow, dst, count); }

void scalerowpal16(const void *srcrow, void *dst, int32_t count) {
    const uint8_t *s = static_cast<const uint8_t *>(srcrow);
    const uint16_t *palette = Raster_gPalette16;
    uint8_t *d = static_cast<uint8_t *>(dst);
    for (int32_t i = 0; i < count; ++i, d += 2)
        std::memcpy(d, &palette[s[gMap[i]]], 2);
}

void drawscaled(const ShapeHeader *shape, int32_t x, int32_t y, int32_t width, int32_t height) {
    const WIND &target = Raster_gWindow;
    const int32_t bytes = pixelbytes(target.depth);
    if (width == 0 || height == 0 || bytes == 0 || shape->width == 0 || shape->height == 0)
        return;
    // Widened to 64 bits so that adding a size to a position, or negating the size, cannot
    // overflow.
    int64_t px = x, py = y, w = width, h = height;
    if (px >= target.x1 || py >= target.y1)
        return;
    if (px + std::abs(w) <= target.x0 || py + std::abs(h) <= target.y0)
        return;

    const int64_t sw = shape->width, sh = shape->height;
    // Taken while w and h still carry their signs, since startaccumulator makes them positive and
    // relies on a negative step for mirroring.
    const int64_t xstep = (sw << 16) / w, ystep = (sh << 16) / h;
    int64_t xacc = startaccumulator(w, xstep, sw), yacc = startaccumulator(h, ystep, sh);
    clipaxis(py, h, yacc, ystep, target.y0, target.y1);
    clipaxis(px, w, xacc, xstep, target.x0, target.x1);
    if (w <= 0 || h <= 0 || !buildcolumnmap(xacc, xstep, int32_t(w), int32_t(sw)))
        return;

    ScaleRow scaler = choosescaler();
    const ShapeHeader *source = shape;
    ShapeHeader *temporary = nullptr;
    if (shapeformat(shape) != target.format) {
        // Only for depth 16, because shapepalette16 produces 5-6-5 colours; an 8-bit shape on a
        // 15-bit target goes through convertshape.
        if (shapeformat(shape) == kShape8 && target.depth == 16) {
            shapepalette16(shape, Raster_gPalette16);
            scaler = scalerowpal16;
        } else if (!(source = temporary = convertshape(shape, target.format, 0))) {
            return;
        }
    }
    // The palette scaler reads one-byte indices whatever the target's pixel size.
    setscalesource(Raster_gColumnMap, scaler == scalerowpal16 ? 1 : bytes);

    const uint8_t *pixels = reinterpret_cast<const uint8_t *>(source + 1);
    const int32_t pitch = shapepitch(source);
    uint8_t *dst = target.pixels + target.rows[py] + target.columns[px];
    for (int64_t r = 0; r < h; ++r, dst += target.pitch, yacc += ystep) {
        // The clamp keeps an accumulator at or past either edge on a real source row.
        const int64_t row = std::clamp<int64_t>(yacc >> 16, 0, sh - 1);
        scaler(pixels + row * pitch, dst, int32_t(w));
    }
    if (temporary)
        freemem(temporary);
}
