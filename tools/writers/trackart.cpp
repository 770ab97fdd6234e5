/*
 * Draws each track texture as a function from a pixel to a palette index. shape() has paint() run
 * such a function over the whole raster, and the functions pick their colours with shade(), which
 * maps a brightness of 0..1 onto a Ramp, with grain from lattice() and fbm(). trackPalette()
 * expands the same ramps into colours, so indexes and colours stay in step. trackArt() gathers the
 * shapes in the order of the TrackArt enum, flips them if asked and adds the palette last. Nothing
 * is random or kept between calls: equal arguments give equal art.
 */
#include "tools/writers/trackart.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace writers {

namespace {

constexpr int kSide = 64;
// No ramp may reach this index, so kBlue has 15 entries and ends at 254.
constexpr uint8_t kKey = 255;

// Colour ramps of the palette: count entries from one colour to another.
struct Ramp {
    int base, count;
    // Colours without alpha, which mix() adds: from lands on index base, to on base + count - 1.
    uint32_t from, to;
};
// The ramps lie end to end over 0..254. Changing a count means moving every base after it, or two
// ramps would share indexes.
constexpr Ramp kGrey{0, 48, 0x161618, 0xEBEBEB};
constexpr Ramp kGreen{48, 48, 0x1C3412, 0x96C85A};
constexpr Ramp kTan{96, 32, 0x3C2D1E, 0xD7BE8C};
constexpr Ramp kRed{128, 32, 0x3C0808, 0xFA463C};
constexpr Ramp kHaze{160, 32, 0x28374F, 0xBECDE1};
constexpr Ramp kFoliage{192, 32, 0x0C1E0C, 0x467832};
constexpr Ramp kYellow{224, 16, 0x785000, 0xFFDC3C};
constexpr Ramp kBlue{240, 15, 0x0A1E5A, 0x5A8CE6};

uint8_t shade(const Ramp &r, double t) {
    const int i = int(std::lround(std::clamp(t, 0.0, 1.0) * (r.count - 1)));
    return uint8_t(r.base + i);
}

uint32_t mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        // Held as doubles so that a channel that falls from a to b gives a negative difference
        // instead of wrapping round as unsigned.
        const double ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Deterministic lattice noise that wraps with the given period, so that
// textures repeat without seams.
double lattice(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so the hash is the same on every platform. The hash
    // itself does not repeat; callers wrap x and y where a texture must.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double smoothNoise(double x, double y, int period, uint32_t seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // Smoothstep weights: their slope is zero at both ends of a cell, so no creases show along the
    // lattice lines.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        // % keeps the sign of a negative number, hence the added period: with period 4, -1 becomes
        // 3 and 4 becomes 0.
        return lattice(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Octaves of noise over a square texture of side pixels, 0..1.
double fbm(int px, int py, int side, uint32_t seed, int octaves = 4) {
    double sum = 0, weight = 0.5, total = 0;
    for (int o = 0, cells = 4; o < octaves; ++o, cells *= 2) {
        // The period equals the cell count, so each octave closes at the texture's edge. With side
        // 64 the first octave has 4 cells of 16 pixels, and px 64 would fall on lattice column 4,
        // which is column 0 again.
        sum += weight * smoothNoise(px * double(cells) / side, py * double(cells) / side, cells, seed + o);
        total += weight;
        weight *= 0.5;
    }
    // Four octaves weigh 0.9375 together; dividing brings the sum back to the full 0..1 whatever
    // the octave count.
    return sum / total;
}

using Pixels = std::vector<uint32_t>;
using PixelFn = std::function<uint8_t(int x, int y)>;

// One element per pixel, row by row from the top; mirroredShape() relies on this layout.
Pixels paint(int width, int height, const PixelFn &fn) {
    Pixels p(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[size_t(y) * width + x] = fn(x, y);
    return p;
}

// Brightness stays within 0.2..0.38. The road, line and start textures share seed 11, so their
// grain matches where they meet.
uint8_t asphalt(int x, int y, uint32_t seed) {
    const double t = 0.2 + 0.12 * fbm(x, y, kSide, seed) + 0.06 * lattice(x, y, seed + 99);
    return shade(kGrey, t);
}

uint8_t white(int x, int y) { return shade(kGrey, 0.88 + 0.08 * lattice(x, y, 7)); }

// A dashed line in columns from..to: painted in the upper half of the
// texture, so dashes and gaps are a slice long each over two slices.
bool dash(int x, int y, int from, int to) { return x >= from && x <= to && y < kSide / 2; }

// The 3 x 5 pixel glyphs of the boards and the gantry.
const char *glyph(char c) {
    // Three characters per row, top row first: '1' reads 010, 110, 010, 010, 111. A character
    // without a case here is drawn blank.
    switch (c) {
    case '0': return "111101101101111";
    case '1': return "010110010010111";
    case '5': return "111100111001111";
    case 'A': return "010101111101101";
    case 'E': return "111100110100111";
    case 'R': return "110101110101101";
    case 'T': return "111010010010010";
    case 'V': return "101101101101010";
    case 'X': return "101101010101101";
    default: return "000000000000000";
    }
}

// True where text, in glyphs of scale pixels, covers (x, y) when its top
// left corner is at (left, top).
bool textAt(const std::string &text, int scale, int left, int top, int x, int y) {
    const int gx = (x - left) / scale, gy = (y - top) / scale;
    // Division truncates towards zero, so a pixel just left of or above the text would also give
    // cell 0; x and y must be compared themselves.
    if (x < left || y < top || gy >= 5)
        return false;
    // A glyph takes four cells across, the last an empty gap. At scale 4, x - left = 21 is cell 5:
    // glyph 1, column 1.
    const int index = gx / 4, column = gx % 4;
    if (index >= int(text.size()) || column == 3)
        return false;
    return glyph(text[index])[gy * 3 + column] == '1';
}

ShapeEntrySpec shape(const char *name, int width, int height, const PixelFn &fn) {
    return {name, shapeImage(0x7B, uint16_t(width), uint16_t(height), paint(width, height, fn)), {}};
}

ShapeEntrySpec board(const char *name, const std::string &digits) {
    return shape(name, kSide, kSide, [digits](int x, int y) -> uint8_t {
        if (x < 3 || x > 60 || y < 3 || y > 60)
            return shade(kRed, 0.75);
        if (x < 6 || x > 57 || y < 6 || y > 57)
            return shade(kGrey, 0.95);
        // The gap after the last digit is left out to centre the number: "150" is 44 pixels wide
        // and starts at x = 10, "50" is 28 wide and starts at 18.
        const int width = int(digits.size()) * 4 * 4 - 4;
        return textAt(digits, 4, (kSide - width) / 2, 22, x, y) ? shade(kGrey, 0.05) : shade(kGrey, 0.95);
    });
}

// The panorama behind the track: far blue-grey mountains and nearer green
// hills with a tree line, 1024 pixels round, cut into eight strips.
std::vector<ShapeEntrySpec> horizon(uint32_t seed) {
    constexpr int kWidth = 1024, kHeight = 32, kStrips = 8;
    // Sharp-crested mountains far off, rounded hills nearer.
    auto mountains = [](int x, uint32_t s) {
        const double n = fbm(x, 0, kWidth, s, 5);
        // Folding the noise about 0.5 turns its smooth crossings into sharp crests. Heights stay
        // within 9..29, below the strip's 32 rows, and both noises close after 1024 pixels, so the
        // last strip meets the first.
        return 9 + 20 * (1 - std::abs(2 * n - 1)) * (0.5 + 0.5 * smoothNoise(x * 5.0 / kWidth, 0, 5, s + 50));
    };
    auto hills = [](int x, uint32_t s) { return 4 + 10 * fbm(x, 0, kWidth, s, 3); };
    std::vector<ShapeEntrySpec> strips;
    for (int strip = 0; strip < kStrips; ++strip) {
        const std::string name = "hz0" + std::to_string(strip);
        const int offset = strip * (kWidth / kStrips);
        strips.push_back(shape(name.c_str(), kWidth / kStrips, kHeight, [&, offset](int x, int y) -> uint8_t {
            const int px = offset + x;
            const double far = mountains(px, seed), near = hills(px, seed + 17);
            // Halving px makes each treetop two pixels wide.
            const double trees = near + 2.5 * lattice(px / 2, 0, seed + 3);
            const double up = kHeight - y;  // height above the strip's bottom
            // The nearer layer is tested first, so hills and trees cover the mountains.
            if (up <= trees)
                return shade(kFoliage, 0.25 + 0.4 * (up / std::max(1.0, trees)) + 0.1 * lattice(px, y, seed));
            if (up <= far)
                return shade(kHaze, 0.25 + 0.45 * (up / far) + 0.05 * lattice(px, y, seed + 1));
            return kKey;
        }));
    }
    return strips;
}

ShapeEntrySpec mirroredShape(const ShapeEntrySpec &entry) {
    ShapeEntrySpec out = entry;
    const int w = entry.shape.width, h = entry.shape.height;
    // Reads from entry and writes to the copy, so no pixel is overwritten before it is read.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.shape.body[size_t(y) * w + x] = entry.shape.body[size_t(y) * w + (w - 1 - x)];
    return out;
}

}  // namespace

std::vector<uint32_t> trackPalette() {
    std::vector<uint32_t> colours(256, 0xFF000000u);
    for (const Ramp &r : {kGrey, kGreen, kTan, kRed, kHaze, kFoliage, kYellow, kBlue})
        for (int i = 0; i < r.count; ++i)
            colours[r.base + i] = mix(r.from, r.to, r.count > 1 ? double(i) / (r.count - 1) : 0);
    // Transparency hangs on the index, not on this colour, whose alpha is full.
    colours[kKey] = 0xFFFF00FFu;
    return colours;
}

std::vector<ShapeEntrySpec> trackArt(uint32_t seed, bool mirrored) {
    std::vector<ShapeEntrySpec> art = horizon(seed);
    const auto square = [&](const char *name, const PixelFn &fn) { art.push_back(shape(name, kSide, kSide, fn)); };
    square("asph", [](int x, int y) { return asphalt(x, y, 11); });
    square("lndl", [](int x, int y) { return dash(x, y, 0, 1) ? white(x, y) : asphalt(x, y, 11); });
    square("lned", [](int x, int y) { return x <= 2 ? white(x, y) : asphalt(x, y, 11); });
    square("lnde", [](int x, int y) { return dash(x, y, 0, 1) || x >= 61 ? white(x, y) : asphalt(x, y, 11); });
    square("shld", [](int x, int y) {
        return lattice(x, y, 5) > 0.93 ? shade(kTan, 0.3 + 0.3 * lattice(x, y, 6)) : asphalt(x, y, 12);
    });
    square("kerb", [](int x, int y) {
        // The outer four columns on each side are darker. Bands are 16 rows high, two of each
        // colour, so the pattern repeats evenly.
        const double light = 0.75 + 0.15 * fbm(x, y, kSide, 21, 2) + (x < 4 || x > 59 ? -0.2 : 0);
        return (y / 16) % 2 ? shade(kGrey, light + 0.1) : shade(kRed, light);
    });
    square("gras", [](int x, int y) {
        const double stripe = (y / 32) % 2 ? 0.08 : 0;
        return shade(kGreen, 0.35 + stripe + 0.25 * fbm(x, y, kSide, 31) + 0.08 * lattice(x, y, 32));
    });
    square("grvl",
           [](int x, int y) { return shade(kTan, 0.35 + 0.25 * fbm(x, y, kSide, 41, 2) + 0.3 * lattice(x, y, 42)); });
    square("armc", [](int x, int y) -> uint8_t {
        const bool post = x % 32 < 4;
        if (y >= 10 && y < 38) {
            const bool groove = y == 18 || y == 19 || y == 28 || y == 29;
            return shade(kGrey, (groove ? 0.55 : 0.75) + 0.08 * fbm(x, y, kSide, 51, 2));
        }
        if (post && y >= 38)
            return shade(kGrey, 0.35 + 0.1 * lattice(x, y, 52));
        return kKey;
    });
    square("tyre", [](int x, int y) -> uint8_t {
        // Stacked tyres seen side on: rubber rings round dark holes, every
        // third stack painted.
        const int column = x / 16, cx = x % 16 - 8, cy = y % 16 - 8;
        const double r = std::sqrt(double(cx * cx + cy * cy));
        if (r < 3 || r >= 7.5)
            return shade(kGrey, 0.03);
        // Of the four columns, 0 and 3 are painted, and there only the tyres in rows 0 and 2.
        const bool painted = column % 3 == 0 && (y / 16) % 2 == 0;
        const double light = 0.25 - 0.03 * std::abs(r - 5.2) + 0.05 * (cy < 0);
        return painted ? shade(kRed, 0.5 + light) : shade(kGrey, light + 0.04 * lattice(x, y, 61));
    });
    const auto wall = [](int x, int y) {
        const bool joint = x % 32 == 0 || y % 32 == 0;
        return shade(kGrey, (joint ? 0.38 : 0.55) + 0.1 * fbm(x, y, kSide, 71) - (y > 48 ? 0.08 : 0));
    };
    square("wall", wall);
    square("roof", [](int x, int y) {
        const bool lamp = x >= 28 && x < 36 && y % 32 < 12;
        return lamp ? shade(kYellow, 0.95) : shade(kGrey, 0.25 + 0.08 * fbm(x, y, kSide, 81));
    });
    // Chaser lamps along the tunnel wall: the lit lamp moves on each frame.
    for (int frame = 0; frame < 2; ++frame) {
        const std::string name = "lit" + std::to_string(frame);
        art.push_back(shape(name.c_str(), kSide, kSide, [wall, frame](int x, int y) -> uint8_t {
            if (y >= 8 && y < 14) {
                const int lamp = x / 16;
                // Frame 0 lights lamps 0 and 2, frame 1 lamps 1 and 3; an even number of lamps
                // keeps the alternation going across repeats.
                if (x % 16 >= 3 && x % 16 < 13)
                    return (lamp + frame) % 2 ? shade(kYellow, 0.3) : shade(kYellow, 1.0);
            }
            return wall(x, y);
        }));
    }
    square("strt", [](int x, int y) {
        if (y >= 24 && y < 40)
            return ((x / 8) + ((y - 24) / 8)) % 2 ? shade(kGrey, 0.02) : white(x, y);
        return asphalt(x, y, 11);
    });
    square("tree", [](int x, int y) -> uint8_t {
        const double dx = (x - 32) / 26.0, dy = (y - 26) / 24.0;
        // Noise pulls the crown's outline in to between 0.75 and 1 of the ellipse, for a ragged
        // edge.
        const double edge = 1.0 - 0.25 * fbm(x, y, kSide, 91, 3);
        if (dx * dx + dy * dy < edge * edge)
            return shade(kFoliage, 0.3 + 0.5 * (1 - dy) / 2 + 0.25 * fbm(x, y, kSide, 92, 3));
        // Tested after the crown, so the trunk shows only where no leaves cover it.
        if (y >= 44 && std::abs(x - 32) < 3)
            return shade(kTan, 0.15 + 0.1 * lattice(x, y, 93));
        return kKey;
    });
    art.push_back(board("b150", "150"));
    art.push_back(board("b100", "100"));
    art.push_back(board("b050", "50"));
    square("gant", [](int x, int y) {
        if (y < 4 || y > 59)
            return shade(kGrey, 0.9);
        return textAt("TARVEX", 2, 8, 27, x, y) ? shade(kGrey, 0.97)
                                                : shade(kBlue, 0.35 + 0.1 * fbm(x, y, kSide, 101, 2));
    });
    square("stnd", [](int x, int y) -> uint8_t {
        // Rows of seats with spectators, a walkway every fourth row.
        const int row = y / 8;
        if (row % 4 == 3)
            return shade(kGrey, 0.6);
        // One value per block of 2 x 3 pixels, so a spectator has a single colour: above 0.8 red,
        // above 0.55 yellow, otherwise an empty seat.
        const double crowd = lattice(x / 2, y / 3, 111);
        if (crowd > 0.55)
            return crowd > 0.8 ? shade(kRed, 0.4 + crowd * 0.5) : shade(kYellow, crowd);
        return y % 8 < 2 ? shade(kGrey, 0.3) : shade(kBlue, 0.5);
    });
    // Flips each shape within its own width and keeps the order, so the indexes hold. It runs
    // before the palette is added, whose entries must not be reversed.
    if (mirrored)
        std::transform(art.begin(), art.end(), art.begin(), mirroredShape);
    art.push_back({"!pal", shapePalette(0x2A, trackPalette()), {}});
    // Catches a shape added or dropped without its enum entry, but not two that swapped places;
    // the order of the calls above must follow TrackArt.
    if (art.size() != kArtCount)
        throw std::logic_error("track art: shapes out of step with their indexes");
    return art;
}

}  // namespace writers
