/*
 * Paints the demo's race, sky and car textures from formulas and packs them as shape entries. A
 * painter is a function of the texel position: race and sky painters return 0xAARRGGBB, which
 * texture565 and texture8888 turn into pixels and transparent keys, while car painters return
 * palette indices for indexed. Those indices mean something only with carArtPalette, so the ramps,
 * the paint ranges and the palette must change together. All variation comes from a seeded noise
 * function, and a seed gives the same picture on every run. writeDemoCarArt alone writes files;
 * the other entry functions return lists.
 */
#include "tools/writers/texturewriter.h"

#include "race/race.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

namespace writers {

namespace {

constexpr uint32_t kKey565 = 0x07C0;  // transparent in 16-bit textures
constexpr uint32_t kKeyArgb = 0xFF00F800u;  // transparent in 32-bit textures
// The painters also use this size as plain numbers, such as the centre 15.5 and the last row 31,
// so it can't be changed here alone.
constexpr int kSide = 32;
// The palette index for texels outside the wheel. kDark stops at 254 to leave it free.
constexpr uint8_t kCarKey = 255;

// Deterministic noise in 0..1 from a position and a seed.
double noise(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps, so the large products and negative positions are well defined.
    // The result takes 16 bits of the hash, and both 0 and 1 can occur.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Clamping lets the painters add noise and offsets without checking the range. The result is
// always opaque; argb() replaces the alpha where a colour should fade.
uint32_t rgb(int r, int g, int b) {
    auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Keeps the top 5, 6 and 5 bits of the channels and ignores alpha: 0xF0F0F0 becomes 0xF000 |
// 0x0780 | 0x001E = 0xF79E.
uint32_t to565(uint32_t c) { return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F); }

using Paint = std::function<uint32_t(int x, int y)>;

// A 16-bit texture from 0xAARRGGBB colours; alpha 0 becomes the key.
ShapeEntrySpec texture565(const char *name, const Paint &paint) {
    std::vector<uint32_t> px;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t c = paint(x, y);
            uint32_t v = (c >> 24) ? to565(c) : kKey565;
            // Flipping the lowest green bit turns 0x07C0 into 0x07E0. Without this a bright green
            // with little red and blue would leave holes in the picture.
            if (v == kKey565 && (c >> 24))
                v ^= 0x20;  // an opaque colour that happens to be the key moves one step
            px.push_back(v);
        }
    return {name, shapeImage(0x78, kSide, kSide, px), {}};
}

// A 32-bit texture; alpha 0 becomes the key green.
ShapeEntrySpec texture8888(const char *name, const Paint &paint) {
    std::vector<uint32_t> px;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t c = paint(x, y);
            // Partial alpha is kept here, while texture565 knows only opaque and transparent;
            // shapes with soft edges therefore need this format.
            px.push_back((c >> 24) ? c : kKeyArgb);
        }
    return {name, shapeImage(0x7D, kSide, kSide, px), {}};
}

// Object faces seen from afar and near: hedges, a wooden fence and a crash
// barrier; the tops of hedges and fences let the sky through.
uint32_t hedge(int x, int y, uint32_t seed) {
    // The top edge lies between rows 4 and 8 and changes every three columns, which gives a ragged
    // outline.
    const double top = 4 + 4 * noise(x / 3, 0, seed);
    if (y < top)
        return 0;
    const double n = noise(x, y, seed + 1);
    return rgb(int(20 + 40 * n), int(70 + 80 * n), int(20 + 30 * n));
}

uint32_t fence(int x, int y, uint32_t seed) {
    // Posts fill columns 0..2 and 16..18. As 16 divides the width, their spacing carries on when
    // the texture repeats sideways.
    const bool post = x % 16 < 3;
    const bool rail = (y >= 8 && y < 12) || (y >= 20 && y < 24);
    if (!post && !rail)
        return 0;
    const double grain = noise(x, y / 3, seed);
    return rgb(int(120 + 40 * grain), int(80 + 30 * grain), int(40 + 20 * grain));
}

uint32_t barrier(int x, int y, uint32_t seed) {
    // The rail covers rows 10..22. Above it everything is transparent, and below it only the two
    // posts show.
    if (y < 10 || y > 22)
        return (x % 16 < 3 && y > 22) ? rgb(90, 90, 95) : 0;
    // Three shades of two rows each repeat every six rows: rows 10 and 11 are light, 12 and 13
    // medium, 14 and 15 dark, then light again.
    const int band = (y - 10) % 6;
    const int light = band < 2 ? 210 : band < 4 ? 170 : 130;
    const int n = int(20 * noise(x, y, seed));
    return rgb(light + n, light + n, light + 5 + n);
}

// The shadow: a dark oval, densest in the middle.
uint32_t shadow(int x, int y) {
    // The centre 15.5 lies between texels 15 and 16, so the oval is symmetric and the edge texels
    // fall at exactly -1 and 1.
    const double dx = (x - 15.5) / 15.5, dy = (y - 15.5) / 15.5;
    const double d = dx * dx + dy * dy;
    if (d >= 1.0)
        return 0;
    // d is already the squared distance, so the shadow stays dense and drops quickly near the rim:
    // at half the radius d is 0.25 and alpha is int(200 * 0.9375) = 187.
    const int alpha = int(200 * (1.0 - d * d));
    // Alpha below 16 is cut to 0, which texture8888 replaces with the key.
    return alpha < 16 ? 0 : uint32_t(alpha) << 24;
}

// Skid marks: rubber streaks along the texture, four variants.
uint32_t skid(int x, int y, int variant) {
    const double across = std::sin((x + variant * 3) * 0.9) * 0.5 + 0.5;
    const double along = noise(x, y / 4 + variant * 17, 99 + variant);
    // Rises from 0 at both side columns to 1 four texels inside, so the marks have no hard edge.
    const double edge = std::min(x, kSide - 1 - x) / 4.0;
    const int alpha = int(180 * across * (0.5 + 0.5 * along) * std::min(edge, 1.0));
    return alpha < 16 ? 0 : uint32_t(alpha) << 24 | 0x101010u;
}

// The shine: a reflected sky over a darker ground, warmer for chr1.
uint32_t shine(int x, int y, bool warm) {
    const double t = y / double(kSide - 1);
    // Rows 0..17 are sky, as 17 / 31 is 0.548; the rest is ground. s runs over the sky part only,
    // from 0 to nearly 1.
    if (t < 0.55) {
        const double s = t / 0.55;
        return warm ? rgb(int(250 - 40 * s), int(200 - 60 * s), int(140 - 40 * s))
                    : rgb(int(230 - 120 * s), int(240 - 90 * s), 255);
    }
    const double n = noise(x, y, warm ? 7 : 5);
    return warm ? rgb(int(90 + 30 * n), int(60 + 20 * n), int(50 + 20 * n))
                : rgb(int(60 + 30 * n), int(70 + 30 * n), int(60 + 20 * n));
}

// --- effects ---------------------------------------------------------------

uint32_t argb(int a, uint32_t rgbColour) { return uint32_t(std::clamp(a, 0, 255)) << 24 | (rgbColour & 0xFFFFFF); }

// A soft round puff: opaque in the middle, fading out at radius r (in
// texels of the 32-wide texture), its edge broken up by noise.
double puff(int x, int y, double r, uint32_t seed) {
    const double dx = x - 15.5, dy = y - 15.5;
    // The noise moves the edge by up to an eighth of the radius either way, in patches of two
    // texels.
    const double d = std::sqrt(dx * dx + dy * dy) / r + 0.25 * (noise(x / 2, y / 2, seed) - 0.5);
    return d >= 1.0 ? 0.0 : (1.0 - d * d);
}

// Smoke: a grey-white puff that spreads and thins over its eight frames.
uint32_t smoke(int x, int y, int frame) {
    // The radius grows from 9 to 15.3 over frames 0 to 7, while the factor below drops from 1 to
    // 0.51. A new seed per frame makes the outline boil.
    const double p = puff(x, y, 9.0 + frame * 0.9, 30 + uint32_t(frame));
    const int grey = int(200 + 40 * noise(x, y, 40 + uint32_t(frame)));
    return argb(int(220 * p * (1.0 - frame * 0.07)), rgb(grey, grey, grey));
}

// Thrown dirt: brown clumps around a loose cloud of dust.
uint32_t dirt(int x, int y, int frame) {
    const double clumps = noise(x / 3, y / 3, 50 + uint32_t(frame)) > 0.78 ? 1.0 : 0.0;
    const double p = puff(x, y, 8.0 + frame, 60 + uint32_t(frame));
    // Clumps count only where the puff reaches, so none float outside the cloud; they are opaque
    // enough to stand out against dust at 0.45 of the puff.
    const double a = std::max(clumps * (p > 0 ? 1.0 : 0.0), 0.45 * p);
    // This seed doesn't depend on the frame, so the grain of the colours stays still while the
    // shape changes.
    const double n = noise(x, y, 70);
    return argb(int(230 * a), rgb(int(95 + 40 * n), int(70 + 25 * n), int(40 + 15 * n)));
}

// Grass cuttings: short green blades at random angles.
uint32_t grassBits(int x, int y, int frame) {
    for (int b = 0; b < 6; ++b) {
        // Six seeds per frame keep the blades of different frames apart: frame 0 uses 80..85,
        // frame 1 uses 86..91.
        const uint32_t seed = 80 + uint32_t(frame * 6 + b);
        const double cx = 4 + 24 * noise(b, 0, seed), cy = 4 + 24 * noise(0, b, seed);
        const double a = 6.283 * noise(b, b, seed);
        // Turns the texel into the blade's own axes. The test below then describes a strip about 9
        // texels long and 1.8 wide, and the first blade that covers the texel wins.
        const double along = (x - cx) * std::cos(a) + (y - cy) * std::sin(a);
        const double across = -(x - cx) * std::sin(a) + (y - cy) * std::cos(a);
        if (std::abs(along) < 4.5 && std::abs(across) < 0.9)
            return rgb(40 + 10 * b, int(120 + 60 * noise(x, y, seed)), 30);
    }
    return 0;
}

// Gravel: small grey stones.
uint32_t gravelBits(int x, int y, int frame) {
    for (int b = 0; b < 7; ++b) {
        const uint32_t seed = 100 + uint32_t(frame * 7 + b);
        const double cx = 4 + 24 * noise(b, 1, seed), cy = 4 + 24 * noise(1, b, seed);
        // Radii run from 1.5 to 3 and centres from 4 to 28, so each stone fits inside the texture.
        const double r = 1.5 + 1.5 * noise(b, 2, seed);
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) {
            const int g = int(110 + 70 * noise(x, y, seed));
            return rgb(g, g - 5, g - 12);
        }
    }
    return 0;
}

