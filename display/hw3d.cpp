// The 3D device layer's device operations.
#include "hw3d.h"

#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "platform/platform.h"

namespace {

// Carries the game's device calls to the rasteriser through its table of entries, and keeps in one
// shared record what later calls need: the flags, the texture list and cursor, the clear values,
// the chosen buffer and the swap interval. Start-up selects a board, opening the window then
// resets texture memory and sets the default states, and textures, states and drawing build on
// that. Textures are carved from memory by a cursor that moves upward, so they are given back all
// together and not one by one. Vertices are converted to the rasteriser's record just before
// drawing.
constexpr uint32_t kFlagInitialised = 1;
constexpr uint32_t kFlagWindowOpen = 2;
constexpr uint16_t kFarDepth = 0xFFFF;

constexpr int32_t kMaxSide = 256;
// A lock hands out 16-bit RGB 5:6:5 pixels.
constexpr int32_t kLfbFormat565 = 10;
constexpr int32_t kLfbWriteMode565 = 0;

struct ColourFloats {
    float v[256];
};
constexpr ColourFloats makeColourFloats() {
    ColourFloats t{};
    for (int i = 0; i < 256; ++i)
        t.v[i] = static_cast<float>(i);
    return t;
}

struct Layer {
    uint32_t flags = 0;
    // Next free address in texture memory. It is meaningful once hw3dtexfreeall has set it to the
    // rasteriser's lowest address, which hw3dopenwindow sees to.
    uint32_t textureCursor = 0;
    Hw3dTexture *textures = nullptr;
    uint32_t clearColour = 0;
    uint16_t clearDepth = kFarDepth;
    int32_t buffer = 0;
    int32_t swapInterval = 1;
    // Tells which combine setup the rasteriser holds, so it must change together with
    // untexturedCombine and texturedCombine; otherwise hw3dtexselect would skip a switch that is
    // needed.
    int32_t textured = 0;
    // Colour bytes as floats without a conversion per vertex.
    ColourFloats colourFloats = makeColourFloats();
};
Layer layer;

// The rasteriser's resolution codes by resolution index.
constexpr int32_t kResolutionCodes[13] = {0, 7, 8, 0, 1, 2, 3, 4, 5, 6, 9, 10, 11};

// What the board query fills: the board count first.
struct HardwareRecord {
    int32_t boardCount;
    int32_t rest[63];
};

const RastEntries &rast() { return *Platform_gRasteriser; }

void shutdownAtExit() { hw3dshutdown(); }

// These values match the combine calls in hw3dopenwindow, which is why that function can set
// layer.textured to 0 without calling this one; change both together.
void untexturedCombine() {
    rast().alphaCombine(1, 0, 0, 2, 0);
    rast().colorCombine(1, 0, 0, 2, 0);
}

void texturedCombine() {
    rast().alphaCombine(3, 1, 0, 1, 0);
    rast().colorCombine(3, 1, 0, 1, 0);
}

HardwareRecord hardware;

// A float truncated toward zero; NaN and values beyond 32 bits are clamped
// rather than converted out of range.
int32_t truncatedLevel(float level) {
    if (!(level == level))
        return 0;
    if (level >= 2147483520.0f)
        return INT32_MAX;
    if (level <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(level);
}

// Highest set bit of a side 1..256.
int32_t log2Side(int32_t side) { return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(side))) - 1; }

// Rasteriser texel format of a game format; 0 for the formats the game does
// not use.
int32_t rasteriserFormat(int32_t format) {
    switch (format) {
    case kHw3dTexPalettised: return kRastTexPalettised8;
    case kHw3dTexArgb1555: return kRastTexArgb1555;
    case kHw3dTexRgb565: return kRastTexRgb565;
    case kHw3dTexArgb4444: return kRastTexArgb4444;
    case kHw3dTexAlphaIntensity44: return kRastTexAlphaIntensity44;
    case kHw3dTexAlphaPalette88: return kRastTexAlphaPalette88;
    default: return 0;
    }
}

