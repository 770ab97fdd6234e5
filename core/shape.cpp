// Shapes: shape files and their directory, attachment chains, palettes in
// three forms, row converters between pixel formats and whole-shape
// conversion.
#include "shape.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "byteorder.h"
#include "debug.h"
#include "loadfile.h"
#include "memory.h"
#include "raster.h"

// Holds 5-6-5 or 1-5-5-5 colours, whichever was prepared last, so its contents are good only until
// the next conversion or palette request that writes here.
uint16_t Raster_gPalette16[256];
const uint32_t *Raster_gConvertPalette = Raster_gPalette;

namespace {

// Pixels and palette entries sit at any byte offset in a file.
uint32_t ld16(const uint8_t *p) { return loadle16(p); }
uint32_t ld32(const uint8_t *p) { return loadle32(p); }
void st16(uint8_t *p, uint32_t v) { storele16(p, v); }
void st32(uint8_t *p, uint32_t v) { storele32(p, v); }

const uint8_t *bytes(const void *p) { return static_cast<const uint8_t *>(p); }
uint8_t *bytes(void *p) { return static_cast<uint8_t *>(p); }

// The 32-bit palette the index converters read (Raster_gConvertPalette).
uint32_t gConvertColours[256];

constexpr uint8_t kPaletteCodes[] = {kPal666, kPal15Swapped, kPal24, kPal565, kPal8888, kPal565A, kPal1555, kPal2E};

// --- pixel rules -----------------------------------------------------------

// 0xAARRGGBB from 5-6-5 or 1-5-5-5: the value 0 is transparent black, any
// other value opaque with its fields widened by shifting.
uint32_t widen565(uint32_t v) { return (v & 0xFFFF) == 0 ? 0 : 0xFF000000u | fields565(v); }
uint32_t widen1555(uint32_t v) { return (v & 0xFFFF) == 0 ? 0 : 0xFF000000u | fields1555(v); }

// Exchanges the two outer 5-bit fields and keeps the top bit and green, so 0x7C00 becomes 0x001F.
// Applying it twice restores the value, which lets kSwap serve both directions.
uint32_t swap1555(uint32_t v) { return (v & 0x83E0) | ((v >> 10) & 0x1F) | ((v & 0x1F) << 10); }
// Red and green move up one bit and green's new low bit stays 0, so 0x7FFF becomes 0xFFDF. The top
// bit is dropped.
uint32_t from1555to565(uint32_t v) { return ((v & 0x7FE0) << 1) | (v & 0x1F); }

// The opaque blit's rules: the colour as it is (1-5-5-5 opaque unless black).
uint32_t plain565(uint32_t c) { return colour565(c); }
uint32_t plain1555(uint32_t c) { return (c & 0xFFFFFF) == 0 ? 0 : 0x8000 | colour555(c); }
// The keyed rules: nearly transparent pixels become the key 0, and opaque
// black stays distinct from it.
uint32_t keyed565(uint32_t c) {
    // Alpha 0 to 63 counts as transparent, 64 and above as opaque.
    if ((c >> 24) < 64)
        return 0;
    // Opaque black would pack to 0, the key, so it is stored as 1, the lowest step of blue.
    const uint32_t v = colour565(c);
    return v == 0 ? 1 : v;
}
// Needs no such adjustment, since the top bit already makes opaque black 0x8000.
uint32_t keyed1555(uint32_t c) { return (c >> 24) < 64 ? 0 : 0x8000 | colour555(c); }

// Multiplying by 0x11 repeats each 4-bit field in both halves of its byte, so 0xF80F becomes
// 0xFF8800FF.
uint32_t widen4444(uint32_t v) {
    return ((v >> 12) & 15) * 0x11000000u | ((v >> 8) & 15) * 0x110000u | ((v >> 4) & 15) * 0x1100u | (v & 15) * 0x11u;
}
// Keeps the upper half of each byte, so a value made by widen4444 comes back unchanged.
uint32_t to4444(uint32_t c) {
    return (c >> 28) << 12 | ((c >> 20) & 15) << 8 | ((c >> 12) & 15) << 4 | ((c >> 4) & 15);
}

// --- row converters --------------------------------------------------------

void copy4(const void *s, void *d, int32_t n) { std::memcpy(d, s, size_t(n + 1) / 2); }
void copy8(const void *s, void *d, int32_t n) { std::memcpy(d, s, size_t(n)); }
void copy16(const void *s, void *d, int32_t n) { std::memcpy(d, s, size_t(n) * 2); }
void copy24(const void *s, void *d, int32_t n) { std::memcpy(d, s, size_t(n) * 3); }
void copy32(const void *s, void *d, int32_t n) { std::memcpy(d, s, size_t(n) * 4); }

// The even pixel is in the low half of the byte: 0x21 holds pixel 1 followed by pixel 2.
uint32_t nibble(const uint8_t *s, int32_t i) { return (i & 1) ? s[i >> 1] >> 4 : s[i >> 1] & 15; }

void unpack4to8(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i)
        d[i] = uint8_t(nibble(s, i));
}