// Snow thrown up: white flecks in a faint cloud.
uint32_t snowBits(int x, int y, int frame) {
    // About one texel in seven is an opaque fleck, anywhere in the texture; the cloud behind
    // reaches an alpha of at most 90.
    if (noise(x, y, 120 + uint32_t(frame)) > 0.86)
        return rgb(250, 250, 255);
    return argb(int(90 * puff(x, y, 12.0, 130 + uint32_t(frame))), rgb(235, 240, 250));
}

// Spray: a streak of water bright along the texture's middle, fading
// over the frames; muddy for "ms".
uint32_t spray(int x, int y, int frame, bool mud) {
    const double across = std::abs(x - 15.5) / 15.5;
    const double along = noise(x / 2, y / 3, 140 + uint32_t(frame));
    // Strongest at the middle columns and fading to nothing at both sides; by frame 7 the last
    // factor has fallen to 0.3.
    const double a = (1.0 - across * across) * (0.5 + 0.5 * along) * (1.0 - frame * 0.1);
    return argb(int(230 * a), mud ? rgb(150, 125, 95) : rgb(225, 235, 250));
}

// The joke particle: a black and white cow patch.
uint32_t cowPatch(int x, int y) {
    const double p = puff(x, y, 14.0, 150);
    if (p <= 0)
        return 0;
    return noise(x / 5, y / 5, 151) > 0.55 ? rgb(20, 20, 20) : rgb(245, 245, 240);
}

