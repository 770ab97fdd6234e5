// Track world: the slice ring and positions on the track.
#include "bworldslices.h"

#include <algorithm>
#include <climits>

#include "bworld_internal.h"
#include "gamesetup.h"

// Keeps a position on the track tied to a slice of the ring, a chunk and, in a precise search, the
// road polygon below it. A locate walks from the slice remembered in TrackPos to the nearest one,
// scans the ring when that ends too far off, then tests the polygons of that slice and its
// neighbours. Each result stays in the TrackPos and is the starting point of the next search, so
// one TrackPos should follow one moving thing. The ring queries further down need just a slice
// number. Polygon searches can make chunks resident on the way.
int32_t BWorld_gSliceCount;
const TrackSlice *BWorld_gSlices;

namespace {

// Beyond this the coarse walk's slice is too far for the point: 128.0.
constexpr int64_t kCoarseScanDistance = 65536;
// The scan may land up to a few slices off the nearest one, so its result has to go through
// walkSlices, which closes the gap in single steps.
constexpr int32_t kCoarseScanStep = 8;
constexpr int32_t kSearchSlices = 8;
constexpr int32_t kMaxMusicLookAhead = 100;
constexpr uint8_t kChunkLocatedPrecisely = kChunkLocated | kChunkWanted | kChunkUsedFull;
constexpr uint8_t kChunkLocatedMarks = kChunkLocated | kChunkWanted;

// Does no range check: callers pass a slice through validSlice or BWorld_WrapSlice first, and the
// ring must not be empty.
const TrackSlice &sliceAt(int32_t s) { return BWorld_gSlices[s]; }

bool validSlice(int32_t s) { return s >= 0 && s < BWorld_gSliceCount; }

int32_t sliceChunk(int32_t s) { return sliceAt(s).chunk; }

// Compares whole nibbles instead of testing a bit, so 0x20 and 0x02 are covered while 0x11 and
// 0x33 are not. One covered side is enough.
bool sideCovered(uint8_t flags) { return (flags >> 4) == kSideCovered || (flags & 15) == kSideCovered; }

// Shifting before squaring keeps the square of a full 32-bit difference well inside 64 bits. The
// shift rounds towards minus infinity, so with a shift of 9 a difference of -1 gives 1 and a
// difference of 1 gives 0.
int64_t squaredShifted(int64_t d, int shift) {
    const int64_t s = d >> shift;
    return s * s;
}

// The walk of the ring from trackPos's slice towards the point: one step to
// a strictly nearer neighbour at a time.
int32_t walkSlices(const Vec3 &pos, int32_t from) {
    // Needs a valid starting slice. The result is a local minimum: where the track bends back on
    // itself a nearer slice may lie beyond a farther one, which is why BWorld_FindSliceCoarse
    // checks the distance afterwards.
    int32_t s = from;
    int64_t here = BWorld_SliceDist2(pos, BWorld_SliceCentre(s));
    // Each move must be strictly nearer, so equal distances cannot make the walk swing between two
    // slices; the step limit bounds it to one round of the ring.
    for (int32_t steps = 0; steps < BWorld_gSliceCount; ++steps) {
        const int32_t next = BWorld_WrapSlice(s + 1), previous = BWorld_WrapSlice(s - 1);
        const int64_t toNext = BWorld_SliceDist2(pos, BWorld_SliceCentre(next));
        if (toNext < here) {
            s = next, here = toNext;
            continue;
        }
        const int64_t toPrevious = BWorld_SliceDist2(pos, BWorld_SliceCentre(previous));
        if (toPrevious >= here)
            break;
        s = previous, here = toPrevious;
    }
    return s;
}

// The nearest of slices 0, 8, 16, ... (the first of equals).
int32_t scanRing(const Vec3 &pos) {
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int32_t s = 0; s < BWorld_gSliceCount; s += kCoarseScanStep) {
        const int64_t d = BWorld_Dist2(pos, BWorld_SliceCentre(s));
        if (d < bestDistance)
            best = s, bestDistance = d;
    }
    return best;
}