// The rasteriser's record of a vertex; fields the rasteriser does not read
// stay zero.
RastVertex converted(const Hw3dVertex &v) {
    RastVertex r{};
    r.x = v.x + kRastSnapBias;
    r.y = v.y + kRastSnapBias;
    r.r = layer.colourFloats.v[v.red];
    r.g = layer.colourFloats.v[v.green];
    r.b = layer.colourFloats.v[v.blue];
    r.a = layer.colourFloats.v[v.alpha];
    r.ooz = v.z * 65536.0f;
    r.oow = v.oow;
    // Scaled by 1/w so that the rasteriser can interpolate linearly on screen and divide by oow
    // per pixel. With s = 0.5 and oow = 0.5 the result is 63.75, and dividing by oow gives back
    // 127.5, half of the 255 span.
    r.tmu[0].sow = v.s * v.oow * 255.0f;
    r.tmu[0].tow = v.t * v.oow * 255.0f;
    return r;
}

void drawConverted(const Hw3dVertex &a, const Hw3dVertex &b, const Hw3dVertex &c) {
    const RastVertex ra = converted(a), rb = converted(b), rc = converted(c);
    rast().drawTriangle(&ra, &rb, &rc);
}

}  // namespace

int32_t hw3dinit() {
    rast().init();
    hardware = {};
    if (!rast().queryHardware(&hardware))
        return 0;
    if (!hw3dselectboard(0) || hardware.boardCount == 0)
        return 0;
    // Assigned and not or-ed, which also drops a window-open bit left from before. The exit
    // callback follows the failure returns, so a failed start registers nothing.
    layer.flags = kFlagInitialised;
    registerExitCallback(shutdownAtExit);
    return hardware.boardCount;
}

int32_t hw3dshutdown() {
    // Once the flags are zero a further call does nothing, so the exit callback can follow an
    // explicit shutdown. Texture records stay allocated until the next hw3dtexfreeall.
    if (layer.flags) {
        rast().shutdown();
        layer.flags = 0;
    }
    return 1;
}

int32_t hw3dselectboard(int32_t board) {
    if (board >= hardware.boardCount)
        return 0;
    rast().selectBoard(board);
    return 1;
}

int32_t hw3dopenwindow(int32_t resolution, int32_t colourBuffers, int32_t depthBuffers) {
    hw3dclosewindow();
    int32_t code = resolution >= 0 && resolution < 13 ? kResolutionCodes[resolution] : 0;
    // The window thread publishes its handle only after this hand-over, so
    // the device opens on the window the platform made.
    SDL_Window *window = Platform_gWindow.load();
    int32_t opened = rast().winOpen(window, code, 0, 0, 0, colourBuffers, depthBuffers);
    if (!opened)
        return 0;

    // Frees every texture record, so a Hw3dTexture pointer from before the opening must not be
    // used after it.
    hw3dtexfreeall();
    rast().texCombineFunction(0, 1);
    rast().chromakeyValue(0);
    rast().alphaTestReference(0x10);
    rast().texFilterMode(0, 1, 1);
    rast().texMipMapMode(0, 0, 0);
    rast().texCombine(0, 1, 0, 1, 0, 0, 0);
    rast().alphaCombine(1, 0, 0, 2, 0);
    rast().colorCombine(1, 0, 0, 2, 0);
    rast().alphaBlendFunction(1, 5, 0, 0);
    layer.textured = 0;

    hw3dsetstate(1, 0);
    hw3dsetstate(2, 1);
    hw3dsetstate(3, 1);
    hw3dsetstate(7, 1);
    hw3dsetstate(8, 2);
    hw3dsetstate(9, 0);
    hw3dsetstate(4, 0);
    hw3dsetstate(6, 1);
    hw3dsetstate(10, depthBuffers ? 2 : 0);
    hw3dsetstate(13, 0);
    hw3dsetstate(14, -1);
    hw3dsetstate(15, 0);
    // Gamma travels as the bits of a float: 1.0f goes in as 0x3F800000 and hw3dsetstate casts it
    // back. A plain conversion would hand over the integer 1, which read as float bits is almost
    // zero.
    hw3dsetstate(101, static_cast<int32_t>(std::bit_cast<uint32_t>(1.0f)));
    // Set last and or-ed in, so the initialised bit is kept and hw3dclosewindow acts only on a
    // window that did open.
    layer.flags |= kFlagWindowOpen;
    return opened;
}

void hw3dclosewindow() {
    if (!(layer.flags & kFlagWindowOpen))
        return;
    rast().winClose();
    layer.flags &= ~kFlagWindowOpen;
}

