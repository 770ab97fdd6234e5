// The skid-mark ring: segments, records and their drawing.
#include "skidmark.h"

#include <cstdlib>
#include <cstring>

#include "fxsources.h"
#include "proj.h"
#include "raceview.h"
#include "risk.h"
#include "texture.h"

// Keeps skid marks as records of short quads and redraws them for a view. SkidMark_Add splits long
// segments, picks or opens a record and packs a quad's corners as offsets from the record's
// origin; SkidMark_Draw unpacks and projects them and hands the quads to Risk_Insert. Both work on
// this one ring and do nothing until SkidMark_Init or SkidMark_Reset has allocated its block. Once
// all records are taken, the oldest is overwritten.
SkidMarkRing SkidMark_gRing = {nullptr, 0, 0, 0};

namespace {

constexpr const char *kRingName = "SkidMark";
// A 16-bit offset in steps of 1/256 reaches 128.0. The end point lies within 64.0 of the origin,
// the start at most 32.0 further, and half the width adds up to 0.15, so a corner stays below
// 96.2.
constexpr Fix16 kRecordReach = 0x400000;  // 64.0
constexpr Fix16 kNearRange = 50 * kFixOne;
constexpr Fix16 kLift = 0x1800;
// Compared with base 0 this moves a mark 12 buckets nearer, so it is drawn after nodes of equal
// depth sorted with base 0.
constexpr Fix16 kSortBase = 6 * kFixOne;
constexpr Fix16 kMarkWidth = 19660;  // 0.3
constexpr int32_t kOpQuadColour = 10;
constexpr int16_t kCullNone = 1;
constexpr uint32_t kMarkColour = 0x8FFFFFFF;

int64_t span(Fix16 a, Fix16 b) { return std::llabs(int64_t{a} - b); }

bool tooLong(const Vec3 &from, const Vec3 &to) {
    return span(from.x, to.x) > kSkidMaxSpan || span(from.y, to.y) > kSkidMaxSpan || span(from.z, to.z) > kSkidMaxSpan;
}

bool outOfReach(const Vec3 &p, const Vec3 &origin) {
    return span(p.x, origin.x) >= kRecordReach || span(p.y, origin.y) >= kRecordReach ||
           span(p.z, origin.z) >= kRecordReach;
}

Fix16 midpoint(Fix16 a, Fix16 b) { return static_cast<Fix16>((int64_t{a} + b) >> 1); }

SkidMarkRecord &openRecord(const Vec3 &origin) {
    SkidMarkRing &ring = SkidMark_gRing;
    if (ring.fresh) {
        ring.fresh = 0;
        ring.current = 0;
        ring.inUse = 1;
    } else if (ring.inUse < kSkidRecords) {
        ring.current = ring.inUse++;
    } else {
        // With all 64 in use, the record after the current one is the oldest: 63 is followed by 0.
        ring.current = (ring.current + 1) % kSkidRecords;
    }
    SkidMarkRecord &r = ring.records[ring.current];
    std::memset(&r, 0, sizeof r);
    r.origin = origin;
    return r;
}

int16_t packed(Fix16 corner, Fix16 origin) { return static_cast<int16_t>((int64_t{corner} - origin) >> 8); }

// The count must be below 16 on entry, because the segment is written at index count before the
// count grows. The offset (-cos, sin) times 0.15 is at right angles to a heading (sin, cos). Along
// +z the corners lie at x - 0.15 and x + 0.15 at the start, then x + 0.15 and x - 0.15 at the end,
// so they run round the quad.
void storeSegment(SkidMarkRecord &r, const Vec3 &from, const Vec3 &to, int32_t endFlag) {
    const Angle1024 h = fixatan2(to.x - from.x, to.z - from.z);
    Fix16 s, c;
    fixsincos1024(h, &s, &c);
    const Fix16 ox = -(fixmul(kMarkWidth, c) / 2), oz = fixmul(kMarkWidth, s) / 2;
    const Vec3 corners[4] = {
        {from.x + ox, from.y, from.z + oz},
        {from.x - ox, from.y, from.z - oz},
        {to.x - ox, to.y, to.z - oz},
        {to.x + ox, to.y, to.z + oz},
    };
    int16_t(&out)[4][3] = r.segments[r.count];
    for (int k = 0; k < 4; ++k) {
        out[k][0] = packed(corners[k].x, r.origin.x);
        out[k][1] = packed(corners[k].y, r.origin.y);
        out[k][2] = packed(corners[k].z, r.origin.z);
    }
    const auto coin = static_cast<uint8_t>(Fx_Random() & 1);
    // The last piece of a mark gets texture 2 or 3, other pieces 0 or 1; the coin picks within the
    // pair.
    r.variants[r.count] = static_cast<uint8_t>((endFlag == 2 ? 2 : 0) + coin);
    ++r.count;
}

void allocRing() {
    DEBUG_SOURCE();
    constexpr int32_t kBytes = kSkidRecords * int32_t(sizeof(SkidMarkRecord));
    auto *records = static_cast<SkidMarkRecord *>(allocmem(kRingName, kBytes, 0));
    if (!records)
        FATALERROR("SkidMark_Init: cannot allocate %s\n", kRingName);
    std::memset(static_cast<void *>(records), 0, kBytes);
    SkidMark_gRing = {records, 0, 0, 1};
}

}  // namespace