// Leaves slice, chunk, sliceRecord and corners as they were, so corners mean something only while
// locateState is kLocatePolygon. Dropping polygonIndex makes the next search start at the slice's
// first polygon.
void clearPolygon(TrackPos &tp) {
    tp.polygon = tp.surface = tp.surfaceDesc = nullptr;
    tp.locateState = kLocateNoPolygon;
    tp.polygonIndex = -1;
}

// Only adds bits to the chunk's flags; it clears none.
void markChunk(int32_t chunk, uint8_t bits) {
    ChunkList *list = BWorld_Chunks();
    if (list && chunk >= 0 && chunk < kMaxChunks)
        list->chunkFlags[chunk] |= bits;
}

// Chunk, slot and slice record of trackPos from a slice, making the chunk
// resident when it is not.
void posFromSlice(TrackPos &tp, int32_t slice) {
    tp.slice = slice;
    tp.chunk = sliceChunk(slice);
    // Cleared before the early returns, so a chunk that cannot be made resident leaves no record
    // of the previous slice behind. searchSlice takes the null record as nothing to test.
    tp.sliceRecord = nullptr;
    tp.chunkSlot = -1;
    const ChunkList *list = BWorld_Chunks();
    if (!list)
        return;
    if (list->slotOfChunk[tp.chunk] < 0)
        BWorld_EnsureChunk(tp.chunk);
    // Read again because BWorld_EnsureChunk may have given the chunk a slot; it can still be
    // negative.
    tp.chunkSlot = list->slotOfChunk[tp.chunk];
    if (tp.chunkSlot < 0)
        return;
    const ChunkSlot &slot = list->slots[tp.chunkSlot];
    // Slice records are 8 bytes each after an 8-byte header and are counted from the chunk's first
    // slice: the third slice of a chunk has its record at offset 8 + 8 * 2 = 24.
    if (slot.rec6)
        tp.sliceRecord = slot.rec6 + 8 + 8 * BWorld_SliceInChunk(slice, slot.firstSlice);
}

// Chunk-relative coordinates (1/256 units) of the chunk's vertices: base
// vertices belong to the following chunk's centre.
struct ChunkFrame {
    Vec3 centre;
    int64_t baseShift[3];
    const uint8_t *vertices;
    int32_t baseCount;

    // Vertices below baseCount are stored relative to the next chunk's centre; adding baseShift
    // brings them into this chunk's frame, so polygons that mix both sorts join up.
    void vertex(int32_t i, int64_t out[3]) const {
        const uint8_t *v = vertices + kVertexSize * i;
        for (int32_t k = 0; k < 3; ++k)
            out[k] = loadles16(v + 2 * k) + (i < baseCount ? baseShift[k] : 0);
    }
};

ChunkFrame chunkFrame(const ChunkSlot &slot, int32_t chunk) {
    const StreamFile *stream = BWorld_gState.stream;
    const Vec3 own = stream->centres[chunk];
    // The ring closes here: the chunk after the last one is chunk 0.
    const Vec3 next = stream->centres[chunk + 1 < stream->chunkCount ? chunk + 1 : 0];
    ChunkFrame frame{own, {}, Geom_Vertices(slot.geometry), Geom_BaseVertexCount(slot.geometry)};
    // Turns a 16.16 difference into the vertices' 1/256 units: centres 10.0 apart give 655360 >> 8
    // = 2560, which is 10 * 256.
    for (int32_t k = 0; k < 3; ++k)
        frame.baseShift[k] = (int64_t{next[k]} - own[k]) >> 8;
    return frame;
}

// The four corners (x, z) of a polygon and the point, relative to the chunk
// centre in 16.16.
struct PolygonTest {
    int64_t corner[4][3];