Hw3dTexture *hw3dtexalloc(int32_t width, int32_t height, int32_t format, int32_t, int32_t) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    const int32_t lw = log2Side(width), lh = log2Side(height);
    // Each step of log2 doubles the ratio, so 3 is 8:1: 256x32 gives 8 - 5 = 3 and passes, 256x16
    // gives 4 and is refused.
    if (lw - lh > 3 || lh - lw > 3)
        return nullptr;
    // A 128x32 texture has logs 7 and 5, so the level is 1 and the aspect below is 1. The level
    // serves as both smallest and largest, which means a single image without mip levels.
    const int32_t largeLod = 8 - log2Side(width > height ? width : height);
    const int32_t aspect = 3 - (lw - lh);
    const int32_t code = rasteriserFormat(format);
    const uint32_t required = rast().texMemRequired(largeLod, largeLod, aspect, code);
    const uint32_t end = rast().texMaxAddress(0);
    // The first test keeps the unsigned subtraction from wrapping when the cursor has reached the
    // end.
    if (layer.textureCursor >= end || end - layer.textureCursor <= required)
        return nullptr;
    // Allocated with malloc because hw3dtexfreeall releases it with free. The cursor moves only
    // after this succeeds, so a failed allocation reserves no texture memory.
    auto *texture = static_cast<Hw3dTexture *>(std::malloc(sizeof(Hw3dTexture)));
    if (!texture)
        return nullptr;
    *texture = {largeLod, largeLod, aspect, code, nullptr, layer.textureCursor, 3, layer.textures};
    layer.textures = texture;
    layer.textureCursor += required;
    return texture;
}

Hw3dTexture *hw3dtexdownload(Hw3dTexture *texture, const void *texels, const void *palette) {
    if (texels && texture) {
        // Stores the caller's pointer, not a copy of the texels, and hw3dtexselect passes that
        // pointer on later.
        texture->data = texels;
        rast().texDownload(0, texture->address, static_cast<uint32_t>(texture->evenOdd),
                           reinterpret_cast<const RastTexInfo *>(texture));
    }
    if (palette)
        rast().texDownloadTable(0, kRastTableTypePalette, palette);
    return texture;
}

int32_t hw3dtexfreeall() {
    layer.textureCursor = rast().texMinAddress(0);
    while (Hw3dTexture *texture = layer.textures) {
        layer.textures = texture->next;
        std::free(texture);
    }
    return 1;
}

// The record's first five fields are the rasteriser's texture description,
// field for field, so the record serves where the description is wanted.
static_assert(std::is_standard_layout_v<Hw3dTexture> && std::is_standard_layout_v<RastTexInfo>);
static_assert(sizeof(RastTexInfo) <= sizeof(Hw3dTexture));
static_assert(offsetof(Hw3dTexture, smallLod) == offsetof(RastTexInfo, smallLod));
static_assert(offsetof(Hw3dTexture, largeLod) == offsetof(RastTexInfo, largeLod));
static_assert(offsetof(Hw3dTexture, aspect) == offsetof(RastTexInfo, aspectRatio));
static_assert(offsetof(Hw3dTexture, format) == offsetof(RastTexInfo, format));
static_assert(offsetof(Hw3dTexture, data) == offsetof(RastTexInfo, data));

int32_t hw3dtexselect(Hw3dTexture *texture) {
    if (!texture) {
        if (layer.textured) {
            untexturedCombine();
            layer.textured = 0;
        }
        return 1;
    }
    // The description is read during the call only: a copy of the fields
    // passes it without reading one type through another.
    const RastTexInfo info{texture->smallLod, texture->largeLod, texture->aspect, texture->format, texture->data};
    rast().texSource(0, texture->address, texture->evenOdd, &info);
    if (!layer.textured) {
        texturedCombine();
        layer.textured = 1;
    }
    return 1;
}

int32_t hw3dsetbuffer(int32_t n) {
    layer.buffer = n - 1;
    rast().renderBuffer(n - 1);
    return 1;
}

void hw3dclear() { rast().bufferClear(layer.clearColour, 0, layer.clearDepth); }

void hw3dswap() { rast().bufferSwap(layer.swapInterval); }

