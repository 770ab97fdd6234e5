// 2D raster library: surfaces, offset tables, the current target, colours,
// pixels and lines.
#include "raster.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "debug.h"
#include "display/display.h"
#include "dispobj.h"
#include "file.h"
#include "memory.h"
#include "platform/platform.h"

int32_t Raster_gScreenWidth = 640;
int32_t Raster_gScreenHeight = 480;
int32_t Raster_gScreenDepth = 16;
// setscreensize only tests this for nonzero, while uploadpalette wants exactly kScreenPalettised
// before it passes colours on.
int32_t Raster_gScreenOpen = 0;

WIND Raster_gFrontWindow;
WIND Raster_gBackWindow;
// The copy shares the row and column tables of the record it came from without a use count of its
// own, so that record's tables must outlive the selection.
WIND Raster_gWindow;
WIND *Raster_gScratchWindow = nullptr;

uint32_t Raster_gPalette[256];
uint8_t Raster_gColourUsed[256] = {
#define RASTER_USED16 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    RASTER_USED16,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    0,
    0,
#undef RASTER_USED16
};
uint8_t *Raster_gInverseTable = nullptr;
// Goes up with each uploadpalette call, even when no palettised screen is open and nothing is sent
// to the display.
int32_t Raster_gPaletteChanges = 0;

namespace {

// The screen state of a palettised display.
constexpr int32_t kScreenPalettised = 7;

// The "rowtbl" pool: spans of {entry count, use count, entries}, and the
// memory manager's release count when it was made.
int32_t *rowPool = nullptr;
// A pool is valid only while memoryreleases() still returns this number.
uint32_t rowPoolReleases = 0;

// The pool, forgotten once it went with its memory manager (tools and tests
// restart it): its words are no longer ours, even where a new arena happens
// to have a block at the same address.
int32_t *livepool() {
    if (rowPool && rowPoolReleases != memoryreleases())
        rowPool = nullptr;
    return rowPool;
}

// Offsets of a bitmap's parts inside its block.
constexpr size_t kBitmapHeaderAt = sizeof(WIND);
static_assert(kBitmapHeaderAt % 8 == 0, "the header and rows stay aligned behind the record");
constexpr size_t kBitmapPixelsAt = kBitmapHeaderAt + sizeof(ShapeHeader);

// The product is formed in 64 bits so that a large step cannot overflow before the shift. A 4-bit
// column table has step 4 and shift 3: columns 2 and 3 give 8 >> 3 and 12 >> 3, both byte 1.
int32_t tableentry(int32_t base, int32_t step, int32_t shift, int32_t i) {
    return int32_t((int64_t(base) + int64_t(i) * step) >> shift);
}

// Whether the span's first count entries follow the rule. The first two
// entries alone do not tell tables apart: a 1-bit and a 4-bit column table
// both start 0, 0.
bool spanholds(const int32_t *entries, int32_t base, int32_t step, int32_t shift, int32_t count) {
    // A count of 0 fits every span, so an empty table simply shares the first used span found.
    for (int32_t i = 0; i < count; ++i)
        if (entries[i] != tableentry(base, step, shift, i))
            return false;
    return true;
}

// Makes the whole pool one free span. Its two header words are not counted as entries, hence 14336
// - 2 = 14334.
void resetpool() {
    rowPool[0] = Raster_gRowPoolSize - 2;
    rowPool[1] = 0;
}

bool poolinuse() {
    // Spans lie end to end without gaps, so adding the entry count plus the two header words lands
    // on the next header and finally on the pool size.
    for (int32_t at = 0; at < Raster_gRowPoolSize; at += rowPool[at] + 2)
        if (rowPool[at + 1] != 0)
            return true;
    return false;
}

// Rows are rounded up to whole bytes and not padded further: 5 pixels of 4 bits are 20 bits, which
// take 3 bytes.
int32_t pitchof(int32_t width, int32_t depth) { return int32_t((int64_t(width) * depthbits(depth) + 7) / 8); }

// Each edge is limited on its own, and x1 and y1 may equal the size because the rectangle is
// half-open. A reversed rectangle stays reversed, and insideclip then accepts no pixel.
void clampclip(WIND &w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    auto clamp = [](int32_t v, int32_t limit) { return v < 0 ? 0 : v > limit ? limit : v; };
    w.x0 = clamp(x0, w.width);
    w.y0 = clamp(y0, w.height);
    w.x1 = clamp(x1, w.width);
    w.y1 = clamp(y1, w.height);
}

bool insideclip(const WIND &w, int32_t x, int32_t y) { return x >= w.x0 && x < w.x1 && y >= w.y0 && y < w.y1; }

// Does no range check: x and y index the tables directly, so callers test insideclip first, whose
// rectangle is kept within the surface's size.
uint8_t *pixelat(const WIND &w, int32_t x, int32_t y) { return w.pixels + w.rows[y] + w.columns[x]; }

// The pointers are cleared so that a second release of the same record does not lower the use
// count of a table that others share.
void releasetables(WIND *w) {
    freerowtable(w->rows);
    freerowtable(w->columns);
    w->rows = nullptr;
    w->columns = nullptr;
}

// Depth 0 stands for the screen depth, and that for 8 when it is unset.
int32_t orscreendepth(int32_t depth) {
    if (depth)
        return depth;
    return Raster_gScreenDepth ? Raster_gScreenDepth : 8;
}

// A cleared record of a whole-surface target, without tables.
void fillrecord(WIND *w, int32_t width, int32_t height, int32_t depth, uint8_t buffer, void *pixels, int32_t pitch) {
    // Clearing also sets the clip's origin to 0 and the surface and tables to null, so callers set
    // those fields only after this call.
    std::memset(w, 0, sizeof *w);
    w->tag = kWindTag;
    w->width = width;
    w->height = height;
    w->x1 = width;
    w->y1 = height;
    w->depth = uint8_t(depth);
    w->format = depthtoformat(depth);
    w->buffer = buffer;
    w->pixels = static_cast<uint8_t *>(pixels);
    w->pitch = pitch;
}

// Takes both tables or neither. Pitch and depth are read from the record, so fillrecord has to run
// first. The column step is in bits, and the shift by 3 turns it into bytes.
bool taketables(WIND *w, int32_t rowbase, int32_t height, int32_t width) {
    w->rows = getrowtable(rowbase, w->pitch, 0, height);
    w->columns = getrowtable(0, depthbits(w->depth), 3, width);
    if (w->rows && w->columns)
        return true;
    releasetables(w);
    return false;
}

// The frame-buffer lock held for the current target, null when none. At
// most one lock is held, for as long as its buffer stays the current target.
Hw3dLfbLock *heldLock = nullptr;

// Buffer numbers 1 (front) and 2 (back); the device layer locks the buffer
// set last.
Hw3dLfbLock *lockframebuffer(int32_t buffer) {
    hw3dsetbuffer(buffer);
    Hw3dLfbLock *lock = hw3dlfblock();
    // A lock without pixels is handed back and reported as null, so callers have a single failure
    // to test for.
    if (lock && !lock->pixels) {
        hw3dlfbunlock(lock);
        return nullptr;
    }
    return lock;
}

void unlockframebuffer() {
    hw3dlfbunlock(heldLock);
    heldLock = nullptr;
}

}  // namespace

