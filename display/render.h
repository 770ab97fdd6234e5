// The frame and view state of the race display: view rectangles, the
// screen shift, screen offsets of the 2D operations, the view clip, the
// flip flag of the back-face tests, frame presentation and the small
// queries and toggles of the race loop.
#pragma once

#include <cstdint>

struct RaceViewRec;
struct RenderList;

struct ViewRect {
    int16_t x, y, width, height;
};

// By player 0..1 and view kind 0..3.
extern ViewRect Render_gViewRects[2][4];
// The view-size and screen-shift indices, and the shifts derived from them.
extern int32_t Render_gViewSize;
extern int32_t Render_gScreenShift;
extern uint8_t Render_gXShift;
extern uint8_t Render_gYShift;
// Added to every 2D operation and to the view's clip window.
extern int32_t Render_gScreenX;
extern int32_t Render_gScreenY;
// Set while the view is the mirror XOR the track is mirrored: reverses the
// sense of the back-face tests.
extern int32_t Render_gFlipWinding;
// Frames drawn; the world streaming reads it.
extern uint32_t Render_gFrameCount;
// Tells the cameras to take the rectangles again.
extern int32_t Render_gViewsChanged;

// The clip window the view clip set last (screen offset included).
struct ClipRect {
    int32_t left, top, right, bottom;
};
extern ClipRect Render_gViewClip;

// At race load: view size, draw distance, screen shift and rectangles.
void Render_SetupFrame();
void Render_InitViewRects();
// Sets the main-view rectangles from the view size and screen shift.
void Render_ApplyScreenShift();
// Shows the frame drawn before (when swap is set) and clears the back buffer.
void Render_PresentFrame(int32_t swap);
void Render_BeginFrame();
// Fog, screen offsets, clip and flip flag of the view, then its list.
void Render_DrawViewList(const RaceViewRec &view, RenderList list);
void Render_SetViewClip(const RaceViewRec &view);

// 0 in split screen, else the set-up's view size.
int32_t Render_GetViewSize();
int32_t Render_GetScreenShift();
// Toggles the set-up's car-detail flag between 0 and 1; the new value.
int32_t Render_ToggleCarDetail();
void Render_GetPlayerViewRect(int32_t player, int32_t *x, int32_t *y, int32_t *width, int32_t *height);
void Render_MarkViewsChanged();

// Split screen: two players on one machine.
bool Render_SplitScreen();
