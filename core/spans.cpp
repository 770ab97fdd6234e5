/*
 * Moves, keys, blends or fills one run of pixels at a time, with a separate row function for each
 * target depth. A blit picks a SpanTable, asks spanrow for the function matching its target depth
 * and calls it for each run. The 32-bit blends share one premultiplied formula, while the 15- and
 * 16-bit ones widen the stored fields, blend and narrow again. The level table, the two palette
 * pointers and the fill pattern are file-wide state, so the blit must set whichever its row reads
 * before the first call.
 */
#include "spans.h"

#include <cstring>
#include <initializer_list>

#include "memcopy.h"
#include "raster.h"

// Initialisers follow the member order of SpanTable: six rows by depth, fixedrow, mode, working
// format. At 4 bits rownone stands in, so a blended blit leaves such a target untouched yet still
// gets a callable function.
SpanTable Raster_gTranslucentSpans = {rownone,          rowtranslucent8,  rowtranslucent15,
                                      rowtranslucent16, rowtranslucent24, rowtranslucent32,
                                      nullptr,          kSpanBlend,       kShape8888};
SpanTable Raster_gAlphaSpans = {rownone,    rowalpha8, rowalpha15, rowalpha16, rowalpha24,
                                rowalpha32, nullptr,   kSpanBlend, kShape8888};
// Depths 15 and 16 share one row because both store two bytes per pixel and the copy never looks
// at the fields.
SpanTable Raster_gOpaqueSpans = {rowopaque4,    rowopaque8, rowopaque16, rowopaque16, rowopaque24, rowopaque32, nullptr,
                                 kSpanStraight, 0};
SpanTable Raster_gCopySpans = {rowcopy4,  rowcopy8,  rowcopy16, rowcopy16,
                               rowcopy24, rowcopy32, nullptr,   kSpanConvertToTarget,
                               0};
SpanTable Raster_gTransparentSpans = {rowtransparent4,  rowtransparent8,      rowtransparent16,
                                      rowtransparent16, rowtransparent24,     rowtransparent32,
                                      nullptr,          kSpanConvertToTarget, 0};
SpanTable Raster_gFillSpans = {rowfill4,  rowfill8,  rowfill16, rowfill16,
                               rowfill24, rowfill32, nullptr,   kSpanConvertToTarget,
                               0};

// The fill rows store this as it stands, so it must already hold pixels in the target's own
// format.
uint32_t Raster_gFillPattern;