// The 0 for an unknown depth is what makes newwindow refuse it.
uint8_t depthtoformat(int32_t depth) {
    switch (depth) {
    case 1: return kShape1;
    case 4: return kShape4;
    case 8: return kShape8;
    case 15: return kShape1555;
    case 16: return kShape565;
    case 24: return kShape24;
    case 32: return kShape8888;
    default: return 0;
    }
}

int32_t depthbits(int32_t depth) { return depth == 15 ? 16 : depth; }

// Zero arguments mean 640, 480 and 16. The sizes are stored even while the screen is open, but the
// pool is then left as it is. A pool that cannot be allocated leaves getrowtable returning null
// until a later call succeeds.
void setscreensize(int32_t width, int32_t height, int32_t depth) {
    Raster_gScreenWidth = width ? width : 640;
    Raster_gScreenHeight = height ? height : 480;
    Raster_gScreenDepth = depth ? depth : 16;
    if (Raster_gScreenOpen)
        return;
    // A pool lost with the whole memory manager is made again.
    if (!livepool()) {
        DEBUG_SOURCE();
        rowPool = static_cast<int32_t *>(allocmem("rowtbl", Raster_gRowPoolSize * 4, Mem_gAllocFlags));
        if (!rowPool)
            return;
        // Noted together with the new pool, so that livepool can tell when the memory behind it
        // has gone.
        rowPoolReleases = memoryreleases();
        resetpool();
    }
    // Tables that bitmaps still use are kept: forgetting them would hand
    // their words to the next table while the bitmaps still read them.
    if (!poolinuse())
        resetpool();
}

