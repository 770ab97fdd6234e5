// The front end's screen art.
#include "screenart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "bytebuffer.h"
#include "frontend/frontend.h"
#include "resultart.h"

namespace writers {

namespace {

constexpr int32_t kSub = 4;  // subsamples per pixel side for edges
constexpr double kPi = 3.14159265358979323846;

// Nothing is masked here: a channel above 255 would spill into its neighbour, so callers pass
// values that already fit eight bits.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
uint32_t alphaOf(uint32_t c) { return c >> 24; }
uint32_t chan(uint32_t c, int shift) { return (c >> shift) & 255; }

// Interpolates the four channels separately, alpha included, and rounds each. t is clamped, so
// callers may overshoot: 0 or less gives a, 1 or more gives b. Halfway from 0xFF000000 to
// 0xFFFFFFFF each colour channel is 127.5 and becomes 128.
uint32_t mix(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8)
        out |= uint32_t(std::lround(chan(a, shift) * (1 - t) + chan(b, shift) * t)) << shift;
    return out;
}

// Fills the pixels of a box whose subsamples pass the test, with coverage.
void coverBox(Canvas &c, double x0, double y0, double x1, double y1, uint32_t colour,
              const std::function<bool(double, double)> &inside) {
    // The box is cut to the canvas before the loops, so shapes may reach over any edge. It is also
    // widened to whole pixels, and the test decides what is really covered.
    const int32_t ix0 = std::max(0, int32_t(std::floor(x0))), iy0 = std::max(0, int32_t(std::floor(y0)));
    const int32_t ix1 = std::min(c.width - 1, int32_t(std::ceil(x1))),
                  iy1 = std::min(c.height - 1, int32_t(std::ceil(y1)));
    for (int32_t y = iy0; y <= iy1; ++y)
        for (int32_t x = ix0; x <= ix1; ++x) {
            int32_t hits = 0;
            // Samples sit at the centres of a 4 by 4 grid, at 0.125, 0.375, 0.625 and 0.875 of the
            // pixel, never on its border.
            for (int32_t sy = 0; sy < kSub; ++sy)
                for (int32_t sx = 0; sx < kSub; ++sx)
                    hits += inside(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub) ? 1 : 0;
            // Sixteen hits give the full 255, eight give 127 and a single one gives 15. Pixels
            // without a hit are left alone.
            if (hits)
                c.blend(x, y, colour, hits * 255 / (kSub * kSub));
        }
}

}  // namespace

// ---- canvas ----

Canvas::Canvas(int32_t w, int32_t h, uint32_t colour) : width(w), height(h), pixels(size_t(w) * size_t(h), colour) {}

// No range check here, unlike blend(): x and y must lie inside the canvas.
uint32_t Canvas::at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

// Lays a colour over a pixel with straight alpha, meaning that the stored channels are not
// multiplied by their alpha. The shape drawing and the text end here, so the range check is what
// lets them run over the edges.
void Canvas::blend(int32_t x, int32_t y, uint32_t colour, int32_t coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    uint32_t &d = pixels[size_t(y) * size_t(width) + size_t(x)];
    // The colour's own alpha and the coverage multiply: alpha 0x80 at coverage 127 gives about a
    // quarter.
    const double sa = alphaOf(colour) / 255.0 * std::clamp(coverage, 0, 255) / 255.0;
    const double da = alphaOf(d) / 255.0;
    const double oa = sa + da * (1 - sa);
    // Both layers are fully clear; without this exit the division by oa below would be by zero.
    if (oa <= 0) {
        d = 0;
        return;
    }
    uint32_t out = uint32_t(std::lround(oa * 255)) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Dividing by oa brings the weighted sum back to straight alpha. White at coverage 127 on
        // a clear pixel thus stays pure white with alpha 127, and edges on an empty canvas do not
        // turn dark.
        const double v = (chan(colour, shift) * sa + chan(d, shift) * da * (1 - sa)) / oa;
        out |= uint32_t(std::clamp(std::lround(v), 0L, 255L)) << shift;
    }
    d = out;
}

// Blends rather than overwrites, so a translucent colour tints what is already there. A width or
// height of zero or less draws nothing.
void Canvas::fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i)
            blend(i, j, colour);
}

void Canvas::gradient(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t top, uint32_t bottom) {
    for (int32_t j = 0; j < h; ++j) {
        // Dividing by h - 1 makes the first row exactly top and the last exactly bottom. A single
        // row would divide by zero, so it takes the top colour.
        const uint32_t colour = mix(top, bottom, h > 1 ? double(j) / (h - 1) : 0);
        for (int32_t i = 0; i < w; ++i)
            blend(x + i, y + j, colour);
    }
}

// A sample is inside when it lies within r of the rectangle shrunk by r on each side, which rounds
// the corners and leaves the sides straight. Both w and h must be at least 2 * r, or the clamps
// below get a lower bound above their upper one. A height of exactly 2 * r gives fully round ends.
void Canvas::roundRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, uint32_t colour) {
    const double left = x, top = y, right = x + w, bottom = y + h;
    coverBox(*this, left, top, right, bottom, colour, [=](double px, double py) {
        if (px < left || px >= right || py < top || py >= bottom)
            return false;
        const double cx = std::clamp(px, left + r, right - r), cy = std::clamp(py, top + r, bottom - r);
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= double(r) * r;
    });
}

void Canvas::disc(double cx, double cy, double radius, uint32_t colour) {
    coverBox(*this, cx - radius, cy - radius, cx + radius, cy + radius, colour,
             [=](double px, double py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius; });
}

// The radius is the outer edge and the thickness grows inwards, so a radius of 44 with thickness 4
// covers distances 40 to 44. Keep the thickness no larger than the radius, because the inner
// distance is squared and loses its sign.
void Canvas::ring(double cx, double cy, double radius, double thickness, uint32_t colour) {
    const double inner = radius - thickness;
    coverBox(*this, cx - radius, cy - radius, cx + radius, cy + radius, colour, [=](double px, double py) {
        const double d = (px - cx) * (px - cx) + (py - cy) * (py - cy);
        return d <= radius * radius && d >= inner * inner;
    });
}

// Covers the points within half the thickness of the segment, which gives round ends that stick
// out by that half. A line of no length draws nothing, which also keeps the division by the
// squared length valid.
void Canvas::line(double x0, double y0, double x1, double y1, double thickness, uint32_t colour) {
    const double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    if (length <= 0)
        return;
    const double half = thickness / 2;
    coverBox(*this, std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half,
             colour, [=](double px, double py) {
                 // t is the place on the segment nearest to the sample, 0 at the start and 1 at
                 // the end; the clamp makes samples beyond an end measure to that end point.
                 const double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (length * length), 0.0, 1.0);
                 return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= half;
             });
}

