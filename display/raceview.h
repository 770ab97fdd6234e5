// The race frame: render nodes in the per-race rendering buffer, the list
// algebra the builders use, the race view record, and the frame and view
// drivers with the race display's open, load, reset and close steps.
//
// Every view builds one singly linked list of render nodes in the buffer,
// then runs it through the render-operation handlers. The cursor returns to
// the buffer's start for every view, so the nodes of a view live until the
// next view starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "camera.h"
#include "proj.h"
#include "texture.h"

// A node of a render list: the operation code 0..33 selects the handler.
struct RenderNode {
    RenderNode *next;
    int32_t op;
};

// {head, tail}; an empty list has a null head (its tail is then meaningless).
struct RenderList {
    RenderNode *head;
    RenderNode *tail;
};

// Cull kind of projected polygons: kRenderCullBack drops back faces, any
// other kind never culls.
inline constexpr int16_t kRenderCullBack = 3;
inline constexpr int16_t kRenderTwoSided = 2;

// Payloads by operation code. Screen coordinates are pixels relative to the
// current view's screen offset; colours are alpha, red, green, blue bytes.

// Ops 3, 4, 5, 22 (textured screen quad, clipped) and 6 (drawn additively).
struct RenderScreenQuadNode {
    RenderNode node;
    int32_t xy[4][2];
    const TextureRecord *texture;
    uint8_t alpha, red, green, blue;
    float oow;
};

// Ops 7 (clipped) and 33 (not clipped): untextured quad, a colour per vertex.
struct RenderShadedQuadNode {
    RenderNode node;
    int32_t xy[4][2];
    uint8_t colours[4][4];  // alpha, red, green, blue per vertex
    float oow;
};

// Ops 8, 9 (shade levels), 10 (one colour), 11 (one colour, additive) and 32
// (shine pass): a projected quad. The track world fills the same form.
struct RenderQuadNode {
    RenderNode node;
    int16_t spare;  // 0
    int16_t cull;
    ProjVertex *v[4];
    const TextureRecord *texture;
    uint32_t shade;  // shade levels, or the ARGB colour of ops 10 and 11
};

// Ops 12 to 15 (shade levels) and 31 (shine pass): a projected triangle.
struct RenderTriangleNode {
    RenderNode node;
    int16_t spare;
    int16_t cull;
    ProjVertex *v[3];
    const TextureRecord *texture;
    uint32_t shade;
};

// Op 17: a line in a palette colour.
struct RenderPaletteLineNode {
    RenderNode node;
    uint8_t colour;
    int16_t x0, y0, x1, y1;
};

// Op 18: a line.
struct RenderLineNode {
    RenderNode node;
    int16_t x0, y0, x1, y1;
    uint8_t alpha, red, green, blue;
};

// Op 19: an untextured quad in a palette colour.
struct RenderPaletteQuadNode {
    RenderNode node;
    int32_t xy[4][2];
    uint8_t colour;
};

// Ops 20, 21: a screen rectangle of a texture (sprite).
struct RenderSpriteNode {
    RenderNode node;
    int32_t x, y, width, height, sourceX, sourceY;
    const TextureRecord *texture;
};

// Op 30: a sprite tinted with one ARGB colour.
struct RenderTintedSpriteNode {
    RenderSpriteNode sprite;
    uint32_t colour;
};

// Op 23: a layer byte, no drawing.
struct RenderLayerNode {
    RenderNode node;
    uint8_t layer;
};

// Op 24: the clip window; mode 1 sets it absolute and clears inside it.
struct RenderClipNode {
    RenderNode node;
    int16_t mode;
    int16_t x0, y0, x1, y1;
};

// Op 26: select car palette table n.
struct RenderPaletteNode {
    RenderNode node;
    uint8_t palette;
};

// Op 27: a render state (b 8: chroma-key mode, b 11: chroma-key colour,
// else state a := b).
struct RenderStateNode {
    RenderNode node;
    int32_t a;
    int32_t b;
};

// Op 29: an untextured quad in one colour.
struct RenderFlatQuadNode {
    RenderNode node;
    int32_t xy[4][2];
    uint8_t alpha, red, green, blue;
};

// The view kinds of a race frame.
enum : int32_t {
    kViewMain = 0,
    kViewMirror = 1,
    kViewDashboard = 2,
    kViewMap = 3,
};

