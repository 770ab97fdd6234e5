// Writer of car models and the demo cars' models.
#include "carmodelwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "race/race.h"
#include "tools/writers/bytebuffer.h"
#include "tools/writers/shapewriter.h"
#include "tools/writers/texturewriter.h"

namespace writers {

std::vector<uint8_t> writeGeo(const GeoModel &model) {
    ByteWriter w;
    w.zeros(140);  // part addresses, texture base and art are the loader's
    for (const GeoPart &part : model.parts) {
        w.i32(int32_t(part.vertices.size()));
        w.i32(int32_t(part.polys.size()));
        for (int32_t o : part.origin)
            w.i32(o);
        w.zeros(12);  // vertex, polygon and normal addresses
        w.zeros(20);  // the placement entry, copied in at load
        for (const GeoVertex &v : part.vertices) {
            w.i16(v.x);
            w.i16(v.y);
            w.i16(v.z);
        }
        if (part.vertices.size() % 2)
            w.zeros(6);
        for (const GeoPoly &p : part.polys) {
            w.u8(p.flags);
            w.u8(0);  // frame
            w.u16(0);  // texture number
            for (uint8_t v : p.v)
                w.u8(v);
            w.text(p.name, 4);
        }
    }
    return w.bytes;
}

namespace {

constexpr uint8_t kTriangle = 0x01;
constexpr uint8_t kQuad = 0x02;
constexpr uint8_t kTwoSided = 0x10;
constexpr uint8_t frames(int n) { return uint8_t(n << 5); }

struct P {
    double x, y, z;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

int32_t fix(double v) { return int32_t(std::lround(v * 65536.0)); }

// Polygons of one part from points in the car's frame (metres, y up from
// the ground, z forward). A quad's corners come clockwise as seen from
// outside, starting at the bottom right, so the art stands upright; the
// outward direction checks the winding.
class PartBuilder {
public:
    PartBuilder(GeoPart &part, P origin) : part_(part), origin_(origin) {
        part.origin[0] = fix(origin.x);
        part.origin[1] = fix(origin.y);
        part.origin[2] = fix(origin.z);
    }
    void quad(P br, P bl, P tl, P tr, const char *texture, P outward, uint8_t flags = 0) {
        if (dot(cross(bl - br, tl - br), outward) <= 0 || dot(cross(tl - br, tr - br), outward) <= 0)
            throw std::logic_error(std::string("car model: quad faces inwards: ") + texture);
        add(kQuad | flags, {br, bl, tl, tr}, 4, texture);
    }
    // A quad whichever way its corners were listed.
    void quadFacing(P a, P b, P c, P d, const char *texture, P outward, uint8_t flags = 0) {
        if (dot(cross(b - a, c - a), outward) > 0)
            quad(a, b, c, d, texture, outward, flags);
        else
            quad(a, d, c, b, texture, outward, flags);
    }
    void triangle(P a, P b, P c, const char *texture, P outward) {
        if (dot(cross(b - a, c - a), outward) <= 0)
            throw std::logic_error(std::string("car model: triangle faces inwards: ") + texture);
        add(kTriangle, {a, b, c, c}, 3, texture);
    }
    // Front-facing (+z) and rear-facing rectangles of x0 < x1, y0 < y1.
    void front(double x0, double x1, double y0, double y1, double z, const char *texture, uint8_t flags = 0) {
        quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, texture, {0, 0, 1}, flags);
    }
    void rear(double x0, double x1, double y0, double y1, double z, const char *texture, uint8_t flags = 0) {
        quad({x1, y0, z}, {x0, y0, z}, {x0, y1, z}, {x1, y1, z}, texture, {0, 0, -1}, flags);
    }
    // Side-facing rectangles at x from z0 < z1, y0 < y1: facing right (+x)
    // or left.
    void side(double x, double z0, double z1, double y0, double y1, const char *texture, bool right,
              uint8_t flags = 0) {
        if (right)
            quad({x, y0, z1}, {x, y0, z0}, {x, y1, z0}, {x, y1, z1}, texture, {1, 0, 0}, flags);
        else
            quad({x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}, texture, {-1, 0, 0}, flags);
    }

private:
    uint8_t vertex(P p) {
        const P r = p - origin_;
        const GeoVertex v = {int16_t(std::lround(r.x * 256)), int16_t(std::lround(r.y * 256)),
                             int16_t(std::lround(r.z * 256))};
        for (size_t i = 0; i < part_.vertices.size(); ++i) {
            const GeoVertex &o = part_.vertices[i];
            if (o.x == v.x && o.y == v.y && o.z == v.z)
                return uint8_t(i);
        }
        if (part_.vertices.size() >= 125)
            throw std::logic_error("car model: a part with more vertices than the normals take");
        part_.vertices.push_back(v);
        return uint8_t(part_.vertices.size() - 1);
    }
    void add(uint8_t flags, std::array<P, 4> corners, int n, const char *texture) {
        GeoPoly poly{flags, {0, 0, 0, 0}, {}};
        for (int k = 0; k < n; ++k)
            poly.v[k] = vertex(corners[size_t(k)]);
        std::memcpy(poly.name, texture, 4);
        part_.polys.push_back(poly);
    }
    GeoPart &part_;
    P origin_;
};

// A cross-section of the lower body: its bottom, top (bonnet, deck or
// shoulder) and half-width at a station along the car.
struct Station {
    double z, bottom, top, half;
};
double shoulder(const Station &s) { return s.half * 0.96; }

struct Cabin {
    double baseRear, baseFront, roofRear, roofFront;  // z
    double belt, roof;  // heights
    double baseHalf, roofHalf;
    bool open;  // a roadster's cockpit and windscreen
};

struct Design {
    double length, width, height;
    std::vector<Station> stations;  // tail to nose
    int cabinFrom;  // the top between this station and the next lies under the cabin
    Cabin cabin;
    double wheelRadius, wheelWidth, frontAxle, rearAxle;
    double wheelX() const { return width / 2 - wheelWidth / 2 + 0.03; }
};

// The lower body between its stations: sides, decks (not under the cabin),
// the nose and tail faces, and the floor when a part takes it.
void lowerBody(const Design &d, const std::vector<Station> &st, int cabinFrom, PartBuilder &top, PartBuilder &right,
               PartBuilder &left, PartBuilder &nose, PartBuilder &tail, PartBuilder *floor) {
    for (size_t i = 0; i + 1 < st.size(); ++i) {
        const Station &a = st[i], &b = st[i + 1];
        right.quad({b.half, b.bottom, b.z}, {a.half, a.bottom, a.z}, {shoulder(a), a.top, a.z},
                   {shoulder(b), b.top, b.z}, "bdy0", {1, 0, 0});
        left.quad({-a.half, a.bottom, a.z}, {-b.half, b.bottom, b.z}, {-shoulder(b), b.top, b.z},
                  {-shoulder(a), a.top, a.z}, "bdy0", {-1, 0, 0});
        if (int(i) != cabinFrom)
            top.quad({shoulder(a), a.top, a.z}, {-shoulder(a), a.top, a.z}, {-shoulder(b), b.top, b.z},
                     {shoulder(b), b.top, b.z}, "bdy1", {0, 1, 0});
    }
    const Station &f = st.back(), &r = st.front();
    nose.quad({-f.half, f.bottom, f.z}, {f.half, f.bottom, f.z}, {shoulder(f), f.top, f.z}, {-shoulder(f), f.top, f.z},
              "bdy2", {0, 0, 1});
    tail.quad({r.half, r.bottom, r.z}, {-r.half, r.bottom, r.z}, {-shoulder(r), r.top, r.z}, {shoulder(r), r.top, r.z},
              "bdy3", {0, 0, -1});
    if (!floor)
        return;
    // The floor runs flat to the last station but one, then rises to the
    // nose in a wedge.
    const Station &n1 = st[st.size() - 2];
    const double sill = st[1].bottom, w = d.width / 2 * 0.9;
    floor->quad({-w, sill, r.z + 0.05}, {w, sill, r.z + 0.05}, {w, sill, n1.z}, {-w, sill, n1.z}, "undr", {0, -1, 0});
    floor->triangle({-w, sill, n1.z}, {w, sill, n1.z}, {0, f.bottom, f.z}, "undr", {0, -1, 0.3});
}

void closedCabin(const Cabin &c, PartBuilder &p) {
    const double bh = c.baseHalf, rh = c.roofHalf;
    p.quad({-bh, c.belt, c.baseFront}, {bh, c.belt, c.baseFront}, {rh, c.roof, c.roofFront}, {-rh, c.roof, c.roofFront},
           "wnd0", {0, 1, 1});
    p.quad({rh, c.roof, c.roofRear}, {-rh, c.roof, c.roofRear}, {-rh, c.roof, c.roofFront}, {rh, c.roof, c.roofFront},
           "bdy1", {0, 1, 0});
    p.quad({bh, c.belt, c.baseRear}, {-bh, c.belt, c.baseRear}, {-rh, c.roof, c.roofRear}, {rh, c.roof, c.roofRear},
           "wnd2", {0, 1, -1});
    p.quad({bh, c.belt, c.baseFront}, {bh, c.belt, c.baseRear}, {rh, c.roof, c.roofRear}, {rh, c.roof, c.roofFront},
           "wnd1", {1, 0, 0});
    p.quad({-bh, c.belt, c.baseRear}, {-bh, c.belt, c.baseFront}, {-rh, c.roof, c.roofFront}, {-rh, c.roof, c.roofRear},
           "wnd1", {-1, 0, 0});
}

// A roadster's windscreen, the cockpit tub below the belt and two seat backs.
void openCabin(const Cabin &c, PartBuilder &p, bool seats) {
    const double bh = c.baseHalf;
    const double rake = c.baseFront - c.roofFront;
    p.quad({-bh * 0.95, c.belt, c.baseFront}, {bh * 0.95, c.belt, c.baseFront}, {bh * 0.9, c.roof, c.baseFront - rake},
           {-bh * 0.9, c.roof, c.baseFront - rake}, "wnd0", {0, 1, 1}, kTwoSided);
    const double floor = c.belt - 0.04;
    p.quad({bh * 0.9, floor, c.baseRear}, {-bh * 0.9, floor, c.baseRear}, {-bh * 0.9, floor, c.baseFront - 0.05},
           {bh * 0.9, floor, c.baseFront - 0.05}, "cock", {0, 1, 0});
    if (!seats)
        return;
    const double z = c.baseRear + 0.3;
    for (double s : {-1.0, 1.0})
        p.front(s > 0 ? 0.12 : -0.52, s > 0 ? 0.52 : -0.12, floor, c.belt + 0.28, z, "cock", kTwoSided);
}

void cabin(const Cabin &c, PartBuilder &p, bool seats) {
    if (c.open)
        openCabin(c, p, seats);
    else
        closedCabin(c, p);
}

// Head lights and grille on the nose, the two-frame brake lights on the tail.
void noseLights(const Station &f, PartBuilder &p, bool grille) {
    const double h = f.top - f.bottom, z = f.z + 0.01;
    for (double s : {-1.0, 1.0}) {
        const double a = s * 0.55 * f.half, b = s * 0.88 * f.half;
        p.front(std::min(a, b), std::max(a, b), f.bottom + 0.5 * h, f.bottom + 0.82 * h, z, "hlit");
    }
    if (grille)
        p.front(-0.4 * f.half, 0.4 * f.half, f.bottom + 0.2 * h, f.bottom + 0.55 * h, z, "grll");
}

void tailLights(const Station &r, PartBuilder &p, uint8_t lampFrames) {
    const double h = r.top - r.bottom, z = r.z - 0.01;
    for (double s : {-1.0, 1.0}) {
        const double a = s * 0.5 * r.half, b = s * 0.9 * r.half;
        p.rear(std::min(a, b), std::max(a, b), r.bottom + 0.55 * h, r.bottom + 0.85 * h, z, "b0rk", lampFrames);
    }
}

void bumper(const Station &s, PartBuilder &p, bool atFront) {
    const double w = s.half * 0.98, y0 = s.bottom - 0.03, y1 = s.bottom + 0.15;
    const double zOut = atFront ? s.z + 0.07 : s.z - 0.07, zIn = atFront ? s.z - 0.05 : s.z + 0.05;
    if (atFront)
        p.front(-w, w, y0, y1, zOut, "undr");
    else
        p.rear(-w, w, y0, y1, zOut, "undr");
    const double zr = std::min(zIn, zOut), zf = std::max(zIn, zOut);
    p.quad({w, y1, zr}, {-w, y1, zr}, {-w, y1, zf}, {w, y1, zf}, "undr", {0, 1, 0});
    p.side(w, zr, zf, y0, y1, "undr", true);
    p.side(-w, zr, zf, y0, y1, "undr", false);
}

// A wheel: the face of four frames (the first polygon, so the drawing can
// turn its frames) and the tread around it, both about the wheel's centre.
void wheel(const Design &d, int index, GeoPart &facePart, GeoPart &treadPart) {
    const bool right = index % 2 == 0;
    const double x = (right ? 1 : -1) * d.wheelX(), z = index < 2 ? d.frontAxle : d.rearAxle;
    const double r = d.wheelRadius, half = d.wheelWidth / 2, disc = r * 16 / 15.5;
    const P centre = {x, r, z};
    PartBuilder face(facePart, centre), tread(treadPart, centre);
    const double outer = x + (right ? half : -half);
    face.side(outer, z - disc, z + disc, r - disc, r + disc, "w0hl", right, frames(4));
    constexpr double kStep = 3.14159265358979 / 4;
    for (int k = 0; k < 8; ++k) {
        const double a0 = (k + 0.5) * kStep, a1 = (k + 1.5) * kStep, am = (k + 1) * kStep;
        auto at = [&](double side, double a) { return P{x + side, r + r * std::cos(a), z + r * std::sin(a)}; };
        tread.quadFacing(at(half, a0), at(-half, a0), at(-half, a1), at(half, a1), "undr",
                         {0, std::cos(am), std::sin(am)});
    }
}

// The far wheels: one face each.
void wheelFaces(const Design &d, PartBuilder &p, double scale) {
    for (int index = 0; index < 4; ++index) {
        const bool right = index % 2 == 0;
        const double x = (right ? 1 : -1) * (d.wheelX() + d.wheelWidth / 2);
        const double z = index < 2 ? d.frontAxle : d.rearAxle, r = d.wheelRadius * scale;
        p.side(x, z - r, z + r, d.wheelRadius - r, d.wheelRadius + r, "w0hl", right);
    }
}

enum class Hinge { None, Wing, Panel, Lip, Scoop };

// The deck height at z, between the stations around it.
double deckAt(const std::vector<Station> &st, double z) {
    for (size_t i = 0; i + 1 < st.size(); ++i)
        if (z >= st[i].z && z <= st[i + 1].z) {
            const double t = (z - st[i].z) / (st[i + 1].z - st[i].z);
            return st[i].top + t * (st[i + 1].top - st[i].top);
        }
    return st.front().top;
}

void hingedPart(const Design &d, Hinge hinge, GeoPart &part) {
    const std::vector<Station> &st = d.stations;
    const double tail = st.front().z, half = d.width / 2;
    switch (hinge) {
    case Hinge::None: return;
    case Hinge::Wing: {
        // A rear wing on two struts, tilted as a whole about its foot.
        const double z0 = tail + 0.3;
        const P pivot = {0, deckAt(st, z0), z0};
        PartBuilder p(part, pivot);
        const double y = pivot.y, span = 0.85 * half;
        for (double s : {-0.5, 0.5})
            p.side(s * half, z0 - 0.06, z0 + 0.06, y, y + 0.22, "undr", s > 0, kTwoSided);
        const double zr = z0 - 0.2, zf = z0 + 0.08, y0 = y + 0.22, y1 = y + 0.26;
        p.quad({span, y1, zr}, {-span, y1, zr}, {-span, y1, zf}, {span, y1, zf}, "bdy1", {0, 1, 0});
        p.quad({-span, y0, zr}, {span, y0, zr}, {span, y0, zf}, {-span, y0, zf}, "bdy0", {0, -1, 0});
        p.rear(-span, span, y0, y1, zr, "bdy3");
        for (double s : {-1.0, 1.0})
            p.side(s * span, zr - 0.03, zf + 0.02, y0 - 0.08, y1 + 0.06, "bdy0", s > 0, kTwoSided);
        return;
    }
    case Hinge::Panel:
    case Hinge::Lip: {
        // A panel on the boot hinged at its front edge: it rises, flaps or
        // rests as the model's animation says.
        const double depth = hinge == Hinge::Panel ? 0.45 : 0.14;
        const double zFront = tail + 0.04 + depth;
        const P pivot = {0, deckAt(st, zFront) + 0.015, zFront};
        PartBuilder p(part, pivot);
        const double w = 0.78 * half, y = pivot.y, zr = zFront - depth;
        p.quad({w, y, zr}, {-w, y, zr}, {-w, y, zFront}, {w, y, zFront}, "bdy1", {0, 1, 0});
        p.rear(-w, w, y - 0.05, y, zr, "bdy3");
        p.quad({-w, y - 0.05, zr}, {w, y - 0.05, zr}, {w, y, zFront}, {-w, y, zFront}, "undr", {0, -1, 0});
        return;
    }
    case Hinge::Scoop: {
        // A bonnet scoop over the engine, rocking with it.
        const double z0 = st.back().z - 0.6;
        const P pivot = {0, deckAt(st, z0), z0};
        PartBuilder p(part, pivot);
        const double w = 0.26, y = pivot.y, zf = z0 + 0.16, zr = z0 - 0.22;
        p.front(-w, w, y, y + 0.1, zf, "grll");
        p.quad({w, y, zr}, {-w, y, zr}, {-w, y + 0.1, zf}, {w, y + 0.1, zf}, "bdy1", {0, 1, 0.4});
        p.triangle({w, y, zf}, {w, y, zr}, {w, y + 0.1, zf}, "bdy0", {1, 0, 0});
        p.triangle({-w, y, zr}, {-w, y, zf}, {-w, y + 0.1, zf}, "bdy0", {-1, 0, 0});
        return;
    }
    }
}

// The far models of a car: four parts (body, cabin, wheel faces, floor and
// lights), then two (a box with wheels, and the cabin).
void farModels(const Design &d, GeoModel &m, P origin) {
    const std::vector<Station> &st = d.stations;
    const size_t nose = st.size() - 1;
    const int cabinFrom = d.cabinFrom;
    // Level 1: the tail, the cabin's ends and the nose.
    const std::vector<Station> simple = {st[0], st[size_t(cabinFrom)], st[size_t(cabinFrom) + 1], st[nose]};
    PartBuilder body(m.parts[20], origin), cab(m.parts[21], origin), wheels(m.parts[22], origin),
        under(m.parts[23], origin);
    lowerBody(d, simple, 1, body, body, body, body, body, nullptr);
    cabin(d.cabin, cab, false);
    wheelFaces(d, wheels, 1.0);
    const double w = d.width / 2 * 0.9, sill = st[1].bottom;
    under.quad({-w, sill, st[0].z}, {w, sill, st[0].z}, {w, sill, st[nose].z}, {-w, sill, st[nose].z}, "undr",
               {0, -1, 0});
    noseLights(st[nose], under, false);
    tailLights(st[0], under, 0);
    // Level 2: a box at the mean deck height.
    PartBuilder box(m.parts[24], origin), top(m.parts[25], origin);
    Station back = st[0], front = st[nose];
    back.top = front.top = (st[0].top + st[nose].top) / 2;
    lowerBody(d, {back, front}, -1, box, box, box, box, box, nullptr);
    wheelFaces(d, box, 0.9);
    cabin(d.cabin, top, false);
}

// The proportions of a body design (metres): the lower body's six stations
// from the tail (its rounding, the cabin's rear, the cowl, the bonnet's
// start, the nose) and the cabin above the belt.
struct Proportions {
    double length, width, height, wheelRadius, wheelWidth;
    double frontAxle, rearAxle;  // from the nose and from the tail
    double tailBottom, tailTop, tailWidth;  // the tail's width as a share of the body's
    double rounding, deckTop, sill;  // the tail's rounding from the tail, and the deck there
    double cabinRear, belt;  // the cabin's rear from the tail
    double cowl, cowlTop;  // the cowl's z
    double bonnet, bonnetTop;  // the bonnet's start from the nose
    double noseBottom, noseTop, noseWidth;
    double roofRear, roofFront;  // z; a roadster's roof front is the windscreen's top
    double roofRearFromTail;  // added to the roof's rear when nonzero, from the tail
    double baseWidth, roofWidth;  // shares of the body's width
    bool open;
};

constexpr Proportions kCoupe = {4.4,  1.86, 1.26, 0.33, 0.26, 1.0,  1.05, 0.28, 0.76,  0.93, 0.22, 0.84, 0.16, 1.2,
                                0.84, 0.4,  0.82, 0.35, 0.66, 0.22, 0.58, 0.9,  -0.75, -0.2, 0,    0.93, 0.66, false};
constexpr Proportions kRoadster = {4.0, 1.76, 1.08, 0.31, 0.24, 0.9,  0.95, 0.27, 0.74, 0.92, 0.25, 0.8,  0.15, 1.0,
                                   0.8, 0.3,  0.8,  0.35, 0.64, 0.21, 0.56, 0.9,  0,    0,    0,    0.92, 0.9,  true};
constexpr Proportions kSaloon = {4.7,  1.82, 1.44, 0.32, 0.23, 1.05, 1.1, 0.3,  0.9,   0.95, 0.2, 0.96, 0.17, 1.05,
                                 0.95, 0.7,  0.93, 0.3,  0.78, 0.24, 0.7, 0.92, -0.85, 0.05, 0,   0.94, 0.76, false};
constexpr Proportions kHatch = {3.9,  1.72, 1.46, 0.3,  0.21, 0.8,  0.72, 0.3,  0.9, 0.96, 0.06, 0.92, 0.17, 0.12,
                                0.93, 0.75, 0.9,  0.28, 0.78, 0.24, 0.7,  0.92, 0,   0.1,  0.3,  0.95, 0.8,  false};

// A design at a scale of its length.
Design designOf(const Proportions &p, double s) {
    const double L = p.length * s, hl = L / 2, half = p.width / 2;
    Design d{L, p.width, p.height, {}, 2, {}, p.wheelRadius, p.wheelWidth, hl - p.frontAxle, -hl + p.rearAxle};
    d.stations = {{-hl, p.tailBottom, p.tailTop, half * p.tailWidth},
                  {-hl + p.rounding, p.sill + 0.01, p.deckTop, half},
                  {-hl + p.cabinRear, p.sill, p.belt, half},
                  {p.cowl * s, p.sill, p.cowlTop, half},
                  {hl - p.bonnet, p.sill + 0.01, p.bonnetTop, half},
                  {hl, p.noseBottom, p.noseTop, half * p.noseWidth}};
    const double roofRear = p.roofRearFromTail ? -hl + p.roofRearFromTail : p.roofRear * s;
    const double roofFront = p.open ? p.cowl * s - 0.3 : p.roofFront * s;
    d.cabin = {-hl + p.cabinRear, p.cowl * s,         roofRear,           roofFront, p.belt,
               p.height,          half * p.baseWidth, half * p.roofWidth, p.open};
    return d;
}

Hinge hingeOfRow(int row, CarBody design) {
    switch (row) {
    case 0: return Hinge::Wing;
    case 3:
    case 16:
    case 11: return Hinge::Panel;
    case 12: return Hinge::Scoop;
    default: break;
    }
    return design == CarBody::Coupe || design == CarBody::Saloon ? Hinge::Lip : Hinge::None;
}

GeoModel carModel(const Design &d, Hinge hinge) {
    GeoModel m;
    const P origin = {0, d.height / 2, 0};  // the drawn car's centre
    const std::vector<Station> &st = d.stations;
    PartBuilder decks(m.parts[0], origin), cab(m.parts[1], origin), floor(m.parts[2], origin), nose(m.parts[3], origin),
        tail(m.parts[4], origin), right(m.parts[5], origin), left(m.parts[6], origin), frontBumper(m.parts[7], origin),
        rearBumper(m.parts[8], origin), lamps(m.parts[10], origin), brakes(m.parts[11], origin);
    lowerBody(d, st, d.cabinFrom, decks, right, left, nose, tail, &floor);
    cabin(d.cabin, cab, true);
    bumper(st.back(), frontBumper, true);
    bumper(st.front(), rearBumper, false);
    noseLights(st.back(), lamps, true);
    tailLights(st.front(), brakes, frames(2));
    hingedPart(d, hinge, m.parts[9]);
    for (int w = 0; w < 4; ++w)
        wheel(d, w, m.parts[size_t(12 + 2 * w)], m.parts[size_t(13 + 2 * w)]);
    farModels(d, m, origin);
    return m;
}

// The bus: traffic draws its four-part model near and its two-part one far.
GeoModel busModel() {
    GeoModel m;
    const double L = 11.0, W = 2.5, H = 3.1, hl = L / 2, half = W / 2;
    const P origin = {0, H / 2, 0};
    Design d{L, W, H, {}, -1, {}, 0.5, 0.3, hl - 2.4, -hl + 2.9};
    d.stations = {{-hl, 0.4, H - 0.05, half}, {hl, 0.4, H - 0.05, half}};
    PartBuilder body(m.parts[20], origin), wheels(m.parts[21], origin), lamps(m.parts[22], origin),
        under(m.parts[23], origin);
    const double bands[4] = {0.4, 1.25, 2.6, H - 0.05};
    const char *sides[3] = {"bdy0", "wnd1", "bdy0"};
    for (int b = 0; b < 3; ++b) {
        body.side(half, -hl, hl, bands[b], bands[b + 1], sides[b], true);
        body.side(-half, -hl, hl, bands[b], bands[b + 1], sides[b], false);
    }
    const char *fronts[3] = {"bdy2", "wnd0", "bdy2"};
    for (int b = 0; b < 3; ++b)
        body.front(-half, half, bands[b], bands[b + 1], hl, fronts[b]);
    body.rear(-half, half, bands[0], bands[3], -hl, "bdy3");
    body.quad({half, bands[3], -hl}, {-half, bands[3], -hl}, {-half, bands[3], hl}, {half, bands[3], hl}, "bdy1",
              {0, 1, 0});
    wheelFaces(d, wheels, 1.0);
    const Station nose = {hl, 0.4, 1.2, half}, back = {-hl, 0.4, 2.0, half};
    noseLights(nose, lamps, true);
    tailLights(back, lamps, frames(2));
    under.quad({-half, 0.4, -hl}, {half, 0.4, -hl}, {half, 0.4, hl}, {-half, 0.4, hl}, "undr", {0, -1, 0});
    bumper(nose, under, true);
    bumper(back, under, false);
    PartBuilder box(m.parts[24], origin), farWheels(m.parts[25], origin);
    lowerBody(d, d.stations, -1, box, box, box, box, box, nullptr);
    wheelFaces(d, farWheels, 0.9);
    return m;
}

// A box of six outward faces, x0 < x1, y0 < y1, z0 < z1; null names skip a face.
void box(PartBuilder &p, double x0, double x1, double y0, double y1, double z0, double z1, const char *sides,
         const char *top, const char *front, const char *rear) {
    if (sides) {
        p.side(x1, z0, z1, y0, y1, sides, true);
        p.side(x0, z0, z1, y0, y1, sides, false);
    }
    if (top)
        p.quad({x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, top, {0, 1, 0});
    if (front)
        p.front(x0, x1, y0, y1, z1, front);
    if (rear)
        p.rear(x0, x1, y0, y1, z0, rear);
}

enum class RoofSign { None, LightBar, TaxiSign, Beacon };

// What stands on a roof: a police light bar (red and white lamps), a taxi's
// lit sign, or an ambulance's and fire engine's beacon.
void roofSign(const Cabin &c, RoofSign sign, PartBuilder &p) {
    const double z = (c.roofRear + c.roofFront) / 2, y = c.roof;
    switch (sign) {
    case RoofSign::None: return;
    case RoofSign::LightBar:
        box(p, -0.5, -0.02, y, y + 0.1, z - 0.1, z + 0.1, "b1rk", "b1rk", "b1rk", "b1rk");
        box(p, 0.02, 0.5, y, y + 0.1, z - 0.1, z + 0.1, "hlit", "hlit", "hlit", "hlit");
        return;
    case RoofSign::TaxiSign: box(p, -0.3, 0.3, y, y + 0.16, z - 0.08, z + 0.08, "hlit", "grll", "hlit", "hlit"); return;
    case RoofSign::Beacon:
        for (double s : {-1.0, 1.0})
            box(p, s * 0.55 - 0.12, s * 0.55 + 0.12, y, y + 0.14, c.roofFront - 0.3, c.roofFront - 0.1, "b1rk", "b1rk",
                "b1rk", "b1rk");
        return;
    }
}

// A truck: a cab over a short bonnet and, behind it, a cargo box (a bed when
// low), on a flat chassis. Heights in shares of the truck's.
struct TruckShape {
    double length, width, height;
    double cabShare;  // of the length
    double cargoShare;  // the cargo's top as a share of the height; below the cab's roof for a bed
    double wheelRadius;
};

Design truckDesign(const TruckShape &t) {
    const double L = t.length, hl = L / 2, half = t.width / 2, H = t.height;
    const double chassis = t.wheelRadius * 1.5, floor = chassis + 0.5;
    const double cabRear = hl - L * t.cabShare, bonnet = hl - std::min(0.9, L * t.cabShare * 0.35);
    Design d{L, t.width, H, {}, 3, {}, t.wheelRadius, 0.32, hl - 1.1, -hl + 1.4};
    const double low = 0.45 * t.wheelRadius;
    d.stations = {{-hl, low, chassis, half},
                  {-hl + 0.2, low, chassis, half},
                  {cabRear - 0.1, low, chassis, half},
                  {cabRear, low, floor, half},
                  {bonnet, low, floor + 0.05, half},
                  {hl - 0.15, low, floor, half},
                  {hl, low + 0.05, floor - 0.15, half * 0.97}};
    d.cabin = {cabRear + 0.05, bonnet, cabRear + 0.1, bonnet - 0.35, floor, H * 0.86, half * 0.97, half * 0.92, false};
    return d;
}

GeoModel truckModel(const TruckShape &t, Hinge hinge, RoofSign sign) {
    const Design d = truckDesign(t);
    GeoModel m = carModel(d, hinge);
    const std::vector<Station> &st = d.stations;
    const P origin = {0, d.height / 2, 0};
    PartBuilder cargo(m.parts[0], origin);
    const double half = t.width / 2, z0 = st[0].z + 0.05, z1 = st[2].z - 0.02;
    const double y0 = st[0].top, y1 = std::max(y0 + 0.3, t.height * t.cargoShare);
    const bool bed = y1 < d.cabin.roof - 0.3;
    if (bed) {
        // An open bed: sides and tailgate, the floor inside.
        PartBuilder inside(m.parts[8], origin);
        box(cargo, -half, half, y0, y1, z0, z1, "bdy0", nullptr, "bdy2", "bdy3");
        inside.quad({half - 0.05, y0 + 0.05, z0}, {-half + 0.05, y0 + 0.05, z0}, {-half + 0.05, y0 + 0.05, z1},
                    {half - 0.05, y0 + 0.05, z1}, "undr", {0, 1, 0});
    } else {
        box(cargo, -half, half, y0, y1, z0, z1, "bdy0", "bdy1", "bdy2", "bdy3");
    }
    PartBuilder cab(m.parts[1], origin);
    roofSign(d.cabin, sign, cab);
    // The far models see the cargo too.
    PartBuilder far1(m.parts[21], origin), far2(m.parts[25], origin);
    box(far1, -half, half, y0, y1, z0, z1, "bdy0", bed ? nullptr : "bdy1", nullptr, "bdy3");
    box(far2, -half, half, y0, y1, z0, z1, "bdy0", bed ? nullptr : "bdy1", nullptr, "bdy3");
    return m;
}

// A van: a tall cabin running from a short bonnet back to the tail.
constexpr Proportions kVan = {4.9,  1.95, 2.1, 0.34, 0.23, 0.95, 0.9, 0.35, 1.0, 0.97, 0.12, 1.02, 0.22, 0.25,
                              1.02, 1.3,  1.0, 0.7,  0.92, 0.3,  0.8, 0.95, 0,   0.75, 0.3,  0.97, 0.94, false};

// Traffic draws its four-part model near: the body (lower body, bumpers,
// floor), the cabin with what stands on it, the wheels, and the lights. The
// parts of the near model move there, each vertex kept where it stands.
void mergeInto(GeoPart &to, const GeoPart &from) {
    for (const GeoPoly &poly : from.polys) {
        GeoPoly p = poly;
        const int n = (poly.flags & kTriangle) ? 3 : 4;
        for (int k = 0; k < n; ++k) {
            const GeoVertex &v = from.vertices[poly.v[k]];
            GeoVertex w;
            w.x = int16_t(v.x + (from.origin[0] - to.origin[0]) / 256);
            w.y = int16_t(v.y + (from.origin[1] - to.origin[1]) / 256);
            w.z = int16_t(v.z + (from.origin[2] - to.origin[2]) / 256);
            size_t i = 0;
            while (i < to.vertices.size() &&
                   (to.vertices[i].x != w.x || to.vertices[i].y != w.y || to.vertices[i].z != w.z))
                ++i;
            if (i == to.vertices.size()) {
                if (i >= 255)
                    throw std::logic_error("car model: a traffic part with more than 255 vertices");
                to.vertices.push_back(w);
            }
            p.v[k] = uint8_t(i);
        }
        if (n == 3)
            p.v[3] = p.v[2];
        to.polys.push_back(p);
    }
}

GeoModel asTraffic(const GeoModel &car) {
    GeoModel m;
    const int groups[4][8] = {{0, 2, 3, 4, 5, 6, 7, 8}, {1, 9, -1}, {12, 13, 14, 15, 16, 17, 18, 19}, {10, 11, -1}};
    for (int g = 0; g < 4; ++g) {
        GeoPart &to = m.parts[size_t(20 + g)];
        std::copy(std::begin(car.parts[0].origin), std::end(car.parts[0].origin), to.origin);
        for (int slot : groups[g])
            if (slot >= 0)
                mergeInto(to, car.parts[size_t(slot)]);
    }
    m.parts[24] = car.parts[24];
    m.parts[25] = car.parts[25];
    return m;
}

// A movable track object: a small block on the road.
GeoModel trackObjectModel(double width, double height, double length) {
    GeoModel m;
    const P origin = {0, height / 2, 0};
    PartBuilder near(m.parts[20], origin), far(m.parts[24], origin);
    const double x = width / 2, z = length / 2;
    box(near, -x, x, 0, height, -z, z, "bdy0", "bdy1", "bdy2", "bdy3");
    box(far, -x, x, 0, height, -z, z, "bdy0", "bdy1", nullptr, nullptr);
    return m;
}

// The box every car was designed with (metres): the display measures the
// car's physical size from its model's vertices, so the model is fitted to
// it exactly, centred on the model's origin.
using RowBox = CarBox;
constexpr RowBox kRowBoxes[kDemoModelRows] = {
    {1.80, 1.15, 4.25}, {1.86, 1.25, 4.40}, {1.86, 1.30, 4.35}, {1.95, 1.25, 4.55}, {1.72, 1.20, 4.10},
    {1.90, 1.35, 4.40}, {1.96, 1.25, 4.60}, {1.78, 1.15, 4.20}, {1.80, 1.35, 4.30}, {1.84, 1.25, 4.35},
    {1.80, 1.35, 4.30}, {1.95, 1.25, 4.55}, {2.45, 3.00, 6.90}, {1.86, 1.20, 4.40}, {1.98, 1.10, 4.45},
    {1.86, 1.30, 4.50}, {1.86, 1.25, 4.40}, {1.78, 1.45, 4.50}, {2.50, 3.00, 11.0}, {2.00, 2.20, 5.20},
    {2.50, 3.20, 9.00}, {1.80, 1.50, 4.70}, {1.82, 1.50, 4.80}, {1.80, 1.50, 4.80}, {1.78, 1.45, 4.50},
    {1.72, 1.45, 4.00}, {2.50, 3.40, 10.0}, {2.10, 2.60, 5.60}, {2.50, 3.20, 8.50}, {2.40, 3.20, 7.00},
    {1.95, 1.80, 5.30}, {1.70, 1.45, 3.80}, {1.90, 1.75, 4.80}, {1.80, 1.35, 4.40}, {2.00, 1.80, 4.80},
    {1.80, 1.50, 4.70}, {2.00, 2.30, 5.40}, {2.30, 2.60, 6.50}, {1.85, 1.90, 4.20}, {1.78, 1.45, 4.40},
};

// Scales every part about the model's centre so that the vertices span the
// row's box exactly.
void fitToBox(GeoModel &m, const RowBox &target) {
    double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
    for (const GeoPart &part : m.parts)
        for (const GeoVertex &v : part.vertices) {
            const double p[3] = {v.x + part.origin[0] / 256.0, v.y + part.origin[1] / 256.0,
                                 v.z + part.origin[2] / 256.0};
            for (int k = 0; k < 3; ++k)
                low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
        }
    const double want[3] = {target.width * 256, target.height * 256, target.length * 256};
    double scale[3], centre[3];
    for (int k = 0; k < 3; ++k) {
        scale[k] = high[k] > low[k] ? want[k] / (high[k] - low[k]) : 1.0;
        centre[k] = (high[k] + low[k]) / 2;
    }
    for (GeoPart &part : m.parts) {
        if (part.vertices.empty())
            continue;
        for (int k = 0; k < 3; ++k)
            part.origin[k] = int32_t(std::lround((part.origin[k] / 256.0 - centre[k]) * scale[k] * 256.0));
        for (GeoVertex &v : part.vertices) {
            int16_t *c[3] = {&v.x, &v.y, &v.z};
            for (int k = 0; k < 3; ++k)
                *c[k] = int16_t(std::lround(*c[k] * scale[k]));
        }
    }
}

RoofSign roofSignOf(int row) {
    switch (row) {
    case 22: return RoofSign::LightBar;  // "tpol"
    case 21:
    case 35: return RoofSign::TaxiSign;  // "tcab", "ttax"
    case 27:
    case 28: return RoofSign::Beacon;  // "tamb", "tfir"
    default: return RoofSign::None;
    }
}

// The body as designed, before it is fitted to the row's box.
GeoModel designedModel(int row, CarBody design) {
    const double scale = 1.0 + 0.015 * ((row * 7) % 5 - 2);
    const Hinge hinge = hingeOfRow(row, design);
    switch (design) {
    case CarBody::Coupe: return carModel(designOf(kCoupe, scale), hinge);
    case CarBody::Roadster: return carModel(designOf(kRoadster, scale), hinge);
    case CarBody::Saloon:
    case CarBody::Hatch:
    case CarBody::Van: {
        const Proportions &p = design == CarBody::Saloon ? kSaloon : design == CarBody::Hatch ? kHatch : kVan;
        const Design d = designOf(p, scale);
        GeoModel m = carModel(d, hinge);
        PartBuilder cab(m.parts[1], {0, d.height / 2, 0});
        roofSign(d.cabin, roofSignOf(row), cab);
        return m;
    }
    case CarBody::Truck: {
        const RowBox &b = kRowBoxes[size_t(row)];
        const bool bed = row == 30 || row == 37;  // "tpkp", "ttow"
        return truckModel({b.length, b.width, b.height, row == 12 ? 0.45 : 0.3, bed ? 0.5 : 0.97,
                           b.height > 3 ? 0.5 : 0.42},
                          hinge, roofSignOf(row));
    }
    case CarBody::Bus: break;
    }
    return busModel();
}

}  // namespace

CarBody demoCarBody(int row) {
    switch (row) {
    case 0:
    case 3:
    case 6:
    case 9:
    case 13:
    case 16:
    case 33: return CarBody::Coupe;
    case 1:
    case 4:
    case 7:
    case 10:
    case 14: return CarBody::Roadster;
    case 15:
    case 23:
    case 25:
    case 31: return CarBody::Hatch;
    case 19:
    case 27:
    case 32:
    case 34:
    case 36:
    case 38: return CarBody::Van;
    case 12:
    case 20:
    case 26:
    case 28:
    case 29:
    case 30:
    case 37: return CarBody::Truck;
    case kDemoBusRow: return CarBody::Bus;
    default: return CarBody::Saloon;
    }
}

CarBox demoCarBox(int row) { return kRowBoxes[size_t(std::clamp(row, 0, kDemoModelRows - 1))]; }

GeoModel demoCarModel(int row) {
    if (row >= kDemoModelRows)
        return trackObjectModel(0.5, 0.75, 0.5);
    const CarBody design = demoCarBody(row);
    GeoModel m = designedModel(row, design);
    if (row >= kDemoTrafficRow && design != CarBody::Bus)
        m = asTraffic(m);
    fitToBox(m, kRowBoxes[size_t(row)]);
    return m;
}

std::vector<PackMember> demoCarGeoMembers() {
    std::vector<PackMember> members;
    for (int row = 0; row < kCarEndMarkerRow; ++row)
        members.push_back({std::string(Cars_gTagTable[row]) + ".geo", writeGeo(demoCarModel(row))});
    return members;
}

}  // namespace writers
