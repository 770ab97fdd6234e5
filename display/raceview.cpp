// The rendering buffer, render lists, the race view record and the frame.
#include "raceview.h"

#include "builders.h"
#include "hw3d.h"
#include "proj.h"
#include "race/race.h"
#include "render.h"
#include "renderops.h"

// Draws the views of a race frame out of one shared rendering buffer. A view rewinds the buffer,
// fills the view record, has the builder callbacks allocate nodes, and links these into one list
// that goes to the renderer before the next view begins, so nodes last no longer than their view.
// Opening allocates the buffer and closing releases it. Without a buffer, or once it is full, node
// requests fail and hand back null.
RaceViewRec RaceView_gView;
RenderBuffer RaceView_gBuffer = {nullptr, 0, 0, 0};
int32_t RaceView_gAltCamera = 0;
int32_t RaceView_gPauseDraw = 0;

namespace {

constexpr const char *kRenderBufferName = "Dynamic rendering buffer";
constexpr const char *kRenderBufferSource = "platform";
constexpr int32_t kRenderBufferLine = 185;
constexpr int32_t kNodeAlignment = 8;
constexpr int32_t kMirrorInsetX = 486;
constexpr int32_t kMirrorInsetY = 40;
constexpr int32_t kMirrorInsetWidth = 150;
constexpr int32_t kMirrorInsetHeight = 70;
// Depths of the node that puts the standard quad handlers back.
constexpr Fix16 kResetDepthMain = 10 * kFixOne;
constexpr Fix16 kResetDepthOther = 4 * kFixOne;
constexpr int32_t kOpResetBlendOps = 25;
constexpr int32_t kOpClipWindow = 24;

// The frame list of the view being built.
RenderList frameList = {nullptr, nullptr};
// The list under construction of the sky, weather and HUD builders.
RenderList nodeList = {nullptr, nullptr};

int32_t roundedSize(int32_t size) {
    if (size < 0)
        size = 0;
    // Rounds up to a multiple of 8 so that the next node starts aligned: 13 becomes 16, and 16
    // stays 16.
    return (size + kNodeAlignment - 1) / kNodeAlignment * kNodeAlignment;
}

// The cursor moves on by size, saturating where no allocation can fit.
void advanceCursor(int32_t size) {
    RenderBuffer &b = RaceView_gBuffer;
    // Comparing against the room left avoids overflow in the sum. A request that is too large
    // parks the cursor at the end.
    b.used = size > b.size - b.used ? b.size : b.used + size;
}

// Leaving the sort store filled suits the last pass of a list, since the next list starts by
// clearing it.
RenderList collected(RenderList list, bool clear) {
    list = RaceView_JoinLists(list, RaceView_gBuilders.collectSort());
    if (clear)
        RaceView_gBuilders.clearSort();
    return list;
}

void presentPrevious() {
    RaceView_gBuilders.endWorldFrame();
    RaceView_gBuilders.updateParticles();
    Render_PresentFrame(!RaceView_gPauseDraw);
}

void drawViews() {
    if (Render_SplitScreen()) {
        RaceView_DrawView(kViewMain, 0, 0, 0, 0);
        RaceView_DrawView(kViewMain, 1, 0, 0, 0);
        if (!RaceView_gPauseDraw) {
            RaceView_DrawView(kViewDashboard, 0, 0, 0, 0);
            RaceView_DrawView(kViewMap, 0, 0, 0, 0);
            RaceView_DrawView(kViewMap, 1, 0, 0, 0);
        }
        return;
    }
    RaceView_DrawView(kViewMain, 0, 0, 0, 0);
    if (RaceView_gPauseDraw)
        return;
    if (!RaceView_gAltCamera && RaceView_gBuilders.mirrorOn() && RaceView_gBuilders.isPlayerView(0) == 1)
        RaceView_DrawView(kViewMirror, 0, 0, 0, 0);
    RaceView_DrawView(kViewDashboard, 0, 0, 0, 0);
    RaceView_DrawView(kViewMap, 0, 0, 0, 0);
}

}  // namespace

void *Platform_AllocRenderBuffer(int32_t *size) {
    *size = kRenderBufferSize;
    Debug_gSourceFile = kRenderBufferSource;
    Debug_gSourceLine = kRenderBufferLine;
    return allocmem(kRenderBufferName, kRenderBufferSize, 0);
}

void Platform_FreeRenderBuffer(void *block) {
    if (block)
        freemem(block);
}

