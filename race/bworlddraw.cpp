// Track world: drawing one view: the walk of the camera chunk's visible
// list with its distance and side culls, detail levels and polygon budget,
// the polygon emitter, object instances and road-side strips.
#include <algorithm>

#include "bworld_internal.h"
#include "canim.h"
#include "display/display.h"
#include "gamesetup.h"
#include "sim.h"

namespace {

// Turns the visible list of the camera's chunk into four lists of render nodes and hands them on
// with a depth offset per list. BWorld_DrawView locates the view first, because the camera slot,
// track position and limits come from the selected view; BWorld_DrawChunks then culls, picks
// detail levels and emits polygons and objects, while road-side strips go straight to the object
// drawer. Chunk flags written here tell the streaming code what to load and what to keep. The
// budget cut lives in the view and carries over from one frame to the next.
constexpr int32_t kOpPolygon = 8;
constexpr int32_t kOpPolygonAlt = 9;
constexpr int16_t kBlendNormal = 1;
constexpr uint8_t kDrawAnimated = 0x04;
constexpr uint8_t kDrawBlend2 = 0x10;
constexpr uint8_t kDrawAltOp = 0x20;
constexpr uint8_t kDrawBlend0 = 0x40;
constexpr uint32_t kNoLight = 0xFFFFFFFFu;
constexpr int32_t kBudgetSlack = 500;
constexpr uint8_t kStateAtRest = 255;
constexpr int32_t kInstanceStatic = 1, kInstancePath = 3, kInstanceMovable = 4;
constexpr int32_t kInstanceHeader = 16, kDefinitionHeader = 8, kKnockableSize = 20;
constexpr int32_t kStripEntrySize = 4;
constexpr uint8_t kNoFace = 255;
constexpr int32_t kStripLift = 16;
constexpr Angle16 kQuarterTurn = 0x4000;
constexpr int32_t kTrackWithDeepList = 3;
constexpr int32_t kDeepListFirstChunk = 51, kDeepListLastChunk = 99;
constexpr Fix16 kDeepListOffset = -16 * kFixOne;
constexpr Fix16 kListOffsets[3] = {0, 6 * kFixOne, 10 * kFixOne};

BWorldView &selected() { return *BWorld_View(BWorld_SelectedView()); }

// The squared form the culls compare with BWorld_Dist2.
int64_t cullLimit(Fix16 distance) {
    // Dropping 12 bits before squaring and 6 after keeps the result on the scale of BWorld_Dist2.
    // A raw distance of 6553600 (100.0) gives 1600, then 2560000, then 40000. The 64-bit type
    // holds the square of even the largest distance.
    const int64_t d = distance >> 12;
    return (d * d) >> 6;
}

Vec3 minus(const Vec3 &a, const Vec3 &b) {
    // The subtraction is done unsigned so that a difference beyond the 32-bit range wraps instead
    // of being undefined.
    return {static_cast<Fix16>(uint32_t(a.x) - uint32_t(b.x)), static_cast<Fix16>(uint32_t(a.y) - uint32_t(b.y)),
            static_cast<Fix16>(uint32_t(a.z) - uint32_t(b.z))};
}

// The camera-space translation of a local origin.
Vec3 translationOf(const RaceViewRec *context, const Vec3 &origin) {
    Vec3 t;
    mulvecmat3(minus(origin, context->eye.position), context->eye.inverse, t);
    return t;
}

void projectPacked(const Mat3 &matrix, const Vec3 &translation, const uint8_t *vertex, ProjVertex &out) {
    const PackedVertex v{loadles16(vertex), loadles16(vertex + 2), loadles16(vertex + 4)};
    View_ProjectPacked(matrix, translation, 1, &v, &out);
}

void append(RenderList &list, RenderNode *node) { list = RaceView_JoinLists(list, RaceView_SingleList(node)); }

Vec3 centreOf(int32_t chunk) {
    const StreamFile *stream = BWorld_gState.stream;
    return stream->centres[chunk];
}

// The last chunk is followed by chunk 0: with 40 chunks, 39 leads to 0.
int32_t nextChunk(int32_t chunk) { return chunk + 1 < BWorld_gState.stream->chunkCount ? chunk + 1 : 0; }

// The four bounding points lie wholly beyond one side plane.
bool outsideSides(const RaceViewRec *context, const uint8_t *chunk) {
    const uint8_t *b = Chunk_Bounds(chunk);
    Vec3 points[4];
    for (int32_t k = 0; k < 4; ++k)
        points[k] = {loadles32(b + 12 * k), loadles32(b + 12 * k + 4), loadles32(b + 12 * k + 8)};
    ProjVertex out[4];
    View_Project(context->eye.inverse, context->eye.translation, 4, points, out);
    // Both start true and one point inside a plane clears that side. Four points with x 5 and z 3
    // are culled; if one of them has x 2, the chunk is kept. Points spread over both sides also
    // keep it, since it may cross the view.
    bool right = true, left = true;
    for (const ProjVertex &p : out) {
        right = right && p.x > p.z;
        left = left && -p.x > p.z;
    }
    return right || left;
}

// The art record a polygon's texture shows now, with its draw flags.
const TextureRecord *artOf(int32_t texture, uint8_t &drawFlags) {
    const ArtTableEntry &entry = BWorld_gArtTable[texture];
    drawFlags = entry.texture ? entry.texture[2] : 0;
    if (!entry.art || !(drawFlags & kDrawAnimated))
        return entry.art;
    // A zero frame count or tick length counts as 1, which avoids a division by zero. The frames
    // must be neighbours in the art records: with 4 frames of 3 ticks, tick 20 gives 20 / 3 = 6, 6
    // % 4 = 2, the third record.
    const int32_t frames = entry.texture[7] ? entry.texture[7] : 1;
    const int32_t ticks = entry.texture[8] ? entry.texture[8] : 1;
    return entry.art + (Sim_gTick / ticks) % frames;
}

// --- object instances ----------------------------------------------------------

struct Definition {
    int32_t vertexCount, polygonCount;
    const uint8_t *vertices, *polygons;
};

bool definitionAt(const uint8_t *definitions, int32_t number, Definition &out) {
    if (!definitions || number >= Rec_Count(definitions))
        return false;
    const uint8_t *d = definitions + 8;
    // Definitions vary in size and start with their own length, so the wanted one is reached by
    // stepping over those before it.
    for (int32_t i = 0; i < number; ++i)
        d += loadles32(d);
    out = {loadle16(d + 4), loadle16(d + 6), d + kDefinitionHeader,
           d + kDefinitionHeader + kVertexSize * loadle16(d + 4)};
    return true;
}

// The model's own heading from its first two vertices, in 256 steps.
int32_t ownHeading(const Definition &def) {
    if (def.vertexCount < 2)
        return 0;
    const Fix16 dx = (loadles16(def.vertices + kVertexSize) - loadles16(def.vertices)) * 256;
    const Fix16 dz = (loadles16(def.vertices + kVertexSize + 4) - loadles16(def.vertices + 4)) * 256;
    return (fixatan2fine(dx, dz) >> 8) & 0xFF;
}

// turned is false while orientation is the identity, which lets transformObject skip the matrix
// product.
struct Pose {
    Vec3 position;
    Mat3 orientation;
    bool turned;
};

// A knocked object: at rest where it stands, falling along its slot's path
// turning towards the hit, then lying on its side. The race tick ends the
// fall; the drawing only reads the state, so the race never depends on
// what was drawn.
bool movablePose(const uint8_t *instance, const uint8_t *knockables, const Definition &def, Pose &pose) {
    // An object without a knockable entry is still drawn, standing where the instance puts it;
    // this function has no path that hides it.
    if (!knockables || instance[16] >= Rec_Count(knockables))
        return true;
    const uint8_t *entry = knockables + 8 + kKnockableSize * instance[16];
    const uint8_t *state = BWorld_gObjectStates[loadle16(entry + 14) & 0xFF];
    if (state[0] == kStateAtRest)
        return true;
    // The state holds the hit heading in 256 steps, and the model's own heading is taken off so
    // that the final turn faces the hit. With 80 stored and an own heading of 16, 64 << 8 gives
    // 0x4000, a quarter turn.
    const Angle16 turn = static_cast<Angle16>((state[1] - ownHeading(def)) << 8);
    Vec3 offset;
    Mat3 m;
    int32_t frame = 0, last = 0;
    // The range test must come first because the state byte is used as a slot number. If the slot
    // is out of range or either call does not return 1, the object takes the lying pose below.
    if (state[0] < kCanSlots && CanAnim_Progress(state[0], &frame, &last) == 1 &&
        CanAnim_Peek(state[0], &offset, &m) == 1) {
        pose.position = {pose.position.x + offset.x, pose.position.y + offset.y, pose.position.z + offset.z};
        Mat3 turning;
        // The turn grows with the frame: 0x4000 at frame 5 of 10 gives 0x2000. The test on last
        // guards the division.
        rotatey(turning, last > 0 ? static_cast<Angle16>(int64_t{turn} * frame / last) : 0);
        matmul3(m, turning, pose.orientation);
        pose.turned = true;
        return true;
    }
    Mat3 side, turning;
    rotatez(side, kQuarterTurn);
    rotatey(turning, turn);
    matmul3(side, turning, pose.orientation);
    pose.turned = true;
    return true;
}

// The instance's pose by its kind; false when it is not drawn.
bool instancePose(const uint8_t *instance, const uint8_t *knockables, const Definition &def, Pose &pose) {
    const int32_t kind = instance[2];
    pose.position = {loadles32(instance + 4), loadles32(instance + 8), loadles32(instance + 12)};
    Fix_MatIdentity(pose.orientation);
    pose.turned = false;
    if (kind == kInstanceStatic)
        return true;
    if (kind == kInstanceMovable)
        return movablePose(instance, knockables, def, pose);
    CanPath path;
    // The path data follows the 16-byte instance header, so its length is the instance size less
    // 16. Unknown kinds and unreadable paths are not drawn.
    if (kind != kInstancePath ||
        !CanAnim_ReadPath(instance + kInstanceHeader, loadle16(instance) - kInstanceHeader, &path))
        return false;
    CanAnim_EvaluatePath(path, 0, &pose.position, &pose.orientation, Sim_gTick);
    pose.turned = true;
    return true;
}

// The definition's vertices placed by the pose and projected.
ProjVertex *transformObject(const RaceViewRec *context, const Definition &def, const Pose &pose) {
    ProjVertex *out = RaceView_NewArray<ProjVertex>(def.vertexCount);
    if (!out)
        return nullptr;
    Mat3 matrix = context->eye.inverse;
    // The object's orientation is the first factor and the eye's inverse the second, taking
    // vertices from model to world to camera. The translation needs only the position.
    if (pose.turned)
        matmul3(pose.orientation, context->eye.inverse, matrix);
    const Vec3 translation = translationOf(context, pose.position);
    for (int32_t i = 0; i < def.vertexCount; ++i)
        projectPacked(matrix, translation, def.vertices + kVertexSize * i, out[i]);
    return out;
}

// --- road-side strips --------------------------------------------------------

constexpr int32_t kStripShades[8] = {1, 2, 3, 3, 4, 5, 6, 6};

}  // namespace