void pack8to4(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t &b = d[i >> 1];
        const uint8_t v = s[i] & 15;
        // Each write leaves the other half of the byte alone. With an odd count the last byte's
        // high half therefore keeps what dst held before.
        b = (i & 1) ? uint8_t((b & 0x0F) | v << 4) : uint8_t((b & 0xF0) | v);
    }
}

// The same lookup serves 1-5-5-5 and 5-6-5 results, because preparepalettes has already filled the
// table in the format wanted.
uint32_t pal16(uint32_t index) { return Raster_gPalette16[index & 0xFF]; }

void pal16from4(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i)
        st16(d + 2 * i, pal16(nibble(s, i)));
}

void pal16from8(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i)
        st16(d + 2 * i, pal16(s[i]));
}

// Reads through the pointer set by preparepalettes, so that must run first for the shape being
// converted.
void pal32from8(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i)
        st32(d + 4 * i, Raster_gConvertPalette[s[i]]);
}

void pal24from8(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t c = Raster_gConvertPalette[s[i]];
        // Stored blue first, and the palette's alpha is lost.
        d[3 * i] = uint8_t(c);
        d[3 * i + 1] = uint8_t(c >> 8);
        d[3 * i + 2] = uint8_t(c >> 16);
    }
}

// One 16-bit pixel to one 16-bit pixel.
template <uint32_t (*Rule)(uint32_t)>
void map16to16(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i)
        st16(d + 2 * i, Rule(ld16(s + 2 * i)));
}

template <uint32_t (*Rule)(uint32_t)>
void map16to32(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i)
        st32(d + 4 * i, Rule(ld16(s + 2 * i)));
}

template <uint32_t (*Rule)(uint32_t)>
void map32to16(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i)
        st16(d + 2 * i, Rule(ld32(s + 4 * i)));
}

void store24(uint8_t *d, uint32_t c) {
    d[0] = uint8_t(c);
    d[1] = uint8_t(c >> 8);
    d[2] = uint8_t(c >> 16);
}

void from565to24(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i)
        store24(d + 3 * i, fields565(ld16(s + 2 * i)));
}

// The low three bytes of a little-endian 0xAARRGGBB pixel are already blue, green, red, so only
// alpha is left out.
void from8888to24(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(d + 3 * i, s + 4 * i, 3);
}

void from24to8888(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(d + 4 * i, s + 3 * i, 3);
        // 24-bit pixels carry no transparency, so every result is opaque.
        d[4 * i + 3] = 255;
    }
}

// 5-6-5 to 8-bit indices by the current target's nearest-colour rule.
void nearest565to8(const void *src, void *dst, int32_t n) {
    const uint8_t *s = bytes(src);
    uint8_t *d = bytes(dst);
    for (int32_t i = 0; i < n; ++i)
        d[i] = uint8_t(rgbtopixel(0xFF000000u | fields565(ld16(s + 2 * i))));
}

// One step of a conversion: the converter for either keying choice and the format it really
// yields, which callers compare with the format they asked for.
struct Cell {
    RowConverter plain;
    RowConverter keyed;
    uint8_t produced;
};

constexpr RowConverter k1555to565 = map16to16<from1555to565>;
constexpr RowConverter k565to555 = map16to16<from565to555>;
constexpr RowConverter kSwap = map16to16<swap1555>;
constexpr RowConverter k1555to8888 = map16to32<widen1555>;
constexpr RowConverter k565to8888 = map16to32<widen565>;
constexpr RowConverter k4444to8888 = map16to32<widen4444>;
constexpr RowConverter k8888to4444 = map32to16<to4444>;

