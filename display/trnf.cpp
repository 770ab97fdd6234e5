// Transform hierarchy.
#include "trnf.h"

#include "builders.h"
#include "proj.h"
#include "raceview.h"
#include "view.h"

// Builds car models as trees of transform nodes and walks them into render lists. Nodes come from
// a pool of blocks and are released together. Before a walk the owner places the root and sets the
// view angles here; Trnf_Draw then works from parent to child and hands visible parts to
// View_DrawPart, which fills the buckets. Successive cars share the buckets, so a car needs them
// cleared, drawn into and joined in that order. The shadow quad and palette node go straight into
// the render buffer without a tree.
TrnfWalk Trnf_gWalk;
RenderList Trnf_gBuckets[kTrnfBuckets];

namespace {

constexpr int32_t kOpQuadColour = 10;
constexpr int32_t kOpSelectPalette = 26;
constexpr int16_t kCullNone = 1;
constexpr uint32_t kShadowColour = 0x8FFFFFFF;
constexpr Fix16 kPointLift = 0x2000;

struct Pool {
    TrnfNode *blocks[kTrnfBlockSlots] = {};
    int32_t blockCount = 0;
    // Zero means that a new block is needed: it holds both before the first block and after the
    // tenth node of a block.
    int32_t next = 0;  // index of the next free node in the current block
};
Pool pool;

TrnfNode *addChild(TrnfNode *parent, int32_t kind, TrnfCallback callback, void *arg) {
    // Tested before a node is taken, because the pool cannot take back a single node. A null
    // parent makes a root.
    if (parent && parent->childCount >= kTrnfMaxChildren)
        return nullptr;
    TrnfNode *node = Trnf_NewNode(kind);
    node->parent = parent;
    node->callback = callback;
    node->callbackArg1 = node;
    node->callbackArg2 = arg;
    if (parent)
        parent->children[parent->childCount++] = node;
    return node;
}

// Hidden while the car's view yaw and pitch lie strictly inside the window.
bool hiddenByWindow(const CarGeoPart &part) {
    // For a window of {0x4000, 0xC000, -0x1000, 0x1000}, yaw 0x8000 with pitch 0 hides the part,
    // while yaw exactly 0x4000 still shows it.
    const int32_t *w = part.window;
    if (w[0] == kTrnfAlwaysVisible)
        return false;
    const TrnfWalk &s = Trnf_gWalk;
    return w[0] < s.yaw && s.yaw < w[1] && w[2] < s.pitch && s.pitch < w[3];
}

void drawParts(const TrnfNode &node, const RaceViewRec &view, int32_t textureBase) {
    Mat3 combined;
    // One matrix takes part vertices straight to view axes; node.world is passed on separately
    // because lighting turns normals into world axes.
    matmul3(node.world, view.eye.inverse, combined);
    const Vec3 eyeRel = {node.worldPos.x - view.eye.position.x, node.worldPos.y - view.eye.position.y,
                         node.worldPos.z - view.eye.position.z};
    Vec3 viewPos;
    mulvecmat3(eyeRel, view.eye.inverse, viewPos);
    for (int32_t i = 0; i < node.partCount; ++i) {
        const CarGeoPart &part = *node.parts[i];
        // A skipped part leaves its bucket untouched, which is why the buckets must be cleared
        // between cars.
        if (part.vertexCount == 0 || (Trnf_gWalk.flaggedOnly && part.light == 0) || hiddenByWindow(part))
            continue;
        if (part.bucket >= kTrnfBuckets)
            continue;
        View_DrawPart(part, combined, node.world, eyeRel, viewPos, Trnf_gBuckets[part.bucket], textureBase);
    }
}

}  // namespace

TrnfNode *Trnf_Alloc() {
    if (pool.next == 0) {
        if (pool.blockCount == kTrnfBlockSlots)
            FATALERROR("Trnf_Alloc: more than %d blocks of transform nodes\n", kTrnfBlockSlots);
        DEBUG_SOURCE();
        auto *block = static_cast<TrnfNode *>(allocmem("TrnfSet", kTrnfNodesPerBlock * int32_t(sizeof(TrnfNode)), 0));
        if (!block)
            FATALERROR("Trnf_Alloc: cannot allocate TrnfSet\n");
        pool.blocks[pool.blockCount++] = block;
    }
    TrnfNode *node = &pool.blocks[pool.blockCount - 1][pool.next];
    // After slot 9 this wraps to 0, so the eleventh node opens a second block.
    pool.next = (pool.next + 1) % kTrnfNodesPerBlock;
    return node;
}

void Trnf_FreeAll() {
    for (int32_t i = 0; i < pool.blockCount; ++i)
        freemem(pool.blocks[i]);
    // Resetting the counts along with the pointers lets the next allocation start again at block
    // 0. Node pointers kept from before are dangling from here on.
    pool = {};
}

