// Object faces: the far quad and the cut handlers, batches.
#include "objdraw.h"

#include <new>

#include "proj.h"
#include "raceview.h"
#include "risk.h"
#include "texture.h"

namespace {

// Turns the faces of an object into quad nodes for the renderer. A face far enough away becomes
// one quad over its own corners, while a nearer one is cut into smaller quads by its kind, with
// new points projected on the spot. The nodes of an object are chained and kept as one batch in a
// shared table until a flush inserts the batches and empties it. When the node buffer gives out,
// building stops, and what was chained so far still goes to the table while it has room.
constexpr Fix16 kCutDepth = 0x6E0000;  // 110.0
constexpr Fix16 kSortBase = 4 * kFixOne;
constexpr int32_t kOpQuad = 8;
constexpr int16_t kCullNone = 1;
constexpr int32_t kRowTable[10] = {2, 3, 4, 5, 6, 7, 4, 5, 2, 3};

struct Batches {
    ObjBatch batches[kObjDrawBatches];
    int32_t count = 0;
};
Batches table;

// The object being built: its chain and whether the buffer has given out.
struct Chain {
    RenderNode *head = nullptr, *tail = nullptr;
    bool full = false;
};

void append(Chain &chain, RenderNode *node) {
    node->next = nullptr;
    if (chain.head)
        chain.tail->next = node;
    else
        chain.head = node;
    chain.tail = node;
}

void appendQuad(Chain &chain, ProjVertex *a, ProjVertex *b, ProjVertex *c, ProjVertex *d, int32_t texture,
                uint32_t light) {
    if (chain.full)
        return;
    auto *n = RaceView_NewNode<RenderQuadNode>(kOpQuad);
    if (!n) {
        chain.full = true;
        return;
    }
    n->cull = kCullNone;
    // The node keeps pointers, so the corner vertices must stay in place until the node has been
    // drawn.
    n->v[0] = a;
    n->v[1] = b;
    n->v[2] = c;
    n->v[3] = d;
    n->texture = Texture_LineRecord(texture);
    n->shade = light;
    append(chain, &n->node);
}

struct Point {
    Fix16 x, y, z;
};

Point positionOf(const ProjVertex *v) { return {v->x, v->y, v->z}; }

// 5/16 of the way from a towards b: a + d/4 + d/16.
Point cut(const Point &a, const Point &b) {
    const auto step = [](Fix16 from, Fix16 to) {
        const Fix16 d = to - from;
        return from + (d >> 2) + (d >> 4);
    };
    return {step(a.x, b.x), step(a.y, b.y), step(a.z, b.z)};
}

Point mid(const Point &a, const Point &b) { return {(a.x + b.x) >> 1, (a.y + b.y) >> 1, (a.z + b.z) >> 1}; }

// The new points of a handler, projected as the transform hierarchy
// projects without translation or lift.
ProjVertex *newPoints(Chain &chain, const Point *points, int32_t n, int16_t depthShift) {
    if (chain.full)
        return nullptr;
    ProjVertex *v = RaceView_NewArray<ProjVertex>(n);
    if (!v) {
        chain.full = true;
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i) {
        v[i].x = points[i].x;
        v[i].y = points[i].y;
        v[i].z = points[i].z;
        Proj_ScreenPoint(v[i]);
        v[i].depthShift = depthShift;
        v[i].behind = v[i].z < 0 ? 1 : 0;
    }
    return v;
}

void cutFace(Chain &chain, const ObjFace &face, int32_t kind, int32_t variant) {
    ProjVertex *const *f = face.corners;
    const Point f0 = positionOf(f[0]), f1 = positionOf(f[1]), f2 = positionOf(f[2]), f3 = positionOf(f[3]);
    // a and b lie 5/16 in from either end of edge f0-f1, d and c likewise on the opposite edge
    // f3-f2. With f0 at 0 and f1 at 16, a is 5 and b is 11.
    const Point a = cut(f0, f1), b = cut(f1, f0), d = cut(f3, f2), c = cut(f2, f3);
    const int32_t r = (face.variation & 6) | variant;
    const int32_t first = kRowTable[r], second = kRowTable[r + 2];
    const int16_t shift = f[0]->depthShift;
    const uint32_t light = face.light;
    switch (kind) {
    case 0: {
        const Point p[4] = {a, b, c, d};
        if (ProjVertex *v = newPoints(chain, p, 4, shift))
            appendQuad(chain, &v[0], &v[1], &v[2], &v[3], first, light);
        return;
    }
    // Covers only the half of the middle strip next to edge f3-f2.
    case 1: {
        const Point p[4] = {mid(a, d), mid(b, c), c, d};
        if (ProjVertex *v = newPoints(chain, p, 4, shift))
            appendQuad(chain, &v[0], &v[1], &v[2], &v[3], first, light);
        return;
    }
    // Draws the two outer strips and leaves the middle open; the strip at f1-f2 takes the second
    // texture line.
    case 2: {
        const Point p[4] = {a, b, c, d};
        if (ProjVertex *v = newPoints(chain, p, 4, shift)) {
            appendQuad(chain, f[0], &v[0], &v[3], f[3], first, light);
            appendQuad(chain, &v[1], f[1], f[2], &v[2], second, light);
        }
        return;
    }
    // The strip at f0-f3 is whole, but at f1-f2 only the half that reaches corner f2 is drawn.
    case 3: {
        const Point p[5] = {a, mid(b, c), c, d, mid(f1, f2)};
        if (ProjVertex *v = newPoints(chain, p, 5, shift)) {
            appendQuad(chain, f[0], &v[0], &v[3], f[3], first, light);
            appendQuad(chain, &v[1], &v[4], f[2], &v[2], second, light);
        }
        return;
    }
    default: {
        const Point p[5] = {mid(a, d), b, c, d, mid(f0, f3)};
        if (ProjVertex *v = newPoints(chain, p, 5, shift)) {
            appendQuad(chain, &v[4], &v[0], &v[3], f[3], first, light);
            appendQuad(chain, &v[1], f[1], f[2], &v[2], second, light);
        }
        return;
    }
    }
}

}  // namespace