// Takes the corners as a flat list of x, y pairs and joins the last to the first by itself.
// Filling is even-odd: a sample is inside when a ray to its right crosses the outline an odd
// number of times. An empty list leaves the bounds inverted, so no pixel is visited.
void Canvas::polygon(const std::vector<double> &p, uint32_t colour) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        x0 = std::min(x0, p[i]), x1 = std::max(x1, p[i]);
        y0 = std::min(y0, p[i + 1]), y1 = std::max(y1, p[i + 1]);
    }
    const size_t n = p.size() / 2;
    coverBox(*this, x0, y0, x1, y1, colour, [&](double px, double py) {
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
            // Comparing with > on both ends counts a corner shared by two edges once. It also
            // rejects horizontal edges before the division by yj - yi.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside;
    });
}

// ---- text ----

bool TextFace::open(const std::string &ttf, int32_t pixels, std::string &error) {
    if (!rasteriseFont(ttf, pixels, 4, latinCodes(), spec_, error))
        return false;
    // Builds the lookup from character code to glyph position. Codes of 256 and above are left
    // out, since text is drawn one byte per character.
    for (size_t i = 0; i < spec_.glyphs.size(); ++i)
        if (spec_.glyphs[i].code < 256)
            index_[spec_.glyphs[i].code] = int32_t(i);
    return true;
}

// Returns null for a code whose index is negative, so callers test the result. The parameter is
// unsigned for a reason: an accented Latin-1 letter can be a negative char, and callers convert it
// before it becomes an index.
const FontGlyph *TextFace::glyph(uint8_t code) const {
    const int32_t i = index_[code];
    return i >= 0 ? &spec_.glyphs[size_t(i)] : nullptr;
}

int32_t TextFace::ascent() const { return spec_.lineheight1; }

// Adds up the same advances as draw() and skips the same missing glyphs, so text centred or
// right-aligned by this width lands where it was planned.
int32_t TextFace::width(const std::string &text) const {
    int32_t w = 0;
    for (char ch : text)
        if (const FontGlyph *g = glyph(uint8_t(ch)))
            w += g->advance;
    return w;
}

// y is the top of the line, from which the glyph offsets count down; the return value is how far
// the pen moved. Nothing is wrapped, and pixels beyond the canvas are dropped by blend().
int32_t TextFace::draw(Canvas &c, const std::string &text, int32_t x, int32_t y, uint32_t colour) const {
    int32_t pen = x;
    for (char ch : text) {
        const FontGlyph *g = glyph(uint8_t(ch));
        if (!g)
            continue;
        // Coverage in the glyphs runs from 0 to 15, and the factor 17 stretches it to exactly 0 to
        // 255.
        for (int32_t j = 0; j < g->height; ++j)
            for (int32_t i = 0; i < g->width; ++i)
                if (const uint8_t cover = g->coverage[size_t(j) * size_t(g->width) + size_t(i)])
                    c.blend(pen + g->xoffset + i, y + g->yoffset + j, colour, cover * 17);
        pen += g->advance;
    }
    return pen - x;
}

// ---- shapes of canvases ----

ShapeBlock shape565(const Canvas &c) {
    // The 16-bit pixels have no room for alpha, so each colour is first scaled by its alpha, as if
    // laid over black.
    std::vector<uint32_t> px(c.pixels.size());
    for (size_t i = 0; i < px.size(); ++i) {
        const uint32_t v = c.pixels[i], a = alphaOf(v);
        const uint32_t r = chan(v, 16) * a / 255, g = chan(v, 8) * a / 255, b = chan(v, 0) * a / 255;
        // Five, six and five bits are kept by cutting the low ones: 0xFFF08A3C gives 30, 34 and 7,
        // which pack to 0xF447.
        px[i] = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    }
    return shapeImage(0x78, uint16_t(c.width), uint16_t(c.height), px);
}

// Turns the canvas's straight alpha into premultiplied colour: 0x80FF0000 becomes 0x80800000, and
// a clear pixel becomes zero whatever colour it held. Drawing code must therefore not premultiply
// beforehand.
ShapeBlock shape8888(const Canvas &c) {
    std::vector<uint32_t> px(c.pixels.size());
    for (size_t i = 0; i < px.size(); ++i) {
        const uint32_t v = c.pixels[i], a = alphaOf(v);
        px[i] = argb(a, chan(v, 16) * a / 255, chan(v, 8) * a / 255, chan(v, 0) * a / 255);
    }
    return shapeImage(0x7D, uint16_t(c.width), uint16_t(c.height), px);
}

namespace {

// One bold font at four pixel sizes: 120, 36, 20 and 44 in the order of the fields. They have to
// be opened before a drawing function uses them.
struct Faces {
    TextFace logo, logoSmall, prompt, badge;
};

// Names a shape and stores its place on the screen; the picture is moved in, not copied. The
// centre fields stay as shapeImage() left them.
ShapeEntrySpec entry(const char *name, ShapeBlock shape, int32_t x = 0, int32_t y = 0) {
    ShapeEntrySpec e;
    e.name = name;
    e.shape = std::move(shape);
    e.shape.position = shapePosition(x, y);
    return e;
}

// A shape drawn by a centred mode at an offset lands at its own position
// plus the offset.
ShapeEntrySpec offsetEntry(const char *name, ShapeBlock shape, int32_t x, int32_t y) {
    // The centre gets the position with its sign turned: a gauge at (528, 120) has the centre
    // (-528, -120).
    ShapeEntrySpec e = entry(name, std::move(shape), x, y);
    e.shape.xcentre = int16_t(-x);
    e.shape.ycentre = int16_t(-y);
    return e;
}

// ---- the title screen ----

void drawSky(Canvas &c, int32_t horizon) {
    // Both gradients meet in the same purple, so no seam shows between them. The second takes
    // horizon - horizon / 2 rows and so picks up the extra row of an odd horizon.
    c.gradient(0, 0, c.width, horizon / 2, 0xFF0B1030, 0xFF33205C);
    c.gradient(0, horizon / 2, c.width, horizon - horizon / 2, 0xFF33205C, 0xFFF08A3C);
    // The stars come from fixed arithmetic, so the picture is the same on each run. Star 1 is at
    // (110, 60) with coverage 117 on the 640-wide title with its horizon at 300. The horizon must
    // be at least 2, since its half is a divisor.
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t x = (i * 97 + 13) % c.width, y = (i * 53 + 7) % (horizon / 2);
        c.blend(x, y, 0xFFFFFFFF, 80 + (i * 37) % 160);
    }
}

void drawSun(Canvas &c, double cx, double cy) {
    // Ten faint discs, from radius 120 down to 66, lie on top of each other. Their alpha grows
    // from 8 to 26 and the overlaps add up, so the glow brightens towards the opaque disc.
    for (int32_t r = 120; r > 60; r -= 6)
        c.disc(cx, cy, r, argb(uint32_t(8 + (120 - r) / 3), 255, 190, 110));
    c.disc(cx, cy, 58, 0xFFFFD27A);
}

// The outline starts and ends on the horizon, which gives the ridge a flat base. The two sines
// swing by 0.45 around 0.55, so the ridge stays between 0.1 and 1.0 of the height: 9 to 90 pixels
// for a height of 90.
void drawHills(Canvas &c, int32_t horizon, uint32_t colour, double height, double phase) {
    std::vector<double> p = {0.0, double(horizon)};
    // The step of 8 reaches the right edge exactly when the width is a multiple of 8, as 640 is.
    for (int32_t x = 0; x <= c.width; x += 8) {
        const double h = height * (0.55 + 0.25 * std::sin(x * 0.011 + phase) + 0.2 * std::sin(x * 0.031 + 2 * phase));
        p.push_back(x);
        p.push_back(horizon - h);
    }
    p.push_back(c.width);
    p.push_back(horizon);
    c.polygon(p, colour);
}

