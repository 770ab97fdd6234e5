// 2D raster library: drawing surfaces and their offset tables, the current
// target and its clip rectangle, RGB/pixel conversion with the 256-entry
// palette, single pixels, clipped lines, the saved drawing state and the TGA
// screenshot.
//
// Every surface is a `WIND`. The library draws into one current target,
// `Raster_gWindow`, a copy of the selected record. The address of pixel
// (x, y) is always pixels + rows[y] + columns[x]; the row and column tables
// come from one shared, use-counted pool (the "rowtbl" block).
//
// Everything here runs on the main thread (the pause and exit prompts
// bracket their drawing with savescreenstate/restorescreenstate).
#pragma once

#include <cstdint>

#include "shape.h"

constexpr uint32_t kWindTag = 0x57494E44;  // "WIND" read big-endian
constexpr uint32_t kWindFreedTag = 0x57494E6B;  // "WINk": a freed record

constexpr uint8_t kBufferBitmap = 0;  // memory bitmap
constexpr uint8_t kBufferFront = 1;  // 3D front buffer
constexpr uint8_t kBufferBack = 2;  // 3D back buffer (3D buffers are 1..254)
constexpr uint8_t kBufferSurface = 255;  // display surface

// A drawing surface. A memory bitmap is one block "%dx%dx%d" holding this
// record, then a ShapeHeader for the same pixels (`pixels` points at it, so
// a bitmap is also a shape), then the rows.
struct WIND {
    uint32_t tag;  // kWindTag, kWindFreedTag once freed
    int32_t width, height;  // size in pixels
    int32_t x0, y0, x1, y1;  // clip rectangle, half-open
    uint8_t depth;  // bits per pixel: 1, 4, 8, 15, 16, 24 or 32
    uint8_t format;  // ShapeFormat code of the depth
    uint8_t buffer;  // kBuffer* above
    uint8_t *pixels;  // base of the offsets: a bitmap's ShapeHeader, or the first pixel
    int32_t pitch;  // bytes from one row to the next
    int32_t *rows;  // rows[y]: byte offset of row y from pixels
    int32_t *columns;  // columns[x]: byte offset of column x within a row
    void *surface;  // display surface of a surface target, else null
};

// Words of the "rowtbl" pool.
constexpr int32_t Raster_gRowPoolSize = 14336;

extern int32_t Raster_gScreenWidth;  // 640
extern int32_t Raster_gScreenHeight;  // 480
extern int32_t Raster_gScreenDepth;  // 16: also the depth of newwindowdefault
extern int32_t Raster_gScreenOpen;  // 1 once the graphics start-up built the screen buffers

extern WIND Raster_gFrontWindow;  // 3D front buffer
extern WIND Raster_gBackWindow;  // 3D back buffer
extern WIND Raster_gWindow;  // the current target (a copy)
extern WIND *Raster_gScratchWindow;  // 8x8 bitmap that takes drawing to unlockable targets

extern uint32_t Raster_gPalette[256];  // 0xAARRGGBB
extern uint8_t Raster_gColourUsed[256];  // entries the nearest-colour search may pick (0..253)
extern uint8_t *Raster_gInverseTable;  // optional 32768-byte 15-bit colour -> index table
extern int32_t Raster_gPaletteChanges;

// ShapeFormat code of a depth, 0 for an unsupported one.
uint8_t depthtoformat(int32_t depth);
// Bits a pixel takes in memory: the depth with 15 counted as 16.
int32_t depthbits(int32_t depth);

void setscreensize(int32_t width, int32_t height, int32_t depth);

WIND *newwindow(int32_t width, int32_t height, int32_t depth, uint32_t flags);
WIND *newwindowdefault(int32_t width, int32_t height, uint32_t flags);
void freewindow(WIND *w);
// The bitmap's ShapeHeader (a bitmap is a shape), null for other records.
ShapeHeader *windowshape(WIND *w);

// Row and column tables: entry i = (base + i * step) >> shift.
int32_t *getrowtable(int32_t base, int32_t step, int32_t shift, int32_t count);
void freerowtable(int32_t *entries);

// Buffer 1 front, 2 back, 255 display surface, 0 nothing.
void makescreenwindow(int32_t buffer, void *surface, WIND *w);
void makesurfacewindow(WIND *w, int32_t width, int32_t height, int32_t pitch, int32_t depth, void *pixels,
                       void *surface);
void updatesurfacewindow(WIND *w, int32_t pitch, void *pixels);
void releasesurfacewindow(WIND *w);

int32_t lockwindow(WIND *w);
int32_t selectwindow(WIND *w);
int32_t setfrontwindow();
int32_t releasewindow();

void setclip(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void setwindowclip(WIND *w, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void resetwindowclip(WIND *w);

uint32_t rgbtopixel(uint32_t rgb);
// The same for a target of that depth, whichever target is current.
uint32_t rgbtopixelofdepth(uint32_t rgb, int32_t depth);
uint32_t pixeltorgb(uint32_t pixel);
int32_t nearestcolour(uint32_t rgb);
void freeinversetable();

void setpalette(int32_t first, int32_t count, const uint8_t *rgb);
void getpalette(int32_t first, int32_t count, uint8_t *rgb);
void uploadpalette(void *display, int32_t first, int32_t count);

void plotpixel(int32_t x, int32_t y, uint32_t pixel);
uint32_t readpixel(int32_t x, int32_t y);
void plotpixelrgba(int32_t x, int32_t y, uint32_t argb);

int32_t clipline(int32_t &x0, int32_t &y0, int32_t &x1, int32_t &y1);
void drawline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel);

void savescreenstate(WIND saved[2]);
void restorescreenstate(const WIND saved[2]);

// Writes the current target's clip rectangle as a TGA image; the file
// layer's result, 0 when there is no memory for the image.
int32_t savewindowtga(const char *name);
