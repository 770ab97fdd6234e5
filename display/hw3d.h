// The 3D device layer's device operations: start-up, the device window on
// the game window, render states, buffers, clears and swaps, on top of the
// platform's rasteriser.
#pragma once

#include <cstddef>
#include <cstdint>

// One allocated texture; its first five fields are laid out as the
// rasteriser's texture description, so the record is passed where one is
// wanted.
struct Hw3dTexture {
    int32_t smallLod;
    int32_t largeLod;
    int32_t aspect;
    int32_t format;
    const void *data;
    uint32_t address;
    int32_t evenOdd;
    Hw3dTexture *next;
};

// The board count; 0 on failure (the rasteriser reports no board, so the
// layer stays uninitialised and registers nothing).
int32_t hw3dinit();
// When the layer is initialised or its window open: the rasteriser shut
// down and the flags cleared. 1.
int32_t hw3dshutdown();
int32_t hw3dselectboard(int32_t board);
// Opens the device window on the game window with the default states; the
// rasteriser's result (0 failure).
int32_t hw3dopenwindow(int32_t resolution, int32_t colourBuffers, int32_t depthBuffers);
void hw3dclosewindow();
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