// A road from the bottom edge to the vanishing point, with kerbs and a
// dashed centre line.
void drawRoad(Canvas &c, int32_t horizon) {
    const double vx = c.width / 2.0, bottom = c.height;
    c.gradient(0, horizon, c.width, c.height - horizon, 0xFF1E1628, 0xFF0C0A10);
    // The road's half width grows in a straight line from 0 at the horizon to 380 at the bottom.
    // With the horizon at 300 and the bottom at 480, row 390 has 190 on each side. At the bottom
    // the road is wider than the 640 canvas and is cut there.
    auto edge = [&](double y, double side) { return vx + side * (y - horizon) / (bottom - horizon) * 380.0; };
    c.polygon({edge(horizon, -1), double(horizon), edge(horizon, 1), double(horizon), edge(bottom, 1), bottom,
               edge(bottom, -1), bottom},
              0xFF34343C);
    // Stripes at depths that shrink towards the horizon.
    for (int32_t k = 0; k < 24; ++k) {
        // Stripes run from the bottom edge upwards, and each begins where the one before it ended.
        // Stripe 0 spans depths 1 to 0.741, rows 480 to about 433; the last one stops about 19
        // rows below the horizon.
        const double z0 = 1.0 / (1 + k * 0.35), z1 = 1.0 / (1 + (k + 1) * 0.35);
        const double y0 = horizon + (bottom - horizon) * z0, y1 = horizon + (bottom - horizon) * z1;
        const uint32_t kerb = k % 2 ? 0xFFF2F2F2 : 0xFFD02828;
        for (double side : {-1.0, 1.0}) {
            const double a0 = edge(y0, side), a1 = edge(y1, side);
            // Kerbs lie outside the road's edge and narrow with the same depth factor, from 26
            // pixels at the bottom.
            const double w0 = 26 * z0, w1 = 26 * z1;
            c.polygon({a0, y0, a0 + side * w0, y0, a1 + side * w1, y1, a1, y1}, kerb);
        }
        // Leaving out the odd stripes makes the dashes and the gaps between them, both shrinking
        // with distance.
        if (k % 2 == 0) {
            const double w0 = 6 * z0, w1 = 6 * z1;
            c.polygon({vx - w0, y0, vx + w0, y0, vx + w1, y1, vx - w1, y1}, 0xE0FFFFFF);
        }
    }
}

// The text is first drawn white on a clear canvas of its own, so that its alpha serves as a mask
// for both passes below: a shadow first, then the metal colour over it.
void drawLogo(Canvas &c, const TextFace &face, const std::string &text, int32_t cx, int32_t y) {
    const int32_t w = face.width(text), x = cx - w / 2;
    Canvas letters(c.width, c.height);
    face.draw(letters, text, x, y, 0xFFFFFFFF);
    const int32_t top = y, bottom = y + face.ascent();
    for (int32_t j = 0; j < c.height; ++j)
        for (int32_t i = 0; i < c.width; ++i) {
            const uint32_t a = alphaOf(letters.at(i, j));
            if (!a)
                continue;
            // The shadow lies 5 pixels right and down at three quarters of the letter's coverage,
            // 191 where the letter is solid.
            c.blend(i + 5, j + 5, 0xFF000000, int32_t(a) * 3 / 4);
        }
    for (int32_t j = 0; j < c.height; ++j)
        for (int32_t i = 0; i < c.width; ++i) {
            const uint32_t a = alphaOf(letters.at(i, j));
            if (!a)
                continue;
            // t runs from 0 at the top of the line to 1 at the ascent. Parts of letters outside
            // that range are handled by the clamp in mix(). The colour jumps at 0.55 from pale
            // grey to orange, which gives the hard edge of polished metal.
            const double t = bottom > top ? double(j - top) / (bottom - top) : 0;
            const uint32_t metal =
                t < 0.55 ? mix(0xFFFFFFFF, 0xFFB8C0D0, t / 0.55) : mix(0xFFFFB040, 0xFFE0501C, (t - 0.55) / 0.45);
            c.blend(i, j, metal, int32_t(a));
        }
}

ShapeEntrySpec titleBack(const Faces &faces) {
    // Layers go on from back to front, and the order matters: the road's ground covers whatever
    // reaches below the horizon, including the lower part of the sun, whose centre is 10 pixels
    // above it. Starting from opaque black keeps the picture opaque throughout.
    Canvas c(640, 480, 0xFF000000);
    const int32_t horizon = 300;
    drawSky(c, horizon);
    drawSun(c, 470, horizon - 10);
    drawHills(c, horizon, 0xFF3A2250, 90, 0.7);
    drawHills(c, horizon, 0xFF24163A, 55, 2.9);
    drawRoad(c, horizon);
    drawLogo(c, faces.logo, "TARVEX", 320, 40);
    const std::string under = "R  A  C  I  N  G";
    faces.logoSmall.draw(c, under, 320 - faces.logoSmall.width(under) / 2, 168, 0xFFFFE0B0);
    return entry("back", shape565(c));
}