// For sources whose converter does not depend on keying. With palette sources the choice still
// takes effect, through the colours preparepalettes writes.
constexpr Cell same(RowConverter f, uint8_t produced) { return {f, f, produced}; }
constexpr Cell to565{map32to16<plain565>, map32to16<keyed565>, kShape565};
constexpr Cell to1555{map32to16<plain1555>, map32to16<keyed1555>, kShape1555};

// Rows: source index; columns: target index (4, 8, 1-5-5-5, 5-6-5, 24,
// 8-8-8-8, 4-4-4-4, padded 15). A cell that does not produce the target is
// the first step of a longer path.
const Cell kCells[8][8] = {
    {same(copy4, kShape4), same(unpack4to8, kShape8), same(pal16from4, kShape1555), same(pal16from4, kShape565),
     same(unpack4to8, kShape8), same(unpack4to8, kShape8), same(unpack4to8, kShape8), same(pal16from4, kShape1555)},
    {same(pack8to4, kShape4), same(copy8, kShape8), same(pal16from8, kShape1555), same(pal16from8, kShape565),
     same(pal24from8, kShape24), same(pal32from8, kShape8888), same(pal32from8, kShape8888),
     same(pal16from8, kShape1555)},
    {same(k1555to565, kShape565), same(k1555to565, kShape565), same(copy16, kShape1555), same(k1555to565, kShape565),
     same(k1555to565, kShape565), same(k1555to8888, kShape8888), same(k1555to8888, kShape8888),
     same(kSwap, kShapePad15)},
    {same(nearest565to8, kShape8), same(nearest565to8, kShape8), same(k565to555, kShape1555), same(copy16, kShape565),
     same(from565to24, kShape24), same(k565to8888, kShape8888), same(k565to8888, kShape8888),
     same(k565to555, kShape1555)},
    {same(from24to8888, kShape8888), same(from24to8888, kShape8888), same(from24to8888, kShape8888),
     same(from24to8888, kShape8888), same(copy24, kShape24), same(from24to8888, kShape8888),
     same(from24to8888, kShape8888), same(from24to8888, kShape8888)},
    {to565, to565, to1555, to565, same(from8888to24, kShape24), same(copy32, kShape8888), same(k8888to4444, kShape4444),
     to1555},
    {same(k4444to8888, kShape8888), same(k4444to8888, kShape8888), same(k4444to8888, kShape8888),
     same(k4444to8888, kShape8888), same(k4444to8888, kShape8888), same(k4444to8888, kShape8888),
     same(copy16, kShape4444), same(k4444to8888, kShape8888)},
    {same(kSwap, kShape1555), same(kSwap, kShape1555), same(kSwap, kShape1555), same(kSwap, kShape1555),
     same(kSwap, kShape1555), same(kSwap, kShape1555), same(kSwap, kShape1555), same(copy16, kShapePad15)},
};

// Null when either format has no place in the table, such as a 1-bit shape, so callers must test
// it before reading the cell.
const Cell *cellfor(uint8_t from, uint8_t to) {
    const int32_t f = formatindex(from), t = formatindex(to);
    return (f < 0 || t < 0) ? nullptr : &kCells[f][t];
}

// --- palettes --------------------------------------------------------------

const uint8_t *paletteentries(const ShapeHeader *pal) { return bytes(pal) + sizeof(ShapeHeader); }
// The cap at 256 keeps the loops over entries inside the 256-colour buffers even when the header
// claims more.
int32_t paletteused(const ShapeHeader *pal) { return std::min<int32_t>(pal->width, 256); }