// Averages the four 3-bit light fields of a polygon into a strip shade from 1 to 6. Fields 7, 6, 5
// and 4 add up to 22, 22 / 4 is 5, and entry 5 of the table is 5. The largest sum is 28, so the
// index stays within the table.
int32_t BWorld_StripLevel(const uint8_t *polygon) {
    const uint16_t light = loadle16(polygon + 2);
    int32_t sum = 0;
    for (int32_t shift = 4; shift <= 13; shift += 3)
        sum += (light >> shift) & 7;
    return kStripShades[(sum % 32) / 4];
}

// Decides before list entry i whether drawing stops there, given the polygons counted so far. A
// cutIndex of -1 means no cut is set; with a budget of 1000 and lastCutIndex -1, a sum of 1040 at
// entry 7 stores 7 and stops. Later calls stop at 7 even if the sum is then only 900, which keeps
// the draw distance from flickering.
int32_t BWorld_BudgetCut(int32_t i, int32_t sum) {
    BWorldView &view = selected();
    if (view.cutIndex == -1) {
        // lastCutIndex holds a new cut back: with 12 stored, entries below 11 are drawn even when
        // over budget.
        if (sum < view.polyBudget || i < view.lastCutIndex - 1)
            return 0;
        view.cutIndex = i;
        return 1;
    }
    if (i != view.cutIndex)
        return 0;
    // Far below the budget again: the next frame finds a new cut.
    if (sum >= view.polyBudget + kBudgetSlack)
        view.cutIndex = view.lastCutIndex = -1;
    return 1;
}