// A banner with the language's prompt, drawn keyed at its own position:
// every pixel is opaque or fully clear.
ShapeEntrySpec titleOverlay(const Faces &faces, int32_t language) {
    // The language number picks both the prompt here and the tag at the end, so titlePrompts() and
    // kLanguageTags must stay in the same order.
    const std::string &prompt = titlePrompts()[size_t(language)];
    // The text has at least 30 pixels free on either side, and short prompts share a width of 280.
    const int32_t w = std::max(280, faces.prompt.width(prompt) + 60), h = 44;
    Canvas c(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Corners are cut with a hard step, without partial coverage. Pixel (5, 0) is hypot(1,
            // 6) = 6.08 away and stays clear, while (5, 1) is 5.1 away and is kept.
            const bool corner = (x < 6 || x >= w - 6) && (y < 6 || y >= h - 6) &&
                                std::hypot(x < 6 ? 6 - x : x - (w - 7), y < 6 ? 6 - y : y - (h - 7)) > 6;
            if (corner)
                continue;
            const bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            // Pixels are written directly, because blending is not wanted here: a pixel is set
            // opaque or stays at zero.
            c.pixels[size_t(y) * size_t(w) + size_t(x)] =
                border ? 0xFFF08A3C : mix(0xFF2A1A3C, 0xFF140C1E, double(y) / h);
        }
    // The glyphs' soft edges blend into an opaque banner, so the alpha there remains 255 and the
    // keyed drawing still works.
    faces.prompt.draw(c, prompt, (w - faces.prompt.width(prompt)) / 2, 9, 0xFFFFFFFF);
    return entry(kLanguageTags[language], shape8888(c), 320 - w / 2, 392);
}

// ---- pointer and dialog decorations ----

ShapeEntrySpec pointer() {
    // The tip is at (7, 0): the screen draws the pointer 7 pixels left of
    // the mouse position.
    Canvas c(32, 32);
    // Seven corners as x, y pairs, starting with the tip.
    const std::vector<double> arrow = {7, 0, 7, 23, 12.5, 18, 16.5, 27, 20, 25.5, 16, 16.5, 23, 16.5};
    // The outline is the arrow grown from its tip.
    std::vector<double> outline = arrow;
    // The corner (23, 16.5) moves to (25.4, 17.48). The tip moves to (7, -1), one row above the
    // canvas, where it is cut off; the lowest corner comes to 29.24 and still fits the 32 rows.
    for (size_t i = 0; i < outline.size(); i += 2) {
        outline[i] = 7 + (arrow[i] - 7) * 1.15;
        outline[i + 1] = -1 + arrow[i + 1] * 1.12;
    }
    // The dark outline goes first; the white arrow then covers its middle and leaves a dark rim.
    c.polygon(outline, 0xFF101018);
    c.polygon(arrow, 0xFFFFFFFF);
    // Hard edges: the pointer texture keys on its alpha.
    for (uint32_t &p : c.pixels)
        p = alphaOf(p) >= 128 ? p | 0xFF000000 : 0;
    return entry("ptr0", shape8888(c));
}

ShapeEntrySpec dialogBar() {
    Canvas c(315, 31);
    c.roundRect(0, 0, 315, 31, 8, 0xFFB05010);
    c.roundRect(2, 2, 311, 27, 6, 0xFFF4CC28);
    // The highlight ends in white with alpha 0 rather than in plain zero. mix() blends colour and
    // alpha separately, so ending in black would turn the fade grey.
    c.gradient(4, 4, 307, 12, 0x60FFFFFF, 0x00FFFFFF);
    return entry("dbar", shape8888(c));
}

ShapeEntrySpec dialogBadge(const Faces &faces) {
    Canvas c(90, 90);
    c.disc(45, 45, 44, 0xFF501018);
    c.ring(45, 45, 44, 4, 0xFFF4CC28);
    c.ring(45, 45, 36, 2, 0xFFB05010);
    faces.badge.draw(c, "T", 45 - faces.badge.width("T") / 2, 20, 0xFFFFFFFF);
    // Drawn centred on (panel x - 164, panel y - 142): its corner lands at
    // (panel x - 70, panel y - 45), so that it ends where the bar begins and
    // leaves the panel's lines clear.
    ShapeEntrySpec e = entry("dlog", shape8888(c));
    // A negative centre shifts the picture right and down: -164 + 94 gives -70 and -142 + 97 gives
    // -45. Changing the badge's size or place means working out both again.
    e.shape.xcentre = -94;
    e.shape.ycentre = -97;
    return e;
}

// ---- the main menus' background ----

// The base of every menu screen: a dark backdrop with the item panel.
void menuBackdrop(Canvas &c) {
    c.gradient(0, 0, 640, 480, 0xFF101828, 0xFF06080E);
    // A faint dot pattern: dots are 8 pixels apart, and every other dotted row is shifted by 4.
    // Coverage 6 of 255 brightens a pixel by about two percent.
    for (int32_t y = 0; y < 480; y += 4)
        for (int32_t x = (y / 4) % 2 * 4; x < 640; x += 8)
            c.blend(x, y, 0xFFFFFFFF, 6);
}

// A menu panel with its shadow, its top-left corner at (x, y) of the canvas.
void menuPanel(Canvas &c, int32_t x, int32_t y, int32_t pw, int32_t ph) {
    // Shadow, border, face and sheen are laid over each other in this order. The shadow sticks out
    // 6 pixels to the right and below, so the canvas needs that much room beyond pw and ph to show
    // it whole.
    c.roundRect(x + 6, y + 6, pw, ph, 14, 0x90000000);
    c.roundRect(x, y, pw, ph, 14, 0xFF3A4868);
    c.roundRect(x + 3, y + 3, pw - 6, ph - 6, 12, 0xFF161E30);
    c.gradient(x + 6, y + 6, pw - 12, 40, 0x40A0B8FF, 0x00A0B8FF);
}

// Draws backdrop and panel into one opaque picture, for screens whose panel stands still.
ShapeEntrySpec menuBase(const char *name, int32_t px, int32_t py, int32_t pw, int32_t ph) {
    Canvas c(640, 480, 0xFF000000);
    menuBackdrop(c);
    menuPanel(c, px, py, pw, ph);
    return entry(name, shape565(c));
}

// The option panel apart from its backdrop, for the slides: the backdrop
// alone ("bare") and the panel with its shadow at its place ("pnl4").
void addSlidingPanel(std::vector<ShapeEntrySpec> &out, int32_t px, int32_t py, int32_t pw, int32_t ph) {
    // The backdrop comes from the same function as in menuBase(), so the panel laid over this
    // picture at its place matches the joined picture, give or take rounding.
    Canvas bare(640, 480, 0xFF000000);
    menuBackdrop(bare);
    out.push_back(entry("bare", shape565(bare)));
    // The 6 extra pixels hold the shadow. The canvas starts clear, so the backdrop shows through
    // the rounded corners and the shadow.
    Canvas panel(pw + 6, ph + 6);
    menuPanel(panel, 0, 0, pw, ph);
    out.push_back(entry("pnl4", shape8888(panel), px, py));
}

// The post-race screens' backdrop: a panel for the results above a bar
// that holds the buttons.
ShapeEntrySpec postBase(uint32_t glow) {
    Canvas c(640, 480, 0xFF000000);
    c.gradient(0, 0, 640, 480, 0xFF141C2C, 0xFF05070C);
    for (int32_t y = 0; y < 480; y += 4)
        for (int32_t x = (y / 4) % 2 * 4; x < 640; x += 8)
            c.blend(x, y, 0xFFFFFFFF, 6);
    // Masking off the alpha keeps the glow's colour to the end of the fade. The opaque panel
    // border drawn next covers its middle from row 30 down.
    c.gradient(0, 0, 640, 90, glow, glow & 0x00FFFFFF);
    c.roundRect(20, 30, 600, 390, 14, 0xFF3A4868);
    // This face is slightly translucent (0xD0), so the border's colour beneath it tints the panel.
    c.roundRect(23, 33, 594, 384, 12, 0xD0101626);
    c.fill(0, 436, 640, 44, 0xFF1C2436);
    c.fill(0, 436, 640, 2, 0xFFF08A3C);
    return entry("back", shape565(c));
}

ShapeEntrySpec sideStrip() {
    Canvas c(130, 480, 0xFF000000);
    c.gradient(0, 0, 130, 480, 0xFF242C3C, 0xFF0E1118);
    c.fill(0, 0, 3, 480, 0xFF5A6A8C);
    // Twelve slots, 40 rows apart. A radius of half their height rounds their ends completely. The
    // strip is 130 wide at x 510 and so ends at the screen's right edge.
    for (int32_t y = 20; y < 480; y += 40)
        c.roundRect(20, y, 90, 6, 3, 0xFF06080C);
    return entry("side", shape565(c), 510, 0);
}

ShapeEntrySpec logo(const Faces &faces) {
    Canvas c(300, 64);
    // The halo reads its letters from a separate canvas. Were it to read the one it writes to, it
    // would spread from its own pixels.
    Canvas glow(300, 64);
    faces.logoSmall.draw(glow, "TARVEX", 10, 10, 0xFFF08A3C);
    // Each touched pixel of the letters is copied 1, 2 and 3 pixels away in four directions at
    // coverage 40. Overlapping copies add up, so the halo is dense near the letters and thins out
    // over 3 pixels.
    for (int32_t j = 0; j < 64; ++j)
        for (int32_t i = 0; i < 300; ++i)
            for (int32_t d = 1; d <= 3; ++d)
                if (alphaOf(glow.at(i, j)))
                    for (auto [dx, dy] : {std::pair{d, 0}, {-d, 0}, {0, d}, {0, -d}})
                        c.blend(i + dx, j + dy, 0xFFF08A3C, 40);
    faces.logoSmall.draw(c, "TARVEX", 10, 10, 0xFFFFFFFF);
    return entry("logo", shape8888(c), 24, 8);
}

ShapeEntrySpec lightBar(const char *name, uint32_t colour) {
    Canvas c(300, 14);
    for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 300; ++x) {
            // The brightness falls off as a bell curve around row 7 and fades in a straight line
            // over the 40 pixels at either end. In the middle of the bar row 7 has 255 and row 10
            // has 93; on row 7, column 20 has 127.
            const double fall = std::exp(-std::pow((y - 7) / 3.0, 2)) * std::min(1.0, std::min(x, 299 - x) / 40.0);
            c.blend(x, y, colour, int32_t(255 * fall));
        }
    return entry(name, shape8888(c), 24, 70);
}