    // Takes the sign of the cross product for each edge. For the square (0,0), (4,0), (4,4), (0,4)
    // the point (1,1) gives four positive values and is inside, while (5,1) gives 4 on the first
    // edge and -4 on the second and is outside. Zero counts for neither sign, so a point on an
    // edge is inside and a repeated corner does no harm. Height plays no part.
    bool contains(int64_t px, int64_t pz) const {
        bool anyNegative = false, anyPositive = false;
        for (int32_t i = 0; i < 4; ++i) {
            const int64_t *a = corner[i], *b = corner[(i + 1) & 3];
            const int64_t cross = (b[0] - a[0]) * (pz - a[2]) - (b[2] - a[2]) * (px - a[0]);
            anyNegative |= cross < 0;
            anyPositive |= cross > 0;
        }
        // Inside every edge, whichever way the corners turn.
        return !(anyNegative && anyPositive);
    }
    // The Manhattan distance (x, z) from the point to the polygon's nearest
    // corner: it falls towards the polygon under the point and grows past it.
    int64_t manhattan(int64_t px, int64_t pz) const {
        int64_t nearest = INT64_MAX;
        for (const int64_t *c : corner) {
            const int64_t dx = px - c[0], dz = pz - c[2];
            nearest = std::min(nearest, (dx < 0 ? -dx : dx) + (dz < 0 ? -dz : dz));
        }
        return nearest;
    }
};

// Polygon numbers here count from the start of the slice's run, since both pointers are already
// advanced to it. The frame is held by reference and must outlive the search.
struct SliceSearch {
    const ChunkFrame &frame;
    const uint8_t *polygons;  // the slice's run in array 4
    const uint8_t *surfaces;  // its surface records, 0 none
    int64_t px, pz;

    // The corners in 16.16 (the vertices' 1/256 units shifted up), so that
    // the point keeps its whole precision: a point a hair ahead of a row of
    // vertices is on the slice ahead of it.
    PolygonTest polygon(int32_t i) const {
        PolygonTest test;
        for (int32_t k = 0; k < 4; ++k) {
            // The polygon's four vertex numbers are bytes 4 to 7 of its record.
            frame.vertex(polygons[kPolygonSize * i + 4 + k], test.corner[k]);
            for (int64_t &c : test.corner[k])
                c *= 256;
        }
        return test;
    }
    // Without surface records every polygon counts as drivable; otherwise the second byte of the
    // 2-byte record decides.
    bool drivable(int32_t i) const { return !surfaces || surfaces[2 * i + 1] != kGroundNotDrivable; }
};

void storeFound(TrackPos &tp, const SliceSearch &search, const ChunkSlot &slot, int32_t first, int32_t i) {
    tp.polygonIndex = i;
    tp.locateState = kLocatePolygon;
    tp.polygon = search.polygons + kPolygonSize * i;
    // Uses first + i because rec5 covers the whole chunk, whereas search.polygons already starts
    // at the slice's run. The first byte of the surface record then picks the 12-byte descriptor.
    tp.surface = slot.rec5 ? slot.rec5 + 8 + 2 * (first + i) : nullptr;
    tp.surfaceDesc = tp.surface && slot.rec13 ? slot.rec13 + 8 + 12 * tp.surface[0] : nullptr;
    const PolygonTest corners = search.polygon(i);
    const Vec3 &centre = search.frame.centre;
    // Adding the chunk centre turns the corners back into world coordinates, so they can be used
    // without the chunk.
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t axis = 0; axis < 3; ++axis)
            tp.corners[k][axis] = static_cast<Fix16>(centre[axis] + corners.corner[k][axis]);
}