void ObjDraw_Reset() { table.count = 0; }

void ObjDraw_Object(int32_t count, const ObjFace *faces) {
    void *peek = nullptr;
    if (!RaceView_PeekNode(&peek, 0))
        return;
    Chain chain;
    for (int32_t i = count - 1; i >= 0 && !chain.full; --i) {
        const ObjFace &face = faces[i];
        if (face.kind < 0 || face.kind > 9)
            continue;
        // Kinds 5 to 9 are kinds 0 to 4 with variant 1: kind 7 is cut as kind 2.
        const int32_t variant = face.kind >= 5 ? 1 : 0;
        if (face.corners[1]->z > kCutDepth)
            appendQuad(chain, face.corners[0], face.corners[1], face.corners[2], face.corners[3], variant, face.light);
        else
            cutFace(chain, face, face.kind - 5 * variant, variant);
    }
    // With the table full the object is left out, though its nodes have been taken from the
    // buffer.
    if (table.count < kObjDrawBatches)
        table.batches[table.count++] = {chain.head, chain.tail};
}

void ObjDraw_Flush() {
    for (int32_t i = table.count - 1; i >= 0; --i)
        Risk_Insert(table.batches[i].head, table.batches[i].tail, kSortBase, 1);
    table.count = 0;
}

int32_t ObjDraw_BatchCount() { return table.count; }
// An index outside the table yields a batch of null pointers, so callers can test head.
ObjBatch ObjDraw_Batch(int32_t i) { return i >= 0 && i < table.count ? table.batches[i] : ObjBatch{nullptr, nullptr}; }