void SkidMark_Init() {
    // A block already present is kept with its old records. They need no clearing here, since
    // openRecord wipes a record before it is used.
    if (!SkidMark_gRing.records)
        allocRing();
    SkidMark_gRing.current = 0;
    SkidMark_gRing.inUse = 0;
    SkidMark_gRing.fresh = 1;
}

void SkidMark_Reset() {
    SkidMark_Free();
    allocRing();
}

void SkidMark_Free() {
    if (SkidMark_gRing.records)
        freemem(SkidMark_gRing.records);
    SkidMark_gRing = {nullptr, 0, 0, 0};
}

void SkidMark_Add(int32_t car, int32_t wheel, const Vec3 &from, const Vec3 &to, int32_t endFlag) {
    SkidMarkRing &ring = SkidMark_gRing;
    if (endFlag == 0 || !ring.records)
        return;
    if (tooLong(from, to)) {
        const Vec3 m = {midpoint(from.x, to.x), midpoint(from.y, to.y), midpoint(from.z, to.z)};
        // The first half gets flag 1, so only the final piece can carry an end flag of 2. A span
        // of 100.0 on one axis is halved twice, into four pieces of 25.0.
        SkidMark_Add(car, wheel, from, m, 1);
        SkidMark_Add(car, wheel, m, to, endFlag);
        return;
    }
    SkidMarkRecord *r = ring.fresh ? nullptr : &ring.records[ring.current];
    // Testing the end point alone is enough, since the start is within kSkidMaxSpan of it by now.
    if (!r || r->count >= kSkidSegments || outOfReach(to, r->origin))
        r = &openRecord(to);
    storeSegment(*r, from, to, endFlag);
}

void SkidMark_Draw(RaceViewRec *view) {
    const SkidMarkRing &ring = SkidMark_gRing;
    if (!ring.records)
        return;
    const CameraEye &eye = view->eye;
    RenderNode *head = nullptr, *tail = nullptr;
    for (int32_t i = ring.inUse - 1; i >= 0; --i) {
        const SkidMarkRecord &r = ring.records[i];
        if (r.count <= 0 || !Risk_Near2D(r.origin, eye.position, kNearRange))
            continue;
        // Rotation is linear, so the origin is rotated once per record and the rotated corner
        // offsets are added to it.
        const Vec3 rel = {r.origin.x - eye.position.x, r.origin.y - eye.position.y, r.origin.z - eye.position.z};
        Vec3 base;
        mulvecmat3(rel, eye.inverse, base);
        ProjVertex *v = RaceView_NewArray<ProjVertex>(4 * r.count);
        if (!v)
            continue;
        for (int32_t s = 0; s < r.count; ++s)
            for (int k = 0; k < 4; ++k) {
                const int16_t *c = r.segments[s][k];
                const Vec3 corner = {c[0] * 256, c[1] * 256 + kLift, c[2] * 256};
                Vec3 q;
                mulvecmat3(corner, eye.inverse, q);
                ProjVertex &p = v[4 * s + k];
                p.x = q.x + base.x;
                p.y = q.y + base.y;
                p.z = q.z + base.z;
                p.depthShift = 0;
                p.behind = p.z < 0 ? 1 : 0;
                Proj_ScreenPoint(p);
            }
        for (int32_t s = 0; s < r.count; ++s) {
            auto *n = RaceView_NewNode<RenderQuadNode>(kOpQuadColour);
            if (!n)
                continue;
            ProjVertex *q = &v[4 * s];
            n->cull = kCullNone;
            n->v[0] = &q[1];
            n->v[1] = &q[0];
            n->v[2] = &q[3];
            n->v[3] = &q[2];
            n->texture = Texture_SkidRecord(r.variants[s] & 3);
            n->shade = kMarkColour;
            // Risk_Insert follows this chain by next, so the last node has to end it with null.
            n->node.next = nullptr;
            if (head)
                tail->next = &n->node;
            else
                head = &n->node;
            tail = &n->node;
        }
    }
    Risk_Insert(head, tail, kSortBase, 1);
}