// Tests the slice's run from the remembered polygon up to its end, then
// downwards from before it; with early stopping a direction ends once the
// distance to a polygon's nearest corner grows.
bool searchSlice(const Vec3 &point, TrackPos &tp, bool early) {
    const ChunkList *list = BWorld_Chunks();
    if (tp.chunkSlot < 0 || !tp.sliceRecord || !list)
        return false;
    const ChunkSlot &slot = list->slots[tp.chunkSlot];
    const int32_t first = loadle16(tp.sliceRecord), count = tp.sliceRecord[2];
    if (count == 0)
        return false;
    const ChunkFrame frame = chunkFrame(slot, tp.chunk);
    const SliceSearch search{frame, slot.polys[4] + kPolygonSize * first,
                             slot.rec5 ? slot.rec5 + 8 + 2 * first : nullptr, int64_t{point.x} - frame.centre.x,
                             int64_t{point.z} - frame.centre.z};
    // The remembered index may come from another slice with a longer run, so it is brought into
    // range: index 7 in a run of 5 starts at 4, and -1 starts at 0.
    const int32_t start = tp.polygonIndex < 0 ? 0 : tp.polygonIndex >= count ? count - 1 : tp.polygonIndex;
    // With start 2 in a run of 5 the order is 2, 3, 4, then 1, 0.
    for (int32_t direction : {1, -1}) {
        // Going up, the first polygon has nothing to be compared with, so it cannot end the
        // direction. Going down, the start polygon was already tested and its distance is the one
        // to beat.
        int64_t previous = direction > 0 ? INT64_MAX : search.polygon(start).manhattan(search.px, search.pz);
        for (int32_t i = direction > 0 ? start : start - 1; i >= 0 && i < count; i += direction) {
            const PolygonTest polygon = search.polygon(i);
            if (polygon.contains(search.px, search.pz) && search.drivable(i)) {
                storeFound(tp, search, slot, first, i);
                return true;
            }
            const int64_t distance = polygon.manhattan(search.px, search.pz);
            // Saves tests but can miss a polygon that lies beyond a farther one; passing early as
            // 0 tests the whole run.
            if (early && distance > previous)
                break;
            previous = distance;
        }
    }
    return false;
}

// The alternative slice of the record nearer the point (A of equals), -1 none.
int32_t alternativeSlice(const Vec3 &pos, const uint8_t *record) {
    // Two negative entries give a negative result, so the caller has to check the slice before
    // using it.
    const int32_t a = loadles16(record + 4), b = loadles16(record + 6);
    if (a < 0 || b < 0)
        return a < 0 ? b : a;
    return BWorld_SliceDist2(pos, BWorld_SliceCentre(b)) < BWorld_SliceDist2(pos, BWorld_SliceCentre(a)) ? b : a;
}

}  // namespace

// --- distances -------------------------------------------------------------------

int64_t BWorld_Dist2(const Vec3 &a, const Vec3 &b) {
    // A difference of 1.0 becomes 16 after the shift, 256 squared and 4 after the last shift;
    // 128.0 gives 65536, the limit of the coarse walk.
    return (squaredShifted(int64_t{a.z} - b.z, 12) >> 6) + (squaredShifted(int64_t{a.x} - b.x, 12) >> 6);
}

// Keeps steps of 1/128 unit, so 1.0 gives 16384. Its values are on another scale than those of
// BWorld_Dist2 and must not be compared with them.
int64_t BWorld_SliceDist2(const Vec3 &a, const Vec3 &b) {
    return squaredShifted(int64_t{a.z} - b.z, 9) + squaredShifted(int64_t{a.x} - b.x, 9);
}

int32_t BWorld_WrapSlice(int32_t s) {
    const int32_t n = BWorld_gSliceCount;
    if (n <= 0)
        return 0;
    // The remainder takes the sign of s, so -1 in a ring of 100 gives -1 here and 99 after the
    // correction.
    const int32_t r = s % n;
    return r < 0 ? r + n : r;
}

int64_t BWorld_ForwardDot(int32_t slice, const Vec3 &direction) {
    const TrackSlice &s = sliceAt(slice);
    // Widened because a 32-bit component times a signed byte can exceed 32 bits. The sum is not
    // scaled back from 128 = 1.0.
    return int64_t{direction.x} * s.forward[0] + int64_t{direction.y} * s.forward[1] +
           int64_t{direction.z} * s.forward[2];
}

Vec3 BWorld_SliceCentre(int32_t slice) {
    const TrackSlice &s = sliceAt(slice);
    return Vec3{s.x, s.y, s.z};
}

// --- locating ----------------------------------------------------------------------