// Nodes keep pointers into vertices, so that array must live until the lists have been drawn. The
// result counts nodes written, not polygons passed in.
int32_t BWorld_EmitPolygons(int32_t count, const uint8_t *polygons, RenderList &list, ProjVertex *vertices, int32_t arg,
                            int32_t noLight) {
    static constexpr int32_t kOrder[4] = {5, 4, 7, 6};  // vertex bytes v1, v0, v3, v2
    const Fix16 far = selected().farDistance;
    int32_t written = 0;
    for (int32_t p = 0; p < count; ++p) {
        const uint8_t *poly = polygons + kPolygonSize * p;
        ProjVertex *v[4];
        uint8_t shared = 0x1F;
        for (int32_t k = 0; k < 4; ++k) {
            v[k] = &vertices[poly[kOrder[k]]];
            shared &= v[k]->vertex.outcode;
        }
        // A bit survives the AND only if the four corners share it, meaning they lie beyond the
        // same limit: 1, 3, 1, 5 leaves 1 and is dropped, while 1, 1, 2, 2 leaves 0 and is kept.
        // The far test looks at a single corner.
        if (shared || v[0]->z > far)
            continue;
        uint8_t drawFlags = 0;
        const TextureRecord *art = artOf(loadle16(poly), drawFlags);
        auto *node = RaceView_NewNode<RenderQuadNode>(drawFlags & kDrawAltOp ? kOpPolygonAlt : kOpPolygon);
        // With no node left, the remaining polygons are dropped and those already linked stay
        // valid.
        if (!node)
            break;
        node->spare = static_cast<int16_t>(arg);
        // The flag for 2 wins when both blend flags are set.
        node->cull = drawFlags & kDrawBlend2 ? 2 : drawFlags & kDrawBlend0 ? 0 : kBlendNormal;
        for (int32_t k = 0; k < 4; ++k)
            node->v[k] = v[k];
        node->texture = art;
        node->shade = noLight || (drawFlags & kDrawAnimated) ? kNoLight : loadle16(poly + 2);
        append(list, &node->node);
        ++written;
    }
    return written;
}