// Finds a used span that already holds the wanted entries and adds a user, or else fills the first
// free span that is large enough. The result is shared, so callers must not write to it, and each
// successful call needs one freerowtable.
int32_t *getrowtable(int32_t base, int32_t step, int32_t shift, int32_t count) {
    if (!livepool() || count < 0 || count > Raster_gRowPoolSize - 2)
        return nullptr;
    int32_t freeat = -1;
    for (int32_t at = 0; at < Raster_gRowPoolSize; at += rowPool[at] + 2) {
        int32_t *span = rowPool + at;
        if (span[1] != 0) {
            // A longer table can serve a shorter request: 320 columns of 16 bits share the table
            // of 640 columns, whose first 320 entries are the same.
            if (span[0] >= count && spanholds(span + 2, base, step, shift, count)) {
                ++span[1];
                return span + 2;
            }
        } else if (freeat < 0 && span[0] >= count) {
            // The walk goes on after the first fit, because a table that can be shared may still
            // lie further along.
            freeat = at;
        }
    }
    if (freeat < 0)
        return nullptr;
    int32_t *span = rowPool + freeat;
    // The remainder is split off only if it has room for its header and at least 6 entries. With
    // 100 free entries, a request for 92 leaves a span of 6, while one for 93 takes all 100.
    if (span[0] >= count + 8) {
        int32_t *rest = span + 2 + count;
        // Worked out from the old length, so this has to come before span[0] is cut to count.
        rest[0] = span[0] - count - 2;
        rest[1] = 0;
        span[0] = count;
    }
    span[1] = 1;
    // Fills the spare entries at the end too, so the whole span follows the rule and a later
    // request longer than this one can still share it.
    for (int32_t i = 0; i < span[0]; ++i)
        span[2 + i] = tableentry(base, step, shift, i);
    return span + 2;
}

// Drops one use and, with the last one, joins the span with free neighbours so that the pool does
// not break up into small pieces. A pointer that is no span's first entry matches nothing and is
// ignored.
void freerowtable(int32_t *entries) {
    if (!livepool() || !entries)
        return;
    int32_t prev = -1;
    // The previous span is remembered on the way because headers only lead forwards.
    for (int32_t at = 0; at < Raster_gRowPoolSize; prev = at, at += rowPool[at] + 2) {
        int32_t *span = rowPool + at;
        if (span + 2 != entries)
            continue;
        if (span[1] <= 0 || --span[1] > 0)
            return;
        int32_t next = at + span[0] + 2;
        // A swallowed header becomes two more entries. The following span is joined first so that
        // the preceding one takes the full length: free spans of 10 and 30 around a freed 20 give
        // 20 + 30 + 2 = 52, then 10 + 52 + 2 = 64.
        if (next < Raster_gRowPoolSize && rowPool[next + 1] == 0)
            span[0] += rowPool[next] + 2;
        if (prev >= 0 && rowPool[prev + 1] == 0)
            rowPool[prev] += span[0] + 2;
        return;
    }
}

WIND *newwindow(int32_t width, int32_t height, int32_t depth, uint32_t flags) {
    depth = orscreendepth(depth);
    const uint8_t format = depthtoformat(depth);
    // These limits keep the dimensions within the shape header's 16 bits and the block size within
    // an int32_t: 16384 x 8192 at 32 bits is 512 MB. A bitmap within them can still fail below
    // when the table pool has no room.
    if (!livepool() || width < 0 || width > 16384 || height < 0 || height > 8192 || !format)
        return nullptr;
    const int32_t pitch = pitchof(width, depth);
    char name[40];
    std::snprintf(name, sizeof name, "%dx%dx%d", width, height, depth);
    DEBUG_SOURCE();
    auto *block = static_cast<uint8_t *>(allocmem(name, int32_t(kBitmapPixelsAt + size_t(pitch) * height), flags));
    if (!block)
        return nullptr;
    auto *w = reinterpret_cast<WIND *>(block);
    auto *shape = reinterpret_cast<ShapeHeader *>(block + kBitmapHeaderAt);
    std::memset(shape, 0, sizeof *shape);
    shape->code = format;
    shape->width = uint16_t(width);
    shape->height = uint16_t(height);
    fillrecord(w, width, height, depth, kBufferBitmap, shape, pitch);
    // The offsets count from the ShapeHeader that pixels points at, so row 0 starts at the
    // header's size instead of 0.
    if (!taketables(w, int32_t(sizeof(ShapeHeader)), height, width)) {
        freemem(block);
        return nullptr;
    }
    return w;
}

WIND *newwindowdefault(int32_t width, int32_t height, uint32_t flags) {
    return newwindow(width, height, Raster_gScreenDepth, flags);
}

ShapeHeader *windowshape(WIND *w) {
    if (!w || w->tag != kWindTag || w->buffer != kBufferBitmap)
        return nullptr;
    return reinterpret_cast<ShapeHeader *>(w->pixels);
}

