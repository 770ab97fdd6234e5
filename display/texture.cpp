// Textures: shape conversion into device textures, the header ring, the
// track texture set and the swap pages.
#include "texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "builders.h"
#include "core/core.h"
#include "hw3d.h"
#include "race/race.h"

// Turns shape art into device textures and records that describe them. Texture_Load finds a shape,
// keeps a copy of its header, and either uploads it through a temporary buffer or, for certain
// names in the race art, converts it into one of two memory pages that share a single device
// texture. Both ways go through convert, whose output depends on switches that must be set before
// loading. Texture_gRaceArt has to be set before Texture_LoadTrack, or the track's line, shadow,
// skid and shine records stay empty. The copy functions at the end turn or mirror a record by
// permuting its corners, without touching texels.
const ShapeFile *Texture_gRaceArt = nullptr;

namespace {

constexpr uint8_t kKeyIndex = 255;
constexpr uint32_t kKey565 = 0x07C0;
constexpr uint32_t kKey8888Green = 0xFF00F800u;
constexpr uint32_t kKey8888GreenAlt = 0xFF00FB00u;
constexpr uint16_t kOpaqueBlack4444 = 0xF000;
constexpr uint16_t kOpaque1555 = 0x8000;
// The shine texture "chr1" instead of "chr0": bit 1 of the option flags'
// second byte.
constexpr uint32_t kOptionShineAlt = 0x200;

struct Switches {
    const uint8_t *palette = nullptr;  // 256 x {blue, green, red, x}
    int32_t keepPalettised = 0;
    int32_t large = 0;
    int32_t forcedSide = 0;
};
Switches switches;

ShapeHeader headerRing[kTextureHeaderSlots];
int32_t headerCursor = 0;

// Both pages stay in memory and take turns in the one shared texture, so a record pointing at it
// shows whichever page was downloaded last.
struct SwapPages {
    uint8_t *buffers[2] = {nullptr, nullptr};
    Hw3dTexture *shared = nullptr;
};
SwapPages swapPages;

struct TrackSet {
    TextureRecord lines[kTrackLineTextures];
    TextureRecord shadow;
    TextureRecord skids[kTrackSkidTextures];
    TextureRecord shine;
};
TrackSet trackSet;

// Corners 0, 1, 2, 3 are the unturned order that reorder permutes later.
constexpr TextureRecord kEmptyRecord = {nullptr, {0, 1, 2, 3}, nullptr, 0};

// What a conversion wrote into the texel buffer.
struct Conversion {
    bool ok = false;
    int32_t format = kHw3dTexArgb1555;
    int32_t keyed = 0;
};

// Nearest-neighbour source columns and rows of a side: the column grows by
// width / side per texel from 0, the row is trunc(j x height / side).
struct Resample {
    int32_t cols[kSwapPageSide];
    int32_t rows[kSwapPageSide];
    // A 48-wide shape at side 32 steps by 1.5 and takes columns 0, 1, 3, 4, 6 and so on; the
    // clamps keep rounding from reaching past the last column or row. The side must not exceed
    // kSwapPageSide, the length of both arrays, which convert checks first.
    Resample(int32_t width, int32_t height, int32_t side) {
        const float stepX = static_cast<float>(width) / static_cast<float>(side);
        const float stepY = static_cast<float>(height) / static_cast<float>(side);
        float f = 0.0f;
        for (int32_t i = 0; i < side; ++i) {
            cols[i] = std::min(static_cast<int32_t>(f), width - 1);
            rows[i] = std::min(static_cast<int32_t>(static_cast<float>(i) * stepY), height - 1);
            f += stepX;
        }
    }
};

// The pixels directly follow the header, so this works on a shape in its file but not on a header
// copied into the ring, which has no pixels behind it.
const uint8_t *pixelsOf(const ShapeHeader *shape) { return reinterpret_cast<const uint8_t *>(shape + 1); }

// Reading byte by byte, low byte first, puts no alignment demand on the pixel pointer.
uint32_t load16(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t load32(const uint8_t *p) { return load16(p) | load16(p + 2) << 16; }
void store16(uint8_t *texels, int32_t i, uint32_t v) {
    texels[2 * i] = static_cast<uint8_t>(v);
    texels[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}

// An entry of blue 0, green 128, red 255 gives 0x8000 | 31 << 10 | 16 << 5 = 0xFE00.
uint32_t paletteTo1555(const uint8_t *palette, uint8_t index) {
    const uint8_t *e = palette + 4 * index;
    return kOpaque1555 | uint32_t(e[2] >> 3) << 10 | uint32_t(e[1] >> 3) << 5 | uint32_t(e[0] >> 3);
}

// Green loses its lowest bit, going from six bits to five: 0x07E0 becomes 0x83E0.
uint32_t rgb565To1555(uint32_t v) { return kOpaque1555 | (v >> 11 & 31) << 10 | (v >> 6 & 31) << 5 | (v & 31); }

// A 32-bit texel (0xAARRGGBB) as ARGB 4:4:4:4, or in a swap page as 1:5:5:5;
// the key greens become transparent.
uint32_t argbTexel(uint32_t c, bool page, int32_t &keyed) {
    // The keys match only with full alpha and exact colour. The keyed flag is set here but not
    // cleared, so it gathers the result over a whole shape.
    if (c == kKey8888Green || c == kKey8888GreenAlt) {
        keyed = 1;
        return 0;
    }
    if (page) {
        // An all-zero texel means opaque black, so it has to be caught before the alpha test,
        // which would make it transparent.
        if (c == 0)
            return kOpaque1555;
        if ((c >> 24) < 0x80) {
            keyed = 1;
            return 0;
        }
        return kOpaque1555 | (c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31);
    }
    if (c == 0)
        return kOpaqueBlack4444;
    // The top four bits of each channel are kept: 0x80FF4020 becomes 0x8F42. In a page the same
    // texel has just enough alpha to be opaque and becomes 0xFD04.
    return (c >> 28) << 12 | (c >> 20 & 15) << 8 | (c >> 12 & 15) << 4 | (c >> 4 & 15);
}

bool sixteenBit(uint8_t format) {
    const int32_t bits = shapebits(format);
    return (bits == 15 || bits == 16) && !ispaletteformat(format);
}

// Converts a shape into side x side texels. 32-bit shapes that fit the side
// are copied texel for texel with transparent padding; every other shape,
// and a 32-bit one larger than the side, is resampled to the side. Shapes
// without pixels, of no size or of a pixel size the card has no form for
// are refused.
Conversion convert(const ShapeHeader *shape, int32_t side, bool page, uint8_t *texels) {
    Conversion c;
    const uint8_t format = shapeformat(shape);
    const int32_t w = shape->width, h = shape->height;
    // The side limit protects the Resample arrays; the result returned here still has ok false.
    if (w <= 0 || h <= 0 || side <= 0 || side > kSwapPageSide)
        return c;
    const uint8_t *pixels = pixelsOf(shape);
    const int32_t pitch = shapepitch(shape);
    const int32_t n = side * side;
    // Palettised output takes one byte per texel, the other forms two. Pages are excluded because
    // their shared texture is 1:5:5:5.
    if (format == kShape8 && switches.keepPalettised && !page) {
        const Resample r(w, h, side);
        c.format = kHw3dTexPalettised;
        for (int32_t j = 0; j < side; ++j)
            for (int32_t i = 0; i < side; ++i) {
                const uint8_t index = pixels[r.rows[j] * pitch + r.cols[i]];
                c.keyed |= index == kKeyIndex;
                texels[j * side + i] = index;
            }
    } else if (format == kShape8) {
        // Without a palette the zeroed texels stay, and the conversion still succeeds with a fully
        // transparent result.
        std::memset(texels, 0, size_t(n) * 2);
        if (switches.palette) {
            const Resample r(w, h, side);
            for (int32_t j = 0; j < side; ++j)
                for (int32_t i = 0; i < side; ++i) {
                    const uint8_t index = pixels[r.rows[j] * pitch + r.cols[i]];
                    const bool key = index == kKeyIndex;
                    c.keyed |= key;
                    store16(texels, j * side + i, key ? 0 : paletteTo1555(switches.palette, index));
                }
        }
    } else if (format == kShape8888) {
        c.format = page ? kHw3dTexArgb1555 : kHw3dTexArgb4444;
        // At side 32, a shape 32 wide and 20 high is copied and leaves 12 transparent rows, so it
        // counts as keyed even without a key texel. One 40 wide and 20 high is stretched to the
        // full square instead.
        if (w <= side && h <= side) {
            std::memset(texels, 0, size_t(n) * 2);
            c.keyed = w < side || h < side;
            for (int32_t j = 0; j < h; ++j)
                for (int32_t i = 0; i < w; ++i)
                    store16(texels, j * side + i, argbTexel(load32(pixels + j * pitch + 4 * i), page, c.keyed));
        } else {
            const Resample r(w, h, side);
            for (int32_t j = 0; j < side; ++j)
                for (int32_t i = 0; i < side; ++i)
                    store16(texels, j * side + i,
                            argbTexel(load32(pixels + r.rows[j] * pitch + 4 * r.cols[i]), page, c.keyed));
        }
    } else if (sixteenBit(format)) {
        const Resample r(w, h, side);
        for (int32_t j = 0; j < side; ++j)
            for (int32_t i = 0; i < side; ++i) {
                const uint32_t v = load16(pixels + r.rows[j] * pitch + 2 * r.cols[i]);
                const bool key = v == kKey565;
                c.keyed |= key;
                store16(texels, j * side + i, key ? 0 : rgb565To1555(v));
            }
    } else {
        return c;
    }
    c.ok = true;
    return c;
}

// A conversion block; running out of memory is fatal.
uint8_t *allocBuffer(const char *tag) {
    DEBUG_SOURCE();
    auto *buffer = static_cast<uint8_t *>(allocmem(tag, kTextureBufferSize, 0));
    if (!buffer)
        FATALERROR("Texture: cannot allocate %s\n", tag);
    return buffer;
}

// The buffer's own header: the card format and the side.
void writeBufferHeader(uint8_t *buffer, int32_t format, int32_t side) {
    ShapeHeader header{};
    header.code = static_cast<uint32_t>(format);
    header.width = header.height = static_cast<uint16_t>(side);
    std::memcpy(buffer, &header, sizeof header);
}

// Only the first four characters are compared, without looking for a terminator, so the name must
// have four readable bytes. A three-letter part can start at position 0 or 1: "paz" is found in
// "paz1" and in "xpaz".
bool nameHolds(const void *name, const char *part) {
    const auto *c = static_cast<const char *>(name);
    const size_t length = std::strlen(part);
    for (size_t at = 0; at + length <= 4; ++at)
        if (std::memcmp(c + at, part, length) == 0)
            return true;
    return false;
}

// Only the header is copied. The slot is reused after kTextureHeaderSlots further loads, and a
// record still pointing to it then sees another shape's header.
const ShapeHeader *copyIntoRing(const ShapeHeader *shape) {
    ShapeHeader *slot = &headerRing[headerCursor];
    headerCursor = (headerCursor + 1) % kTextureHeaderSlots;
    std::memcpy(static_cast<void *>(slot), shape, sizeof *slot);
    return slot;
}

// A shape of the race's art file; without the file the record stays empty
// (a null file would make the name stand for a shape).
void loadFromRaceArt(const char *name, TextureRecord *record) {
    if (Texture_gRaceArt)
        Texture_Load(Texture_gRaceArt, name, record);
    else
        *record = kEmptyRecord;
}

// The shape named by a three-letter prefix and a digit ("lin0").
void loadNamed(const char *prefix, int32_t n, TextureRecord *record) {
    char name[8];
    std::snprintf(name, sizeof name, "%s%d", prefix, n);
    loadFromRaceArt(name, record);
}

// New corner k is the source's corner order[k]. The work is done on a copy, so source and
// destination may be the same record.
void reorder(const TextureRecord *source, const int32_t (&order)[4], TextureRecord *destination) {
    TextureRecord copy = *source;
    for (int k = 0; k < 4; ++k)
        copy.corners[k] = source->corners[order[k]];
    *destination = copy;
}

}  // namespace

// Only the pointer is kept, so the palette must stay valid for as long as 8-bit shapes are
// converted with it.
void Texture_SetPalette(const void *palette) { switches.palette = static_cast<const uint8_t *>(palette); }
const void *Texture_GetPalette() { return switches.palette; }
void Texture_SetKeepPalettised(int32_t on) { switches.keepPalettised = on; }
void Texture_SetLargeTextures(int32_t on) { switches.large = on; }
void Texture_SetForcedSide(int32_t side) { switches.forcedSide = side; }

// A forced side wins over the width, capped at the page side. Otherwise the width is rounded down
// to a power of two: 100 gives 64 with large textures on and 32 without, 20 gives 16, and 1 is
// raised to 2. The height plays no part, so convert has to fit it to the same side.
int32_t Texture_Side(int32_t width) {
    if (switches.forcedSide > 0)
        return std::min(switches.forcedSide, kSwapPageSide);
    if (switches.large) {
        if (width >= 128)
            return 128;
        if (width >= 64)
            return 64;
    }
    for (int32_t side = 32; side > 2; side /= 2)
        if (width >= side)
            return side;
    return 2;
}

Hw3dTexture *Texture_Upload(const ShapeHeader *shape, int32_t *keyed) {
    *keyed = 0;
    int32_t side = Texture_Side(shape->width);
    // The cap applies only to shapes that convert will leave palettised, so this condition has to
    // agree with the one there.
    if (shapeformat(shape) == kShape8 && switches.keepPalettised)
        side = std::min(side, kTexturePalettisedMaxSide);
    uint8_t *buffer = allocBuffer("glideShape");
    const Conversion c = convert(shape, side, false, buffer + kTextureBufferHeader);
    Hw3dTexture *texture = nullptr;
    // A refused shape returns null with *keyed still 0; a failed texture allocation also returns
    // null but reports the key found.
    if (c.ok) {
        writeBufferHeader(buffer, c.format, side);
        texture = hw3dtexalloc(side, side, c.format, 0, 0);
        if (texture)
            hw3dtexdownload(texture, buffer + kTextureBufferHeader, nullptr);
        *keyed = c.keyed;
    }
    freemem(buffer);
    return texture;
}

void Texture_Load(const ShapeFile *file, const void *nameOrShape, TextureRecord *record) {
    *record = kEmptyRecord;
    const ShapeHeader *shape = file ? getshape(file, nameOrShape) : static_cast<const ShapeHeader *>(nameOrShape);
    if (!shape)
        return;
    record->shape = copyIntoRing(shape);
    int32_t page = -1;
    // The file test comes first because without a file nameOrShape is a shape, not a name. Names
    // are matched only in the race's art; "paz" is tested before "tpg".
    if (file && file == Texture_gRaceArt)
        page = nameHolds(nameOrShape, "paz") ? kSwapPagePause : nameHolds(nameOrShape, "tpg") ? kSwapPageHud : -1;
    if (page >= 0) {
        record->texture = Texture_LoadSwapPage(shape, page);
        // Page art is marked keyed whatever the conversion found.
        record->keyed = 1;
        return;
    }
    record->texture = Texture_Upload(shape, &record->keyed);
}

void Texture_LoadShape(ShapeHeader *shape, TextureRecord *record) { Texture_Load(nullptr, shape, record); }

void Texture_AllocSwapPages() {
    // Buffers that already exist keep their contents; a new one is zeroed, which reads as
    // transparent in 1:5:5:5.
    for (uint8_t *&buffer : swapPages.buffers)
        if (!buffer) {
            buffer = allocBuffer("swapShape");
            std::memset(buffer, 0, kTextureBufferSize);
        }
    swapPages.shared = hw3dtexalloc(kSwapPageSide, kSwapPageSide, kHw3dTexArgb1555, 0, 0);
}

void Texture_FreeSwapPages() {
    for (uint8_t *&buffer : swapPages.buffers) {
        if (buffer)
            freemem(buffer);
        buffer = nullptr;
    }
    swapPages.shared = nullptr;
}

Hw3dTexture *Texture_LoadSwapPage(const ShapeHeader *shape, int32_t page) {
    // The page number indexes the buffers, so other values are turned away first.
    if (page != kSwapPageHud && page != kSwapPagePause)
        return nullptr;
    uint8_t *buffer = swapPages.buffers[page];
    if (!buffer)
        return nullptr;
    // The page is the shared texture's size whatever side the caller forced.
    const Conversion c = convert(shape, kSwapPageSide, true, buffer + kTextureBufferHeader);
    // Clearing the texels keeps a refused shape from leaving the previous art in the page; the
    // shared texture is still returned.
    if (!c.ok)
        std::memset(buffer + kTextureBufferHeader, 0, kTextureBufferSize - kTextureBufferHeader);
    writeBufferHeader(buffer, kHw3dTexArgb1555, kSwapPageSide);
    // The HUD page goes to the device at once. The pause page waits in memory until
    // Platform_ShowPauseArt, since downloading it would replace the HUD in the shared texture.
    if (page == kSwapPageHud)
        Texture_UploadSwapPage(kSwapPageHud);
    return swapPages.shared;
}

void Texture_UploadSwapPage(int32_t page) {
    if (page != kSwapPageHud && page != kSwapPagePause)
        return;
    if (swapPages.buffers[page] && swapPages.shared)
        hw3dtexdownload(swapPages.shared, swapPages.buffers[page] + kTextureBufferHeader, nullptr);
}

// This overwrites the HUD in the shared texture, and Platform_ShowHudPage brings it back from its
// buffer without a new conversion.
void Platform_ShowPauseArt() { Texture_UploadSwapPage(kSwapPagePause); }
void Platform_ShowHudPage() { Texture_UploadSwapPage(kSwapPageHud); }

void Texture_LoadTrack() {
    TrackSet &t = trackSet;
    for (int32_t i = 0; i < kTrackLineTextures; ++i) {
        loadNamed("lin", i, &t.lines[i]);
        // Set after the load, which resets the record, so lines count as keyed even when no key
        // texel was found.
        t.lines[i].keyed = 1;
    }
    loadFromRaceArt("shad", &t.shadow);
    for (int32_t i = 0; i < kTrackSkidTextures; ++i)
        loadNamed("skd", i, &t.skids[i]);
    loadFromRaceArt((GameSetup_gData.optionBits & kOptionShineAlt) ? "chr1" : "chr0", &t.shine);
    RaceView_gBuilders.loadParticleTextures();
    Texture_AllocSwapPages();
}

const TextureRecord *Texture_ShadowRecord() { return &trackSet.shadow; }
const TextureRecord *Texture_ShineRecord() { return &trackSet.shine; }
// An index outside the set gives null, so callers with unchecked numbers have to test the result.
const TextureRecord *Texture_LineRecord(int32_t n) {
    return n >= 0 && n < kTrackLineTextures ? &trackSet.lines[n] : nullptr;
}
const TextureRecord *Texture_SkidRecord(int32_t n) {
    return n >= 0 && n < kTrackSkidTextures ? &trackSet.skids[n] : nullptr;
}

void Texture_CopyRecord(const TextureRecord *source, TextureRecord *destination) { *destination = *source; }

void Texture_CopyOriented(const TextureRecord *source, int32_t orientation, TextureRecord *destination) {
    // The quarter turns take their other order when the first two corners
    // are already swapped (a mirrored record), so they keep turning one way.
    static constexpr int32_t kOrders[5][2][4] = {
        {{1, 0, 3, 2}, {1, 0, 3, 2}}, {{3, 2, 1, 0}, {3, 2, 1, 0}}, {{3, 0, 1, 2}, {1, 2, 3, 0}},
        {{2, 3, 0, 1}, {2, 3, 0, 1}}, {{1, 2, 3, 0}, {3, 0, 1, 2}},
    };
    if (orientation < 0 || orientation > 4) {
        *destination = *source;
        return;
    }
    // Orientation 2 turns corners 0, 1, 2, 3 into 3, 0, 1, 2. The mirrored corners 1, 0, 3, 2 have
    // the second below the first, so the other order 1, 2, 3, 0 is used and gives 0, 3, 2, 1.
    // Other orientation values copy the record unchanged.
    reorder(source, kOrders[orientation][source->corners[1] >= source->corners[0] ? 0 : 1], destination);
}

void Texture_CopyOrientedAlt(const TextureRecord *source, int32_t orientation, TextureRecord *destination) {
    // Compared with Texture_CopyOriented, orientations 0 and 1 trade places, and the quarter turns
    // 2 and 4 use one fixed order without looking at whether the record is mirrored.
    static constexpr int32_t kOrders[5][4] = {{3, 2, 1, 0}, {1, 0, 3, 2}, {3, 0, 1, 2}, {2, 3, 0, 1}, {1, 2, 3, 0}};
    if (orientation < 0 || orientation > 4) {
        *destination = *source;
        return;
    }
    reorder(source, kOrders[orientation], destination);
}
