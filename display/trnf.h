// Transform hierarchy: the nodes car models are drawn through (group nodes
// walk children, leaf nodes draw model parts, any node may animate itself by
// a callback just before it is walked), their pool of fixed blocks, the 32
// per-car polygon buckets, the shadow quad under a car and the palette node.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "r3dcar.h"

struct RaceViewRec;
struct RenderList;
struct RenderNode;
struct RenderQuadNode;
struct ProjVertex;

inline constexpr int32_t kTrnfGroup = 1;
inline constexpr int32_t kTrnfLeaf = 2;
inline constexpr int32_t kTrnfMaxChildren = 5;
inline constexpr int32_t kTrnfMaxParts = 11;
inline constexpr int32_t kTrnfNodesPerBlock = 10;
inline constexpr int32_t kTrnfBlockSlots = 16;
inline constexpr int32_t kTrnfBuckets = 32;
// A visibility window whose yaw low is this shows its part from every angle.
inline constexpr int32_t kTrnfAlwaysVisible = 0x20000;

struct TrnfNode;
using TrnfCallback = void (*)(void *node, void *car);

struct TrnfNode {
    int32_t kind;
    TrnfNode *parent;  // null for a root
    int32_t childCount;
    TrnfNode *children[kTrnfMaxChildren];
    Mat3 local;  // set by callbacks; identity when created
    Vec3 localPos;  // from the parent, in the parent's axes
    Mat3 world;  // set by the owner on a root, composed below
    Vec3 worldPos;
    Vec3 animOffset;  // added to localPos (wheel bounce)
    int32_t partCount;
    CarGeoPart *parts[kTrnfMaxParts];
    TrnfCallback callback;  // may be null
    void *callbackArg1;  // the node itself
    void *callbackArg2;  // the car
};

// The car drawer's switches the walk reads: the view yaw and pitch of the
// car being drawn (16-bit angles) and the flagged-only switch (parts without
// a light byte are skipped).
struct TrnfWalk {
    int32_t yaw = 0, pitch = 0;
    int32_t flaggedOnly = 0;
};
extern TrnfWalk Trnf_gWalk;

// The per-car polygon buckets View_DrawPart fills, by a part's bucket number.
extern RenderList Trnf_gBuckets[kTrnfBuckets];

// The next free node slot; a new "TrnfSet" block every tenth node. A race
// needing more than 16 blocks is fatal.
TrnfNode *Trnf_Alloc();
// Frees the nodes of all cars at once.
void Trnf_FreeAll();
// The number of blocks held.
int32_t Trnf_BlockCount();
TrnfNode *Trnf_NewNode(int32_t kind);
// A group or leaf node appended to the parent's children (a parent already
// holding 5 children gets none, and the node is not made: null).
TrnfNode *Trnf_AddGroup(TrnfNode *parent, TrnfCallback callback, void *arg);
TrnfNode *Trnf_AddLeaf(TrnfNode *parent, TrnfCallback callback, void *arg);
// Appends the part (a leaf holds at most 11), copies the placement entry into
// it and sets the leaf's localPos to the part's origin; 0 when the leaf is full.
int32_t Trnf_AttachPart(TrnfNode *leaf, CarGeoPart *part, const CarPartEntry &entry);
// Walks the tree into the car buckets.
void Trnf_Draw(TrnfNode *node, const RaceViewRec &view, int32_t textureBase);
void Trnf_ClearBuckets();
// The buckets 0..31 appended to the list.
RenderList Trnf_JoinBuckets(RenderList list);
// The shadow quad of a car's four corner points; null when the render buffer
// is full.
RenderQuadNode *Trnf_ShadowQuad(const Vec3 (&corners)[4], const RaceViewRec &view);
// A select-palette node (op 26) for palette n; null when the buffer is full.
RenderNode *Trnf_PaletteNode(int32_t n);
// out[i] = points[i] x matrix + translation, lifted by 0.125 and projected.
void Trnf_ProjectPoints(const Mat3 &matrix, const Vec3 &translation, int32_t n, const Vec3 *points, ProjVertex *out);