// A dial of the animated background with its needle at an angle.
ShapeBlock dial(int32_t side, double needle, uint32_t colour) {
    Canvas c(side, side);
    // r serves as both the centre coordinate and the radius, with 1 pixel kept free at the rim.
    const double r = side / 2.0;
    c.disc(r, r, r - 1, 0xB0101826);
    c.ring(r, r, r - 1, 3, colour);
    // Eleven ticks cover three quarters of a turn. As y grows downwards, the angles run clockwise
    // from the lower left (k = 0) over the top (k = 5) to the lower right (k = 10).
    for (int32_t k = 0; k <= 10; ++k) {
        const double a = kPi * (0.75 + 1.5 * k / 10);
        c.line(r + (r - 6) * std::cos(a), r + (r - 6) * std::sin(a), r + (r - 14) * std::cos(a),
               r + (r - 14) * std::sin(a), 2, colour);
    }
    // The needle uses the ticks' scale from 0 to 1, so 0.2 points at tick 2 and 0.5 straight up.
    // The hub is drawn last to cover the needle's start.
    const double a = kPi * (0.75 + 1.5 * needle);
    c.line(r, r, r + (r - 12) * std::cos(a), r + (r - 12) * std::sin(a), 3, 0xFFFFFFFF);
    c.disc(r, r, 5, colour);
    return shape8888(c);
}

// Two pictures per gauge (needle low and high); gauge 3 has three pairs.
void addGauges(std::vector<ShapeEntrySpec> &out) {
    struct Gauge {
        const char *names[2];
        int32_t x, y, side;
        uint32_t colour;
    };
    // In a pair the first name gets the low needle and the second the high one. The last three
    // pairs share place and size and differ in colour, so one can stand in for another.
    const Gauge gauges[] = {
        {{"nedb", "neds"}, 528, 120, 96, 0xFF40C0F0},  {{"spdb", "spds"}, 528, 236, 96, 0xFFF4CC28},
        {{"forb", "fors"}, 528, 392, 96, 0xFFF08A3C},  {{"bspb", "bsps"}, 360, 300, 140, 0xFF60E080},
        {{"bndb", "bnds"}, 360, 300, 140, 0xFFE060C0}, {{"bfrb", "bfrs"}, 360, 300, 140, 0xFFF05040},
    };
    for (const Gauge &g : gauges)
        for (int32_t i = 0; i < 2; ++i)
            out.push_back(offsetEntry(g.names[i], dial(g.side, i ? 0.85 : 0.2, g.colour), g.x, g.y));
}

// The list picker: its panel slides in from the right edge, its tab sits
// at the edge.
void addPicker(std::vector<ShapeEntrySpec> &out) {
    // Mid-toned, so that both the dark rows and the white selected row read.
    Canvas panel(190, 480);
    panel.fill(0, 0, 190, 480, 0xF07888A8);
    panel.fill(0, 0, 3, 480, 0xFFF08A3C);
    // These two rules frame the rows of the list. The arrows below are placed by them: the upper
    // one ends just above row 86, the lower one starts just below row 278.
    panel.fill(0, 86, 150, 2, 0xFF303848);
    panel.fill(0, 278, 150, 2, 0xFF303848);
    out.push_back(offsetEntry("bsld", shape8888(panel), 450, 0));
    // The same picture goes in twice under two names, so a change to the panel reaches both.
    out.push_back(offsetEntry("memc", shape8888(panel), 450, 0));
    Canvas tab(40, 480);
    tab.fill(0, 0, 40, 480, 0xFFB05010);
    tab.fill(2, 0, 36, 480, 0xFFF08A3C);
    // The tab is 40 wide at x 600 and the panel 190 wide at x 450, so both end at column 640.
    out.push_back(offsetEntry("tsld", shape8888(tab), 600, 0));
    Canvas up(24, 14), down(24, 14);
    up.polygon({0, 14, 24, 14, 12, 0}, 0xFFF4CC28);
    down.polygon({0, 0, 24, 0, 12, 14}, 0xFFF4CC28);
    out.push_back(offsetEntry("uppd", shape8888(up), 530, 70));
    out.push_back(offsetEntry("dwnd", shape8888(down), 530, 284));
}

// The steering-range pictures: a wheel with the arc it may turn.
void addSteering(std::vector<ShapeEntrySpec> &out) {
    // The names and the ranges are matched by position; a range is the share of the full arc.
    const char *names[] = {"sful", "sthr", "shlf", "sqrt"};
    const double ranges[] = {1.0, 0.75, 0.5, 0.25};
    for (int32_t i = 0; i < 4; ++i) {
        Canvas c(96, 96);
        c.ring(48, 48, 40, 8, 0xFFC8D0E0);
        c.line(12, 48, 84, 48, 7, 0xFFC8D0E0);
        c.line(48, 48, 48, 86, 7, 0xFFC8D0E0);
        for (int32_t k = -20; k <= 20; ++k) {
            // The arc is centred on straight up and opens evenly to both sides. A range of 1.0
            // reaches 135 degrees each way and 0.25 reaches 33.75. The 41 discs are spread over
            // whatever arc there is, so they stand apart on the widest and merge into a line on
            // the narrowest.
            const double a = -kPi / 2 + ranges[i] * kPi * 0.75 * k / 20;
            c.disc(48 + 46 * std::cos(a), 48 + 46 * std::sin(a), 2.2, 0xFFF08A3C);
        }
        out.push_back(entry(names[i], shape8888(c), 280, 280));
    }
}

