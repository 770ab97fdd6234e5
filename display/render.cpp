// Frame set-up, view rectangles, screen offsets, view clip and presentation.
#include "render.h"

#include "builders.h"
#include "hw3d.h"
#include "race/race.h"
#include "raceview.h"
#include "renderops.h"

// Turns each view of a race frame into screen state and then runs its node list. Race load picks
// the view-size and shift indices and fills the rectangles by player and view kind; each presented
// frame derives the main-view sizes again. For a view, the screen offset is set first, because the
// clip window and the 2D handlers add it, then the clip and the back-face flag, and the list runs
// last. This state is global and describes one view at a time, so a view must be finished before
// the next is set up.
ViewRect Render_gViewRects[2][4];
int32_t Render_gViewSize = 0;
int32_t Render_gScreenShift = 0;
uint8_t Render_gXShift = 0;
uint8_t Render_gYShift = 0;
int32_t Render_gScreenX = 0;
int32_t Render_gScreenY = 0;
int32_t Render_gFlipWinding = 0;
uint32_t Render_gFrameCount = 0;
int32_t Render_gViewsChanged = 0;
ClipRect Render_gViewClip = {0, 0, 640, 480};

namespace {

constexpr int32_t kCameraCockpit = 0;

struct ScreenSize {
    int16_t width, height;
};
// By view-size index.
constexpr ScreenSize kViewSizes[3] = {{640, 480}, {640, 480}, {640, 480}};
// x and y shift by screen-shift index.
constexpr uint8_t kScreenShifts[3][2] = {{0, 0}, {0, 0}, {0, 0}};

// A table index from a set-up value, the first entry for one out of range.
int tableIndex(int32_t value, int count) { return value >= 0 && value < count ? value : 0; }

}  // namespace

bool Render_SplitScreen() { return GameSetup_gData.commMode == kCommSplitScreen; }

void Render_SetupFrame() {
    Render_gViewSize = Render_SplitScreen() ? 0 : GameSetup_gData.viewSize;
    RaceView_gBuilders.setDetailLevel(GameSetup_gData.drawDistance);
    Render_gViewsChanged = 1;
    Render_gScreenShift = GameSetup_gData.screenShift;
    Render_InitViewRects();
}

// These are sizes before any shift. Render_ApplyScreenShift later replaces main-view entries only
// and leaves mirror, dashboard and map as written here.
void Render_InitViewRects() {
    const bool split = Render_SplitScreen();
    for (int player = 0; player < 2; ++player) {
        ViewRect *rects = Render_gViewRects[player];
        rects[kViewMain] = {0, 0, 640, 480};
        if (split)
            rects[kViewMain] = {0, static_cast<int16_t>(240 * player), 640, 240};
        rects[kViewMirror] = split ? ViewRect{0, 0, 0, 0} : ViewRect{0, 0, 150, 70};
        rects[kViewDashboard] = {0, 0, 640, 480};
        rects[kViewMap] = {0, 0, 108, 135};
    }
}

void Render_ApplyScreenShift() {
    const ScreenSize size = kViewSizes[tableIndex(Render_gViewSize, 3)];
    const uint8_t *shift = kScreenShifts[tableIndex(Render_gScreenShift, 3)];
    Render_gXShift = shift[0];
    Render_gYShift = shift[1];
    const bool split = Render_SplitScreen();
    // The shift was just reloaded from the table, so repeated calls do not add up. From 0 it
    // becomes 1, and 480 >> 1 gives each player 240 rows, the second starting at y 240.
    if (split)
        ++Render_gYShift;
    const auto width = static_cast<int16_t>(size.width >> Render_gXShift);
    const auto height = static_cast<int16_t>(size.height >> Render_gYShift);
    ViewRect &main0 = Render_gViewRects[0][kViewMain];
    main0.width = width;
    main0.height = height;
    if (split)
        Render_gViewRects[1][kViewMain] = {0, height, width, height};
    RaceView_gBuilders.setParticleScale(Render_gXShift, Render_gYShift, Render_gViewSize);
}