// The attachment's entries as 0xAARRGGBB into out (entry 255 first 0); false
// for a kind that is not converted.
bool palette8888(const ShapeHeader *pal, uint32_t *out) {
    const uint8_t *e = paletteentries(pal);
    const int32_t n = paletteused(pal);
    const uint8_t code = shapeformat(pal);
    if (code == kPal2E)
        return false;
    // Covers palettes too short to have an entry 255. Other entries from n up are not touched and
    // keep what the caller put in out.
    out[255] = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The last index stands for transparent in the kinds without alpha: its colour is kept but
        // its alpha is 0.
        const uint32_t opaque = i == 255 ? 0 : 0xFF000000u;
        switch (code) {
        // Palette bytes run red, green, blue, the reverse of the order in 24-bit pixels.
        case kPal24: out[i] = opaque | uint32_t(e[3 * i]) << 16 | uint32_t(e[3 * i + 1]) << 8 | e[3 * i + 2]; break;
        case kPal666: {
            // Scales 0..63 to 0..255 with rounding: 32 gives 8192 / 63 = 130 and 63 gives 255. A
            // byte above 63 is capped at 255.
            auto up = [](uint32_t v) { return std::min<uint32_t>((v * 255 + 32) / 63, 255); };
            out[i] = opaque | up(e[3 * i]) << 16 | up(e[3 * i + 1]) << 8 | up(e[3 * i + 2]);
            break;
        }
        // In the 16-bit kinds the value decides transparency, so entry 255 gets no special
        // treatment if the palette has one.
        case kPal565: out[i] = widen565(ld16(e + 2 * i)); break;
        case kPal1555: out[i] = widen1555(ld16(e + 2 * i)); break;
        case kPal15Swapped: out[i] = widen1555(swap1555(ld16(e + 2 * i))); break;
        case kPal565A: {
            // Alpha sits in the top byte and a 5-6-5 colour in the low 16 bits.
            const uint32_t v = ld32(e + 4 * i);
            out[i] = (v & 0xFF000000u) | fields565(v);
            break;
        }
        case kPal8888: out[i] = ld32(e + 4 * i); break;
        }
    }
    return true;
}

// Attachments are handed out as they stand only when they hold a whole
// palette; a shorter one is copied, so that no index reads past it.
bool wholepalette(const ShapeHeader *pal, uint8_t code) { return shapeformat(pal) == code && pal->width >= 256; }

// The palette of the shape as 32-bit colours into Raster_gConvertPalette and,
// for a 15- or 16-bit result, the first 1 << sourcebits of them as 16-bit
// colours by the chosen rule into Raster_gPalette16.
void preparepalettes(const ShapeHeader *owner, int32_t sourcebits, uint8_t produced, int32_t keyed) {
    // Points at gConvertColours, or at Raster_gPalette when the shape has no usable palette. Row
    // converters read these globals later, so preparing another shape in between changes their
    // colours.
    Raster_gConvertPalette = shapepalette32(owner, gConvertColours);
    uint32_t (*rule)(uint32_t) = nullptr;
    if (produced == kShape565)
        rule = keyed ? keyed565 : plain565;
    else if (produced == kShape1555)
        rule = keyed ? keyed1555 : plain1555;
    // 24- and 32-bit results need only the 32-bit palette, so Raster_gPalette16 is left as it was.
    if (!rule)
        return;
    uint32_t colours[256];
    // 16 colours for a 4-bit source and 256 for an 8-bit one; later entries of Raster_gPalette16
    // stay as they were.
    const int32_t n = 1 << sourcebits;
    std::memcpy(colours, Raster_gConvertPalette, size_t(n) * 4);
    for (int32_t i = 0; i < n; ++i)
        Raster_gPalette16[i] = uint16_t(rule(colours[i]));
}

// --- files -----------------------------------------------------------------

bool hasextension(const char *path, size_t n) {
    for (size_t i = n; i-- > 0;) {
        const char c = path[i];
        if (c == '.')
            return true;
        // A dot in a directory name does not count: in "a.b/c" the scan from the end meets the
        // slash first.
        if (c == ':' || c == '/' || c == '\\')
            return false;
    }
    return false;
}

// Bytes a header needs after itself: its rows, or its palette entries.
uint64_t shapeextent(const ShapeHeader *h) {
    const uint8_t code = shapeformat(h);
    // Counts no more than 256 entries, the most that the palette readers here use.
    if (ispaletteformat(code))
        return uint64_t(paletteused(h)) * uint64_t(paletteentrybytes(code));
    if (code == kShapeRect || shapebits(code) == 0)
        return 0;
    return uint64_t(uint32_t(shapepitch(h))) * h->height;
}

// The header itself must lie inside the data before its size fields are read, so the order of the
// two tests matters. A negative position, which a backward link can give, is refused.
bool headerfits(const uint8_t *base, size_t len, int64_t pos) {
    if (pos < 0 || uint64_t(pos) + sizeof(ShapeHeader) > len)
        return false;
    const auto *h = reinterpret_cast<const ShapeHeader *>(base + pos);
    return uint64_t(pos) + sizeof(ShapeHeader) + shapeextent(h) <= len;
}

