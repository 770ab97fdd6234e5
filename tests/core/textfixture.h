// A fresh memory manager, raster library and font state for the text tests.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "core/core.h"

inline void starttextlayer(int32_t screenWidth = 0, int32_t screenHeight = 0, int32_t screenDepth = 0) {
    releasememory();
    ASSERT_GT(initmemory(256, 8 << 20), 0);
    Raster_gScreenOpen = 0;
    Raster_gScratchWindow = nullptr;
    Raster_gInverseTable = nullptr;
    std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
    std::memset(Raster_gPalette, 0, sizeof Raster_gPalette);
    std::memset(&Font_gState, 0, sizeof Font_gState);
    setscreensize(screenWidth, screenHeight, screenDepth);
}

inline void stoptextlayer() {
    freetextblend();
    std::memset(&Font_gState, 0, sizeof Font_gState);
    Raster_gScratchWindow = nullptr;
    std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
    setscreensize(0, 0, 0);
    releasememory();
}
