// The 3D device layer: the game's only road to the platform's rasteriser.
// Device start-up and the device window on the game window, textures in the
// rasteriser's linear texture memory, render states, buffers, clears and
// swaps, the clip window, the frame-buffer lock, and quads, quad lists,
// triangles and lines of game-side vertices converted into the rasteriser's
// vertex record.
#pragma once

#include <cstddef>
#include <cstdint>

// A vertex as the projection and the render handlers build it.
struct Hw3dVertex {
    float x, y;  // screen pixels of the 640x480 logical screen, y down
    float z;  // depth 0..1
    float oow;  // 1 / w, the reciprocal of the view-space depth
    uint8_t blue, green, red, alpha;
    uint8_t outcode;  // clip outcode of the projection; not read here
    float s, t;  // 0..1 across the whole texture
};
static_assert(sizeof(Hw3dVertex) == 32);

// One allocated texture; its first five fields are laid out as the
// rasteriser's texture description, so the record is passed where one is
// wanted.
struct Hw3dTexture {
    int32_t smallLod;
    int32_t largeLod;  // 8 - log2 of the larger side
    int32_t aspect;  // 0 = 8:1 wide .. 3 square .. 6 = 1:8 tall
    int32_t format;  // rasteriser texel format
    const void *data;  // texels of the last download
    uint32_t address;  // start in the rasteriser's texture memory
    int32_t evenOdd;
    Hw3dTexture *next;  // the layer's texture list, newest first
};

// A write lock of the current buffer, from the C heap.
struct Hw3dLfbLock {
    void *pixels;
    uint32_t stride;  // bytes from one row to the next
    int32_t format;  // always 10, 16-bit RGB 5:6:5
    int32_t buffer;  // 0 front, 1 back
};

// Game texture formats of hw3dtexalloc.
enum : int32_t {
    kHw3dTexPalettised = 2,
    kHw3dTexArgb1555 = 3,
    kHw3dTexRgb565 = 4,
    kHw3dTexArgb4444 = 7,
    kHw3dTexAlphaIntensity44 = 8,
    kHw3dTexAlphaPalette88 = 9,
};

// The board count; 0 on failure (the rasteriser reports no board, so the
// layer stays uninitialised and registers nothing).
int32_t hw3dinit();
// When the layer is initialised or its window open: the rasteriser shut
// down and the flags cleared. 1.
int32_t hw3dshutdown();
int32_t hw3dselectboard(int32_t board);
// Opens the device window on the game window with the default states; the
// rasteriser's result (0 failure, with textures and states untouched).
int32_t hw3dopenwindow(int32_t resolution, int32_t colourBuffers, int32_t depthBuffers);
void hw3dclosewindow();

// A texture of width x height (sides 1..256, at most 8:1) in a game format,
// or null when the sides are refused or the texture memory or the heap is
// exhausted. The memory must hold strictly more than the texture needs.
Hw3dTexture *hw3dtexalloc(int32_t width, int32_t height, int32_t format, int32_t, int32_t);
// Downloads the texels when given, then the 256-entry ARGB palette of the
// palettised textures when given. Returns the texture.
Hw3dTexture *hw3dtexdownload(Hw3dTexture *texture, const void *texels, const void *palette);
// Resets the texture memory and frees every texture record. 1.
int32_t hw3dtexfreeall();
// A texture, or 0 for untextured drawing. 1.
int32_t hw3dtexselect(Hw3dTexture *texture);
// 1 front buffer, 2 back buffer. 1.
int32_t hw3dsetbuffer(int32_t n);
void hw3dclear();
void hw3dswap();
// 1: buffers pending; 2: room in the command queue; others: wait until idle, 0.
int32_t hw3dquery(int32_t kind);
void hw3dclipwindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// 1 when the state is handled, 0 (nothing changed) otherwise. The value is
// 32 bits wide except for state 1, which takes a texture pointer.
int32_t hw3dsetstate(int32_t state, intptr_t value);

// Locks the buffer last chosen by hw3dsetbuffer for writing; null when the
// rasteriser refuses.
Hw3dLfbLock *hw3dlfblock();
// Unlocks and frees a lock; null does nothing. 1.
int32_t hw3dlfbunlock(Hw3dLfbLock *lock);

// Triangles (a, b, c) and (a, c, d).
void hw3ddrawquad(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c, const Hw3dVertex *d);
// n quads of four indices each into vertices, as hw3ddrawquad; n <= 0 draws
// nothing.
void hw3ddrawquadlist(int32_t n, const Hw3dVertex *vertices, const int32_t *indices);
void hw3ddrawtriangle(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c);
void hw3ddrawline(const Hw3dVertex *a, const Hw3dVertex *b);
