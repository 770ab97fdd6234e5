// A fresh memory manager, raster library and font state for the text tests.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "core/core.h"
#include "rasterfixture.h"

inline void starttextlayer(int32_t screenWidth = 0, int32_t screenHeight = 0, int32_t screenDepth = 0) {
    std::memset(&Font_gState, 0, sizeof Font_gState);
    startrasterlayer(screenWidth, screenHeight, screenDepth);
}

inline void stoptextlayer() {
    freetextblend();
    std::memset(&Font_gState, 0, sizeof Font_gState);
    Raster_gScratchWindow = nullptr;
    std::memset(&Raster_gWindow, 0, sizeof Raster_gWindow);
    setscreensize(0, 0, 0);
    releasememory();
}
