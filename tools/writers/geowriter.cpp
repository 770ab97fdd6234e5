// Writer of the car models.
#include "tools/writers/geowriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/writers/bytebuffer.h"

namespace writers {

namespace {

struct P3 {
    double x, y, z;
};

constexpr uint8_t kQuad = 0x02, kTwoSided = 0x10;

struct Quad {
    std::array<P3, 4> corners;  // top-right, top-left, bottom-left, bottom-right seen from outside
    std::string name;
    int frames = 1;
};

struct Part {
    P3 origin{0, 0, 0};
    std::vector<Quad> quads;
};

// A rectangle of the body at a height: x from -halfX to halfX, z from z0 to z1.
struct Level {
    double y, halfX, z0, z1;
};

enum Face { kFront, kRear, kRight, kLeft, kTop, kBottom, kFaces };

// The corner of a six-faced body between two levels: top or bottom, the
// signs of x and z.
P3 corner(const Level &bottom, const Level &top, bool up, int sx, int sz) {
    const Level &l = up ? top : bottom;
    return {sx * l.halfX, l.y, sz > 0 ? l.z1 : l.z0};
}

// The faces of the body between the two levels that have a name.
void addBody(Part &part, const Level &b, const Level &t, const std::array<const char *, kFaces> &names) {
    auto c = [&](bool up, int sx, int sz) { return corner(b, t, up, sx, sz); };
    const std::array<std::array<P3, 4>, kFaces> faces = {{
        {c(1, -1, 1), c(1, 1, 1), c(0, 1, 1), c(0, -1, 1)},  // front: the viewer's right is -x
        {c(1, 1, -1), c(1, -1, -1), c(0, -1, -1), c(0, 1, -1)},
        {c(1, 1, 1), c(1, 1, -1), c(0, 1, -1), c(0, 1, 1)},  // right: the viewer's right is forward
        {c(1, -1, -1), c(1, -1, 1), c(0, -1, 1), c(0, -1, -1)},
        {c(1, 1, 1), c(1, -1, 1), c(1, -1, -1), c(1, 1, -1)},  // top: forward is up
        {c(0, -1, 1), c(0, 1, 1), c(0, 1, -1), c(0, -1, -1)},
    }};
    for (int f = 0; f < kFaces; ++f)
        if (names[f])
            part.quads.push_back({faces[f], names[f]});
}

// A flat rectangle facing +z or -z (lamps) at z, centred on x.
Quad lamp(double x, double y, double z, double halfW, double halfH, bool front, const char *name, int frames) {
    const double s = front ? -1 : 1;  // the viewer's right
    return {{P3{x + s * halfW, y + halfH, z}, P3{x - s * halfW, y + halfH, z}, P3{x - s * halfW, y - halfH, z},
             P3{x + s * halfW, y - halfH, z}},
            name,
            frames};
}

// A wheel's disc facing outwards (side +1 right, -1 left), at the part's origin.
Quad disc(double radius, double offset, int side, const char *name, int frames) {
    const double r = radius, x = side * offset;
    const double s = side;  // seen from outside on the right, forward is to the right
    return {{P3{x, r, s * r}, P3{x, r, -s * r}, P3{x, -r, -s * r}, P3{x, -r, s * r}}, name, frames};
}

void putPart(ByteWriter &w, const Part &part) {
    const size_t vertices = 4 * part.quads.size();
    if (vertices > 255)
        throw std::length_error("car model: too many vertices in a part");
    w.i32(static_cast<int32_t>(vertices));
    w.i32(static_cast<int32_t>(part.quads.size()));
    for (double v : {part.origin.x, part.origin.y, part.origin.z})
        w.i32(static_cast<int32_t>(std::lround(v * 65536.0)));
    w.zeros(12);  // vertex, polygon and normal addresses
    w.zeros(4);  // light, spare, bucket: from the part set
    w.zeros(16);  // the visibility window: from the part set
    for (const Quad &q : part.quads)
        for (const P3 &p : q.corners)
            for (double v : {p.x, p.y, p.z})
                w.i16(static_cast<int32_t>(std::lround(v * 256.0)));
    if (vertices % 2)
        w.zeros(6);
    uint8_t next = 0;
    for (const Quad &q : part.quads) {
        w.u8(static_cast<uint32_t>(kQuad | kTwoSided | (q.frames > 1 ? q.frames << 5 : 0)));
        w.u8(0);
        w.u16(0);
        for (int i = 0; i < 4; ++i)
            w.u8(next++);
        w.text(q.name.c_str(), 4);
    }
}

struct RowShape {
    double width, height, length;
    bool wing;
};

// Rows 0..39: the selectable cars, the extra and opponent car, then the
// traffic: saloons, vans, buses and lorries.
constexpr RowShape kRowShapes[40] = {
    {1.80, 1.15, 4.25, true},  {1.86, 1.25, 4.40, false}, {1.86, 1.30, 4.35, false}, {1.95, 1.25, 4.55, true},
    {1.72, 1.20, 4.10, false}, {1.90, 1.35, 4.40, false}, {1.96, 1.25, 4.60, false}, {1.78, 1.15, 4.20, false},
    {1.80, 1.35, 4.30, false}, {1.84, 1.25, 4.35, false}, {1.80, 1.35, 4.30, false}, {1.95, 1.25, 4.55, true},
    {2.45, 3.00, 6.90, false}, {1.86, 1.20, 4.40, false}, {1.98, 1.10, 4.45, false}, {1.86, 1.30, 4.50, false},
    {1.86, 1.25, 4.40, true},  {1.78, 1.45, 4.50, false}, {2.50, 3.00, 11.0, false}, {2.00, 2.20, 5.20, false},
    {2.50, 3.20, 9.00, false}, {1.80, 1.50, 4.70, false}, {1.82, 1.50, 4.80, false}, {1.80, 1.50, 4.80, false},
    {1.78, 1.45, 4.50, false}, {1.72, 1.45, 4.00, false}, {2.50, 3.40, 10.0, false}, {2.10, 2.60, 5.60, false},
    {2.50, 3.20, 8.50, false}, {2.40, 3.20, 7.00, false}, {1.95, 1.80, 5.30, false}, {1.70, 1.45, 3.80, false},
    {1.90, 1.75, 4.80, false}, {1.80, 1.35, 4.40, false}, {2.00, 1.80, 4.80, false}, {1.80, 1.50, 4.70, false},
    {2.00, 2.30, 5.40, false}, {2.30, 2.60, 6.50, false}, {1.85, 1.90, 4.20, false}, {1.78, 1.45, 4.40, false},
};

}  // namespace

CarShape demoCarShape(int row) {
    const RowShape &r = kRowShapes[std::clamp(row, 0, 39)];
    CarShape s;
    s.width = r.width, s.height = r.height, s.length = r.length, s.wing = r.wing;
    s.wheelbase = 0.6 * r.length;
    s.wheelRadius = r.height > 2 ? 0.5 : 0.33;
    s.cabinShare = r.height > 2 ? 0.3 : 0.45;
    return s;
}

Bytes carGeoFile(const CarShape &s) {
    const double hh = s.height / 2, hw = s.width / 2, hl = s.length / 2;
    const double sill = -hh + 0.14, belt = -hh + std::min(0.75, 0.6 * s.height), roof = hh;
    const double cabinBack = -hl + 0.8, cabinFront = cabinBack + s.length * (s.cabinShare + 0.15);
    std::array<Part, kGeoParts> parts{};
    const Level lower{sill, hw, -hl, hl}, beltLevel{belt, hw, -hl, hl};
    addBody(parts[0], lower, beltLevel, {"grll", "bdy3", "bdy0", "bdy0", "bdy1", nullptr});
    const Level cabinBase{belt, hw - 0.08, cabinBack, cabinFront};
    const Level cabinRoof{roof, hw - 0.2, cabinBack + 0.35, cabinBack + s.length * s.cabinShare};
    addBody(parts[1], cabinBase, cabinRoof, {"wnd0", "wnd2", "wnd1", "wnd1", "bdy2", nullptr});
    addBody(parts[2], lower, lower, {nullptr, nullptr, nullptr, nullptr, nullptr, "undr"});
    const double lampY = (sill + belt) / 2, lampX = hw - 0.3;
    for (int side : {-1, 1}) {
        parts[10].quads.push_back(lamp(side * lampX, lampY, hl + 0.01, 0.18, 0.08, true, "hlit", 1));
        parts[11].quads.push_back(lamp(side * lampX, lampY, -hl - 0.01, 0.2, 0.07, false, "b0rk", 2));
    }
    if (s.wing) {
        parts[9].origin = {0, belt, -hl + 0.25};
        const Level blade{0.22, hw - 0.1, -0.18, 0.12};
        addBody(parts[9], blade, blade, {nullptr, nullptr, nullptr, nullptr, "bdy1", nullptr});
    }
    // The wheels: front pair 12..15, rear pair 16..19; each an outer disc
    // with its four frames and an inner part with the tread and inner disc.
    const double wheelY = -hh + s.wheelRadius, wheelX = hw - 0.12, wheelZ = s.wheelbase / 2;
    const int pairs[4][3] = {{12, 1, 1}, {14, -1, 1}, {16, 1, -1}, {18, -1, -1}};
    for (const auto &[first, side, end] : pairs) {
        const P3 centre{side * wheelX, wheelY, end * wheelZ};
        parts[first].origin = parts[first + 1].origin = centre;
        parts[first].quads.push_back(disc(s.wheelRadius, 0.1, side, "w0hl", 4));
        const Level in{-s.wheelRadius, 0.1, -s.wheelRadius, s.wheelRadius};
        const Level out{s.wheelRadius, 0.1, -s.wheelRadius, s.wheelRadius};
        addBody(parts[first + 1], in, out, {"undr", "undr", nullptr, nullptr, "undr", "undr"});
        parts[first + 1].quads.push_back(disc(s.wheelRadius, 0.1, -side, "undr", 1));
    }
    // The far levels: a simpler body with its wheels, and a box.
    addBody(parts[20], Level{-hh, hw, -hl, hl}, beltLevel, {"grll", "bdy3", "bdy0", "bdy0", "bdy1", "undr"});
    addBody(parts[21], cabinBase, cabinRoof, {"wnd0", "wnd2", "wnd1", "wnd1", "bdy2", nullptr});
    addBody(parts[24], Level{-hh, hw, -hl, hl}, Level{roof, hw, -hl, hl},
            {"grll", "bdy3", "bdy0", "bdy0", "bdy1", nullptr});

    ByteWriter w;
    w.zeros(kGeoHeaderBytes);
    for (const Part &part : parts)
        putPart(w, part);
    return w.bytes;
}

}  // namespace writers