void freewindow(WIND *w) {
    // A record freed before (or never made) is left alone.
    if (!w || w->tag != kWindTag)
        return;
    if (w->surface)
        releasesurface(&Display_gObject, w->surface);
    releasetables(w);
    w->surface = nullptr;
    // The changed tag makes windowshape and another freewindow turn down a record that lives on,
    // such as the front or back one.
    w->tag = kWindFreedTag;
    // The front and back records are globals, not blocks from allocmem, so they must not reach
    // freemem. Other records go there only if findblockdata finds them.
    if (w != &Raster_gFrontWindow && w != &Raster_gBackWindow && findblockdata(w))
        freemem(w);
}

void makescreenwindow(int32_t buffer, void *surface, WIND *w) {
    if (buffer == kBufferBitmap)
        return;
    if (buffer == kBufferSurface) {
        int32_t width = 0, height = 0, pitch = 0;
        void *pixels = nullptr;
        // A surface that cannot be described still gets a valid record, but of size 0, whose empty
        // clip takes no drawing.
        if (!getsurfacedesc(&Display_gObject, surface, &width, &height, &pitch, &pixels))
            width = height = pitch = 0;
        makesurfacewindow(w, width, height, pitch, Raster_gScreenDepth, pixels, surface);
        return;
    }
    // Only one frame-buffer lock may be held, so the current target's is given up before this
    // buffer is locked. The new lock serves only to learn the address and stride; lockwindow
    // fetches both again at each selection.
    unlockframebuffer();
    Hw3dLfbLock *lock = lockframebuffer(buffer);
    int32_t width = Raster_gScreenWidth, height = Raster_gScreenHeight;
    void *pixels = nullptr;
    int32_t stride = 0;
    if (lock) {
        pixels = lock->pixels;
        stride = static_cast<int32_t>(lock->stride);
        hw3dlfbunlock(lock);
        // The lock's picture is 640x480 whatever the screen size: a larger
        // screen's record would reach past it.
        const int32_t bytes = (depthbits(Raster_gScreenDepth) + 7) / 8;
        // The stride limits how many pixels a row can hold: 1280 bytes at 16 bits are 640 pixels,
        // so a screen width of 800 is cut to 640.
        width = std::min(width, stride / bytes);
        height = std::min(height, kRastLfbHeight);
    }
    fillrecord(w, width, height, Raster_gScreenDepth, uint8_t(buffer), pixels, stride);
    w->surface = surface;
    taketables(w, 0, height, width);
}

void makesurfacewindow(WIND *w, int32_t width, int32_t height, int32_t pitch, int32_t depth, void *pixels,
                       void *surface) {
    depth = orscreendepth(depth);
    fillrecord(w, width, height, depth, kBufferSurface, pixels, pitch);
    w->surface = surface;
    w->rows = getrowtable(0, pitch, 0, height);
    // Rounding up to an even number turns depth 15 into the 16 bits it takes in memory and leaves
    // 8, 16, 24 and 32 unchanged.
    w->columns = getrowtable(0, (depth + 1) & ~1, 3, width);
}

// Takes over a surface's new address and pitch; null stands for the current target. Row offsets
// depend only on the pitch, so the row table is replaced only when that changes, and the column
// table stays.
void updatesurfacewindow(WIND *w, int32_t pitch, void *pixels) {
    if (!w)
        w = &Raster_gWindow;
    w->pixels = static_cast<uint8_t *>(pixels);
    if (pitch != w->pitch) {
        freerowtable(w->rows);
        w->pitch = pitch;
        w->rows = getrowtable(0, pitch, 0, w->height);
    }
    if (w->x0 > w->width)
        w->x0 = w->width;
    if (w->y0 > w->height)
        w->y0 = w->height;
    // The lower edges are limited first because the upper ones are compared with them. An upper
    // edge below its lower edge is moved onto it, which leaves an empty clip.
    if (w->x1 < w->x0 || w->x1 > w->width)
        w->x1 = w->x1 < w->x0 ? w->x0 : w->width;
    if (w->y1 < w->y0 || w->y1 > w->height)
        w->y1 = w->y1 < w->y0 ? w->y0 : w->height;
}

// Gives back the tables and the record's memory but, unlike freewindow, leaves the display surface
// itself alone.
void releasesurfacewindow(WIND *w) {
    if (!w)
        return;
    releasetables(w);
    if (w != &Raster_gFrontWindow && w != &Raster_gBackWindow && findblockdata(w))
        freemem(w);
}

void setwindowclip(WIND *w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) { clampclip(*w, x0, y0, x1, y1); }
// Changes only the current copy. The selected record keeps its own clip, which comes back at the
// next selection; setwindowclip on a record in turn shows only once that record is selected.
void setclip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { clampclip(Raster_gWindow, x0, y0, x1, y1); }
void resetwindowclip(WIND *w) { clampclip(*w, 0, 0, w->width, w->height); }