void BWorld_ResetPos(TrackPos *tp, int32_t slice) {
    // The slice is stored unchecked; -1 is allowed and makes the next coarse locate scan the ring.
    // The chunk and its slot are not touched and stay stale until the next locate.
    tp->slice = slice;
    tp->polygon = tp->surface = tp->surfaceDesc = tp->sliceRecord = nullptr;
    tp->sliceChanged = tp->sliceChangedCoarse = 0;
    tp->locateState = kLocateNoPolygon;
    tp->polygonIndex = -1;
}

// Updates the chunk number alone, leaving chunkSlot as it was and loading nothing. An invalid
// slice keeps the old chunk.
int32_t BWorld_SetPosChunk(TrackPos *tp) {
    if (validSlice(tp->slice))
        tp->chunk = sliceChunk(tp->slice);
    return 1;
}

int32_t BWorld_EnsurePosChunk(TrackPos *tp) {
    if (!validSlice(tp->slice))
        return 1;
    const int32_t chunk = sliceChunk(tp->slice);
    const ChunkList *list = BWorld_Chunks();
    if (list && list->slotOfChunk[chunk] < 0)
        BWorld_EnsureChunk(chunk);
    tp->chunk = chunk;
    // Looked up after the load, so the slot belongs to the chunk just stored.
    tp->chunkSlot = list ? list->slotOfChunk[chunk] : -1;
    markChunk(chunk, kChunkLocatedMarks);
    return 1;
}

int32_t BWorld_FindSliceCoarse(const Vec3 &pos, TrackPos *tp) {
    if (BWorld_gSliceCount <= 0)
        return 0;
    const int32_t before = tp->slice;
    // A position not located yet is found by the scan.
    int32_t s = validSlice(before) ? walkSlices(pos, before) : -1;
    // A walk that ends more than 128.0 away has stuck in a local minimum or the position has
    // jumped, so it starts afresh from the best scanned slice.
    if (s < 0 || BWorld_Dist2(pos, BWorld_SliceCentre(s)) > kCoarseScanDistance)
        s = walkSlices(pos, scanRing(pos));
    tp->slice = s;
    // Sets the chunk but not chunkSlot, which may still belong to the former chunk until
    // BWorld_EnsurePosChunk or a polygon search refreshes it.
    tp->chunk = sliceChunk(s);
    const int16_t changed = s != before;
    tp->sliceChanged = tp->sliceChangedCoarse = changed;
    return changed;
}

int32_t BWorld_FindRoadPolygon(const Vec3 &point, TrackPos *tp, int32_t early) {
    if (!validSlice(tp->slice) || !BWorld_gState.stream)
        return 0;
    tp->sliceChangedCoarse = 1;
    const int32_t start = tp->slice;
    // The slice, then +1, -1, +2, -2, +3, -3, +4.
    int32_t s = start;
    for (int32_t i = 0; i < kSearchSlices; ++i) {
        // The offsets add up on s itself: 0, +1, -2, +3, -4 and so on lead to start, start + 1,
        // start - 1, start + 2, start - 2. On success tp keeps the slice that holds the polygon,
        // which may not be the starting one.
        s = BWorld_WrapSlice(s + (i % 2 ? i : -i));
        posFromSlice(*tp, s);
        if (searchSlice(point, *tp, early))
            return 1;
    }
    // Undoes the moves to the neighbours, so a failed search leaves the position on the slice it
    // came with.
    posFromSlice(*tp, start);
    clearPolygon(*tp);
    return 0;
}