void addAudioAndCalibration(std::vector<ShapeEntrySpec> &out) {
    struct Arrow {
        const char *name;
        bool right;
        uint32_t colour;
    };
    // The grey and the yellow arrow of a side have the same shape and place, so swapping one for
    // the other changes just the colour.
    for (const Arrow &a : {Arrow{"laud", false, 0xFF908080}, Arrow{"raud", true, 0xFF908080},
                           Arrow{"laul", false, 0xFFF4CC28}, Arrow{"raul", true, 0xFFF4CC28}}) {
        Canvas c(18, 18);
        c.polygon(a.right ? std::vector<double>{2, 1, 17, 9, 2, 17} : std::vector<double>{16, 1, 1, 9, 16, 17},
                  a.colour);
        out.push_back(entry(a.name, shape8888(c), a.right ? 370 : 220, 104));
    }
    // The bar sits 3 pixels inside its frame on all sides: 3 + 140 + 3 is 146 and 3 + 12 + 3 is
    // 18. The positions 222, 104 and 225, 107 keep that margin and have to move together.
    Canvas frame(146, 18), bar(140, 12);
    frame.roundRect(0, 0, 146, 18, 4, 0xFF5A6A8C);
    frame.roundRect(2, 2, 142, 14, 3, 0xFF06080C);
    bar.gradient(0, 0, 140, 12, 0xFFF4CC28, 0xFFB05010);
    out.push_back(entry("audi", shape8888(frame), 222, 104));
    out.push_back(entry("abar", shape8888(bar), 225, 107));
    Canvas scale(256, 20), tab(8, 20);
    scale.roundRect(0, 0, 256, 20, 5, 0xFF3A4868);
    // The centre mark is column 128 of a scale placed at x 192, which is screen column 320. The
    // 8-wide tab at x 316 is centred on the same column.
    scale.fill(128, 2, 1, 16, 0xFFF4CC28);
    tab.roundRect(0, 0, 8, 20, 2, 0xFFF08A3C);
    out.push_back(entry("cali", shape8888(scale), 192, 240));
    out.push_back(entry("ctab", shape8888(tab), 316, 240));
    // This picture is opaque throughout, since shape565() cannot store a clear pixel. The trailing
    // space in the name pads it to four characters.
    Canvas dot(7, 7, 0xFFFFFF50);
    for (int32_t i = 0; i < 7; ++i)
        for (int32_t j = 0; j < 7; ++j)
            if (i == 0 || j == 0 || i == 6 || j == 6)
                dot.pixels[size_t(j) * 7 + size_t(i)] = 0xFF806020;
    out.push_back(entry("dot ", shape565(dot)));
}

// ---- the option screen's summary thumbnails ----

constexpr int32_t kThumbWidth = 112, kThumbHeight = 52;

// Tags shorter than four characters are padded with zero bytes.
ShapeEntrySpec thumbEntry(const char *tag, const Canvas &c) {
    ShapeEntrySpec e = entry("    ", shape8888(c));
    // entry() takes a C string, which ends at its first zero byte, so the padded name has to be
    // built here. The tag "A" becomes that letter and three zeros; a tag of four characters fills
    // the name.
    e.name.assign(4, '\0');
    for (size_t i = 0; i < 4 && tag[i]; ++i)
        e.name[i] = tag[i];
    return e;
}

// The common base of the framed thumbnails; the corners outside the rounded edge stay clear. The
// face is slightly translucent over the edge colour and takes a hint of it.
Canvas thumbFrame(uint32_t edge) {
    Canvas c(kThumbWidth, kThumbHeight);
    c.roundRect(0, 0, kThumbWidth, kThumbHeight, 8, edge);
    c.roundRect(2, 2, kThumbWidth - 4, kThumbHeight - 4, 6, 0xF0101626);
    return c;
}

// A driver's helmet seen from the side.
void helmet(Canvas &c, double x, double y, uint32_t colour) {
    c.disc(x, y, 11, colour);
    // The visor runs from 2 pixels left of the centre to the right rim, so the helmet looks to the
    // right.
    c.fill(int32_t(x) - 2, int32_t(y) - 4, 13, 6, 0xFF203040);
}

void chequeredFlag(Canvas &c, int32_t x, int32_t y) {
    // The pole is 34 high. The cloth of 6 by 4 squares, 5 pixels each, hangs from its top and
    // measures 30 by 20.
    c.line(x, y, x, y + 34, 2, 0xFFC8D0E0);
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 6; ++i)
            c.fill(x + 2 + i * 5, y + j * 5, 5, 5, (i + j) % 2 ? 0xFF101010 : 0xFFF0F0F0);
}

// x is the middle and y the rim; the cup is 23 * scale high. Polygons and rings keep fractions,
// while the stem and foot are cut to whole pixels: at scale 1.2 the foot is 3 rows, not 3.6.
void cup(Canvas &c, double x, double y, double scale, uint32_t colour) {
    c.polygon({x - 10 * scale, y, x + 10 * scale, y, x + 6 * scale, y + 14 * scale, x - 6 * scale, y + 14 * scale},
              colour);
    c.ring(x - 10 * scale, y + 5 * scale, 4 * scale, 2 * scale, colour);
    c.ring(x + 10 * scale, y + 5 * scale, 4 * scale, 2 * scale, colour);
    c.fill(int32_t(x - 2 * scale), int32_t(y + 14 * scale), int32_t(4 * scale), int32_t(6 * scale), colour);
    c.fill(int32_t(x - 8 * scale), int32_t(y + 20 * scale), int32_t(16 * scale), int32_t(3 * scale), colour);
}

void addModeThumbnails(std::vector<ShapeEntrySpec> &out) {
    const uint32_t red = 0xFFF04030, blue = 0xFF4080F0, line = 0xFFF4CC28;
    Canvas one = thumbFrame(0xFF5A6A8C);
    helmet(one, 56, 26, red);
    out.push_back(thumbEntry("sin", one));
    Canvas two = thumbFrame(0xFF5A6A8C);
    helmet(two, 40, 26, red);
    helmet(two, 72, 26, blue);
    out.push_back(thumbEntry("two", two));
    // Modem and cable links: two players and the line between them.
    Canvas modem = thumbFrame(0xFF5A6A8C);
    helmet(modem, 24, 26, red);
    helmet(modem, 88, 26, blue);
    // Six strokes of 6 pixels run up and down in turn. Each starts where the last one ended, from
    // 38 to 74, which fills the gap between the two helmets.
    for (int32_t k = 0; k < 6; ++k)
        modem.line(38 + k * 6, k % 2 ? 20 : 32, 44 + k * 6, k % 2 ? 32 : 20, 2, line);
    out.push_back(thumbEntry("mod", modem));
    Canvas cable = thumbFrame(0xFF5A6A8C);
    helmet(cable, 24, 26, red);
    helmet(cable, 88, 26, blue);
    cable.line(38, 26, 74, 26, 3, line);
    out.push_back(thumbEntry("lnk", cable));
    Canvas net = thumbFrame(0xFF5A6A8C);
    const double xs[] = {22, 56, 90, 56}, ys[] = {26, 12, 26, 40};
    // The lines to the middle are drawn before the discs, so the discs cover their outer ends.
    for (int32_t k = 0; k < 4; ++k)
        net.line(xs[k], ys[k], 56, 26, 2, line);
    for (int32_t k = 0; k < 4; ++k)
        net.disc(xs[k], ys[k], 6, k % 2 ? blue : red);
    out.push_back(thumbEntry("net", net));
    Canvas online = thumbFrame(0xFF5A6A8C);
    online.ring(56, 26, 18, 2, line);
    online.line(38, 26, 74, 26, 2, line);
    online.line(56, 8, 56, 44, 2, line);
    online.ring(56, 26, 9, 2, line);
    out.push_back(thumbEntry("ova", online));
}