template <class F>
void addFrames(std::vector<ShapeEntrySpec> &out, const char *prefix, int frames, F f) {
    for (int frame = 0; frame < frames; ++frame) {
        // Always two digits, so the names run "sm00", "sm01" and so on; this holds for up to 100
        // frames.
        const std::string name = std::string(prefix) + char('0' + frame / 10) + char('0' + frame % 10);
        // texture8888 calls the painter only before it returns, so capturing the frame by
        // reference is enough.
        out.push_back(texture8888(name.c_str(), [&](int x, int y) { return f(x, y, frame); }));
    }
}

// A cloud layer that tiles: the dome repeats it 12 x 12 times.
uint32_t cloud(int x, int y, uint32_t seed) {
    double sum = 0, weight = 0;
    for (int octave = 0; octave < 3; ++octave) {
        // The noise grid gets finer with each octave: cells of 16, 8 and 4 texels, or 2, 4 and 8
        // cells across.
        const int cell = 16 >> octave;
        const int cells = kSide / cell;
        const double fx = double(x) / cell, fy = double(y) / cell;
        const int x0 = int(fx), y0 = int(fy);
        const double tx = fx - x0, ty = fy - y0;
        // Wrapping the grid position makes the last cell blend towards the first one, so opposite
        // edges meet without a seam.
        auto at = [&](int cx, int cy) { return noise(cx % cells, cy % cells, seed + uint32_t(octave)); };
        const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
        const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
        const double w = 1.0 / (1 << octave);
        sum += (top + (bottom - top) * ty) * w;
        weight += w;
    }
    // Sums up to 0.45 give clear sky and those from about 0.905 full cloud; the slope of 2.2
    // sharpens what lies between.
    const double c = std::clamp((sum / weight - 0.45) * 2.2, 0.0, 1.0);
    const int v = int(255 * c);
    return argb(v, rgb(v, v, v));
}