// The race view record of the view being built and drawn; the camera fills
// the eye.
struct RaceViewRec {
    int32_t kind;
    int32_t player;  // local player and camera number, 0 or 1
    CameraEye eye;
    int32_t offsetX, offsetY;  // pixel offset of the view rectangle
    int32_t extra;  // a third view argument, 0 in every call
};
extern RaceViewRec RaceView_gView;

// The rendering buffer: "Dynamic rendering buffer", 716,800 bytes.
inline constexpr int32_t kRenderBufferSize = 716800;
// No allocation may end within this many bytes of the buffer's end.
inline constexpr int32_t kRenderBufferReserve = 100;

struct RenderBuffer {
    uint8_t *base;  // null while the race display is closed
    int32_t size;
    int32_t used;  // the cursor, as bytes from base; may pass the limit
    int32_t limit;  // size - 100
};
extern RenderBuffer RaceView_gBuffer;

// The alternative camera replaces the mirror view and the sound listener.
extern int32_t RaceView_gAltCamera;
// Set from the first paused frame to the first frame after the pause.
extern int32_t RaceView_gPauseDraw;

void RaceView_AllocRenderBuffer();
// size := 716800; the block, or null.
void *Platform_AllocRenderBuffer(int32_t *size);
void Platform_FreeRenderBuffer(void *block);

// *p := the cursor and the cursor moves on by size (rounded up to 8 bytes),
// also when the buffer is full, so the buffer stays full for the rest of the
// view. 1 when the node ends within the limit; else 0 and *p is null.
int32_t RaceView_AllocNode(void **p, int32_t size);
// *p := the cursor without moving it; 1 when size bytes fit there.
int32_t RaceView_PeekNode(void **p, int32_t size);

// A zeroed node of type T with its op set, or null when the buffer is full.
template <class T>
T *RaceView_NewNode(int32_t op) {
    void *p = nullptr;
    if (!RaceView_AllocNode(&p, static_cast<int32_t>(sizeof(T))))
        return nullptr;
    T *node = new (p) T{};
    reinterpret_cast<RenderNode *>(node)->op = op;
    return node;
}

// n zeroed records of type T, or null when the buffer is full.
template <class T>
T *RaceView_NewArray(int32_t n) {
    void *p = nullptr;
    if (n < 0 || n > kRenderBufferSize / static_cast<int32_t>(sizeof(T)) ||
        !RaceView_AllocNode(&p, static_cast<int32_t>(sizeof(T)) * n))
        return nullptr;
    T *records = static_cast<T *>(p);
    for (int32_t i = 0; i < n; ++i)
        new (&records[i]) T{};
    return records;
}

void RaceView_InitList(RenderList *list);
// node.next := 0 and {node, node}; an empty list for a null node.
RenderList RaceView_SingleList(RenderNode *node);
// a then b, linked through a's tail.
RenderList RaceView_JoinLists(RenderList a, RenderList b);

// The list under construction of the sky, weather and HUD builders.
void RaceView_ResetNodeList();
// Allocates like RaceView_AllocNode and links the node at the end only when
// it fits.
int32_t RaceView_AppendNode(void **p, int32_t size);
RenderList RaceView_TakeNodeList();
// A zeroed node of type T with its op set, appended to the list under
// construction; null when the buffer is full.
template <class T>
T *RaceView_AppendNewNode(int32_t op) {
    void *p = nullptr;
    if (!RaceView_AppendNode(&p, static_cast<int32_t>(sizeof(T))))
        return nullptr;
    T *node = new (p) T{};
    reinterpret_cast<RenderNode *>(node)->op = op;
    return node;
}

// The depth sort collected and joined after the list; the second also
// empties the sort afterwards.
RenderList RaceView_AppendSorted(RenderList list);
RenderList RaceView_AppendSortedClear(RenderList list);
// Puts an op-24 node (mode 1: absolute clip, then clear) in front of the
// frame list; nothing when the buffer is full.
void RaceView_AddInsetClear(int32_t x, int32_t y, int32_t width, int32_t height);

// Once at game start: the spline tables of the replays, the core library's
// reciprocals and the 34 handler slots.
void RaceView_InstallOps();
void RaceView_Open();
void RaceView_LoadRace();
void RaceView_ResetRace();
void RaceView_Close();

// Presents the previous frame and draws the next.
void RaceView_DrawFrame(int32_t paused);
void RaceView_DrawView(int32_t kind, int32_t player, int32_t offsetX, int32_t offsetY, int32_t extra);
// The frame list of a main or mirror view.
RenderList RaceView_BuildList(int32_t kind);
// Toggles the alternative camera on an edge of auxiliary control bit 0.
void RaceView_ToggleAltCamera();
