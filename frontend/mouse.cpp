// The front end's mouse pointer and the items' hit rectangles.
#include "mouse.h"

#include <cstdio>

#include "audio/audio.h"
#include "core/core.h"
#include "display/display.h"
#include "fefont.h"
#include "fescreen.h"
#include "front.h"
#include "installtext.h"
#include "menu.h"
#include "stattool.h"
#include "texttable.h"

// Tracks the mouse for the menu screens, draws the pointer and turns its position into a menu
// selection. Mouse_PrepareMenu sets up a screen: it loads the pointer picture if needed, builds
// the item rectangles and puts the pointer on the selected item. After that Mouse_Update reads and
// draws the position, and Mouse_HitTest compares the position last read with the rectangles. These
// hold item indexes, so they must be built again when the menu, its list or its labels change.
// Clicks arrive through a hook and are collected by Mouse_TakeClick.
int32_t Mouse_gX;
int32_t Mouse_gY;
int32_t Mouse_gButtons;
int32_t Mouse_gClicks;
ShapeFile *Mouse_gPointerFile;
const ShapeHeader *Mouse_gPointer;
WIND *Mouse_gUnder[2];
MouseRect Mouse_gRects[kMouseRectCapacity];
int32_t Mouse_gRectCount;

namespace {

constexpr size_t kPathSize = 260;
constexpr int32_t kUnderMargin = 11;
constexpr int32_t kActionCapture2 = 13;
// This name and kActionSlider also exist in menu.h with the same values. Inside this namespace
// these ones are found first; outside it the bare names would be ambiguous.
constexpr int32_t kActionService = 5;
constexpr int32_t kActionSlider = 18;
constexpr int32_t kEffectMove = 1;
constexpr int32_t kMoveVolume = 45;

// The position last drawn; the first read always draws.
int32_t gDrawnX = -1, gDrawnY = -1;

bool rightJustified(int32_t justify) { return justify == kJustifyRight || justify == kJustifyRightShadow; }

MouseRect textRect(const FeMenuItem &item, int16_t index) {
    const int32_t x = Text_GetX(item.label), y = Text_GetY(item.label);
    // textwidth measures with the selected font, so the item's font has to be set first.
    Fe_SelectFont(Text_GetFont(item.label));
    const int32_t width = textwidth(Text_Get(item.label));
    int32_t x0 = x, x1 = x + width;
    if (rightJustified(Text_GetJustify(item.label))) {
        // The rectangle ends 12 past the text position and starts one text width before it: x =
        // 300 and width 80 give 220 to 312.
        x1 = x + 12;
        x0 = x1 - width - 12;
    }
    // The value drawn after the label belongs to the item too.
    if (item.action == kActionSlider)
        x1 += 300;
    else if (item.action == kActionCapture2)
        x1 += 240;
    else if (item.edited && !(item.flags & kMenuItemAccept))
        x1 += 120;
    else if (item.action == kActionService)
        x1 += 110;
    return {int16_t(x0), int16_t(x1), int16_t(y), int16_t(y + Text_GetFont(item.label) + 12), index};
}

bool pictureRect(const FeMenu *menu, const FeMenuItem &item, int16_t index, MouseRect &out) {
    if ((item.flags & kMenuItemDisabled) || !Menu_gBackground)
        return false;
    const ShapeHeader *shape = lookupshape(Menu_gBackground, item.shape);
    if (!shape)
        return false;
    // The arrows of the lap results move with the table, so their stored position is taken
    // relative to its top.
    const int32_t top = menu->handler == kMenuHandlerLapResults ? Stattool_LapTableTop() : 0;
    const int32_t x0 = shapeposx(shape), y0 = shapeposy(shape) + top;
    out = {int16_t(x0), int16_t(x0 + shape->width), int16_t(y0), int16_t(y0 + shape->height), index};
    return true;
}

bool strictlyInside(const MouseRect &r, int32_t x, int32_t y) { return r.x0 < x && x < r.x1 && r.y0 < y && y < r.y1; }

void replaceUnderBitmaps(int32_t width, int32_t height) {
    for (WIND *&w : Mouse_gUnder) {
        freewindow(w);
        DEBUG_SOURCE();
        w = newwindowdefault(width + kUnderMargin, height + kUnderMargin, 0);
    }
}

void readMouse() { zqInput_ReadMouse(&Mouse_gButtons, &Mouse_gX, &Mouse_gY); }

}  // namespace

void Mouse_PrepareMenu(FeMenu *menu) {
    // The file is loaded once and kept until Mouse_Release. If loading fails, the pointer stays
    // null and the next screen tries again.
    if (!Mouse_gPointerFile) {
        char path[kPathSize];
        std::snprintf(path, sizeof path, "%smouse.fsh", InstallText_Line(kInstallScreensFolder));
        Mouse_gPointerFile = loadshapes(path, 0);
        Mouse_gPointer = Mouse_gPointerFile ? lookupshape(Mouse_gPointerFile, "ptr0") : nullptr;
    }
    FeScreen_PreparePointer(Mouse_gPointer);
    replaceUnderBitmaps(Mouse_gPointer ? Mouse_gPointer->width : kFeTile,
                        Mouse_gPointer ? Mouse_gPointer->height : kFeTile);
    Mouse_BuildRects(menu);
    Mouse_PointAtItem(menu);
    zqInput_SetClickHook(Mouse_CountClick);
    // Forces a redraw on the new screen even when the pointer has not moved.
    gDrawnX = gDrawnY = -1;
}

