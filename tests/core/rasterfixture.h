// A fresh memory manager and raster library state for the 2D tests.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "core/core.h"

inline void startrasterlayer(int32_t screenWidth = 0, int32_t screenHeight = 0, int32_t screenDepth = 0) {
    releasememory();
    ASSERT_GT(initmemory(256, 8 << 20), 0);
    Raster_gScreenOpen = 0;
    Raster_gScratchWindow = nullptr;
    Raster_gInverseTable = nullptr;
    std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
    std::memset(&Raster_gFrontWindow, 0, sizeof Raster_gFrontWindow);
    std::memset(Raster_gPalette, 0, sizeof Raster_gPalette);
    setscreensize(screenWidth, screenHeight, screenDepth);
}