namespace {

// All zero until setblendlevel first runs, so a level has to be set before any translucent row is
// used.
uint8_t gLevelTable[256];
int32_t gLevel = -1;
// Borrowed pointers: the rows index them by a source byte, so they need 256 entries that stay
// alive until the last row has run.
const uint16_t *gPalette16;
const uint32_t *gPalette32;

const uint8_t *bytes(const void *p) { return static_cast<const uint8_t *>(p); }
uint8_t *bytes(void *p) { return static_cast<uint8_t *>(p); }

// Going through memcpy lets rows start at any byte address, which a direct 32-bit read would not
// allow.
uint32_t load32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void store32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
uint16_t load16(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void store16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }

uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// One premultiplied channel over the destination's: kept to 8 bits, no clamp.
uint32_t over(uint32_t s, uint32_t d, uint32_t ia) { return (s + ((d * ia) >> 8)) & 0xFF; }

// The colour of s over the colour of d, both 0x..RRGGBB; the top byte is 0.
uint32_t overcolour(uint32_t s, uint32_t d, uint32_t ia) {
    // Masking in over keeps one channel from carrying into the next. With premultiplied input
    // nothing wraps: a source channel is at most its alpha a, and the destination adds at most 255
    // - a.
    return over(channel(s, 16), channel(d, 16), ia) << 16 | over(channel(s, 8), channel(d, 8), ia) << 8 |
           over(channel(s, 0), channel(d, 0), ia);
}

// Alpha is scaled along with the colours, which keeps the pixel premultiplied at the new level.
uint32_t throughlevel(uint32_t s) {
    return uint32_t(gLevelTable[channel(s, 24)]) << 24 | uint32_t(gLevelTable[channel(s, 16)]) << 16 |
           uint32_t(gLevelTable[channel(s, 8)]) << 8 | gLevelTable[channel(s, 0)];
}

// The two 16-bit layouts: 5-6-5, and 1-5-5-5 whose blended pixels are opaque.
struct Fields565 {
    static uint32_t widen(uint32_t p) { return fields565(p); }
    static uint16_t narrow(uint32_t c) { return uint16_t(colour565(c)); }
};
struct Fields1555 {
    // The destination's top bit is dropped here, so a clear bit does not exempt a pixel from
    // blending.
    static uint32_t widen(uint32_t p) { return fields1555(p); }
    static uint16_t narrow(uint32_t c) { return uint16_t(0x8000 | colour555(c)); }
};

// The 15/16-bit rule: nearly transparent sources leave the pixel, nearly
// opaque ones replace it, the rest blend over the widened fields.
template <class Fields>
void over16(uint32_t s, uint8_t *d) {
    const uint32_t a = s >> 24;
    if (a < 16)
        return;
    if (a >= 252) {
        store16(d, Fields::narrow(s));
        return;
    }
    // For example, s = 0x80400000 over 5-6-5 white 0xFFFF: white widens to 0xF8FCF8, ia is 127,
    // red becomes 64 + 123 = 187, green 125 and blue 123, which narrow to 0xBBEF.
    store16(d, Fields::narrow(overcolour(s, Fields::widen(load16(d)), 255 - a)));
}

template <class Fields, bool kLevel>
void rowover16(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, s += 4, d += 2) {
        const uint32_t px = load32(s);
        // The thresholds in over16 see the alpha after scaling: at level 16 an alpha of 255
        // becomes 15, below 16, and the pixel is left alone.
        over16<Fields>(kLevel ? throughlevel(px) : px, d);
    }
}

uint32_t loadbgr(const uint8_t *p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
void storebgr(uint8_t *p, uint32_t c) {
    p[0] = uint8_t(c);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c >> 16);
}

// A keyed row of 8-, 16- or 32-bit pixels, 16 bytes at a time: every pixel
// is stored, a key pixel as the destination's own value, so the select runs
// on whole vectors without a branch.
template <class T, class IsKey>
void keyedrow(const void *src, void *dst, int32_t count, IsKey iskey) {
    typedef T Vector __attribute__((vector_size(16)));
    constexpr int32_t perVector = 16 / sizeof(T);
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    int32_t i = 0;
    for (; i + perVector <= count; i += perVector, s += 16, d += 16) {
        Vector from, under;
        std::memcpy(&from, s, 16);
        std::memcpy(&under, d, 16);
        // With a vector argument iskey gives a mask per lane and the choice is made lane by lane;
        // the same lambda gives a plain bool in the tail loop below.
        const Vector out = iskey(from) ? under : from;
        std::memcpy(d, &out, 16);
    }
    // Takes the pixels left after the last whole vector, so nothing past count is read or written.
    // Ten 16-bit pixels make one vector of eight and two single steps.
    for (; i < count; ++i, s += sizeof(T), d += sizeof(T)) {
        T from;
        std::memcpy(&from, s, sizeof(T));
        if (!iskey(from))
            std::memcpy(d, &from, sizeof(T));
    }
}

void copyrow(const void *src, void *dst, int32_t n) { copymemword(dst, src, n); }
// The grab: target bytes into the shape's pixels.
void grabrow(const void *src, void *dst, int32_t n) { movemem(dst, const_cast<void *>(src), n); }

}  // namespace

// The table's fixedrow is not consulted, so a caller that honours it has to test it first.
RowFunction spanrow(const SpanTable &table, int32_t depth) {
    switch (depth) {
    case 4: return table.row4;
    case 8: return table.row8;
    case 15: return table.row15;
    case 16: return table.row16;
    case 24: return table.row24;
    case 32: return table.row32;
    default: return nullptr;
    }
}

