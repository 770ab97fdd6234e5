// Shapes of the current screen by tag and draw mode.
#include "feshape.h"

#include "core/core.h"
#include "fescreen.h"
#include "menu.h"

namespace {

// Splits a mode word into its drawing kind and a level, then passes the shape to the matching call
// of the 2D library. Drawing by tag looks the shape up in the current screen's file first and then
// takes the same path. Nothing reaches the display until the frame is ended.
constexpr int32_t kModeMask = 0xFE00;
constexpr int32_t kLevelMask = 0x1FF;

}  // namespace

void Fe_DrawShapeMode(const ShapeHeader *shape, int32_t mode, int32_t x, int32_t y) {
    // A lookup's result comes here unchecked, so this test is what lets a missing tag draw
    // nothing.
    if (!shape)
        return;
    // 0x1C80 splits into kDrawTranslucentAtPos and level 128.
    const int32_t level = mode & kLevelMask;
    switch (mode & kModeMask) {
    case kDrawOpaqueAtPos: drawopaqueatpos(shape); break;
    case kDrawOpaqueCentred: drawopaquecentred(shape, x, y); break;
    case kDrawOpaqueAt: drawopaque(shape, x, y); break;
    case kDrawKeyedAtPos: drawtransparentatpos(shape); break;
    case kDrawKeyedCentred: drawtransparentcentred(shape, x, y); break;
    case kDrawKeyedAt: drawtransparent(shape, x, y); break;
    case kDrawTranslucentAtPos: drawtranslucentatpos(shape, level); break;
    case kDrawTranslucentCentred: drawtranslucentcentred(shape, x, y, level); break;
    case kDrawTranslucentAt: drawtranslucent(shape, x, y, level); break;
    case kDrawAlphaAtPos: drawalphaatpos(shape); break;
    case kDrawAlphaCentred: drawalphacentred(shape, x, y); break;
    case kDrawAlphaAt: drawalpha(shape, x, y); break;
    default: break;
    }
}

void Fe_DrawShape(const char *tag, int32_t mode, int32_t x, int32_t y) {
    if (!Menu_gBackground || !tag)
        return;
    Fe_DrawShapeMode(lookupshape(Menu_gBackground, tag), mode, x, y);
}

void Fe_EndFrame() { FeScreen_Show(); }