void RaceView_AllocRenderBuffer() {
    RenderBuffer &b = RaceView_gBuffer;
    if (b.base)
        return;
    int32_t size = 0;
    b.base = static_cast<uint8_t *>(Platform_AllocRenderBuffer(&size));
    // The platform call reports a size even when it returns null, so the size and limit hang on
    // the pointer.
    b.size = b.base ? size : 0;
    b.used = 0;
    b.limit = b.base ? size - kRenderBufferReserve : 0;
}

int32_t RaceView_AllocNode(void **p, int32_t size) {
    RenderBuffer &b = RaceView_gBuffer;
    const int32_t start = b.used;
    advanceCursor(roundedSize(size));
    // The cursor has moved already, so after one request runs past the limit, smaller ones fail as
    // well until the next view rewinds it.
    if (!b.base || b.used > b.limit) {
        *p = nullptr;
        return 0;
    }
    *p = b.base + start;
    return 1;
}

int32_t RaceView_PeekNode(void **p, int32_t size) {
    const RenderBuffer &b = RaceView_gBuffer;
    // Unlike an allocation, this leaves the cursor alone: the same address comes back until a node
    // is allocated, and a request of the same size made right after will succeed there.
    if (!b.base || b.used > b.limit || roundedSize(size) > b.limit - b.used) {
        *p = nullptr;
        return 0;
    }
    *p = b.base + b.used;
    return 1;
}

void RaceView_InitList(RenderList *list) { *list = {nullptr, nullptr}; }

RenderList RaceView_SingleList(RenderNode *node) {
    // A failed allocation can be passed straight in: it gives an empty list, which joining skips.
    if (!node)
        return {nullptr, nullptr};
    node->next = nullptr;
    return {node, node};
}

RenderList RaceView_JoinLists(RenderList a, RenderList b) {
    if (!a.head)
        return b;
    if (!b.head)
        return a;
    // The lists are spliced, not copied, with no walk along either. The nodes now belong to the
    // joined list, so neither input may be joined again elsewhere.
    a.tail->next = b.head;
    return {a.head, b.tail};
}

void RaceView_ResetNodeList() { nodeList = {nullptr, nullptr}; }

int32_t RaceView_AppendNode(void **p, int32_t size) {
    if (!RaceView_AllocNode(p, size))
        return 0;
    auto *node = static_cast<RenderNode *>(*p);
    node->next = nullptr;
    if (nodeList.head)
        nodeList.tail->next = node;
    else
        nodeList.head = node;
    nodeList.tail = node;
    return 1;
}

RenderList RaceView_TakeNodeList() {
    // The list is handed out without being emptied. It must be reset before a new one is started,
    // or new nodes would hang behind old ones whose memory the rewound buffer reuses.
    if (nodeList.head)
        nodeList.tail->next = nullptr;
    return nodeList;
}

RenderList RaceView_AppendSorted(RenderList list) { return collected(list, false); }
RenderList RaceView_AppendSortedClear(RenderList list) { return collected(list, true); }

void RaceView_AddInsetClear(int32_t x, int32_t y, int32_t width, int32_t height) {
    auto *n = RaceView_NewNode<RenderClipNode>(kOpClipWindow);
    if (!n)
        return;
    n->mode = 1;
    n->x0 = static_cast<int16_t>(x);
    n->y0 = static_cast<int16_t>(y);
    n->x1 = static_cast<int16_t>(x + width);
    n->y1 = static_cast<int16_t>(y + height);
    // Joined at the front so that it takes effect before everything gathered so far. For the
    // mirror the corners are 486, 40 and 636, 110.
    frameList = RaceView_JoinLists(RaceView_SingleList(&n->node), frameList);
}

void RaceView_InstallOps() {
    RaceView_gBuilders.buildSplineTables();
    initreciprocals();
    RenderOp_InstallSlots();
}

void RaceView_Open() {
    RaceView_gBuilders.setClearColour();
    RaceView_gPauseDraw = 0;
    // The handlers' texture cache starts where the device layer is: the
    // front end may have left a texture selected.
    hw3dsetstate(1, 0);
    Render_gCurrentTexture = nullptr;
    RaceView_AllocRenderBuffer();
}

void RaceView_LoadRace() {
    const RaceViewBuilders &b = RaceView_gBuilders;
    Render_SetupFrame();
    b.loadTrackTextures();
    b.resetParticles();
    b.initSkidMarks();
    b.resetCarFx();
    b.loadHudConfig();
    b.drawProgress(3);
    b.loadPauseArt();
    b.syncSkyCycle();
    b.setupWeather();
    b.initSort();
}