void setblendlevel(int32_t level) {
    if (level == gLevel)
        return;
    gLevel = level;
    // Level 256 maps every byte to itself and 128 halves it, 255 becoming 127. Levels from 0 to
    // 256 fit the byte; a larger one would wrap in the cast.
    for (int32_t k = 0; k < 256; ++k)
        gLevelTable[k] = uint8_t((k * level) >> 8);
}

int32_t blendlevel() { return gLevel; }

// Only the pointer is kept, so later changes to the caller's entries show in the next row.
void setrowpalette16(const uint16_t *palette) { gPalette16 = palette; }
void setrowpalette32(const uint32_t *palette) { gPalette32 = palette; }

void rownone(const void *, void *, int32_t) {}

void rowopaque4(const void *src, void *dst, int32_t count) { copyrow(src, dst, count / 2); }
void rowopaque16(const void *src, void *dst, int32_t count) { copyrow(src, dst, 2 * count); }
void rowopaque24(const void *src, void *dst, int32_t count) { copyrow(src, dst, 3 * count); }
void rowopaque32(const void *src, void *dst, int32_t count) { copyrow(src, dst, 4 * count); }

void rowcopy4(const void *src, void *dst, int32_t count) { grabrow(src, dst, count / 2); }
void rowcopy8(const void *src, void *dst, int32_t count) { grabrow(src, dst, count); }
void rowcopy16(const void *src, void *dst, int32_t count) { grabrow(src, dst, 2 * count); }
void rowcopy24(const void *src, void *dst, int32_t count) { grabrow(src, dst, 3 * count); }
void rowcopy32(const void *src, void *dst, int32_t count) { grabrow(src, dst, 4 * count); }

void rowtransparent4(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i) {
        // Pixel 5, for example, is in byte 2 with shift 4, the high nibble. The write clears just
        // that nibble, so the neighbour sharing the byte survives.
        const int shift = (i & 1) * 4;
        const uint8_t nibble = (s[i >> 1] >> shift) & 0x0F;
        if (nibble)
            d[i >> 1] = uint8_t((d[i >> 1] & ~(0x0F << shift)) | nibble << shift);
    }
}

void rowtransparent8(const void *src, void *dst, int32_t count) {
    keyedrow<uint8_t>(src, dst, count, [](auto v) { return v == 255; });
}

// The whole 16-bit value is compared, so in 1-5-5-5 an opaque black, 0x8000, is still drawn.
void rowtransparent16(const void *src, void *dst, int32_t count) {
    keyedrow<uint16_t>(src, dst, count, [](auto v) { return v == 0; });
}

void rowtransparent24(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, s += 3, d += 3)
        if (s[0] | s[1] | s[2])
            storebgr(d, loadbgr(s));
}

void rowtransparent32(const void *src, void *dst, int32_t count) {
    keyedrow<uint32_t>(src, dst, count, [](auto v) { return (v >> 24) == 0; });
}

void rowtransparentpal16(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, d += 2)
        if (s[i] != 255)
            store16(d, gPalette16[s[i]]);
}

void rowtranslucent8(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, s += 4) {
        const uint32_t px = throughlevel(load32(s));
        // Indices cannot be blended directly, so the destination index is turned into a colour,
        // blended and matched back to an index.
        d[i] = uint8_t(rgbtopixel(overcolour(px, pixeltorgb(d[i]), 255 - (px >> 24))));
    }
}

void rowtranslucent15(const void *src, void *dst, int32_t count) { rowover16<Fields1555, true>(src, dst, count); }
void rowtranslucent16(const void *src, void *dst, int32_t count) { rowover16<Fields565, true>(src, dst, count); }

void rowtranslucent24(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, s += 4, d += 3) {
        const uint32_t px = throughlevel(load32(s));
        storebgr(d, overcolour(px, loadbgr(d), 255 - (px >> 24)));
    }
}