void Render_PresentFrame(int32_t swap) {
    Render_ApplyScreenShift();
    hw3dsetbuffer(2);
    if (swap)
        hw3dswap();
    // Selected again because the swap exchanges the buffers; the clear below must reach the one
    // the next frame is drawn in.
    hw3dsetbuffer(2);
    RaceView_gBuilders.cycleSkyColour();
    hw3dclear();
}

void Render_BeginFrame() {
    Render_gScreenX = 0;
    Render_gScreenY = 0;
    hw3dquery(0);
    hw3dsetbuffer(2);
}

void Render_SetViewClip(const RaceViewRec &view) {
    if (view.kind < 0 || view.kind > kViewMap)
        return;
    const ViewRect &r = Render_gViewRects[view.player & 1][view.kind];
    int32_t left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
    if (view.offsetX || view.offsetY) {
        left += view.offsetX;
        right += view.offsetX;
        top += view.offsetY;
        bottom += view.offsetY;
    }
    const int16_t *windscreen = nullptr;
    if (view.kind == kViewMain && RaceView_gBuilders.effectiveMode(0) == kCameraCockpit)
        windscreen = RaceView_gBuilders.windscreenRect();
    // The windscreen is x, y, width, height in unshifted pixels. The far edges are summed before
    // the shift: y 61 and height 101 with shift 1 give 162 >> 1 = 81, where shifting each part
    // first would give 30 + 50 = 80.
    if (windscreen) {
        left = windscreen[0] >> Render_gXShift;
        top = windscreen[1] >> Render_gYShift;
        right = (windscreen[0] + windscreen[2]) >> Render_gXShift;
        bottom = (windscreen[1] + windscreen[3]) >> Render_gYShift;
    }
    // Stored with the screen offset included, so an op-24 node with a negative x0 can restore it
    // as it stands.
    Render_gViewClip = {Render_gScreenX + left, Render_gScreenY + top, Render_gScreenX + right,
                        Render_gScreenY + bottom};
    hw3dclipwindow(Render_gViewClip.left, Render_gViewClip.top, Render_gViewClip.right, Render_gViewClip.bottom);
}

void Render_DrawViewList(const RaceViewRec &view, RenderList list) {
    if (view.kind == kViewMain || view.kind == kViewMirror)
        RaceView_gBuilders.setFogZone(view.kind == kViewMirror);
    // The two split-screen maps sit alike in their halves: 309 is 69 + 240, the top of the lower
    // half.
    if (view.kind == kViewMap && Render_SplitScreen()) {
        if (view.player == 0 && RaceView_gBuilders.mapOn(0)) {
            Render_gScreenX = 0;
            Render_gScreenY = 69;
        } else if (view.player == 1 && RaceView_gBuilders.mapOn(1)) {
            Render_gScreenX = 0;
            Render_gScreenY = 309;
        }
    } else if (view.kind == kViewMap) {
        // The 108 by 135 map rectangle then ends at x 640, the right screen edge, and y 453.
        Render_gScreenX = 532;
        Render_gScreenY = 318;
    } else {
        Render_gScreenX = 0;
        Render_gScreenY = 0;
    }
    Render_SetViewClip(view);
    // Two reflections cancel: the mirror view of a mirrored track has the normal winding again, so
    // the flag is 0 there.
    Render_gFlipWinding = (view.kind == kViewMirror) != (GameSetup_gData.mirrored != 0);
    RenderList_Execute(list.head);
    // Drawn after the list so that the lights come over the scene.
    if (view.kind == kViewMain && !Sim_gPaused && !RaceView_gPauseDraw)
        RaceView_gBuilders.drawStartLights(view.player);
}

int32_t Render_GetViewSize() { return Render_gViewSize; }

int32_t Render_GetScreenShift() { return 0; }

// Any non-zero value counts as on, so a stored 2 becomes 0 and then 1.
int32_t Render_ToggleCarDetail() {
    int32_t &detail = GameSetup_gData.carDetail;
    detail = detail ? 0 : 1;
    return detail;
}

void Render_GetPlayerViewRect(int32_t player, int32_t *x, int32_t *y, int32_t *width, int32_t *height) {
    const ViewRect &r = Render_gViewRects[player & 1][kViewMain];
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

void Render_MarkViewsChanged() { Render_gViewsChanged = 1; }
