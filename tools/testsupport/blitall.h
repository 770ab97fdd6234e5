// Draws a shape with every blit onto small targets of each depth, for the
// tests and fuzz targets that look for reads and writes out of bounds. Header
// only: the fuzz targets link no test library.
#pragma once

#include <cstdint>

#include "core/core.h"

namespace testsupport {

// false when a target could not be made or selected.
inline bool drawWithEveryBlit(const ShapeHeader *s) {
    const WIND kept = Raster_gWindow;
    bool made = true;
    for (int32_t depth : {4, 8, 15, 16, 24, 32}) {
        WIND *w = newwindow(12, 9, depth, 0);
        if (!w || selectwindow(w) != 1) {
            made = false;
            freewindow(w);
            continue;
        }
        for (int32_t x : {-3, 2}) {
            drawopaque(s, x, 1);
            drawtransparent(s, x, -2);
            drawtranslucent(s, x, 3, 100);
            drawalpha(s, x, 0);
            drawscaled(s, x, 1, 7, -5);
        }
        freewindow(w);
    }
    Raster_gWindow = kept;
    return made;
}

}  // namespace testsupport