void rowtranslucent32(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, s += 4, d += 4) {
        const uint32_t px = throughlevel(load32(s));
        // The result is marked opaque whatever alpha the destination held.
        store32(d, 0xFF000000u | overcolour(px, load32(d), 255 - (px >> 24)));
    }
}

void rowtranslucentpal16(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, d += 2)
        over16<Fields565>(gPalette32[s[i]], d);
}

void rowalpha8(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, s += 4) {
        const uint32_t px = load32(s);
        // Skipping is not the same as blending at alpha 0: the formula would multiply by 255 / 256
        // and turn a channel of 200 into 199.
        if ((px >> 24) == 0)
            continue;
        const uint32_t under = pixeltorgb(d[i]);
        const uint32_t colour = (under >> 24) ? overcolour(px, under, 255 - (px >> 24)) : under & 0xFFFFFF;
        d[i] = uint8_t(rgbtopixel(colour));
    }
}

void rowalpha15(const void *src, void *dst, int32_t count) { rowover16<Fields1555, false>(src, dst, count); }
void rowalpha16(const void *src, void *dst, int32_t count) { rowover16<Fields565, false>(src, dst, count); }

void rowalpha24(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, s += 4, d += 3) {
        const uint32_t px = load32(s);
        if (px >> 24)
            storebgr(d, overcolour(px, loadbgr(d), 255 - (px >> 24)));
    }
}

void rowalpha32(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, s += 4, d += 4) {
        const uint32_t px = load32(s), under = load32(d);
        const uint32_t as = px >> 24, ad = under >> 24;
        if (as == 0)
            continue;
        // An empty destination has no colour to contribute, so the source is taken whole, keeping
        // its own alpha.
        if (ad == 0) {
            store32(d, px);
            continue;
        }
        // Coverage combines by multiplying what each layer lets through: alphas 128 and 128 give
        // 255 - (127 * 127 >> 8) = 192, and an opaque destination stays at 255.
        const uint32_t alpha = 255 - (((255 - as) * (255 - ad)) >> 8);
        store32(d, alpha << 24 | overcolour(px, under, 255 - as));
    }
}

void rowalphapal16(const void *src, void *dst, int32_t count) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, d += 2) {
        const uint32_t entry = gPalette32[s[i]];
        const uint32_t a = entry >> 24;
        if (a < 16)
            continue;
        if (a >= 252) {
            // The low half is already a 5-6-5 colour, so the cast just sheds the alpha byte.
            store16(d, uint16_t(entry));
            continue;
        }
        // 5-6-5 fields blended as they stand, each kept to its width.
        const uint32_t under = load16(d), ia = 255 - a;
        uint32_t out = 0;
        // Each mask picks one field in place, and the final mask drops fraction bits below it and
        // any carry above. With a = 128, red 0x8000 over 0xF800 gives 0x8000 + 0x7B08 = 0xFB08,
        // kept as 0xF800.
        for (const uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu})
            out |= ((entry & mask) + (((under & mask) * ia) >> 8)) & mask;
        store16(d, uint16_t(out));
    }
}

// The second argument is a length in bytes, hence the scaling of count in each of these rows.
void rowfill4(const void *, void *dst, int32_t count) { fillmem32(dst, count / 2, Raster_gFillPattern); }
void rowfill8(const void *, void *dst, int32_t count) { fillmem32(dst, count, Raster_gFillPattern); }
void rowfill16(const void *, void *dst, int32_t count) { fillmem32(dst, 2 * count, Raster_gFillPattern); }
void rowfill32(const void *, void *dst, int32_t count) { fillmem32(dst, 4 * count, Raster_gFillPattern); }

// Three-byte pixels do not line up with a repeating 32-bit pattern, so each pixel is stored
// separately from the pattern's low three bytes, blue first.
void rowfill24(const void *, void *dst, int32_t count) {
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < count; ++i, d += 3)
        storebgr(d, Raster_gFillPattern);
}