// Falling weather: rain streaks, flakes, drifting seeds and fine drizzle;
// and the drops each leaves on the screen.
uint32_t weatherDrop(int x, int y, int mode) {
    switch (mode) {
    case 1:
    case 4: {
        // Modes 1 and 4 share a streak six columns wide, 13..18, which grows from clear at the top
        // row to an alpha of 200 at its middle towards the bottom.
        const double across = std::abs(x - 15.5) / 3.0;
        return across >= 1.0 ? 0 : argb(int(200 * (1 - across) * (y / 31.0)), rgb(200, 215, 235));
    }
    case 2: return argb(int(255 * puff(x, y, 14.0, 160)), rgb(250, 250, 255));
    default: return argb(int(220 * puff(x, y, 10.0, 170)), rgb(230, 210, 120));
    }
}

uint32_t screenDrop(int x, int y, int mode) {
    const double dx = x - 15.5, dy = y - 15.5, d = std::sqrt(dx * dx + dy * dy) / 15.5;
    if (d >= 1.0)
        return 0;
    if (mode == 2)
        return argb(int(160 * (1 - d)), rgb(245, 248, 255));  // a melting flake
    // A bell curve around 0.8 of the radius makes a bright ring: 1 at the ring itself, about 0.14
    // at 0.6. The alpha of 40 below keeps the inside faintly visible.
    const double rim = std::exp(-std::pow((d - 0.8) * 7.0, 2.0));
    const double light = dx < -3 && dy < -3 ? 0.5 : 0.0;  // the highlight of a lens drop
    return argb(int(40 + 180 * std::max(rim, light)), rgb(210, 225, 240));
}

// --- car art -------------------------------------------------------------

struct Ramp {
    int base, count;
    uint32_t from, to;
};
// The five ramps take indices 0..127 and 192..254, and the paint shades and highlights lie between
// them. The runs must not overlap, as carArtPalette fills them one after another.
constexpr Ramp kGreys{0, 32, 0x101010, 0xF0F0F0};
constexpr Ramp kGlass{32, 32, 0x0A1420, 0xA0C8E6};
constexpr Ramp kLampRed{64, 32, 0x300404, 0xFF3020};
constexpr Ramp kLampWhite{96, 32, 0x505040, 0xFFFFF0};
constexpr Ramp kDark{192, 63, 0x080808, 0x403830};
constexpr int kPaintPlain = 48;  // 128..175: green 128..249, red and blue 0
constexpr int kPaintHighlights = 16;  // 176..191: greyish greens

// Blends each channel separately and ignores the alpha of both colours. t is not clamped here and
// must be 0..1, or a channel could spill into its neighbour.
uint32_t mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const double ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

uint8_t ramp(const Ramp &r, double t) {
    // Spreads 0..1 over the run with both ends included: kDark at 0.1 gives 192 + round(6.2) =
    // 198. Clamping keeps sums that pass 1 from reaching the next run.
    return uint8_t(r.base + int(std::lround(std::clamp(t, 0.0, 1.0) * (r.count - 1))));
}