// Does no bounds check of its own; pos must have passed headerfits.
int32_t nextat(const uint8_t *base, int64_t pos) {
    return shapenext(reinterpret_cast<const ShapeHeader *>(base + pos));
}

// Follows a chain from pos with two walkers, the fast one checking every
// header it reaches; the slow one meets it only when the chain loops.
bool chainsound(const uint8_t *base, size_t len, int64_t pos) {
    int64_t slow = pos, fast = pos;
    for (;;) {
        for (int k = 0; k < 2; ++k) {
            if (!headerfits(base, len, fast))
                return false;
            const int32_t next = nextat(base, fast);
            // Links are distances from the current header, and 0 ends the chain.
            if (next == 0)
                return true;
            fast += next;
        }
        // Needs no check, because the fast walker has already passed every header the slow one
        // reaches.
        slow += nextat(base, slow);
        // For two headers linking to each other, the fast walker is back at the first after each
        // round while the slow one alternates, so they meet in the second round.
        if (slow == fast)
            return false;
    }
}

// Takes over the block: on success the caller gets its data pointer, on failure the block is freed
// here and null returned.
ShapeFile *acceptfile(MemBlock *block) {
    if (!block)
        return nullptr;
    if (shapefilecheck(block->data, size_t(block->requested)))
        return static_cast<ShapeFile *>(block->data);
    freeblock(block);
    return nullptr;
}

}  // namespace

// --- formats ---------------------------------------------------------------

int32_t shapebits(uint8_t format) {
    // The top bit of the code is ignored, so a format has the same depth with or without it.
    switch (format & 0x7F) {
    case kShape1:
    case kShapePad1: return 1;
    case kShape4:
    case kShapePad4: return 4;
    case kShape8:
    case kShapePad8: return 8;
    // Reported as 15 although each pixel occupies 16 bits, so code computing row sizes has to
    // round it up, as shapepitch and convertshape do.
    case kShape1555:
    case kShapePad15:
    case kPal1555: return 15;
    case kShape565:
    case kShape4444:
    case kPal565: return 16;
    case kShape24:
    case kShapePad24:
    case kPal666:
    case kPal24: return 24;
    case kShape8888:
    case kPal8888:
    case kPal565A:
    case kPal2E: return 32;
    default: return 0;  // 0x23 and 0x7C count no bits
    }
}

// Compares the whole code, without the 0x7F mask used by shapebits and formatindex.
bool ispaletteformat(uint8_t format) {
    return std::find(std::begin(kPaletteCodes), std::end(kPaletteCodes), format) != std::end(kPaletteCodes);
}

int32_t paletteentrybytes(uint8_t format) {
    switch (format) {
    case kPal666:
    case kPal24: return 3;
    case kPal15Swapped:
    case kPal565:
    case kPal1555: return 2;
    case kPal8888:
    case kPal565A:
    case kPal2E: return 4;
    default: return 0;
    }
}

// The numbers are the row and column positions in kCells, so the two must change together. Padded
// 4-, 8- and 24-bit formats share an index with the plain ones, since only their row length
// differs and shapepitch accounts for that.
int32_t formatindex(uint8_t format) {
    switch (format & 0x7F) {
    case kShape4:
    case kShapePad4: return 0;
    case kShape8:
    case kShapePad8: return 1;
    case kShape1555: return 2;
    case kShape565: return 3;
    case kShape24:
    case kShapePad24: return 4;
    case kShape8888: return 5;
    case kShape4444: return 6;
    case kShapePad15: return 7;
    default: return -1;
    }
}

int32_t shapepitch(const ShapeHeader *shape) {
    const uint8_t code = shapeformat(shape) & 0x7F;
    if (code == kShape8)
        return shape->width;
    int32_t bits = shapebits(code);
    if (bits == 15)
        bits = 16;
    const int32_t rowbits = shape->width * bits;
    // This test relies on the padded codes lying between kShapePad4 and kShapePad1. Their rows
    // fill whole 16-bit words: three 24-bit pixels are 72 bits and take 10 bytes instead of 9.
    if (code >= kShapePad4 && code <= kShapePad1)
        return (rowbits + 15) / 16 * 2;
    return (rowbits + 7) / 8;
}