// Lets go of the previous target's frame-buffer lock, then makes w's pixels reachable. Null only
// lets go. Returns nonzero on success; memory bitmaps without a surface need no lock and always
// succeed.
int32_t lockwindow(WIND *w) {
    unlockframebuffer();
    if (!w)
        return 1;
    if (w->buffer != kBufferBitmap && w->buffer != kBufferSurface) {
        heldLock = lockframebuffer(w->buffer);
        if (!heldLock)
            return 0;
        // The address and stride may differ from one lock to the next, so they are written into
        // the record before selectwindow copies it.
        w->pixels = static_cast<uint8_t *>(heldLock->pixels);
        w->pitch = static_cast<int32_t>(heldLock->stride);
        return 1;
    }
    if (w->surface)
        return locksurface(&Display_gObject, w->surface);
    return 1;
}

// Makes w the current target. On failure it returns 0, but callers may draw regardless: the output
// goes to the small scratch bitmap, or is clipped away by an all-zero record if even that cannot
// be made.
int32_t selectwindow(WIND *w) {
    if (lockwindow(w)) {
        Raster_gWindow = *w;
        return 1;
    }
    if (!Raster_gScratchWindow)
        Raster_gScratchWindow = newwindow(8, 8, Raster_gScreenDepth, Mem_gAllocFlags);
    if (Raster_gScratchWindow)
        Raster_gWindow = *Raster_gScratchWindow;
    else
        std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
    return 0;
}

int32_t setfrontwindow() { return selectwindow(&Raster_gFrontWindow); }

// Lets go of the frame buffer and leaves a target with an empty clip, which takes no pixels. The
// depth is kept from the front buffer so that rgbtopixel still converts colours for the screen.
int32_t releasewindow() {
    lockwindow(nullptr);
    std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
    Raster_gWindow.depth = Raster_gFrontWindow.depth;
    Raster_gWindow.format = Raster_gFrontWindow.format;
    Raster_gWindow.buffer = Raster_gFrontWindow.buffer;
    Raster_gWindow.columns = Raster_gFrontWindow.columns;
    return 1;
}

void savescreenstate(WIND saved[2]) {
    saved[0] = Raster_gWindow;
    saved[1] = Raster_gFrontWindow;
}

void restorescreenstate(const WIND saved[2]) {
    // Selecting writes a fresh address and pitch into the record it is given, so it works on a
    // copy and the saved state stays untouched.
    WIND current = saved[0];
    selectwindow(&current);
    Raster_gFrontWindow = saved[1];
}

uint32_t rgbtopixel(uint32_t c) { return rgbtopixelofdepth(c, Raster_gWindow.depth); }

uint32_t rgbtopixelofdepth(uint32_t c, int32_t depth) {
    if (depth <= 8) {
        // The inverse table answers with one lookup by 15-bit colour; without it, each conversion
        // searches the whole palette.
        if (Raster_gInverseTable)
            return Raster_gInverseTable[colour555(c)];
        return uint32_t(nearestcolour(c));
    }
    // Only an all-zero colour becomes the transparent pixel 0. Opaque black, 0xFF000000, keeps the
    // top bit and becomes 0x8000, which pixeltorgb turns back into an opaque colour.
    if (depth == 15)
        return c == 0 ? 0 : 0x8000 | colour555(c);
    if (depth == 16)
        return colour565(c);
    if (depth >= 24)
        return c;
    return 0;
}

uint32_t pixeltorgb(uint32_t p) {
    switch (Raster_gWindow.depth) {
    case 15: return ((p & 0x8000) ? 0xFF000000u : 0) | fields1555(p);
    // A 5-6-5 pixel has no alpha bit, so 0 counts as transparent and any other value as opaque.
    case 16: return (p ? 0xFF000000u : 0) | fields565(p);
    case 24:
    case 32: return p;
    default: return Raster_gPalette[p & 0xFF];
    }
}