// A paint shade 0 (black) .. 1 (the brightest), or a highlight.
uint8_t paint(double t) {
    return uint8_t(kCarPaintFirst + int(std::lround(std::clamp(t, 0.0, 1.0) * (kPaintPlain - 1))));
}
uint8_t highlight(double t) {
    // Starts right behind the plain shades, so t = 0 is the index after paint(1).
    return uint8_t(kCarPaintFirst + kPaintPlain + int(std::lround(std::clamp(t, 0.0, 1.0) * (kPaintHighlights - 1))));
}

using Indexed = std::function<uint8_t(int x, int y)>;

// Stores indices rather than colours, with no transparency handling of its own; the painter
// returns kCarKey where nothing should show.
ShapeEntrySpec indexed(const char *name, const Indexed &f) {
    std::vector<uint32_t> px;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            px.push_back(f(x, y));
    return {name, shapeImage(0x7B, kSide, kSide, px), {}};
}

// A painted panel with its shading, panel seams and the style's stripes.
uint8_t panel(int x, int y, int style, double light) {
    // Seams run along the first and last rows, and odd styles add one down column 16.
    if (y == 0 || y == kSide - 1 || (style % 2 && x == kSide / 2))
        return paint(0.3 * light);
    // The style's remainder by 3 picks the pattern: 0 has no stripe, 1 a vertical band in columns
    // 13..17, 2 horizontal bands in rows 4..7 and 20..23.
    const bool stripe = (style % 3 == 1 && std::abs(x - 15) < 3) || (style % 3 == 2 && (y / 4) % 4 == 1);
    const double shade = light * (0.75 + 0.25 * std::sin(y * 0.12)) - 0.05 * noise(x, y, uint32_t(style));
    if (stripe)
        return highlight(0.7 + 0.3 * shade);
    if (y < 4)
        return highlight(0.4 * shade);  // the sheen along the top edge
    // The body uses the upper half of the paint shades, so the seams drawn with paint(0.3 * light)
    // stay darker than it.
    return paint(0.5 + 0.5 * shade);
}

uint8_t glass(int x, int y, bool frame) {
    // Two texels on each side take the body's paint, so the window's frame changes colour with the
    // car.
    if (frame && (x < 2 || x > kSide - 3 || y < 2 || y > kSide - 3))
        return paint(0.55);
    const bool streak = std::abs((x - y) - 6) < 3;
    // In the top row the streak brings the sum to 1.05, which ramp() clamps to the brightest
    // glass.
    return ramp(kGlass, 0.25 + 0.5 * (1.0 - y / double(kSide)) + (streak ? 0.3 : 0.0));
}

uint8_t wheel(int x, int y, int frame) {
    const double dx = x - 15.5, dy = y - 15.5, r = std::sqrt(dx * dx + dy * dy);
    if (r > 15.5)
        return kCarKey;
    if (r > 11)
        return ramp(kDark, 0.15 + 0.1 * noise(x, y, 3));  // the tyre
    // This comes before the spokes, so frame 3 is an even disc inside the tyre with neither spokes
    // nor hub.
    if (frame == 3)
        return ramp(kGreys, 0.55 + 0.1 * noise(x, y, 4));  // spinning: a blur
    // Each frame turns the wheel by 0.42 radians, about 24 degrees. That is a third of the 72
    // degrees between spokes, so frames 0..2 step through one spacing.
    const double a = std::atan2(dy, dx) + frame * 0.42;
    // A full turn spans ten units of a * 5 / pi, and the first 0.6 of every two units is light.
    // Within 3 texels of the centre all is light, as the hub.
    const bool spoke = std::fmod(std::fabs(a * 5 / 3.14159265), 2.0) < 0.6 || r < 3;
    return ramp(kGreys, spoke ? 0.8 : 0.25);
}

}  // namespace

