// The display object: the record every message handler receives. Its
// display and palette interfaces are never created on this platform (the
// screen is the 3D device's frame buffer), so the operations that need them
// do nothing.
#pragma once

#include <atomic>
#include <cstdint>

#include <SDL.h>

#include "thread.h"

struct WIND;

struct DisplayObject {
    void *display;  // display interface: always null here
    void *palette;  // palette interface: always null here
    int32_t bitsPerPixel;
    uint8_t paletteEntries[256][4];
    uint16_t dirtyFirst;  // 0x100 when the dirty range is empty
    uint16_t dirtyLast;  // 0xFFFF when the dirty range is empty
    void *lockedSurface;
    void *lockedPixels;
    void *primarySurface;
    void *backSurface;
    WIND *offscreen[2];
    SDL_Window *window;  // the game window, 0 while there is none; shared: accessed through std::atomic_ref
    uint8_t windowed;  // the mode given to openwindow
    int32_t originX;
    int32_t originY;
    int32_t active;  // set when the window opens and on every focus gain; shared: std::atomic_ref
};

extern DisplayObject Display_gObject;

constexpr uint16_t kPaletteDirtyNone = 0x100;
constexpr uint16_t kPaletteDirtyNoneLast = 0xFFFF;

// The critical section held in slot, made on first use by whichever thread
// comes first.
CriticalRecord *sharedcritical(std::atomic<CriticalRecord *> &slot);

// The lock that guards the display object's surfaces; made on first use.
CriticalRecord *displaylock();

void releasesurfaces(DisplayObject *object);
// Releases the display interface with its surfaces (null: Display_gObject);
// nothing without one.
void releasedisplay(DisplayObject *object);
// Hands the dirty palette entries to the palette interface; nothing without one.
void flushpalette(DisplayObject *object);
// Null surface: unlocks and returns 1. The locked surface: 1. Any other:
// unlocks the locked one and fails with 0 (there is no display surface).
int32_t locksurface(DisplayObject *object, void *surface);
void unlocksurface(DisplayObject *object);
void releasesurface(DisplayObject *object, void *surface);
// 0: there is no display surface to describe.
int32_t getsurfacedesc(DisplayObject *object, void *surface, int32_t *width, int32_t *height, int32_t *pitch,
                       void **pixels);