int32_t nearestcolour(uint32_t c) {
    const int32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    int32_t best = 99999, found = 0;
    for (int32_t i = 0; i < 256; ++i) {
        if (!Raster_gColourUsed[i])
            continue;
        const uint32_t e = Raster_gPalette[i];
        const int32_t dr = int32_t((e >> 16) & 0xFF) - r, dg = int32_t((e >> 8) & 0xFF) - g, db = int32_t(e & 0xFF) - b;
        const int32_t d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries. Alpha plays no
        // part in the distance.
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

void freeinversetable() {
    freemem(Raster_gInverseTable);
    Raster_gInverseTable = nullptr;
}

// Triples belong to positions in the request, not to palette entries: with first -2 and count 5,
// the first two triples are skipped and triples 2 to 4 go to entries 0 to 2. Entries are stored
// opaque.
void setpalette(int32_t first, int32_t count, const uint8_t *rgb) {
    for (int32_t i = 0; i < count && first + i < 256; ++i) {
        if (first + i < 0)
            continue;
        const uint8_t *t = rgb + 3 * i;
        Raster_gPalette[first + i] = 0xFF000000u | uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
    }
    // The range is passed on unclipped; uploadpalette limits it itself.
    uploadpalette(nullptr, first, count);
}

void getpalette(int32_t first, int32_t count, uint8_t *rgb) {
    for (int32_t i = 0; i < count && first + i < 256; ++i) {
        // The caller's bytes for entries outside the palette are left unwritten.
        if (first + i < 0)
            continue;
        const uint32_t e = Raster_gPalette[first + i];
        rgb[3 * i] = uint8_t(e >> 16);
        rgb[3 * i + 1] = uint8_t(e >> 8);
        rgb[3 * i + 2] = uint8_t(e);
    }
}

void uploadpalette(void *display, int32_t first, int32_t count) {
    ++Raster_gPaletteChanges;
    auto *object = display ? static_cast<DisplayObject *>(display) : &Display_gObject;
    if (Raster_gScreenOpen != kScreenPalettised || object->bitsPerPixel > 8)
        return;
    if (first < 0) {
        // Cuts off the part before entry 0, so first -2 with count 5 becomes first 0 with count 3.
        // This has to precede the upper limit, which needs a first that is not negative.
        count += first;
        first = 0;
    }
    if (count > 256 - first)
        count = 256 - first;
    if (count <= 0)
        return;
    for (int32_t i = first; i < first + count; ++i) {
        const uint32_t e = Raster_gPalette[i];
        uint8_t *to = object->paletteEntries[i];
        to[0] = uint8_t(e >> 16);
        to[1] = uint8_t(e >> 8);
        to[2] = uint8_t(e);
        to[3] = 0;
    }
    const uint16_t last = uint16_t(first + count - 1);
    // Widens the one pending range to cover both: 10 to 20 followed by 30 to 31 becomes 10 to 31,
    // including the entries between them.
    if (object->dirtyFirst == kPaletteDirtyNone || first < object->dirtyFirst)
        object->dirtyFirst = uint16_t(first);
    if (object->dirtyLast == kPaletteDirtyNoneLast || last > object->dirtyLast)
        object->dirtyLast = last;
    // Applying the entries may touch the surfaces: a locked one is let go
    // around it.
    if (!object->lockedSurface) {
        flushpalette(object);
        return;
    }
    WIND saved[2];
    // Saved before releasewindow clears the target, and restored only after the flush, because
    // selecting the target again locks it again.
    savescreenstate(saved);
    releasewindow();
    flushpalette(object);
    restorescreenstate(saved);
}

void plotpixel(int32_t x, int32_t y, uint32_t v) {
    const WIND &w = Raster_gWindow;
    if (!insideclip(w, x, y))
        return;
    uint8_t *p = pixelat(w, x, y);
    switch (w.depth) {
    // Two pixels share a byte, the even column in the low half and the odd one in the high half,
    // so the other half has to be read and kept.
    case 4: *p = (x & 1) ? uint8_t((*p & 0x0F) | (v & 0x0F) << 4) : uint8_t((*p & 0xF0) | (v & 0x0F)); break;
    case 8: *p = uint8_t(v); break;
    case 15:
    case 16: {
        const uint16_t h = uint16_t(v);
        // Copied bytewise because a surface's address and pitch need not be aligned for 16-bit
        // access.
        std::memcpy(p, &h, 2);
        break;
    }
    case 24: std::memcpy(p, &v, 3); break;
    case 32: std::memcpy(p, &v, 4); break;
    default: break;
    }
}

// Returns 0 outside the clip, which cannot be told from a stored pixel of 0. Depths under 32 bits
// come back with the unused upper bits zero.
uint32_t readpixel(int32_t x, int32_t y) {
    const WIND &w = Raster_gWindow;
    if (!insideclip(w, x, y))
        return 0;
    const uint8_t *p = pixelat(w, x, y);
    uint32_t v = 0;
    switch (w.depth) {
    case 4: return (x & 1) ? *p >> 4 : *p & 0x0F;
    case 8: return *p;
    case 15:
    case 16: std::memcpy(&v, p, 2); return v;
    case 24: std::memcpy(&v, p, 3); return v;
    case 32: std::memcpy(&v, p, 4); return v;
    default: return 0;
    }
}

// Blends by adding the source's channels as they stand to the target's scaled by the remaining
// opacity, so c must already have its channels multiplied by its alpha.
void plotpixelrgba(int32_t x, int32_t y, uint32_t c) {
    const WIND &w = Raster_gWindow;
    if (!insideclip(w, x, y))
        return;
    const uint32_t a = c >> 24;
    if (w.depth == 16 && w.buffer == kBufferBitmap) {
        // On 16-bit bitmaps, alpha below 16 draws nothing and alpha from 252 up replaces the pixel
        // without reading it.
        if (a < 16)
            return;
        uint16_t out = uint16_t(colour565(c));
        if (a < 252) {
            uint16_t d;
            uint8_t *p = pixelat(w, x, y);
            std::memcpy(&d, p, 2);
            const uint32_t k = 255 - a;
            auto cap = [](uint32_t v) { return v > 255 ? 255u : v; };
            // The shift also widens the 5-bit channel to 8 bits. With alpha 128, k is 127 and a
            // full target red of 31 gives 31 * 127 >> 5 = 123; a source red of 128 makes 251. The
            // cap keeps a larger sum from running into the next channel.
            const uint32_t r = cap(((c >> 16) & 0xFF) + ((((d >> 11) & 31) * k) >> 5));
            const uint32_t g = cap(((c >> 8) & 0xFF) + ((((d >> 5) & 63) * k) >> 6));
            const uint32_t b = cap((c & 0xFF) + (((d & 31) * k) >> 5));
            out = uint16_t(colour565(r << 16 | g << 8 | b));
        }
        std::memcpy(pixelat(w, x, y), &out, 2);
        return;
    }
    if (a == 255) {
        plotpixel(x, y, rgbtopixel(c));
        return;
    }
    if (a == 0)
        return;
    const uint32_t d = pixeltorgb(readpixel(x, y));
    const uint32_t ad = d >> 24;
    // The target's weight in 1/65536 units: alpha 128 gives 32768, one half.
    const uint32_t f = 65536 - (a << 8);
    uint32_t out = (255 - ((255 - a) * (255 - ad)) / 255) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint64_t t = uint64_t((d >> shift) & 0xFF) * f;
        // Adding bit 15 rounds to the nearest value: 255 at half weight is 127.5 and becomes 128.
        uint32_t v = ((c >> shift) & 0xFF) + uint32_t((t >> 16) + ((t >> 15) & 1));
        out |= (v > 255 ? 255 : v) << shift;
    }
    plotpixel(x, y, rgbtopixel(out));
}

// Cuts the line to the current clip and returns 1 if some of it remains. The ends may come back
// exchanged, and after a 0 they may have been changed too, so callers must not use them then.
int32_t clipline(int32_t &x0, int32_t &y0, int32_t &x1, int32_t &y1) {
    const WIND &w = Raster_gWindow;
    if (insideclip(w, x0, y0) && insideclip(w, x1, y1))
        return 1;
    // Both ends beyond the same edge means that no part can be visible.
    if ((x0 >= w.x1 && x1 >= w.x1) || (x0 < w.x0 && x1 < w.x0) || (y0 >= w.y1 && y1 >= w.y1) ||
        (y0 < w.y0 && y1 < w.y0))
        return 0;
    int32_t ax = x0, ay = y0, bx = x1, by = y1;
    // Moves the lower end (a) of the major coordinate u to lo and the upper
    // end (b) to hi - 1, interpolating the other coordinate v.
    auto clipaxis = [](int32_t &au, int32_t &av, int32_t &bu, int32_t &bv, int32_t lo, int32_t hi) {
        if (au > bu) {
            std::swap(au, bu);
            std::swap(av, bv);
        }
        if (au < lo && au != bu) {
            // The product is taken in 64 bits, and au != bu rules out a division by zero. From
            // (-10, 0) to (10, 20) with lo 0, v becomes 0 + 10 * 20 / 20 = 10, so the line starts
            // at (0, 10).
            av += int32_t(int64_t(lo - au) * (bv - av) / (bu - au));
            au = lo;
        }
        if (bu >= hi && au != bu) {
            bv = av + int32_t(int64_t(hi - au) * (bv - av) / (bu - au));
            bu = hi - 1;
        }
    };
    clipaxis(ax, ay, bx, by, w.x0, w.x1);
    // Works on the ends already cut in x, with the coordinates in exchanged roles.
    clipaxis(ay, ax, by, bx, w.y0, w.y1);
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    // A line can pass a corner without touching the rectangle, which the first rejection does not
    // catch, so the cut ends are tested once more.
    return insideclip(w, ax, ay) && insideclip(w, bx, by) ? 1 : 0;
}

// Steps one pixel at a time along the longer axis, both ends included, and moves along the other
// axis when the error term goes negative. From (0, 0) to (4, 2) the error starts at 2 and the rows
// drawn are 0, 0, 1, 1, 2.
void drawline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t v) {
    if (!clipline(x0, y0, x1, y1))
        return;
    const WIND &w = Raster_gWindow;
    const int32_t adx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int32_t ady = y1 > y0 ? y1 - y0 : y0 - y1;
    const bool xmajor = adx > ady;
    // u is the major coordinate, t the minor one.
    int32_t u0 = xmajor ? x0 : y0, t0 = xmajor ? y0 : x0, u1 = xmajor ? x1 : y1, t1 = xmajor ? y1 : x1;
    if (u0 > u1) {
        std::swap(u0, u1);
        std::swap(t0, t1);
    }
    const int32_t major = u1 - u0, minor = t1 > t0 ? t1 - t0 : t0 - t1, tstep = t1 >= t0 ? 1 : -1;
    int32_t error = major / 2, t = t0, drawn = 0;
    for (int32_t u = u0; u <= u1; ++u) {
        const int32_t x = xmajor ? u : t, y = xmajor ? t : u;
        // These depths skip the clip test: both ends are inside the rectangle after clipline, and
        // every pixel between them is too.
        if (w.depth == 8) {
            w.pixels[w.rows[y] + x] = uint8_t(v);
        } else if (w.depth == 15 || w.depth == 16) {
            const uint16_t h = uint16_t(v);
            std::memcpy(w.pixels + w.rows[y] + 2 * x, &h, 2);
        } else {
            // The depths drawn through plotpixel stop after 1999 pixels.
            if (drawn++ >= 1999)
                return;
            plotpixel(x, y, v);
        }
        error -= minor;
        if (error < 0) {
            t += tstep;
            error += major;
        }
    }
}