void addRaceThumbnails(std::vector<ShapeEntrySpec> &out) {
    const uint32_t gold = 0xFFF4CC28;
    Canvas race = thumbFrame(0xFFF08A3C);
    chequeredFlag(race, 42, 9);
    out.push_back(thumbEntry("rac", race));
    Canvas tournament = thumbFrame(0xFFF08A3C);
    cup(tournament, 56, 12, 1.2, gold);
    out.push_back(thumbEntry("trn", tournament));
    // A knockout: a field of cars whose last one is struck out.
    Canvas knockout = thumbFrame(0xFFF08A3C);
    for (int32_t k = 0; k < 4; ++k)
        knockout.fill(14 + k * 22, 20, 16, 12, k == 3 ? 0xFF808890 : 0xFF40C0F0);
    // The fourth car covers columns 80 to 95, and the cross reaches 2 pixels beyond it on either
    // side. Both depend on the spacing of 22 above.
    knockout.line(78, 14, 98, 38, 3, 0xFFF04030);
    knockout.line(98, 14, 78, 38, 3, 0xFFF04030);
    out.push_back(thumbEntry("nok", knockout));
    // Against the clock.
    Canvas timed = thumbFrame(0xFFF08A3C);
    timed.ring(56, 27, 16, 3, gold);
    timed.line(56, 27, 56, 15, 2, 0xFFFFFFFF);
    timed.line(56, 27, 66, 31, 2, 0xFFFFFFFF);
    timed.fill(52, 6, 8, 4, gold);
    out.push_back(thumbEntry("slt", timed));
}

// Each track slot its own outline of a closed circuit.
void addTrackThumbnails(std::vector<ShapeEntrySpec> &out) {
    const char *tags[] = {"cir", "out", "Lrs", "nor", "pac", "med", "him", "mon"};
    const uint32_t colours[] = {0xFF60E080, 0xFFF4CC28, 0xFF40C0F0, 0xFFE060C0,
                                0xFFF08A3C, 0xFF4080F0, 0xFFF05040, 0xFFC8D0E0};
    for (int32_t t = 0; t < 8; ++t) {
        Canvas c = thumbFrame(0xFF3A4868);
        // The number of lobes repeats every 3 tracks and the depth every 4, so the pair would
        // repeat only after 12 and the eight outlines differ. Track 5 has 4 lobes, depth 0.16 and
        // phase 3.5.
        const int32_t lobes = 2 + t % 3;
        const double phase = t * 0.7, depth = 0.12 + 0.04 * (t % 4);
        double lastX = 0, lastY = 0;
        // Step 96 falls on the same point as step 0, which closes the circuit. Step 0 draws
        // nothing and just sets the starting point.
        for (int32_t k = 0; k <= 96; ++k) {
            const double a = 2 * kPi * k / 96;
            const double r = 1 - depth * std::sin(lobes * a + phase);
            // The radius factor never exceeds 1.24, which keeps the outline between columns 6 and
            // 106 and rows 4 and 48, inside the frame.
            const double x = 56 + 40 * r * std::cos(a), y = 26 + 17 * r * std::sin(a);
            if (k > 0)
                c.line(lastX, lastY, x, y, 3, colours[t]);
            lastX = x, lastY = y;
        }
        c.fill(52, 40, 2, 6, 0xFFFFFFFF);
        out.push_back(thumbEntry(tags[t], c));
    }
}

// A car's side view in its colour.
Canvas carPicture(uint32_t colour) {
    Canvas c = thumbFrame(0xFF3A4868);
    // The body comes first, then the window strip and the wheels, since each covers part of what
    // lies below it.
    c.polygon({10, 34, 14, 24, 38, 22, 50, 12, 76, 12, 88, 22, 102, 26, 102, 34}, colour);
    c.polygon({54, 15, 74, 15, 82, 22, 48, 22}, 0xFF90B8E0);
    c.disc(30, 35, 7, 0xFF101010);
    c.disc(84, 35, 7, 0xFF101010);
    c.disc(30, 35, 3, 0xFFC0C0C0);
    c.disc(84, 35, 3, 0xFFC0C0C0);
    return c;
}

void addCarThumbnails(std::vector<ShapeEntrySpec> &out, const Faces &faces) {
    const uint32_t colours[] = {0xFFD02020, 0xFF2060D0, 0xFFF4CC28, 0xFF20A040, 0xFFF08A3C, 0xFFE0E0E0,
                                0xFF303438, 0xFF8040C0, 0xFF40C0C0, 0xFFC04080, 0xFF90A020, 0xFF805030};
    for (int32_t car = 0; car < 12; ++car) {
        char tag[5];
        // Two padded digits give exactly four characters, "cr00" to "cr11", and the fifth byte
        // holds the terminator. The colour table needs an entry for each car in the loop.
        std::snprintf(tag, sizeof tag, "cr%02d", car);
        out.push_back(thumbEntry(tag, carPicture(colours[car])));
    }
    const char *classes[] = {"A", "B", "C"};
    const uint32_t classColours[] = {0xFFF04030, 0xFFF4CC28, 0xFF40C0F0};
    for (int32_t k = 0; k < 3; ++k) {
        Canvas c = thumbFrame(classColours[k]);
        const std::string letter = classes[k];
        faces.badge.draw(c, letter, 56 - faces.badge.width(letter) / 2, 2, classColours[k]);
        out.push_back(thumbEntry(classes[k], c));
    }
    // Unlike the other thumbnails this one has no frame: a small disc on a clear ground.
    Canvas mark(36, 36);
    mark.disc(18, 18, 17, 0xE0101626);
    cup(mark, 18, 7, 0.8, 0xFFF4CC28);
    out.push_back(thumbEntry("trnm", mark));
    // The tournament graph: the points of the rounds so far, in five colours.
    const char *graphs[] = {"grph", "grpg", "grpb", "grpr", "grpy"};
    const uint32_t graphColours[] = {0xFFC8D0E0, 0xFF60E080, 0xFF4080F0, 0xFFF04030, 0xFFF4CC28};
    for (int32_t g = 0; g < 5; ++g) {
        Canvas c = thumbFrame(0xFF3A4868);
        for (int32_t k = 0; k < 7; ++k) {
            // The heights are made up by a formula and lie between 6 and 35. In the first graph
            // the bars are 6, 13, 20, 27, 34, 11 and 18 high. Counting up from row 44 puts them on
            // one base line.
            const int32_t h = 6 + (k * 7 + g * 5) % 30;
            c.fill(12 + k * 13, 44 - h, 9, h, graphColours[g]);
        }
        out.push_back(thumbEntry(graphs[g], c));
    }
}