void RaceView_ResetRace() {
    const RaceViewBuilders &b = RaceView_gBuilders;
    b.resetSkidMarks();
    b.resetParticles();
    b.resetCarFx();
    b.syncSkyCycle();
    b.setupWeather();
}

void RaceView_Close() {
    const RaceViewBuilders &b = RaceView_gBuilders;
    Platform_FreeRenderBuffer(RaceView_gBuffer.base);
    // Clearing the base matters: RaceView_AllocRenderBuffer returns at once while it is set, so a
    // reopened race would write into freed memory.
    RaceView_gBuffer = {nullptr, 0, 0, 0};
    Palette_FreeRemapTable();
    b.freeSwapPages();
    b.freeSkidMarks();
    b.freeHudArt();
    b.freeSort();
}

void RaceView_DrawFrame(int32_t paused) {
    presentPrevious();
    // The pause flag changes only after this call, so the first paused frame still draws the
    // dashboard and maps, and the first frame after a pause still leaves them out.
    drawViews();
    if (paused) {
        if (!RaceView_gPauseDraw) {
            RaceView_gPauseDraw = 1;
            RaceView_gBuilders.showPauseArt();
            RaceView_gBuilders.openPauseMenu();
        }
        Render_BeginFrame();
        if (!RaceView_gBuilders.pauseMenuHidden())
            RaceView_gBuilders.drawPauseMenu();
    }
    hw3dclipwindow(0, 0, 640, 480);
    ++Render_gFrameCount;
    if (paused) {
        hw3dclipwindow(0, 0, 640, 480);
        hw3dswap();
    } else if (RaceView_gPauseDraw) {
        RaceView_gPauseDraw = 0;
        Render_MarkViewsChanged();
        RaceView_gBuilders.showHudPage();
    }
}

void RaceView_DrawView(int32_t kind, int32_t player, int32_t offsetX, int32_t offsetY, int32_t extra) {
    RaceView_gBuffer.used = 0;
    RaceViewRec &view = RaceView_gView;
    view.kind = kind;
    view.player = player;
    view.offsetX = offsetX;
    view.offsetY = offsetY;
    view.extra = extra;
    const RaceViewBuilders &b = RaceView_gBuilders;
    b.viewPass(&view, 0);
    RenderList list = {nullptr, nullptr};
    if (kind == kViewMain || kind == kViewMirror) {
        b.updateWorldView(&view);
        list = RaceView_BuildList(kind);
    } else if (kind == kViewDashboard) {
        list = b.buildOverlay();
    } else if (kind == kViewMap) {
        list = b.buildMap(player);
    }
    b.viewPass(&view, 2);
    Render_DrawViewList(view, list);
}

RenderList RaceView_BuildList(int32_t kind) {
    const RaceViewBuilders &b = RaceView_gBuilders;
    RaceViewRec *view = &RaceView_gView;
    frameList = {nullptr, nullptr};
    b.clearSort();
    // Goes through the depth buckets like other nodes, at depth 10.0 in the main view and 4.0
    // otherwise, and so comes out with the world's nodes in the first collection.
    if (auto *reset = RaceView_NewNode<RenderNode>(kOpResetBlendOps))
        b.pushBucket(b.bucketOf(kind == kViewMain ? kResetDepthMain : kResetDepthOther), reset);
    b.drawWorld(view);
    // Each pass is collected and cleared on its own, so sorting works within a pass while the
    // passes keep this order: world, objects, skid marks, cars, particles. Gathering two at once
    // would mix their nodes.
    frameList = RaceView_AppendSortedClear(frameList);
    b.flushObjects();
    frameList = RaceView_AppendSortedClear(frameList);
    b.drawSkidMarks(view);
    frameList = RaceView_AppendSortedClear(frameList);
    b.drawCars(view);
    frameList = RaceView_AppendSortedClear(frameList);
    b.drawParticles(view);
    frameList = RaceView_AppendSorted(frameList);
    frameList = RaceView_JoinLists(frameList, b.drawWeather(view));
    b.viewPass(view, 1);
    // Built late but joined in front, so the horizon comes first and the rest goes over it. The
    // mirror's clip node is then put ahead of even that.
    frameList = RaceView_JoinLists(b.drawHorizon(view), frameList);
    if (kind == kViewMirror)
        RaceView_AddInsetClear(kMirrorInsetX, kMirrorInsetY, kMirrorInsetWidth, kMirrorInsetHeight);
    return frameList;
}

void RaceView_ToggleAltCamera() {
    if (RaceView_gBuilders.auxButton(0, 1))
        RaceView_gAltCamera = !RaceView_gAltCamera;
}