std::vector<ShapeEntrySpec> raceTextureEntries() {
    std::vector<ShapeEntrySpec> out;
    // Far faces: a hedge (kinds 0..4) and a fence (kinds 5..9); near pieces
    // by the texture row table: hedges, fences and barriers.
    out.push_back(texture565("lin0", [](int x, int y) { return hedge(x, y, 1); }));
    // The same painter returns under several names with another seed each time, so pieces of one
    // kind differ in their grain.
    out.push_back(texture565("lin1", [](int x, int y) { return fence(x, y, 2); }));
    out.push_back(texture565("lin2", [](int x, int y) { return hedge(x, y, 3); }));
    out.push_back(texture565("lin3", [](int x, int y) { return fence(x, y, 4); }));
    out.push_back(texture565("lin4", [](int x, int y) { return barrier(x, y, 5); }));
    out.push_back(texture565("lin5", [](int x, int y) { return barrier(x, y, 6); }));
    out.push_back(texture565("lin6", [](int x, int y) { return hedge(x, y, 7); }));
    out.push_back(texture565("lin7", [](int x, int y) { return fence(x, y, 8); }));
    out.push_back(texture8888("shad", shadow));
    // The number serves as both the name's last digit and the variant, giving "skd0" to "skd3".
    for (int v = 0; v < 4; ++v) {
        const std::string name = "skd" + std::to_string(v);
        out.push_back(texture8888(name.c_str(), [v](int x, int y) { return skid(x, y, v); }));
    }
    out.push_back(texture565("chr0", [](int x, int y) { return shine(x, y, false); }));
    out.push_back(texture565("chr1", [](int x, int y) { return shine(x, y, true); }));
    // The particle families, each frame "<family><frame>".
    addFrames(out, "sm", 8, smoke);
    addFrames(out, "di", 8, dirt);
    addFrames(out, "gr", 3, grassBits);
    addFrames(out, "ga", 3, gravelBits);
    addFrames(out, "sn", 3, snowBits);
    addFrames(out, "sp", 8, [](int x, int y, int frame) { return spray(x, y, frame, false); });
    addFrames(out, "ms", 8, [](int x, int y, int frame) { return spray(x, y, frame, true); });
    out.push_back(texture8888("mooo", cowPatch));
    return out;
}

std::vector<ShapeEntrySpec> skyTextureEntries(const std::vector<int> &tracks) {
    std::vector<ShapeEntrySpec> out;
    for (int track : tracks) {
        const std::string name = "CLD" + std::to_string(track);
        // Adding the track to the seed gives each track its own clouds. A track listed twice
        // yields two entries with the same name.
        out.push_back(texture8888(name.c_str(), [track](int x, int y) { return cloud(x, y, 200 + uint32_t(track)); }));
    }
    // The weather entries don't depend on the tracks, so even an empty list yields these eight.
    for (int mode = 1; mode <= 4; ++mode) {
        const std::string drop = "DRP" + std::to_string(mode), splash = "SPL" + std::to_string(mode);
        out.push_back(texture8888(drop.c_str(), [mode](int x, int y) { return weatherDrop(x, y, mode); }));
        out.push_back(texture8888(splash.c_str(), [mode](int x, int y) { return screenDrop(x, y, mode); }));
    }
    return out;
}

std::vector<uint32_t> carArtPalette() {
    // Starting from opaque black means that an index outside every run still has a defined colour.
    std::vector<uint32_t> p(256, 0xFF000000u);
    for (const Ramp &r : {kGreys, kGlass, kLampRed, kLampWhite, kDark})
        for (int i = 0; i < r.count; ++i)
            p[size_t(r.base + i)] = mix(r.from, r.to, r.count > 1 ? i / double(r.count - 1) : 0.0);
    for (int i = 0; i < kPaintPlain; ++i)
        p[size_t(kCarPaintFirst + i)] = rgb(0, 128 + i * 121 / (kPaintPlain - 1), 0);
    for (int i = 0; i < kPaintHighlights; ++i) {
        // Red and blue go from 20 to 65 and green from 170 to 245, so the highlights look paler
        // than the plain shades.
        const int grey = 20 + i * 3;
        p[size_t(kCarPaintFirst + kPaintPlain + i)] = rgb(grey, 170 + i * 5, grey);
    }
    p[kCarKey] = 0xFF000000u;
    return p;
}