int32_t BWorld_FindSlicePrecise(const Vec3 &pos, TrackPos *tp) {
    // Taken before the coarse locate overwrites it, since the final change flag compares against
    // the slice on entry.
    const int32_t before = tp->slice;
    BWorld_FindSliceCoarse(pos, tp);
    BWorld_EnsurePosChunk(tp);
    bool found = BWorld_FindRoadPolygon(pos, tp, 1);
    if (!found && tp->sliceRecord) {
        const int32_t alternative = alternativeSlice(pos, tp->sliceRecord);
        if (validSlice(alternative)) {
            // The second attempt changes slice, chunk, slot and polygon fields together, so the
            // whole position is copied and put back if that attempt fails too.
            const TrackPos saved = *tp;
            tp->slice = alternative;
            BWorld_FindSliceCoarse(pos, tp);
            found = BWorld_FindRoadPolygon(pos, tp, 1);
            if (!found) {
                *tp = saved;
                tp->sliceRecord = nullptr;
            }
        }
    }
    if (!found && validSlice(tp->slice)) {
        // Once more, a little towards the centre line.
        const Vec3 centre = BWorld_SliceCentre(tp->slice);
        // Moves the point an eighth of the way in x and z: one 16.0 from the centre is tried at
        // 14.0. This catches points just off the road's edge. Early stopping is off here, so the
        // runs are tested in full.
        const Vec3 pulled{static_cast<Fix16>(pos.x + (int64_t{centre.x} - pos.x) / 8), pos.y,
                          static_cast<Fix16>(pos.z + (int64_t{centre.z} - pos.z) / 8)};
        BWorld_FindRoadPolygon(pulled, tp, 0);
    }
    // Replaces the flag set by the coarse locates, which know nothing of a slice change made by
    // the polygon search.
    tp->sliceChanged = tp->slice != before;
    return tp->sliceChanged;
}

int32_t BWorld_FindSlice(const Vec3 &pos, TrackPos *tp, int32_t precise) {
    tp->searchPoint = pos;
    tp->locateMode = precise ? 1 : 0;
    if (precise) {
        const int32_t changed = BWorld_FindSlicePrecise(pos, tp);
        markChunk(tp->chunk, kChunkLocatedPrecisely);
        return changed;
    }
    // A coarse locate finds no polygon, so the one from an earlier precise locate must go, or
    // BWorld_GroundKind would report the ground of another place.
    clearPolygon(*tp);
    return BWorld_FindSliceCoarse(pos, tp);
}

int32_t BWorld_GroundKind(TrackPos *tp, int32_t strict) {
    if (strict && !tp->polygon) {
        tp->locateMode = -1;
        return 1;
    }
    // A found polygon can still lack a surface, when its chunk has no rec5.
    return tp->surface ? tp->surface[1] : 1;
}

// --- queries of the ring -------------------------------------------------------------

int32_t BWorld_SliceIsCovered(int32_t slice) { return validSlice(slice) && sideCovered(sliceAt(slice).sideFlags); }

int32_t BWorld_SliceCovered(const TrackPos *carPos) { return BWorld_SliceIsCovered(carPos->slice); }

int32_t BWorld_CoverAheadOfCar(int32_t carSlice, int32_t wrongWayCount) {
    if (!validSlice(carSlice))
        return 0;
    // The wrap lets the look cross the start of the ring: slice 3 of 100 looks at slice 95.
    return BWorld_SliceIsCovered(BWorld_WrapSlice(carSlice + (wrongWayCount ? 8 : -8)));
}

int32_t BWorld_ViewUnderCover(int32_t viewSlice, const Vec3 &cameraPos, const Vec3 &cameraDir) {
    if (!validSlice(viewSlice))
        return 0;
    // A camera looking exactly across the track gives 0 and counts as looking forward.
    int32_t step = BWorld_ForwardDot(viewSlice, cameraDir) >= 0 ? 2 : -2;
    if (GameSetup_gData.reversed)
        step = -step;
    const int32_t s = BWorld_WrapSlice(viewSlice + step);
    if (BWorld_SliceIsCovered(s))
        return 1;
    // The covered stretch of track 0 whose slices do not say so: under it
    // when the camera is left of the slice.
    if (GameSetup_gData.track == 0 && s >= 1233 && s <= 1269) {
        const TrackSlice &slice = sliceAt(s);
        // Projects the camera's offset on the slice's right vector. Only the sign matters, so the
        // scale of 128 = 1.0 is left in; a camera exactly on the centre plane is not covered.
        const int64_t side = (int64_t{cameraPos.x} - slice.x) * slice.right[0] +
                             (int64_t{cameraPos.y} - slice.y) * slice.right[1] +
                             (int64_t{cameraPos.z} - slice.z) * slice.right[2];
        return side < 0;
    }
    return 0;
}