void setshapepos(ShapeHeader *s, int32_t x, int32_t y) {
    // x goes into bits 0-11 and y into bits 16-27, while the four bits above each are preserved.
    // Values wrap to 12 bits, so -1 is stored as 0xFFF.
    s->position = (s->position & 0xF000F000u) | (uint32_t(x) & 0xFFF) | (uint32_t(y) & 0xFFF) << 16;
}

// Position of the highest set bit, with negative numbers complemented first. Both 0 and -1 have no
// bit to find and give 63.
int32_t highbit(int32_t x) {
    uint32_t v = uint32_t(x < 0 ? ~x : x);
    if (v == 0)
        return 63;
    int32_t bit = 0;
    // Halving search: 40 shifts down by 4 to 2, then by 1 to 1, giving bit 5.
    for (int32_t step = 16; step > 0; step /= 2)
        if (v >> step) {
            v >>= step;
            bit += step;
        }
    return bit;
}

// --- files and directory ---------------------------------------------------

bool shapefilecheck(const void *data, size_t len) {
    const uint8_t *base = bytes(data);
    // The fixed part before the directory entries is 16 bytes, so count cannot be read from
    // anything shorter.
    if (!base || len < 16)
        return false;
    const auto *file = static_cast<const ShapeFile *>(data);
    // Computed in 64 bits so that a huge count cannot wrap round and pass.
    if (file->count < 0 || 16 + uint64_t(file->count) * sizeof(ShapeEntry) > len)
        return false;
    // Walks the attachments of every entry once at load time, so shapebyindex and findattachment
    // can follow offsets without knowing the file's length.
    for (int32_t i = 0; i < file->count; ++i)
        if (!chainsound(base, len, file->entries[i].offset))
            return false;
    return true;
}

size_t shapefilelength(const ShapeFile *file) {
    const MemBlock *block = file ? findblockcontaining(file) : nullptr;
    if (!block)
        return 0;
    // Measured from file to the end of the requested size, so a file that starts inside a larger
    // block counts only what follows it.
    return size_t(bytes(block->data) + block->requested - bytes(file));
}

ShapeFile *loadshapes(const char *name, uint32_t flags) {
    if (!name)
        return nullptr;
    // Room for 127 characters of name, the four of the extension and the final zero. Longer names
    // are cut at 127.
    char path[128 + 4];
    const size_t n = strnlen(name, 127);
    std::memcpy(path, name, n);
    path[n] = 0;
    if (!hasextension(path, n))
        std::memcpy(path + n, ".fsh", 5);
    // The loader takes back a block still held under the name before it
    // reads the file.
    return acceptfile(loadfileunpackblock(path, flags));
}

ShapeFile *loadshapeschecked(const char *name, uint32_t flags) { return loadshapes(name, flags); }

int32_t shapecount(const ShapeFile *file) { return file ? file->count : 0; }

// Offsets count from the start of the file. Only the index is checked here; the offset is used as
// shapefilecheck accepted it.
ShapeHeader *shapebyindex(const ShapeFile *file, int32_t index) {
    if (!file || index < 0 || index >= file->count)
        return nullptr;
    return reinterpret_cast<ShapeHeader *>(const_cast<uint8_t *>(bytes(file)) + file->entries[index].offset);
}

ShapeHeader *lookupshape(const ShapeFile *file, const void *name) {
    if (!file || !name)
        return nullptr;
    // Four bytes are read whatever the name's length, so a shorter name needs padding. They are
    // compared as one number, which makes the match exact in case, and the first of several equal
    // entries wins.
    const uint32_t wanted = ld32(bytes(name));
    for (int32_t i = 0; i < file->count; ++i)
        if (file->entries[i].name == wanted)
            return shapebyindex(file, i);
    return nullptr;
}

ShapeHeader *getshape(const ShapeFile *file, const void *name) { return lookupshape(file, name); }

// --- attachments -----------------------------------------------------------

