// Track world: the view records the drawer works with, one per camera view,
// with their distances, detail thresholds and polygon budget.
#pragma once

#include <cstdint>

#include "bworldslices.h"

struct ObjFace;
struct ProjVertex;
struct RaceViewRec;
struct RenderList;
struct RenderNode;

constexpr int32_t kMaxViews = 4;
constexpr int32_t kWorldLists = 4;

struct BWorldView {
    int32_t flags;  // 0x10 or 0x20, ORed into the chunks this view marks; -1 unused
    TrackPos trackPos;  // of the camera
    int32_t lastChunk;  // the camera chunk of the previous locate
    int32_t cameraSlot;
    int32_t cutIndex, lastCutIndex;  // polygon-budget cut-off (-1 none)
    Fix16 farDistance, chunkDistance, nearDetail, midDetail;
    int32_t polyBudget;
    int32_t markCount;  // visible-list entries marked as wanted
    int32_t index;
};

// View kinds: 0 single-player main view, 1 and 2 split-screen halves, 3
// single-player mirror view.
void BWorld_ResetViews();
BWorldView *BWorld_CreateView(int32_t kind, int32_t flags);
void BWorld_SelectView(int32_t i);
BWorldView *BWorld_View(int32_t i);
int32_t BWorld_ViewCount();
int32_t BWorld_SelectedView();

// Draw-distance level 0..2: view 0's (split screen: views 0 and 1's)
// distances scaled by 1.0, 0.55 or 0.4.
extern int32_t BWorld_gDetailLevel;
void BWorld_ApplyDetailLevel();
void BWorld_CycleDetailLevel();
void BWorld_SetDetailLevel(int32_t level);
int32_t BWorld_GetDetailLevel();

// The slice of the camera of the view located last (the fog zones and the
// sky's tunnel test read it).
extern int32_t BWorld_gViewSlice;

// What the drawing and the ambient sounds call of the race display and the
// audio, in one table so that tests can watch the calls; it starts out
// with their own functions.
struct BWorldViewServices {
    void (*objDrawReset)();  // ObjDraw_Reset
    void (*objDrawObject)(int32_t count, const ObjFace *faces);  // ObjDraw_Object
    void (*riskInsert)(RenderNode *head, RenderNode *tail, Fix16 base, int32_t cull);  // Risk_Insert
    void (*playSound)(int32_t slot, int32_t patch, int32_t pitch, int32_t volume, int32_t pan,
                      int32_t viewFlags);  // Sfx_PlayForView
    void (*stopSound)(int32_t slot);  // Sfx_Stop
    int32_t (*surroundPan)(int32_t pan, int32_t front);  // Sfx_SurroundPan
};
extern BWorldViewServices BWorld_gViewServices;
BWorldViewServices BWorld_ViewServices();

// Locates view's camera: selects the view, takes the slice it had as the
// view slice, finds the camera position precisely; a new camera chunk
// forgets the budget cut (keeping it as the last one).
void BWorld_LocateView(const RaceViewRec *context, int32_t view);
// The main view (view number 0) of the context's player: locates it and
// plays the ambient sounds of its visible chunks.
void BWorld_UpdateView(RaceViewRec *context);
// The chunks of the context's view into four lists, inserted into the
// depth sort with depth offsets 0, 6.0, 10.0 and the fourth-list offset.
void BWorld_DrawView(RaceViewRec *context);
// The visible chunks of list (the camera slot's visible list) for the
// selected view into out.
// Each list is {0, 0} when empty, else its last node links 0.
void BWorld_DrawChunks(const RaceViewRec *context, const int16_t *list, RenderList *out);
// 1 when the walk of the selected view stops at list position i with
// polygon sum so far.
int32_t BWorld_BudgetCut(int32_t i, int32_t sum);
// Nodes of count 8-byte polygons over the projected vertices, appended to
// list; the nodes written.
int32_t BWorld_EmitPolygons(int32_t count, const uint8_t *polygons, RenderList &list, ProjVertex *vertices,
                            int32_t arg, int32_t noLight);
// The instances of an instance record with their definitions (sub-record 8
// or collection entry 8) into list; chunk holds the knockable objects of
// movable instances (0 for none); a cull distance of 0 draws at any
// distance. The polygons of the instances drawn.
int32_t BWorld_DrawObjects(const RaceViewRec *context, const uint8_t *instances, const uint8_t *definitions,
                           const uint8_t *knockables, RenderList &list, Fix16 cullDistance);
// The road-side strips of a chunk drawn at the near level, as one batch of
// the object drawer.
void BWorld_DrawStrips(const RaceViewRec *context, const uint8_t *chunk, const uint8_t *strips);
// The mean level of an 8-byte polygon's four corners as a strip shade 1..6.
int32_t BWorld_StripLevel(const uint8_t *polygon);
// The sound of an ambient emitter at a 16.16 distance: 0x10000 /
// ((distance >> 12)^2 >> 10), at most 127.
int32_t BWorld_AmbientVolume(Fix16 distance);