int32_t BWorld_DrawObjects(const RaceViewRec *context, const uint8_t *instances, const uint8_t *definitions,
                           const uint8_t *knockables, RenderList &list, Fix16 cullDistance) {
    if (!instances)
        return 0;
    const int64_t limit = cullLimit(cullDistance);
    int32_t polygons = 0;
    const uint8_t *o = instances + 8;
    // Instances vary in size, and their first word is the step to the next one. It sits in the
    // loop header so that a skipped instance still advances.
    for (int32_t i = 0; i < Rec_Count(instances); ++i, o += loadle16(o)) {
        Definition def;
        Pose pose;
        if (!definitionAt(definitions, o[3], def) || !instancePose(o, knockables, def, pose))
            continue;
        // A cullDistance of 0 turns this test off, as for objects of a chunk that has already
        // passed its own culls.
        if (cullDistance && BWorld_Dist2(pose.position, context->eye.position) > limit)
            continue;
        ProjVertex *vertices = transformObject(context, def, pose);
        if (!vertices)
            continue;
        BWorld_EmitPolygons(def.polygonCount, def.polygons, list, vertices, 0, o[2] == kInstanceMovable);
        // Counts the definition's full polygon number, even if some were clipped, so the budget
        // sees a cost that does not depend on clipping.
        polygons += def.polygonCount;
    }
    return polygons;
}