namespace {
ShapeHeader *findattachment(const ShapeHeader *shape, bool (*wanted)(uint8_t)) {
    // The search begins with the shape itself, so passing a palette directly finds that palette. A
    // null shape gives null.
    const ShapeHeader *h = shape;
    while (h) {
        if (wanted(shapeformat(h)))
            return const_cast<ShapeHeader *>(h);
        const int32_t next = shapenext(h);
        h = next ? reinterpret_cast<const ShapeHeader *>(bytes(h) + next) : nullptr;
    }
    return nullptr;
}
bool isrect(uint8_t format) { return format == kShapeRect; }
}  // namespace

ShapeHeader *shapepalette(const ShapeHeader *shape) { return findattachment(shape, ispaletteformat); }

const uint8_t *findshaperect(const ShapeHeader *shape) {
    ShapeHeader *rect = findattachment(shape, isrect);
    // The pointer leads into the attachment itself, so it lasts only as long as the shape file.
    return rect ? bytes(rect) + 8 : nullptr;
}

// --- palettes --------------------------------------------------------------

const uint32_t *shapepalette32(const ShapeHeader *shape, uint32_t *buffer) {
    // The result is not always the buffer: without a convertible palette it is Raster_gPalette and
    // the buffer is untouched, so callers must use the returned pointer.
    const ShapeHeader *pal = shapepalette(shape);
    if (!pal)
        return Raster_gPalette;
    if (wholepalette(pal, kPal8888)) {
        std::memcpy(buffer, paletteentries(pal), 256 * 4);
        return buffer;
    }
    uint32_t colours[256];
    // Starting from the buffer's own colours means a 100-entry palette replaces 0 to 99, clears
    // 255 and leaves 100 to 254 as the caller had them.
    std::memcpy(colours, buffer, sizeof colours);
    if (!palette8888(pal, colours))
        return Raster_gPalette;  // a kind with no conversion: the drawing palette
    std::memcpy(buffer, colours, sizeof colours);
    return buffer;
}

const uint16_t *shapepalette16(const ShapeHeader *shape, uint16_t *buffer) {
    const ShapeHeader *pal = shapepalette(shape);
    if (pal && wholepalette(pal, kPal565)) {
        std::memcpy(buffer, paletteentries(pal), 256 * 2);
        return buffer;
    }
    uint32_t colours[256];
    if (!pal || !palette8888(pal, colours)) {
        // Keyed, so that nearly transparent colours become 0 and opaque black does not. Unlike
        // shapepalette32, this always fills and returns the caller's buffer.
        for (int32_t i = 0; i < 256; ++i)
            buffer[i] = uint16_t(keyed565(Raster_gPalette[i]));
        return buffer;
    }
    const uint8_t *e = paletteentries(pal);
    const uint8_t code = shapeformat(pal);
    buffer[255] = 0;
    for (int32_t i = 0; i < paletteused(pal); ++i) {
        uint32_t v;
        switch (code) {
        // 16-bit colours are taken directly from the attachment instead of from the widened copy,
        // so they skip the keyed rule and a stored 0 remains 0.
        case kPal565: v = ld16(e + 2 * i); break;
        case kPal565A: v = ld32(e + 4 * i) & 0xFFFF; break;
        case kPal1555: v = from1555to565(ld16(e + 2 * i)); break;
        case kPal15Swapped: v = from1555to565(swap1555(ld16(e + 2 * i))); break;
        // Reached by the 24- and 32-bit kinds, where an entry with alpha below 64, including the
        // cleared 255 of the kinds without alpha, becomes the key 0.
        default: v = keyed565(colours[i]); break;
        }
        buffer[i] = uint16_t(v);
    }
    return buffer;
}

const uint32_t *shapepalette565a(const ShapeHeader *shape, uint32_t *buffer) {
    const ShapeHeader *pal = shapepalette(shape);
    if (pal && wholepalette(pal, kPal565A)) {
        std::memcpy(buffer, paletteentries(pal), 256 * 4);
        return buffer;
    }
    uint32_t colours[256];
    if (!pal || !palette8888(pal, colours)) {
        for (int32_t i = 0; i < 256; ++i)
            buffer[i] = (Raster_gPalette[i] & 0xFF000000u) | colour565(Raster_gPalette[i]);
        return buffer;
    }
    const uint8_t *e = paletteentries(pal);
    buffer[255] = 0;
    // Entries already in this form are copied as stored; the others keep their 8-bit alpha on top
    // of a colour reduced to 5-6-5.
    for (int32_t i = 0; i < paletteused(pal); ++i)
        buffer[i] = shapeformat(pal) == kPal565A ? ld32(e + 4 * i) : (colours[i] & 0xFF000000u) | colour565(colours[i]);
    return buffer;
}