int32_t Trnf_BlockCount() { return pool.blockCount; }

TrnfNode *Trnf_NewNode(int32_t kind) {
    TrnfNode *node = Trnf_Alloc();
    *node = TrnfNode{};
    node->kind = kind;
    Fix_MatIdentity(node->local);
    Fix_MatIdentity(node->world);
    return node;
}

TrnfNode *Trnf_AddGroup(TrnfNode *parent, TrnfCallback callback, void *arg) {
    return addChild(parent, kTrnfGroup, callback, arg);
}

TrnfNode *Trnf_AddLeaf(TrnfNode *parent, TrnfCallback callback, void *arg) {
    return addChild(parent, kTrnfLeaf, callback, arg);
}

int32_t Trnf_AttachPart(TrnfNode *leaf, CarGeoPart *part, const CarPartEntry &entry) {
    if (leaf->partCount >= kTrnfMaxParts)
        return 0;
    // The leaf keeps a pointer, so the part must outlive the tree. The entry is written into the
    // part itself: attaching one part twice leaves it with the later entry.
    leaf->parts[leaf->partCount++] = part;
    part->light = entry.light;
    part->spare = entry.spare;
    part->bucket = entry.bucket;
    for (int k = 0; k < 4; ++k)
        part->window[k] = entry.window[k];
    leaf->localPos = part->origin;
    return 1;
}

void Trnf_Draw(TrnfNode *node, const RaceViewRec &view, int32_t textureBase) {
    // The callback comes first because the local matrix and animOffset it may change are read just
    // below.
    if (node->callback)
        node->callback(node->callbackArg1, node->callbackArg2);
    // A root skips this and keeps the world matrix and position its owner gave it. Children read
    // their parent's results, so the parent must be composed before the recursion.
    if (const TrnfNode *parent = node->parent) {
        matmul3(node->local, parent->world, node->world);
        const Vec3 offset = {node->localPos.x + node->animOffset.x, node->localPos.y + node->animOffset.y,
                             node->localPos.z + node->animOffset.z};
        Vec3 rotated;
        mulvecmat3(offset, parent->world, rotated);
        node->worldPos = {parent->worldPos.x + rotated.x, parent->worldPos.y + rotated.y,
                          parent->worldPos.z + rotated.z};
    }
    if (node->kind == kTrnfGroup) {
        for (int32_t i = 0; i < node->childCount; ++i)
            Trnf_Draw(node->children[i], view, textureBase);
    } else if (node->kind == kTrnfLeaf) {
        drawParts(*node, view, textureBase);
    }
}

void Trnf_ClearBuckets() {
    for (RenderList &bucket : Trnf_gBuckets)
        bucket = {nullptr, nullptr};
}

RenderList Trnf_JoinBuckets(RenderList list) {
    // A part's bucket number therefore fixes its place in the joined list, whatever its place in
    // the tree.
    for (const RenderList &bucket : Trnf_gBuckets)
        list = RaceView_JoinLists(list, bucket);
    return list;
}

void Trnf_ProjectPoints(const Mat3 &matrix, const Vec3 &translation, int32_t n, const Vec3 *points, ProjVertex *out) {
    for (int32_t i = 0; i < n; ++i) {
        Vec3 q;
        mulvecmat3(points[i], matrix, q);
        ProjVertex &p = out[i];
        p.x = q.x + translation.x;
        // The lift is added after rotation, so it runs along the view's y axis, not the world's.
        p.y = q.y + translation.y + kPointLift;
        p.z = q.z + translation.z;
        p.depthShift = 0;
        p.behind = p.z < 0 ? 1 : 0;
        Proj_ScreenPoint(p);
    }
}

RenderQuadNode *Trnf_ShadowQuad(const Vec3 (&corners)[4], const RaceViewRec &view) {
    ProjVertex *v = RaceView_NewArray<ProjVertex>(4);
    if (!v)
        return nullptr;
    Trnf_ProjectPoints(view.eye.inverse, view.eye.translation, 4, corners, v);
    auto *node = RaceView_NewNode<RenderQuadNode>(kOpQuadColour);
    if (!node)
        return nullptr;
    node->cull = kCullNone;
    node->v[0] = &v[0];
    node->v[1] = &v[1];
    // Corners 2 and 3 change places so that the vertices run round the outline: corners arrive as
    // 0-1 and 2-3, two edges in the same direction.
    node->v[2] = &v[3];
    node->v[3] = &v[2];
    node->texture = RaceView_gBuilders.shadowTexture();
    node->shade = kShadowColour;
    return node;
}

RenderNode *Trnf_PaletteNode(int32_t n) {
    auto *node = RaceView_NewNode<RenderPaletteNode>(kOpSelectPalette);
    if (!node)
        return nullptr;
    // Only the low byte of n is kept.
    node->palette = static_cast<uint8_t>(n);
    return &node->node;
}