void BWorld_DrawStrips(const RaceViewRec *context, const uint8_t *chunk, const uint8_t *strips) {
    const int32_t count = Rec_Count(strips);
    // A face spans two neighbouring entries, so 6 entries give at most 5 faces and 20 corners.
    if (count < 2)
        return;
    const int32_t number = Chunk_Number(chunk), first = Chunk_FirstSlice(chunk);
    const uint8_t *geometry = Chunk_Geometry(chunk);
    const uint8_t *vertices = Geom_Vertices(geometry);
    const int32_t base = Geom_BaseVertexCount(geometry);
    const uint8_t *arrays[kPolygonArrays];
    Geom_PolygonArrays(geometry, arrays);
    const Vec3 own = centreOf(number), delta = minus(centreOf(nextChunk(number)), own);
    auto *faces = RaceView_NewArray<ObjFace>(count - 1);
    auto *corners = RaceView_NewArray<ProjVertex>(4 * (count - 1));
    if (!faces || !corners)
        return;
    // Chunk vertex i in 1/256 units from the chunk's own centre.
    auto vertexAt = [&](int32_t i, int32_t out[3]) {
        for (int32_t k = 0; k < 3; ++k) {
            out[k] = loadles16(vertices + kVertexSize * i + 2 * k);
            // The first base vertices are stored relative to the next chunk's centre and are moved
            // over to this one's. A shift of 51200 adds 51200 + 100 = 51300.
            if (i < base) {
                const int32_t shift = delta[k] >> 8;
                out[k] += shift + (shift >> 9);
            }
        }
    };
    const Vec3 translation = translationOf(context, own);
    int32_t n = 0;
    for (int32_t e = 0; e + 1 < count; ++e) {
        const uint8_t *a = strips + 8 + kStripEntrySize * e, *b = a + kStripEntrySize;
        // The marker leaves a gap between this entry and the next.
        if (a[2] == kNoFace)
            continue;
        const TrackSlice &sa = BWorld_gSlices[BWorld_WrapSlice(first + a[1])];
        const TrackSlice &sb = BWorld_gSlices[BWorld_WrapSlice(first + b[1])];
        int32_t pa[3], pb[3];
        vertexAt(a[0], pa);
        vertexAt(b[0], pb);
        Vec3 c[4];
        for (int32_t k = 0; k < 3; ++k) {
            // The near end moves back and the far end on by half the slice's forward vector, so
            // neighbouring faces overlap. The lift of 16/256 raises the strip a sixteenth of a
            // unit, on the y axis only.
            const int32_t h = sa.forward[k] >> 1, lift = k == 1 ? kStripLift : 0;
            c[0][k] = (pa[k] - h + lift) * 256;
            c[1][k] = (pa[k] + sa.right[k] - h + lift) * 256;
            c[2][k] = (pb[k] + h + lift) * 256;
            c[3][k] = (pb[k] + sb.right[k] + h + lift) * 256;
        }
        ProjVertex *out = corners + 4 * n;
        View_Project(context->eye.inverse, translation, 4, c, out);
        // n advances only for faces that are kept, so faces and corners stay packed without holes.
        ObjFace &face = faces[n++];
        const int32_t la = BWorld_StripLevel(arrays[4] + kPolygonSize * a[3]);
        const int32_t lb = BWorld_StripLevel(arrays[4] + kPolygonSize * b[3]);
        face.kind = a[2];
        // Packs the two levels into the same 3-bit fields BWorld_StripLevel reads, the near end's
        // twice and then the far end's twice. Levels 3 and 5 give 48 + 384 + 5120 + 40960 = 46512.
        face.light = la << 4 | la << 7 | lb << 10 | lb << 13;
        // Taken from the fixed vertex position, so a face keeps its variation from frame to frame.
        face.variation = pa[0] + pa[2];
        face.corners[0] = &out[1];
        face.corners[1] = &out[0];
        face.corners[2] = &out[2];
        face.corners[3] = &out[3];
    }
    if (n > 0)
        BWorld_gViewServices.objDrawObject(n, faces);
}