// --- conversion ------------------------------------------------------------

RowConverter getrowconverter(const ShapeHeader *shape, uint8_t target, int32_t keyed) {
    if (!shape)
        return nullptr;
    const Cell *cell = cellfor(shapeformat(shape), target);
    // Only conversions done in one step have a row converter. 24-bit to 5-6-5 goes by way of
    // 8-8-8-8, so it gives null here and needs convertshape.
    if (!cell || cell->produced != target)
        return nullptr;
    const int32_t sourcebits = shapebits(shapeformat(shape));
    // The returned converter depends on these shared tables, so its rows should be converted
    // before another shape's palette is prepared.
    if (sourcebits <= 8 && shapebits(target) > 8)
        preparepalettes(shape, sourcebits, target, keyed);
    return keyed ? cell->keyed : cell->plain;
}

ShapeHeader *convertshape(const ShapeHeader *shape, uint8_t target, int32_t keyed) {
    if (!shape)
        return nullptr;
    const ShapeHeader *current = shape;
    ShapeHeader *made = nullptr;  // the latest block of ours, freed once passed on
    // Each pass applies one cell and feeds its result to the next. 4-4-4-4 to 4-bit takes four:
    // 8-8-8-8, 5-6-5, 8-bit, then 4-bit.
    for (int32_t step = 0; step < 10; ++step) {
        const Cell *cell = cellfor(shapeformat(current), target);
        if (!cell) {
            freemem(made);
            return nullptr;
        }
        const uint8_t produced = cell->produced;
        const int32_t frombits = shapebits(shapeformat(current));
        const int32_t tobits = shapebits(produced);
        // Colours come from the original shape, because intermediate blocks carry no attachments:
        // 4-bit to 24-bit first unpacks to 8-bit, and the second step still needs the first
        // shape's palette.
        if (frombits <= 8 && tobits > 8)
            preparepalettes(shape, frombits, produced, keyed);

        const int32_t width = current->width, height = current->height;
        // Must agree with shapepitch, which measures this same block when it becomes the source of
        // the next step.
        const int32_t pitch = (width * (tobits == 15 ? 16 : tobits) + 7) / 8;
        // Header, rows and the four closing bytes. The sum is 64-bit because the largest
        // dimensions exceed 32 bits, and a size above INT32_MAX is treated like a failed
        // allocation.
        const int64_t size = int64_t(sizeof(ShapeHeader)) + int64_t(pitch) * height + 4;
        char name[16];
        std::snprintf(name, sizeof name, "%dto%d", frombits, tobits);
        DEBUG_SOURCE();
        auto *block =
            size <= INT32_MAX ? static_cast<uint8_t *>(allocmem(name, int32_t(size), Mem_gAllocFlags)) : nullptr;
        if (!block) {
            freemem(made);
            return nullptr;
        }
        auto *out = reinterpret_cast<ShapeHeader *>(block);
        out->code = produced;
        out->width = uint16_t(width);
        out->height = uint16_t(height);
        out->xcentre = current->xcentre;
        out->ycentre = current->ycentre;
        // Keeps the two 12-bit coordinates and clears the flag bits beside them.
        out->position = current->position & 0x0FFF0FFFu;

        const RowConverter convert = keyed ? cell->keyed : cell->plain;
        const uint8_t *src = bytes(current) + sizeof(ShapeHeader);
        uint8_t *dst = block + sizeof(ShapeHeader);
        const int32_t srcpitch = shapepitch(current);
        // Source and destination advance by their own row lengths, since the source may be padded.
        // The loop leaves dst just past the last row, where the closing bytes belong.
        for (int32_t y = 0; y < height; ++y, src += srcpitch, dst += pitch)
            convert(src, dst, width);
        std::memcpy(dst, "CSHP", 4);  // big-endian 0x43534850

        // The previous intermediate block can go only now, because current pointed into it while
        // the rows were read. The caller's shape is never freed.
        freemem(made);
        made = out;
        current = out;
        // Tested after a step has run, so a shape already in the target format is still copied.
        // The caller therefore gets a new block, which it must free.
        if (produced == target)
            break;
    }
    return made;
}
