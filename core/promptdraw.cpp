// The prompt boxes' drawing with the 2D library and the built-in font.
#include "promptdraw.h"

#include <new>

#include "blit.h"
#include "debug.h"
#include "font.h"
#include "memory.h"
#include "prompt.h"
#include "raster.h"

namespace {

constexpr uint32_t kOutlineRgb = 0xAA0000;
constexpr int32_t kTextBelowTop = 9;

struct SavedBox {
    WIND *under;  // the screen's pixels beneath the box
    int32_t x, y, width, height;
    WIND screen[2];  // the drawing target and the front buffer record
    FontState font;
};

// Selecting copies the whole front buffer record into the current target, clip included, so the
// box's clip has to be set after it.
void selectbox(const SavedBox &box) {
    setfrontwindow();
    setclip(box.x, box.y, box.x + box.width, box.y + box.height);
}

}  // namespace

void *promptdrawbox(const char *text, int32_t x, int32_t y, int32_t width, int32_t height) {
    WIND *under = newwindow(width, height, Raster_gScreenDepth, Mem_gAllocFlags);
    if (!under)
        return nullptr;
    DEBUG_SOURCE();
    void *block = allocmem("promptbox", int32_t(sizeof(SavedBox)), Mem_gAllocFlags);
    if (!block) {
        freewindow(under);
        return nullptr;
    }
    auto *box = new (block) SavedBox{under, x, y, width, height, {}, {}};
    // The caller's target and font are recorded before selectbox and setfont replace them; saved
    // any later, the box's own settings would be what comes back.
    savescreenstate(box->screen);
    savefontstate(&box->font);
    setfont(Font_gBuiltin.data());

    selectbox(*box);
    // The pixels have to be copied into the bitmap before the fill overwrites them.
    drawcopy(windowshape(under), x, y);
    fillrect(x, y, width, height, rgbtopixel(0));
    drawframe(x + 4, y + 4, x + width - 5, y + height - 4, rgbtopixel(kOutlineRgb));
    settextcolours(rgbtopixel(0xFFFFFFFF), rgbtopixel(0xFF000000));
    drawcentredtext(text, y + kTextBelowTop);
    releasewindow();
    return box;
}

void promptrestorebox(void *saved) {
    if (!saved)
        return;
    auto *box = static_cast<SavedBox *>(saved);
    // The box may be taken down long after it was drawn, with another target current, so target
    // and clip are selected afresh before the bitmap goes back.
    selectbox(*box);
    drawopaque(windowshape(box->under), box->x, box->y);
    restorefontstate(&box->font);
    // This follows the drawing because it replaces the current target that drawopaque has just
    // used.
    restorescreenstate(box->screen);
    freewindow(box->under);
    freemem(box);
}

void installpromptdrawing() { setpromptdrawing({promptdrawbox, promptrestorebox}); }