void BWorld_DrawChunks(const RaceViewRec *context, const int16_t *list, RenderList *out) {
    // Must precede the early return: the caller tests the list heads afterwards even when nothing
    // was drawn.
    for (int32_t l = 0; l < kWorldLists; ++l)
        out[l] = {nullptr, nullptr};
    BWorldView &view = selected();
    ChunkList *chunks = BWorld_Chunks();
    if (!chunks || !BWorld_gState.stream)
        return;
    // Marking comes before the culls and does not ask for residency, so missing chunks get
    // requested and ones out of sight keep their slots longer.
    for (int32_t i = 0; i < view.markCount && i < kVisibleListSize; ++i)
        if (list[i] >= 0 && list[i] < kMaxChunks)
            chunks->chunkFlags[list[i]] |= static_cast<uint8_t>(view.flags | kChunkWanted);
    const bool mirror = context->kind == kViewMirror;
    const int64_t chunkLimit = cullLimit(view.chunkDistance), midLimit = cullLimit(view.midDetail),
                  nearLimit = cullLimit(view.nearDetail);
    const Mat3 &eye = context->eye.orientation;
    const Vec3 looking{eye[2][0], eye[2][1], eye[2][2]};
    const int32_t depth = std::min(BWorld_DrawDepth(view.trackPos.slice, looking), kVisibleListSize);
    int32_t sum = 0;
    for (int32_t i = 0; i < depth; ++i) {
        // Tested before a chunk is started, so the cut falls between chunks and never through one.
        if (BWorld_BudgetCut(i, sum))
            break;
        const int32_t c = list[i];
        const ChunkSlot *slot = c >= 0 ? BWorld_ResidentSlot(c) : nullptr;
        if (!slot)
            continue;
        const Vec3 centre = centreOf(c);
        const int64_t distance = BWorld_Dist2(centre, context->eye.position);
        if (distance > chunkLimit || outsideSides(context, slot->chunk))
            continue;
        // Mirrors stay at level 0. Distances equal to a limit still get the finer level.
        const int32_t level = mirror || distance > midLimit ? 0 : distance > nearLimit ? 1 : 2;
        // Protects the chunk from both reclaim passes until the flags are cut at the end of a
        // frame.
        if (level > 0)
            chunks->chunkFlags[c] |= kChunkUsedFull;
        const uint8_t *geometry = slot->geometry;
        const int32_t base = Geom_BaseVertexCount(geometry), own = Geom_LevelVertexCount(geometry, level);
        ProjVertex *vertices = RaceView_NewArray<ProjVertex>(base + own);
        if (!vertices)
            continue;
        const Vec3 ownShift = translationOf(context, centre),
                   baseShift = translationOf(context, centreOf(nextChunk(c)));
        const uint8_t *v = Geom_Vertices(geometry);
        // Base vertices are relative to the next chunk's centre and the rest to this chunk's, so
        // the two groups need different translations to meet at the seam.
        for (int32_t k = 0; k < base + own; ++k)
            projectPacked(context->eye.inverse, k < base ? baseShift : ownShift, v + kVertexSize * k, vertices[k]);
        // Each level owns two neighbouring arrays: level 1 uses 2 and 3. Only the first of the
        // pair counts towards the budget.
        const int32_t first = 2 * level;
        BWorld_EmitPolygons(Geom_PolygonCount(geometry, first), slot->polys[first], out[0], vertices, 0, 0);
        BWorld_EmitPolygons(Geom_PolygonCount(geometry, first + 1), slot->polys[first + 1], out[1], vertices, 0, 0);
        sum += Geom_PolygonCount(geometry, first);
        if (level == 2 && slot->chunk && Chunk_FindRecord(slot->chunk, kRecStrips))
            BWorld_DrawStrips(context, slot->chunk, Chunk_FindRecord(slot->chunk, kRecStrips));
        sum += BWorld_DrawObjects(context, slot->rec7, slot->rec8, slot->rec11, out[1], 0);
        sum += BWorld_DrawObjects(context, slot->rec19, slot->rec8, slot->rec11, out[3], 0);
        sum += BWorld_DrawObjects(context, slot->rec18, slot->rec8, slot->rec11, out[0], 0);
    }
    // Runs even after a budget cut. These objects belong to no chunk, so they are culled one by
    // one by distance and have no knockable entries.
    BWorld_DrawObjects(context, BWorld_TrackInstances(), BWorld_TrackDefinitions(), nullptr, out[2], view.farDistance);
}

void BWorld_DrawView(RaceViewRec *context) {
    BWorld_gViewServices.objDrawReset();
    // Other view kinds are not located here and draw with whatever view is selected.
    if (context->kind == kViewMain || context->kind == kViewMirror)
        BWorld_LocateView(context, context->kind == kViewMain ? context->player : 1);
    const BWorldView &view = selected();
    const ChunkList *chunks = BWorld_Chunks();
    if (!chunks || view.cameraSlot < 0 || view.cameraSlot >= kResidentSlots)
        return;
    Fix16 fourth = BWorld_FourthListOffset();
    // On this track the camera's chunk replaces the general offset: chunks 51 to 99 give -16.0,
    // others 0.
    if (GameSetup_gData.track == kTrackWithDeepList)
        fourth = view.trackPos.chunk >= kDeepListFirstChunk && view.trackPos.chunk <= kDeepListLastChunk
                     ? kDeepListOffset
                     : 0;
    RenderList lists[kWorldLists];
    BWorld_DrawChunks(context, chunks->slots[view.cameraSlot].visible, lists);
    // Empty lists are skipped. Lists 0 to 2 take offsets 0, 6.0 and 10.0, and the fourth takes the
    // one chosen above.
    for (int32_t l = 0; l < kWorldLists; ++l)
        if (lists[l].head)
            BWorld_gViewServices.riskInsert(lists[l].head, lists[l].tail, l < 3 ? kListOffsets[l] : fourth, 0);
}