int32_t hw3dquery(int32_t kind) {
    if (kind == 1)
        return rast().bufferNumPending();
    // Takes the 16 bits from bit 12 upward and subtracts them from 0xFFFF, so a field of 0xFFF0
    // returns 15.
    if (kind == 2)
        return static_cast<int32_t>(0xFFFF - ((rast().status() >> 12) & 0xFFFF));
    rast().idle();
    return 0;
}

void hw3dclipwindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { rast().clipWindow(x0, y0, x1, y1); }

int32_t hw3dsetstate(int32_t state, intptr_t argument) {
    // Handled before the value is narrowed to 32 bits, which would cut a 64-bit pointer.
    if (state == 1)
        return hw3dtexselect(reinterpret_cast<Hw3dTexture *>(argument));
    int32_t value = static_cast<int32_t>(argument);
    switch (state) {
    case 2: rast().cullMode(value); return 1;
    case 3: rast().texFilterMode(0, value, value); return 1;
    case 4: layer.clearColour = static_cast<uint32_t>(value); return 1;
    case 6: rast().ditherMode(value ? 2 : 0); return 1;
    case 8:
        if (value < 0 || value > 2)
            return 0;
        rast().chromakeyMode(value == 1 ? 1 : 0);
        rast().alphaTestFunction(value == 0 ? 7 : 4);
        return 1;
    case 10:
        if (value < 0 || value > 2)
            return 0;
        if (value == 0) {
            rast().depthBufferFunction(7);
            rast().depthMask(0);
        } else {
            rast().depthBufferMode(value);
            rast().depthBufferFunction(3);
            layer.clearDepth = kFarDepth;
            rast().depthMask(1);
        }
        return 1;
    case 13: rast().fogMode(value ? kRastFogModeTable : 0); return 1;
    case 14: rast().fogColor(static_cast<uint32_t>(value)); return 1;
    case 15: rast().texClampMode(0, 1, value == 0 ? 1 : 0); return 1;
    case 101: rast().gamma(std::bit_cast<float>(value)); return 1;
    // The value arrives as float bits; -2.7 is truncated to a level of -2.
    case 102: rast().depthBiasLevel(static_cast<int16_t>(truncatedLevel(std::bit_cast<float>(value)))); return 1;
    case 103: layer.swapInterval = value; return 1;
    default: return 0;
    }
}

Hw3dLfbLock *hw3dlfblock() {
    RastLfbInfo info{};
    info.size = static_cast<int32_t>(sizeof info);
    if (!rast().lfbLock(kRastLfbWrite, layer.buffer, kLfbWriteMode565, 0, 0, &info))
        return nullptr;
    // An ordinary new would throw here and leave the buffer locked; with nothrow the failure is
    // seen below and the lock is released.
    auto *lock = new (std::nothrow)
        Hw3dLfbLock{info.pointer, static_cast<uint32_t>(info.strideInBytes), kLfbFormat565, layer.buffer};
    if (!lock)
        rast().lfbUnlock(kRastLfbWrite, layer.buffer);
    return lock;
}

int32_t hw3dlfbunlock(Hw3dLfbLock *lock) {
    if (!lock)
        return 1;
    // Uses the buffer stored at lock time, because hw3dsetbuffer may have chosen another since.
    rast().lfbUnlock(kRastLfbWrite, lock->buffer);
    delete lock;
    return 1;
}

void hw3ddrawquad(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c, const Hw3dVertex *d) {
    // Each corner is converted once, so both triangles get identical values along the shared edge
    // from a to c.
    const RastVertex ra = converted(*a), rb = converted(*b), rc = converted(*c), rd = converted(*d);
    rast().drawTriangle(&ra, &rb, &rc);
    rast().drawTriangle(&ra, &rc, &rd);
}

void hw3ddrawquadlist(int32_t n, const Hw3dVertex *vertices, const int32_t *indices) {
    for (int32_t q = 0; q < n; ++q) {
        const int32_t *i = indices + 4 * q;
        hw3ddrawquad(&vertices[i[0]], &vertices[i[1]], &vertices[i[2]], &vertices[i[3]]);
    }
}

void hw3ddrawtriangle(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c) { drawConverted(*a, *b, *c); }

void hw3ddrawline(const Hw3dVertex *a, const Hw3dVertex *b) {
    const RastVertex ra = converted(*a), rb = converted(*b);
    rast().drawLine(&ra, &rb);
}