namespace {

constexpr int32_t kTgaHeaderSize = 18;

// TGA numbers are stored low byte first.
void put16(uint8_t *p, int32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// 8-bit targets are written as colour-mapped images (type 1) with 256 entries of 24 bits, the rest
// as true colour (type 2). The vertical origin is counted from the bottom edge: a clip ending at
// row 100 of 480 gives 380.
void tgaheader(uint8_t *h, const WIND &w, int32_t bits, int32_t width, int32_t height) {
    const bool mapped = bits == 8;
    std::memset(h, 0, kTgaHeaderSize);
    h[1] = mapped ? 1 : 0;
    h[2] = mapped ? 1 : 2;
    put16(h + 5, mapped ? 256 : 0);
    h[7] = mapped ? 24 : 0;
    put16(h + 8, w.x0);
    put16(h + 10, w.height - w.y1);
    put16(h + 12, width);
    put16(h + 14, height);
    h[16] = uint8_t(bits);
    h[17] = 0x20;  // rows stored top first
}

}  // namespace

int32_t savewindowtga(const char *name) {
    const WIND &w = Raster_gWindow;
    // Rounds up to whole bytes, so depth 15 is stored as 16 bits.
    const int32_t bits = (w.depth + 7) & ~7;
    const int32_t bytes = bits / 8;
    const int32_t width = w.x1 > w.x0 ? w.x1 - w.x0 : 0;
    const int32_t height = w.y1 > w.y0 ? w.y1 - w.y0 : 0;
    // The 768 bytes are the palette, 256 entries of 3. A full 640x480 target at 16 bits takes
    // 614400 + 18 = 614418 bytes; an empty clip leaves just the header and any palette.
    const int32_t size = width * height * bytes + kTgaHeaderSize + (bits == 8 ? 768 : 0);
    DEBUG_SOURCE();
    auto *image = static_cast<uint8_t *>(galloc(size));
    if (!image)
        return 0;
    tgaheader(image, w, bits, width, height);
    uint8_t *out = image + kTgaHeaderSize;
    // The file wants blue, green, red, which is the order of the entry's bytes from the lowest up.
    if (bits == 8)
        for (uint32_t entry : Raster_gPalette) {
            *out++ = uint8_t(entry);
            *out++ = uint8_t(entry >> 8);
            *out++ = uint8_t(entry >> 16);
        }
    const bool stored = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    for (int32_t y = w.y0; y < w.y0 + height; ++y)
        for (int32_t x = w.x0; x < w.x0 + width; ++x, out += bytes) {
            uint32_t p = readpixel(x, y);
            // Only 5-6-5 pixels need turning into the file's 5-5-5.
            if (w.depth == 16)
                p = from565to555(p);
            for (int32_t i = 0; stored && i < bytes; ++i)
                out[i] = uint8_t(p >> (8 * i));
        }
    // The picture is complete in memory by now, so the target can be let go while the file is
    // written. w refers to Raster_gWindow, which releasewindow clears, so nothing may be read
    // through it until the state is restored.
    WIND saved[2];
    savescreenstate(saved);
    releasewindow();
    const int32_t result = savefile(name, image, size);
    restorescreenstate(saved);
    gfree(image);
    return result;
}
