// The 3D device layer's device operations.
#include "hw3d.h"

#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <type_traits>

#include "platform/platform.h"

namespace {

constexpr uint32_t kFlagInitialised = 1;
constexpr uint32_t kFlagWindowOpen = 2;
constexpr uint16_t kFarDepth = 0xFFFF;

struct Layer {
    uint32_t flags = 0;
    uint32_t textureCursor = 0;
    Hw3dTexture *textures = nullptr;
    uint32_t clearColour = 0;
    uint16_t clearDepth = kFarDepth;
    int32_t buffer = 0;
    int32_t swapInterval = 1;
    int32_t textured = 0;
    // Colour bytes as floats without a conversion per vertex.
    float colourFloats[256] = {};
};
Layer layer;

// The rasteriser's resolution codes by resolution index.
constexpr int32_t kResolutionCodes[13] = {0, 7, 8, 0, 1, 2, 3, 4, 5, 6, 9, 10, 11};

// What the board query fills: the board count first.
struct HardwareRecord {
    int32_t boardCount;
    int32_t rest[63];
};

void shutdownAtExit() { hw3dshutdown(); }

void untexturedCombine() {
    rastAlphaCombine(1, 0, 0, 2, 0);
    rastColorCombine(1, 0, 0, 2, 0);
}

void texturedCombine() {
    rastAlphaCombine(3, 1, 0, 1, 0);
    rastColorCombine(3, 1, 0, 1, 0);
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

}  // namespace

int32_t hw3dinit() {
    for (int i = 0; i < 256; ++i)
        layer.colourFloats[i] = static_cast<float>(i);
    rastInit();
    hardware = {};
    if (!rastQueryHardware(&hardware))
        return 0;
    if (!hw3dselectboard(0) || hardware.boardCount == 0)
        return 0;
    layer.flags = kFlagInitialised;
    registerExitCallback(shutdownAtExit);
    return hardware.boardCount;
}

int32_t hw3dshutdown() {
    if (layer.flags) {
        rastShutdown();
        layer.flags = 0;
    }
    return 1;
}

int32_t hw3dselectboard(int32_t board) {
    if (board >= hardware.boardCount)
        return 0;
    rastSelectBoard(board);
    return 1;
}

int32_t hw3dopenwindow(int32_t resolution, int32_t colourBuffers, int32_t depthBuffers) {
    hw3dclosewindow();
    int32_t code = resolution >= 0 && resolution < 13 ? kResolutionCodes[resolution] : 0;
    // The window thread publishes its handle only after this hand-over, so
    // the device opens on the window the platform made.
    SDL_Window *window = Platform_gWindow.load();
    int32_t opened = rastWinOpen(window, code, 0, 0, 0, colourBuffers, depthBuffers);
    if (!opened)
        return 0;

    hw3dtexfreeall();
    rastTexCombineFunction(0, 1);
    rastChromakeyValue(0);
    rastAlphaTestReference(0x10);
    rastTexFilterMode(0, 1, 1);
    rastTexMipMapMode(0, 0, 0);
    rastTexCombine(0, 1, 0, 1, 0, 0, 0);
    rastAlphaCombine(1, 0, 0, 2, 0);
    rastColorCombine(1, 0, 0, 2, 0);
    rastAlphaBlendFunction(1, 5, 0, 0);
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
    hw3dsetstate(101, static_cast<int32_t>(std::bit_cast<uint32_t>(1.0f)));
    layer.flags |= kFlagWindowOpen;
    return opened;
}

void hw3dclosewindow() {
    if (!(layer.flags & kFlagWindowOpen))
        return;
    rastWinClose();
    layer.flags &= ~kFlagWindowOpen;
}

int32_t hw3dtexfreeall() {
    layer.textureCursor = rastTexMinAddress(0);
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
    rastTexSource(0, texture->address, texture->evenOdd, &info);
    if (!layer.textured) {
        texturedCombine();
        layer.textured = 1;
    }
    return 1;
}

int32_t hw3dsetbuffer(int32_t n) {
    layer.buffer = n - 1;
    rastRenderBuffer(n - 1);
    return 1;
}

void hw3dclear() { rastBufferClear(layer.clearColour, 0, layer.clearDepth); }

void hw3dswap() { rastBufferSwap(layer.swapInterval); }

int32_t hw3dquery(int32_t kind) {
    if (kind == 1)
        return rastBufferNumPending();
    if (kind == 2)
        return static_cast<int32_t>(0xFFFF - ((rastStatus() >> 12) & 0xFFFF));
    rastIdle();
    return 0;
}

void hw3dclipwindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { rastClipWindow(x0, y0, x1, y1); }

int32_t hw3dsetstate(int32_t state, intptr_t argument) {
    if (state == 1)
        return hw3dtexselect(reinterpret_cast<Hw3dTexture *>(argument));
    int32_t value = static_cast<int32_t>(argument);
    switch (state) {
    case 2: rastCullMode(value); return 1;
    case 3: rastTexFilterMode(0, value, value); return 1;
    case 4: layer.clearColour = static_cast<uint32_t>(value); return 1;
    case 6: rastDitherMode(value ? 2 : 0); return 1;
    case 8:
        if (value < 0 || value > 2)
            return 0;
        rastChromakeyMode(value == 1 ? 1 : 0);
        rastAlphaTestFunction(value == 0 ? 7 : 4);
        return 1;
    case 10:
        if (value < 0 || value > 2)
            return 0;
        if (value == 0) {
            rastDepthBufferFunction(7);
            rastDepthMask(0);
        } else {
            rastDepthBufferMode(value);
            rastDepthBufferFunction(3);
            layer.clearDepth = kFarDepth;
            rastDepthMask(1);
        }
        return 1;
    case 13: rastFogMode(value ? kRastFogModeTable : 0); return 1;
    case 14: rastFogColor(static_cast<uint32_t>(value)); return 1;
    case 15: rastTexClampMode(0, 1, value == 0 ? 1 : 0); return 1;
    case 101: rastGamma(std::bit_cast<float>(value)); return 1;
    case 102: rastDepthBiasLevel(static_cast<int16_t>(truncatedLevel(std::bit_cast<float>(value)))); return 1;
    case 103: layer.swapInterval = value; return 1;
    default: return 0;
    }
}