int32_t BWorld_MusicSectionAhead(int32_t carSlice, const Vec3 &velocity, int32_t backwards) {
    if (!validSlice(carSlice))
        return 0;
    // Sums the 16.16 speeds and drops the fraction: 30.5 and -10.25 give 40 slices.
    const int64_t speed =
        ((velocity.x < 0 ? -int64_t{velocity.x} : velocity.x) + (velocity.z < 0 ? -int64_t{velocity.z} : velocity.z)) >>
        16;
    const int32_t n = static_cast<int32_t>(speed < kMaxMusicLookAhead ? speed : kMaxMusicLookAhead);
    const int32_t s = BWorld_WrapSlice(backwards || GameSetup_gData.reversed ? carSlice - n : carSlice + n);
    // Asks for a resident slot and loads nothing, so a look far ahead does not pull chunks in.
    const ChunkSlot *slot = BWorld_ResidentSlot(sliceChunk(s));
    if (!slot || !slot->rec6)
        return 0;
    return slot->rec6[8 + 8 * BWorld_SliceInChunk(s, slot->firstSlice) + 3];
}

void BWorld_SetTracksideParams(int32_t height, int32_t spacing) {
    // Both values are stored as given; BWorld_TracksidePoint treats a spacing of 0 or less as 1
    // and wraps the height to 23 bits.
    BWorld_gState.tracksideHeight = height;
    BWorld_gState.tracksideSpacing = spacing;
}

namespace {

int32_t signExtend(int64_t value, int bits) {
    // Keeps the low bits and spreads their top bit: with 4 bits, 15 gives (15 ^ 8) - 8 = -1 and 7
    // stays 7. The bit count must lie between 1 and 31.
    const uint32_t mask = (1u << bits) - 1, sign = 1u << (bits - 1);
    const uint32_t low = static_cast<uint32_t>(value) & mask;
    return static_cast<int32_t>((low ^ sign) - sign);
}

}  // namespace

int32_t BWorld_TracksidePoint(const TrackPos *tp, Vec3 *out, int32_t side) {
    // An unlocated position returns its own slice number and leaves out unwritten, so check the
    // result before using the point.
    if (!validSlice(tp->slice))
        return tp->slice;
    const int32_t spacing = BWorld_gState.tracksideSpacing > 0 ? BWorld_gState.tracksideSpacing : 1;
    // Adding half the spacing rounds to the nearest post instead of the one before: with spacing
    // 20, slice 47 goes to 57 and then 40, slice 52 to 62 and then 60. Positions near the ring's
    // end wrap round to post 0.
    int32_t s = BWorld_WrapSlice(tp->slice + spacing / 2);
    s = BWorld_WrapSlice(s - s % spacing);
    const TrackSlice &slice = sliceAt(s);
    // The distance from the centre line to the road edge in half units, negative on the left
    // because it is laid along the right vector.
    const int32_t lanes =
        side ? (slice.laneCounts & 15) * slice.rightLaneWidth : -((slice.laneCounts >> 4) * slice.leftLaneWidth);
    const int32_t height = signExtend(BWorld_gState.tracksideHeight, 23);
    const int32_t centre[3] = {slice.x, slice.y, slice.z};
    for (int32_t k = 0; k < 3; ++k) {
        // Half units times a 128 = 1.0 direction need a factor of 256 for 16.16: three lanes of 8
        // and a component of 64 give 64 * 24 * 256 = 393216, or 6.0. The height is in whole units
        // and so takes 512.
        const int64_t across = int64_t{signExtend(int64_t{slice.right[k]} * lanes, 20)} * 256;
        const int64_t up = int64_t{signExtend(int64_t{height} * slice.up[k], 23)} * 512;
        (*out)[k] = static_cast<Fix16>(centre[k] + across + up);
    }
    return s;
}
