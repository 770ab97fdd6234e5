// Polygon clippers on screen-space vertices. Every clip fills the private
// vertex pool from its start, so nothing is allocated per polygon.
#include "clip.h"

#include <bit>

#include "proj.h"

namespace {

// Draws screen-space triangles and quads through hw3d, sorted by the outcodes their corners bring
// along: a plane bit common to all corners drops the polygon, no bits at all draws it as it
// stands, and the rest is clipped. The clip copies the corners into a static pool, cuts the
// polygon plane by plane and draws what is left as a fan around its first vertex. Pool and fill
// count are shared by both clippers and restart with each clipped triangle, so vertex pointers
// handed to the draw call refer to storage that the next clip overwrites.
constexpr int kPoolSize = 200;
// A triangle gains at most two vertices per plane.
constexpr int kMaxPolygon = 16;
// The near cut comes first because it moves x and y; the edge bits of its new vertices then decide
// which view edges still need a pass.
constexpr uint8_t kPlaneOrder[5] = {kOutNear, kOutBottom, kOutTop, kOutLeft, kOutRight};

Hw3dVertex pool[kPoolSize];
int poolUsed = 0;

enum class Clipper { Textured, Shaded };

struct Polygon {
    Hw3dVertex *v[kMaxPolygon];
    int n = 0;
};

bool outside(const Hw3dVertex &v, uint8_t plane) {
    if (plane == kOutNear)
        return (Proj_Outcode(v.x, v.y, v.oow) & kOutNear) != 0;
    return (Proj_EdgeBits(v.x, v.y) & plane) != 0;
}

float coordinate(const Hw3dVertex &v, uint8_t plane) { return plane == kOutLeft || plane == kOutRight ? v.x : v.y; }

float bound(uint8_t plane) {
    const ProjectionState &p = Proj_gState;
    switch (plane) {
    case kOutBottom: return p.bottom;
    case kOutTop: return p.top;
    case kOutLeft: return p.left;
    default: return p.right;
    }
}

// Truncated toward zero; a crossing computed a hair outside the edge keeps
// the byte in range.
uint8_t lerpByte(uint8_t a, uint8_t b, float u) {
    const float v = static_cast<float>(a) + u * static_cast<float>(static_cast<int>(b) - a);
    // Written as a negation so that a NaN also ends up as 0 instead of reaching the cast.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v);
}

// The vertex where the edge from a to b crosses the plane; its outcode holds
// the planes still to clip.
Hw3dVertex crossing(const Hw3dVertex &a, const Hw3dVertex &b, uint8_t plane, uint8_t remaining, Clipper clipper,
                    uint8_t alpha) {
    const float nearLimit = Proj_gState.nearLimit;
    float u;
    Hw3dVertex n{};
    if (plane == kOutNear) {
        // The callers pass one end on each side of the plane, so the divisor is not zero. From oow
        // 2 to 6 with a limit of 3, u = (2 - 3) / (2 - 6) = 0.25.
        u = (a.oow - nearLimit) / (a.oow - b.oow);
        n.oow = nearLimit;
    } else {
        const float ca = coordinate(a, plane);
        u = (ca - bound(plane)) / (ca - coordinate(b, plane));
        n.oow = a.oow + u * (b.oow - a.oow);
    }
    n.x = a.x + u * (b.x - a.x);
    n.y = a.y + u * (b.y - a.y);
    n.z = a.z + u * (b.z - a.z);
    n.s = a.s + u * (b.s - a.s);
    n.t = a.t + u * (b.t - a.t);
    if (clipper == Clipper::Textured) {
        n.blue = n.green = n.red = lerpByte(a.blue, b.blue, u);
        n.alpha = alpha;
    } else {
        n.blue = lerpByte(a.blue, b.blue, u);
        n.green = lerpByte(a.green, b.green, u);
        n.red = lerpByte(a.red, b.red, u);
        n.alpha = lerpByte(a.alpha, b.alpha, u);
    }
    // Planes already handled are masked out, so a crossing rounded to just beyond its own edge
    // does not ask for that plane again.
    n.outcode = Proj_EdgeBits(n.x, n.y) & remaining;
    return n;
}

Hw3dVertex *take(const Hw3dVertex &v) {
    if (poolUsed == kPoolSize)
        return nullptr;
    pool[poolUsed] = v;
    return &pool[poolUsed++];
}

// One Sutherland-Hodgman pass; false when the pool ran out.
bool clipAgainst(Polygon &poly, uint8_t plane, uint8_t remaining, Clipper clipper, uint8_t alpha) {
    Polygon out;
    // For a triangle with only c outside, edge ab gives a, bc gives b and a crossing, and ca gives
    // a second crossing: four vertices in the old winding. Kept corners are passed on by pointer;
    // crossings take new pool slots.
    for (int i = 0; i < poly.n; ++i) {
        Hw3dVertex *a = poly.v[i];
        Hw3dVertex *b = poly.v[(i + 1) % poly.n];
        const bool aIn = !outside(*a, plane), bIn = !outside(*b, plane);
        if (aIn && out.n < kMaxPolygon)
            out.v[out.n++] = a;
        if (aIn != bIn && out.n < kMaxPolygon) {
            Hw3dVertex *n = take(crossing(*a, *b, plane, remaining, clipper, alpha));
            if (!n)
                return false;
            out.v[out.n++] = n;
        }
    }
    poly = out;
    return true;
}

uint8_t planesOf(const Polygon &poly) {
    uint8_t set = 0;
    for (int i = 0; i < poly.n; ++i)
        set |= poly.v[i]->outcode;
    return set;
}

void clipTriangle(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c, uint8_t planes, Clipper clipper) {
    poolUsed = 0;
    Polygon poly;
    for (const Hw3dVertex *v : {a, b, c})
        poly.v[poly.n++] = take(*v);
    const uint8_t alpha = a->alpha;
    if (clipper == Clipper::Textured) {
        // s and t times oow are linear in screen space, which lets crossing() interpolate them
        // directly. The copies are scaled, so the caller's vertices stay unchanged.
        for (int i = 0; i < 3; ++i) {
            poly.v[i]->s *= poly.v[i]->oow;
            poly.v[i]->t *= poly.v[i]->oow;
        }
    }
    uint8_t remaining = kOutNear | kOutBottom | kOutTop | kOutLeft | kOutRight;
    for (uint8_t plane : kPlaneOrder) {
        remaining &= static_cast<uint8_t>(~plane);
        if (!(planes & plane))
            continue;
        if (!clipAgainst(poly, plane, remaining, clipper, alpha) || poly.n < 3)
            return;
        // Corners cut away may have been the ones that needed a later plane, so the set is
        // gathered again from the survivors.
        if (plane == kOutNear || plane == kOutBottom || plane == kOutTop)
            planes = planesOf(poly) & remaining;
    }
    if (clipper == Clipper::Textured) {
        for (int i = 0; i < poly.n; ++i) {
            poly.v[i]->s /= poly.v[i]->oow;
            poly.v[i]->t /= poly.v[i]->oow;
        }
    }
    // Five vertices give (0,3,4), (0,2,3) and (0,1,2), each in the polygon's own winding.
    for (int k = poly.n - 1; k >= 2; --k)
        hw3ddrawtriangle(poly.v[0], poly.v[k - 1], poly.v[k]);
}

void submitTriangle(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c, Clipper clipper) {
    if (a->outcode & b->outcode & c->outcode)
        return;
    const uint8_t planes = a->outcode | b->outcode | c->outcode;
    if (!planes)
        hw3ddrawtriangle(a, b, c);
    else
        clipTriangle(a, b, c, planes, clipper);
}

void submitQuad(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c, const Hw3dVertex *d, Clipper clipper) {
    if (a->outcode & b->outcode & c->outcode & d->outcode)
        return;
    if (!(a->outcode | b->outcode | c->outcode | d->outcode)) {
        hw3ddrawquad(a, b, c, d);
        return;
    }
    // Both halves start at a, so where both are clipped as textured, their new vertices share a's
    // alpha. Each half is tested again and may be dropped or drawn whole.
    submitTriangle(a, b, c, clipper);
    submitTriangle(a, c, d, clipper);
}

}  // namespace

void Clip_SubmitTriangle(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c) {
    submitTriangle(a, b, c, Clipper::Textured);
}

void Clip_SubmitQuad(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c, const Hw3dVertex *d) {
    submitQuad(a, b, c, d, Clipper::Textured);
}

void Clip_SubmitQuadShaded(const Hw3dVertex *a, const Hw3dVertex *b, const Hw3dVertex *c, const Hw3dVertex *d) {
    submitQuad(a, b, c, d, Clipper::Shaded);
}

void Clip_ResetPool() {
    for (Hw3dVertex &v : pool)
        v.outcode = 0;
    poolUsed = 0;
}
