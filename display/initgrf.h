// Graphics start-up: the screen size, the game window with its 3D device
// window, and the 2D library's front and back buffer targets.
#pragma once

#include <cstdint>

// Screen option flags of the raster library; bit 0 (set by default) is the
// window mode the start-up opens the window in.
extern int32_t Raster_gScreenFlags;

// Width 0 -> 640 (-1: 1024), height 0 -> 480 (-1: 768), depth 0, -1 or 15
// -> 16. Opens the display when the screen is not open yet and builds the
// screen targets; 1, or 0 with the screen left closed when the window
// cannot be opened.
int32_t initgraphics(int32_t width, int32_t height, int32_t depth);
// Opens the game window (and with it the 3D device window); 1 when open.
int32_t opendisplay(int32_t mode);
// Shuts the 3D device down and, with closeWindow, closes the window. 0.
int32_t closedisplay(int32_t closeWindow);
// Releases the frame-buffer lock, closes the display and marks the screen
// closed.
void closegraphics();
