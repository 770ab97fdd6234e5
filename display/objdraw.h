// Object faces: quads of a track chunk's objects (hedges, fences,
// barriers), already projected, each with a kind 0..9. A face farther than
// 110.0 is one textured quad; a nearer one is cut into one or two narrower
// quads that take finer textures. Each object's nodes form one batch; up to
// ten batches a view go into the depth sort after the world's chunks.
#pragma once

#include <cstdint>

struct ProjVertex;
struct RenderNode;

inline constexpr int32_t kObjDrawBatches = 10;

// A face as the chunk drawer builds it. In memory only.
struct ObjFace {
    int32_t kind;  // 0..9; 5..9 are 0..4 with the second texture variant
    uint32_t light;  // colour and light word copied into every node of the face
    int32_t variation;  // bits 1 and 2 select one of four texture rows
    ProjVertex *corners[4];  // F0..F3 in quad order
};

struct ObjBatch {
    RenderNode *head, *tail;
};

// Before a view's objects.
void ObjDraw_Reset();
// One object's batch, faces taken from the last to the first.
void ObjDraw_Object(int32_t count, const ObjFace *faces);
// The batches into the depth sort, last batch first; the table emptied.
void ObjDraw_Flush();

// The batches built so far, for tests.
int32_t ObjDraw_BatchCount();
ObjBatch ObjDraw_Batch(int32_t i);