void Mouse_BuildRects(const FeMenu *menu) {
    Mouse_gRectCount = 0;
    if (!menu || !menu->items)
        return;
    for (int16_t i = 0; menu->items[i] && Mouse_gRectCount < kMouseRectCapacity; ++i) {
        // Disabled text items get a rectangle too, while disabled pictures get none. Mouse_HitTest
        // relies on the first.
        const FeMenuItem &item = *menu->items[i];
        MouseRect r;
        if (item.kind == kMenuItemSelectable)
            Mouse_gRects[Mouse_gRectCount++] = textRect(item, i);
        else if (item.kind == kMenuItemPicture && pictureRect(menu, item, i, r))
            Mouse_gRects[Mouse_gRectCount++] = r;
    }
}

void Mouse_Update() {
    readMouse();
    if (!Mouse_gUnder[0] || !Mouse_gUnder[1] || (Mouse_gX == gDrawnX && Mouse_gY == gDrawnY))
        return;
    hw3dsetbuffer(2);
    hw3dclear();
    if (FeScreen_gCanvas) {
        // Drawing the canvas selects another window, so the caller's screen state is put back
        // afterwards.
        WIND saved[2];
        savescreenstate(saved);
        selectwindow(FeScreen_gCanvas);
        FeScreen_DrawShape(windowshape(FeScreen_gCanvas));
        restorescreenstate(saved);
    }
    FeScreen_DrawPointer(Mouse_gX - kPointerHotspotX, Mouse_gY);
    hw3dswap();
    gDrawnX = Mouse_gX;
    gDrawnY = Mouse_gY;
}

int32_t Mouse_HitTest(FeMenu *menu) {
    if (!menu || !menu->items)
        return 0;
    for (int32_t r = 0; r < Mouse_gRectCount; ++r) {
        const MouseRect &rect = Mouse_gRects[r];
        if (!strictlyInside(rect, Mouse_gX, Mouse_gY))
            continue;
        const FeMenuItem &item = *menu->items[rect.item];
        const bool disabledText = item.kind != kMenuItemPicture && (item.flags & kMenuItemDisabled);
        // Over a disabled text the old selection stays; it is not cleared as it is over empty
        // space.
        if (rect.item == menu->selection || disabledText)
            return 0;
        menu->selection = rect.item;
        Sfx_PlayMenu(kEffectMove, kMoveVolume);
        return 1;
    }
    if (menu->selection == kMenuNoSelection)
        return 0;
    // With item 3 selected, leaving all rectangles stores 3 here for the keyboard and sets the
    // selection to 100. The next call then returns 0.
    Menu_gRememberedSelection = menu->selection;
    menu->selection = kMenuNoSelection;
    return 1;
}

void Mouse_PointAtItem(const FeMenu *menu) {
    if (!menu || !menu->items || menu->selection < 0 || menu->selection == kMenuNoSelection)
        return;
    // The list has no stored length, so each entry up to the selection is checked before it is
    // used.
    for (int16_t i = 0; i <= menu->selection; ++i)
        if (!menu->items[i])
            return;
    const FeMenuItem &item = *menu->items[menu->selection];
    if (item.kind == kMenuItemPicture)
        return;
    int32_t x = Text_GetX(item.label) + 3;
    const int32_t y = Text_GetY(item.label) + 13;
    if (item.action == kActionCapture2 && Front_gSettings.controlsPlayer)
        x += 159;
    if (item.flags & kMenuItemCancel)
        x += 46;
    Mouse_SetPos(x, y);
}

void Mouse_Release() {
    if (Mouse_gPointerFile)
        freemem(Mouse_gPointerFile);
    Mouse_gPointerFile = nullptr;
    Mouse_gPointer = nullptr;
    for (WIND *&w : Mouse_gUnder) {
        freewindow(w);
        w = nullptr;
    }
}

int32_t Mouse_InRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    return x < Mouse_gX && Mouse_gX < x + width && y < Mouse_gY && Mouse_gY < y + height ? 1 : 0;
}

int32_t Mouse_RowAt(int32_t top, int32_t rowHeight) {
    // There is no upper limit, so the caller must check the row against its count. With top 100
    // and height 20, y = 145 gives row 2.
    if (Mouse_gY < top || rowHeight <= 0)
        return -1;
    return (Mouse_gY - top) / rowHeight;
}

int32_t Mouse_TakeClick() {
    // The position is read even without a click. Several clicks since the last call count as one.
    readMouse();
    if (!Mouse_gClicks)
        return 0;
    Mouse_gClicks = 0;
    return 1;
}

void Mouse_SetPos(int32_t x, int32_t y) {
    zqInput_SetMousePos(x, y);
    Mouse_gX = zqInput_gMouseX;
    Mouse_gY = zqInput_gMouseY;
}

void Mouse_CountClick(int32_t) { ++Mouse_gClicks; }