// Returns one car's full set, images and palette. Any non-negative style works: the panels look
// only at its remainders by 2 and 3 and use it as a noise seed.
std::vector<ShapeEntrySpec> carArtEntries(int style) {
    std::vector<ShapeEntrySpec> out;
    const double lights[4] = {0.85, 1.0, 0.7, 0.6};  // side, top, front, rear
    for (int i = 0; i < 4; ++i) {
        const std::string name = "bdy" + std::to_string(i);
        out.push_back(indexed(name.c_str(), [=](int x, int y) {
            // Only the front panel has the vent, in rows 23..31 and columns 7..24, where every
            // third diagonal is grey.
            if (i == 2 && y > 22 && x > 6 && x < 25)
                return uint8_t((x + y) % 3 ? ramp(kDark, 0.1) : ramp(kGreys, 0.35));  // the front vent
            return panel(x, y, style, lights[i]);
        }));
    }
    out.push_back(indexed("wnd0", [](int x, int y) { return glass(x, y, true); }));
    out.push_back(indexed("wnd1", [](int x, int y) { return glass(x, y, true); }));
    out.push_back(indexed("wnd2", [](int x, int y) { return glass(x, y, false); }));
    for (int frame = 0; frame < 4; ++frame) {
        // The frame stands in the middle of the name: "w0hl" to "w3hl".
        const std::string name = "w" + std::to_string(frame) + "hl";
        out.push_back(indexed(name.c_str(), [frame](int x, int y) { return wheel(x, y, frame); }));
    }
    for (int on = 0; on < 2; ++on) {
        const std::string name = "b" + std::to_string(on) + "rk";
        out.push_back(indexed(name.c_str(), [on](int x, int y) {
            const bool lamp = x > 2 && x < 29 && y > 8 && y < 24;
            if (!lamp)
                return paint(0.4);
            // Both states share one picture, brightest at row 16: the lit lamp peaks at 0.95 of
            // the red ramp and the unlit one at 0.45.
            return ramp(kLampRed, (on ? 0.75 : 0.25) + 0.2 * (1.0 - std::abs(y - 16) / 8.0));
        }));
    }
    out.push_back(indexed("hlit", [](int x, int y) {
        // Scaling the axes by 14 and 10 makes the unit circle a wide ellipse; inside it the light
        // falls from nearly full at the centre to half at the rim.
        const double dx = (x - 15.5) / 14, dy = (y - 15.5) / 10;
        return dx * dx + dy * dy < 1 ? ramp(kLampWhite, 1.0 - 0.5 * (dx * dx + dy * dy)) : ramp(kGreys, 0.3);
    }));
    out.push_back(
        indexed("grll", [](int x, int y) { return (y % 4 < 2) ? ramp(kDark, 0.05) : ramp(kGreys, 0.5 + 0.01 * x); }));
    out.push_back(indexed("cock", [](int x, int y) { return ramp(kDark, 0.3 + 0.4 * noise(x / 4, y / 4, 11)); }));
    out.push_back(indexed("undr", [](int x, int y) { return ramp(kDark, 0.05 + 0.05 * noise(x, y, 12)); }));
    // The images above hold bare indices, so the palette travels in the same list.
    out.push_back({"!pal", shapePalette(0x24, carArtPalette()), {}});
    return out;
}

// Filled during static initialization from the first kOwnArtRows rows of the tag table, so a
// static initializer in another source file can't count on finding it filled.
const std::vector<std::string> kDemoCarTags = [] {
    std::vector<std::string> tags;
    for (int row = 0; row < kOwnArtRows; ++row)
        tags.emplace_back(Cars_gTagTable[row]);
    return tags;
}();

bool writeDemoCarArt(const std::string &folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that already exists is no error. Any failure here or below ends the run at once and
    // leaves the files written so far.
    if (error)
        return false;
    // Rows 0..16 "<tag>a.qfs"; the traffic, the extra cars and the movable
    // track objects "<tag>.qfs".
    for (int row = 0; row < kCarArtRows; ++row) {
        const std::string path = folder + "/" + Cars_gTagTable[row] + (row < kOwnArtRows ? "a.qfs" : ".qfs");
        // The row doubles as the style, so neighbouring rows get different seams and stripes.
        const Bytes bytes = writeShapeFilePacked(carArtEntries(row), 0x10);
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose comes first in the condition so that the file is closed even after a short write.
        // Its result matters too, since buffered bytes may only reach the disk at this point.
        if (std::fclose(f) != 0 || !ok)
            return false;
    }
    return true;
}

}  // namespace writers