// ---- the credits ----

// The credits' file: the two title pictures first (the screen draws the
// file's first two shapes), the backdrop below the titles, one caption per
// language, and the picture that scrolls with the lines.
std::vector<ShapeEntrySpec> creditsArt(const Faces &faces) {
    // The order of the pushes is part of the result: the two titles must stay in front, so new
    // pictures go after them.
    std::vector<ShapeEntrySpec> out;
    Canvas title(280, 64);
    faces.logoSmall.draw(title, "TARVEX", 0, 6, 0xFFF08A3C);
    out.push_back(entry("ttl1", shape8888(title)));
    Canvas flag(64, 40);
    for (int32_t j = 0; j < 5; ++j)
        for (int32_t i = 0; i < 8; ++i)
            flag.fill(i * 8, j * 8, 8, 8, (i + j) % 2 ? 0xFF101010 : 0xFFF0F0F0);
    out.push_back(entry("ttl2", shape8888(flag)));
    Canvas back(640, 402, 0xFF000000);
    back.gradient(0, 0, 640, 402, 0xFF101828, 0xFF06080E);
    back.fill(0, 0, 640, 2, 0xFFF08A3C);
    out.push_back(entry("Bac1", shape565(back), 0, 74));
    // Tags and captions are both indexed by language and hold six entries, so they have to grow
    // along with kLanguageCount.
    const char *tags[] = {"engl", "germ", "fren", "span", "itly", "swed"};
    // Latin-1 in octal: a hex escape would swallow the letters after it.
    const char *captions[] = {"Credits",     "Mitwirkende",    "G\351n\351rique",
                              "Cr\351ditos", "Riconoscimenti", "Medverkande"};
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        Canvas caption(240, 32, 0xFF000000);
        // Starting at 240 minus the text's width aligns the captions to the right: in any language
        // they end at screen column 620.
        faces.prompt.draw(caption, captions[language], 240 - faces.prompt.width(captions[language]), 4, 0xFFC8D0E0);
        out.push_back(entry(tags[language], shape565(caption), 380, 30));
    }
    // The picture layer: a car at the top of its screen-sized picture.
    Canvas picture(640, 480, 0xFF000000);
    const Canvas car = carPicture(0xFFD02020);
    // Doubles the car's size: k % 2 and k / 2 turn one pixel into a block of 2 by 2. The result is
    // 224 wide and starts at column 208, which centres it on 320. Blending lets the clear corners
    // show the black ground.
    for (int32_t y = 0; y < car.height; ++y)
        for (int32_t x = 0; x < car.width; ++x)
            for (int32_t k = 0; k < 4; ++k)
                picture.blend(320 - car.width * 1 + x * 2 + k % 2, y * 2 + k / 2, car.at(x, y));
    out.push_back(entry("pic0", shape565(picture)));
    return out;
}

}  // namespace

// One prompt per language, in the order of the language numbers. The list is built on the first
// call and lives until the program ends, so the reference stays valid. Two literals are split
// after a hex escape because the next letter, c or e, is itself a hex digit and would be read as
// part of it.
const std::vector<std::string> &titlePrompts() {
    // Latin-1, as the fonts' set.
    static const std::vector<std::string> prompts = {
        "Press Enter to start",
        "Eingabetaste dr\xFC"
        "cken",
        "Appuyez sur Entr\xE9"
        "e",
        "Pulsa Intro para empezar",
        "Premi Invio per iniziare",
        "Tryck p\xE5 Enter f\xF6r att starta",
    };
    return prompts;
}

// Builds the screens' pictures in memory before it touches the disk, so a font that cannot be
// opened leaves no files behind. Once writing has begun, a failure leaves the files already saved
// in place.
bool writeDemoScreenArt(const std::string &root, const std::string &faceFolder, std::string &error) {
    Faces faces;
    const std::string bold = faceFolder + "/DejaVuSans-Bold.ttf";
    // The chain stops at the first size that fails, and error then holds the reason from that
    // attempt.
    if (!faces.logo.open(bold, 120, error) || !faces.logoSmall.open(bold, 36, error) ||
        !faces.prompt.open(bold, 20, error) || !faces.badge.open(bold, 44, error))
        return false;

    std::vector<ShapeEntrySpec> title = {titleBack(faces)};
    for (int32_t language = 0; language < kLanguageCount; ++language)
        title.push_back(titleOverlay(faces, language));
    const std::vector<ShapeEntrySpec> mouse = {pointer(), dialogBar(), dialogBadge(faces)};
    // The rectangle of "blk4" is passed again to addSlidingPanel() below. The two must stay equal,
    // or the sliding panel would not come to rest on the fixed one.
    std::vector<ShapeEntrySpec> main = {menuBase("blk6", 36, 92, 300, 310), menuBase("blk4", 16, 62, 360, 400),
                                        sideStrip(), logo(faces)};
    for (auto [name, colour] :
         {std::pair{"gren", 0xFF40E060u}, {"redd", 0xFFF04030u}, {"yell", 0xFFF4CC28u}, {"blue", 0xFF4080F0u}})
        main.push_back(lightBar(name, colour));
    addGauges(main);
    addPicker(main);
    addSteering(main);
    addAudioAndCalibration(main);
    addSlidingPanel(main, 16, 62, 360, 400);
    addModeThumbnails(main);
    addRaceThumbnails(main);
    addTrackThumbnails(main);
    addCarThumbnails(main, faces);

    std::vector<ShapeEntrySpec> post = {postBase(0x60F08A3C)};
    std::vector<ShapeEntrySpec> victory = {postBase(0x90F4CC28)};
    addPicker(post);
    addPicker(victory);
    // Appends to both lists, so it has to run before they are written.
    if (!addPostRaceArt(post, victory, faceFolder, error))
        return false;

    const std::filesystem::path folder = std::filesystem::path(root) / "fedata/pc/screens";
    std::error_code made;
    // The folder may exist already, which is no error. The code in made is not looked at; a folder
    // that could not be made shows up when the saves below fail.
    std::filesystem::create_directories(folder, made);
    const std::string dir = folder.string();
    // The saves run in order and stop at the first failure. The mouse file is written unpacked,
    // the others packed.
    if (!saveBytes(dir + "/title.qfs", writeShapeFilePacked(title, 0x10)) ||
        !saveBytes(dir + "/mouse.fsh", writeShapeFile(mouse)) ||
        !saveBytes(dir + "/main.qfs", writeShapeFilePacked(main, 0x10)) ||
        !saveBytes(dir + "/post.qfs", writeShapeFilePacked(post, 0x10)) ||
        !saveBytes(dir + "/victory.qfs", writeShapeFilePacked(victory, 0x10)) ||
        !saveBytes(dir + "/credits.qfs", writeShapeFilePacked(creditsArt(faces), 0x10))) {
        error = "cannot write the screens in " + dir;
        return false;
    }
    // Comes last because it writes into the folder made above.
    return writeTrackPictures(dir, faceFolder, error);
}

}  // namespace writers
