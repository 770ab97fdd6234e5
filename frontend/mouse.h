// The front end's mouse pointer: its position, the clicks counted by the
// mouse read's hook, the pointer shape with its texture, and the hit
// rectangles of the current menu's items.
//
// Main thread only: the click hook runs inside the mouse read.
#pragma once

#include <cstdint>

struct FeMenu;
struct ShapeFile;
struct ShapeHeader;
struct WIND;

// The pointer is drawn this far left of the position.
inline constexpr int32_t kPointerHotspotX = 7;
inline constexpr int32_t kMouseRectCapacity = 40;

struct MouseRect {
    int16_t x0, x1, y0, y1;
    int16_t item;
};

extern int32_t Mouse_gX;
extern int32_t Mouse_gY;
extern int32_t Mouse_gButtons;
extern int32_t Mouse_gClicks;
// "mouse.fsh" and its pointer "ptr0", loaded by the first Mouse_PrepareMenu.
extern ShapeFile *Mouse_gPointerFile;
extern const ShapeHeader *Mouse_gPointer;
// Two bitmaps of the pointer's size plus 11 pixels each way, for what lies
// under the pointer; the pointer is redrawn only while they exist.
extern WIND *Mouse_gUnder[2];
extern MouseRect Mouse_gRects[kMouseRectCapacity];
extern int32_t Mouse_gRectCount;

// Screen entry: the pointer, its texture, the hit rectangles, the pointer
// onto the selected item and the click hook.
void Mouse_PrepareMenu(FeMenu *menu);
void Mouse_BuildRects(const FeMenu *menu);
// Reads the mouse and, when it moved, presents the canvas with the pointer.
void Mouse_Update();
// 1 when the pointer's rectangle selected another item (or none).
int32_t Mouse_HitTest(FeMenu *menu);
void Mouse_PointAtItem(const FeMenu *menu);
void Mouse_Release();
// 1 while the pointer is strictly inside the rectangle.
int32_t Mouse_InRect(int32_t x, int32_t y, int32_t width, int32_t height);
// The row under the pointer of rows from top, -1 above them.
int32_t Mouse_RowAt(int32_t top, int32_t rowHeight);
// Reads the mouse; 1 (and the count cleared) when a click was counted.
int32_t Mouse_TakeClick();
void Mouse_SetPos(int32_t x, int32_t y);
// The hook of the mouse read: counts a click.
void Mouse_CountClick(int32_t buttons);
