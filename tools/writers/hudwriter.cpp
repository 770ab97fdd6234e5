/*
 * Draws the art of the race HUD pixel by pixel, records the panels that show it and writes the
 * in-race texts. hudRaceArtEntries rasterises the faces, paints glyphs, pages and icons on a
 * Canvas and turns each into a 5-6-5 shape for its caller to store. hudArchive records plates and
 * sprites through PanelWriter, and writeDemoHud saves that archive with six text files. Pages and
 * panels share the source rectangles and the layout tables, so a rectangle moved for one moves for
 * the other. The language number 0..5 picks the wrong-way text, the time format, the page name and
 * the text file alike.
 */
#include "tools/writers/hudwriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

#include "display/display.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/packwriter.h"

namespace writers {

// Gear, speed, lap time, lap label, position, time label, lap counter: the
// rev bar and its gear and speed at the top left, the position at the top's
// middle, laps and lap time at the top right over the mirror (all in the
// upper half, which is player 0's in split screen).
const std::vector<int32_t> kHudLayout0 = {12, 6, 120, 34, 616, 8, 445, 15, 324, 8, 540, 15, 472, 8};
// Best-lap label and time below the map window (in the lower half).
const std::vector<int32_t> kHudLayout2 = {530, 458, 598, 458};
// The name of the car ahead, over the map window.
const std::vector<int32_t> kHudLayout3 = {586, 302};

// Indexed by language number, in the same order as the wrong-way texts, the cases of
// drawSeparators and the rows of demoInRaceTexts; a reordering here has to be made in all of them.
const char *const kTextsimNames[6] = {"textsim.eng", "textsim.ger", "textsim.fre",
                                      "textsim.spa", "textsim.ita", "textsim.swe"};

namespace {

// Pixels of this value stand for transparent in the shapes made by shape565.
constexpr uint16_t kKey565 = 0x07C0;
constexpr const char *kBold = "DejaVuSans-Bold.ttf";
constexpr const char *kCondensedBold = "DejaVuSansCondensed-Bold.ttf";
constexpr int32_t kGlyphPixels = 9;

// Art of the HUD page that only the panels show: the wrong-way sign, the
// separators of the lap time (in the two gaps its format leaves between
// the digits) and the slash of the lap counter and position.
constexpr HudRect kWrongWaySign = {101, 95, 155, 32};
// Both gaps lie in this one rectangle, 34 wide, so a single sprite places both separators. With
// the lap time at x 616 it is shown from 616 - 46 = 570.
constexpr HudRect kTimeSeparators = {170, 21, 34, 26};
constexpr HudRect kSlash = {206, 21, 9, 26};
// Where those gaps are, left of an element's x.
constexpr int32_t kTimeGapsLeft = 46;
// Equal to the slash's width, so the slash ends just where the lap counter's x begins: 472 - 9 =
// 463, plus 9 is 472 again. The position's slash is drawn at 324 - 21 = 303 and leaves 12 pixels
// free.
constexpr int32_t kSlashGap = 9;
constexpr int32_t kPositionSlashGap = 21;

// --- drawing ---------------------------------------------------------------

uint32_t argb(int a, int r, int g, int b) {
    // Out-of-range channels are clamped, so that they cannot spill into the neighbouring channel's
    // bits.
    auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// A picture of 0xAARRGGBB pixels (0 transparent) with straight alpha.
struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}

    // Blends one pixel over what is there. All the other drawing ends here, so this one bounds
    // check clips every shape to the canvas and callers may pass coordinates outside it.
    void over(int x, int y, uint32_t c, int coverage = 255) {
        if (x < 0 || y < 0 || x >= w || y >= h || coverage <= 0)
            return;
        uint32_t &d = px[size_t(y) * w + x];
        const double sa = ((c >> 24) & 255) / 255.0 * coverage / 255.0, da = ((d >> 24) & 255) / 255.0;
        // White at coverage 51 has sa 0.2. Over opaque black the result is opaque with channels
        // 51; over an empty pixel it has alpha 51 and stays pure white, because the sum is divided
        // by oa. Without that division edges on an empty canvas would turn dark.
        const double oa = sa + da * (1 - sa);
        if (oa <= 0)
            return;
        int out[3];
        for (int k = 0; k < 3; ++k) {
            const int shift = 16 - 8 * k;
            const double sc = (c >> shift) & 255, dc = (d >> shift) & 255;
            out[k] = int(std::lround((sc * sa + dc * da * (1 - sa)) / oa));
        }
        d = argb(int(std::lround(oa * 255)), out[0], out[1], out[2]);
    }
    // The right and bottom bounds are exclusive, so x0 = x1 draws nothing and adjoining rectangles
    // may share a bound.
    void fill(int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                over(x, y, c);
    }
    void frame(int x0, int y0, int x1, int y1, int t, uint32_t c) {
        fill(x0, y0, x1, y0 + t, c);
        fill(x0, y1 - t, x1, y1, c);
        // The side bars leave out the rows already covered by the top and bottom bars, so a
        // translucent colour is not blended twice in the corners.
        fill(x0, y0 + t, x0 + t, y1 - t, c);
        fill(x1 - t, y0 + t, x1, y1 - t, c);
    }
    // A disc with its colour by the distance from the centre (0..1).
    void disc(double cx, double cy, double r, const std::function<uint32_t(double)> &colour) {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
                // Measured from the pixel's centre and divided by the radius, so colour functions
                // can give their rings as fractions, whatever the disc's size.
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
                if (d <= 1.0)
                    over(x, y, colour(d));
            }
    }
    // A filled polygon, sampled at pixel centres.
    void polygon(const std::vector<std::pair<double, double>> &p, uint32_t c) {
        double x0 = w, y0 = h, x1 = 0, y1 = 0;
        for (const auto &[vx, vy] : p) {
            x0 = std::min(x0, vx), y0 = std::min(y0, vy);
            x1 = std::max(x1, vx), y1 = std::max(y1, vy);
        }
        for (int y = std::max(0, int(y0)); y < std::min(h, int(y1) + 1); ++y)
            for (int x = std::max(0, int(x0)); x < std::min(w, int(x1) + 1); ++x) {
                const double px0 = x + 0.5, py0 = y + 0.5;
                bool inside = false;
                // Even-odd rule: each edge crossed to the right of the pixel's centre flips
                // inside, which also handles concave shapes such as the chevrons. A horizontal
                // edge fails the first test, so the division is never by zero. The triangle (4,2),
                // (13,8), (4,14) has its right edge at 12.25 for y 8.5, so row 8 fills pixels 4 to
                // 11.
                for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
                    if ((p[i].second > py0) != (p[j].second > py0) &&
                        px0 <
                            (p[j].first - p[i].first) * (py0 - p[i].second) / (p[j].second - p[i].second) + p[i].first)
                        inside = !inside;
                if (inside)
                    over(x, y, c);
            }
    }
    // Another canvas's pixels at (x, y).
    void paste(const Canvas &c, int x, int y) {
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i)
                if (c.px[size_t(j) * c.w + i])
                    over(x + i, y + j, c.px[size_t(j) * c.w + i]);
    }
};

// A rasterised face by its glyphs' codes.
struct Face {
    FontSpec spec;
    // The pointers lead into this Face's own spec.glyphs. Fill a Face in place and pass it by
    // reference: a copy's map would still point into the original, and a change to spec.glyphs can
    // leave the pointers dangling.
    std::map<uint16_t, const FontGlyph *> glyphs;
    const FontGlyph *find(uint16_t code) const {
        const auto it = glyphs.find(code);
        return it == glyphs.end() ? nullptr : it->second;
    }
};

// Rasterises the given codes only, so every character drawn with the face later has to be in
// codes; the drawing functions skip a missing one silently.
bool loadFace(const std::string &folder, const char *file, int wide, int high, const std::vector<uint16_t> &codes,
              Face &face, std::string &error) {
    if (!rasteriseFontScaled(folder + "/" + file, wide, high, 4, codes, face.spec, error))
        return false;
    for (const FontGlyph &g : face.spec.glyphs)
        face.glyphs[g.code] = &g;
    return true;
}

// Latin-1 bytes equal their Unicode code points, so no table is needed. The loop goes through
// unsigned char because a signed char would turn 0xC5 into 0xFFC5.
std::vector<uint16_t> latin1Of(const std::string &text) {
    std::vector<uint16_t> codes;
    for (unsigned char c : text)
        codes.push_back(c);
    return codes;
}

// Sums the advances and skips characters without a glyph, just as drawText does, so the two agree
// on where a text ends. The outline's extra pixel on each side is not counted.
int textWidth(const Face &face, const std::string &text) {
    int width = 0;
    for (unsigned char c : text)
        if (const FontGlyph *g = face.find(c))
            width += g->advance;
    return width;
}

// The face's coverage runs from 0 to 15, and times 17 it reaches the 0..255 that over expects: 15
// * 17 = 255.
void drawGlyph(Canvas &canvas, const FontGlyph &g, int x, int y, uint32_t colour) {
    for (int j = 0; j < g.height; ++j)
        for (int i = 0; i < g.width; ++i)
            canvas.over(x + i, y + j, colour, g.coverage[size_t(j) * g.width + i] * 17);
}

// Text with its pen at x and the line's top at y, with a dark outline.
void drawText(Canvas &canvas, const Face &face, const std::string &text, int x, int y, uint32_t colour) {
    // All outlines are drawn before any letter. In a single pass the rim of each letter would
    // darken the edge of the letter before it.
    for (int pass = 0; pass < 2; ++pass) {
        int pen = x;
        for (unsigned char c : text) {
            const FontGlyph *g = face.find(c);
            if (!g)
                continue;
            if (pass == 0) {
                // Stamping the glyph at all nine offsets around its place grows it by one pixel on
                // every side.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        drawGlyph(canvas, *g, pen + g->xoffset + dx, y + g->yoffset + dy, argb(255, 16, 16, 16));
            } else {
                drawGlyph(canvas, *g, pen + g->xoffset, y + g->yoffset, colour);
            }
            pen += g->advance;
        }
    }
}

// One glyph's bitmap centred in a cell, outlined.
void drawCentred(Canvas &canvas, const Face &face, uint16_t code, const HudRect &cell, uint32_t colour) {
    const FontGlyph *g = face.find(code);
    if (!g)
        return;
    // Centres the bitmap itself and ignores the pen offsets and the advance. An odd remainder goes
    // to the right or bottom: a glyph 11 wide in a cell of 16 has 2 pixels on its left and 3 on
    // its right. The outline needs one more pixel on each side, so a glyph should be at least two
    // smaller than its cell.
    const int x = cell.x + (cell.width - g->width) / 2, y = cell.y + (cell.height - g->height) / 2;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            drawGlyph(canvas, *g, x + dx, y + dy, argb(255, 12, 12, 12));
    drawGlyph(canvas, *g, x, y, colour);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue and drops alpha. The grey 190 becomes 23,
// 47, 23, which packs to 0xBDF7.
uint16_t to565(uint32_t c) { return uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F)); }

// A 5-6-5 shape: half cover or more opaque, the rest the key green (which
// no opaque pixel takes).
ShapeBlock shape565(const Canvas &c) {
    std::vector<uint32_t> out;
    for (uint32_t p : c.px) {
        uint16_t v = (p >> 24) >= 0x80 ? to565(p) : kKey565;
        // An opaque pixel that happens to round to the key, such as pure green 248, would become a
        // hole. Flipping the lowest green bit gives 0x07E0, a difference of one step in green.
        if ((p >> 24) >= 0x80 && v == kKey565)
            v ^= 0x20;
        out.push_back(v);
    }
    return shapeImage(kShape565, uint16_t(c.w), uint16_t(c.h), out);
}

// --- the glyph font ----------------------------------------------------------

// The game code's character for the outline font: the quote mark and the
// inverted marks sit at other codes of the game's set.
uint16_t unicodeOf(uint16_t code) {
    // Only the outline is looked up by the Unicode value; the shape keeps the game's code in its
    // name, so code 145 draws U+2018 but is stored as "f145".
    switch (code) {
    case 145: return 0x2018;
    case 168: return 0xBF;
    case 173: return 0xA1;
    default: return code;
    }
}

// A glyph shape: white on the key green with a dark rim, its metrics in
// the header (centre x + x position = the advance).
ShapeEntrySpec glyphShape(uint16_t code, const FontGlyph *g) {
    char name[8];
    std::snprintf(name, sizeof name, "f%03d", code);
    // Covers both a face without the glyph and a glyph without pixels, such as the space. A
    // missing glyph still moves the pen by 3.
    if (!g || g->width == 0 || g->height == 0) {
        // The blank: one clear pixel that moves the pen.
        Canvas blank(1, 1);
        ShapeEntrySpec e{name, shape565(blank), {}};
        e.shape.xcentre = int16_t(g ? g->advance : 3);
        return e;
    }
    // One pixel more on each side, for the rim.
    const int w = g->width + 2, h = g->height + 2;
    Canvas c(w, h);
    // Zero outside the bitmap, so the rim's pixels and the neighbour search below need no bounds
    // checks of their own.
    auto cover = [&](int x, int y) {
        return x < 0 || y < 0 || x >= g->width || y >= g->height ? 0 : int(g->coverage[size_t(y) * g->width + x]);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The canvas starts one pixel up and left of the bitmap, hence the -1.
            const int v = cover(x - 1, y - 1);
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    near = near || cover(x - 1 + dx, y - 1 + dy) >= 7;
            // The shape has no partial alpha, so the 0..15 coverage is cut into opaque levels: 9
            // and up white, 5 to 8 grey, and below that dark if the pixel or a neighbour reaches
            // 7. A pixel of 4 beside one of 12 thus joins the rim, while one with faint neighbours
            // only stays clear.
            if (v >= 9)
                c.over(x, y, argb(255, 255, 255, 255));
            else if (v >= 5)
                c.over(x, y, argb(255, 190, 190, 190));
            else if (near)
                c.over(x, y, argb(255, 8, 8, 8));
        }
    ShapeEntrySpec e{name, shape565(c), {}};
    // The rim moves the picture one pixel left and up, so the position is the offset less one and
    // the centre makes up for it. With advance 8 and xoffset 1 the position is 0 and the centre 8;
    // with xoffset 0 they are -1 and 9. The sum is 8 both times, so the rim does not change the
    // spacing.
    e.shape.xcentre = int16_t(g->advance - (g->xoffset - 1));
    e.shape.position = shapePosition(g->xoffset - 1, g->yoffset - 1);
    return e;
}

// --- the HUD page --------------------------------------------------------------

const char *const kWrongWay[6] = {"WRONG WAY",         "FALSCHE RICHTUNG", "MAUVAIS SENS",
                                  "SENTIDO CONTRARIO", "CONTROMANO",       "FEL H\xC5LL"};

// The four faces at the sizes the page needs, with the font folder kept because the wrong-way sign
// loads its own face at varying sizes.
struct PageFaces {
    Face digits, speed, gear, small;
    std::string folder;
};

// Every digit sits centred in a cell of its own, so the digits may differ in width without
// shifting the number shown.
void drawDigits(Canvas &page, const PageFaces &f) {
    for (int d = 0; d < 10; ++d) {
        drawCentred(page, f.digits, uint16_t('0' + d), kHudDigits[d], argb(255, 255, 255, 255));
        drawCentred(page, f.speed, uint16_t('0' + d), kHudSpeedDigits[d], argb(255, 255, 255, 255));
    }
    // Gear codes: reverse, neutral, then the forward gears 1 to 6.
    const char gears[8] = {'R', 'N', '1', '2', '3', '4', '5', '6'};
    for (int g = 0; g < 8; ++g)
        drawCentred(page, f.gear, uint16_t(gears[g]), kHudGearDigits[g],
                    g == 0 ? argb(255, 255, 120, 90) : argb(255, 255, 226, 80));
}

// The lap time's separators in the language's format, and the slash.
void drawSeparators(Canvas &page, const PageFaces &f, int language) {
    const HudRect &r = kTimeSeparators;
    const uint32_t white = argb(255, 255, 255, 255), rim = argb(255, 12, 12, 12);
    // A 3x3 dot with a one-pixel rim, y counted from the rectangle's top. Gap 0 is at its left end
    // and gap 1 at its right: x 171 and x 200 for the rectangle at 170.
    auto dot = [&](int gap, int y) {
        const int x = r.x + (gap ? r.width - 4 : 1);
        page.fill(x - 1, r.y + y - 1, x + 4, r.y + y + 4, rim);
        page.fill(x, r.y + y, x + 3, r.y + y + 3, white);
    };
    // An upright mark, 2 wide and 6 high. For the double mark in gap 1, dx 0 and 3 give x 199 and
    // 202; the second rim starts at 201 and so leaves the first mark's white columns 199 and 200
    // whole.
    auto tick = [&](int gap, int dx) {
        const int x = r.x + (gap ? r.width - 5 : 0) + dx;
        page.fill(x - 1, r.y + 1, x + 3, r.y + 9, rim);
        page.fill(x, r.y + 2, x + 2, r.y + 8, white);
    };
    switch (language) {
    case 1: dot(0, 8), dot(0, 17), dot(1, 8), dot(1, 17); break;  // 0:00:00
    case 2:
    case 3:
    case 4: tick(0, 1), tick(1, 0), tick(1, 3); break;  // 0'00''00
    // The fill runs on below the second dot and makes it a comma: 0.00,00. It comes after the
    // dots, since their dark rim would otherwise cover its first row.
    case 5: dot(0, 20), dot(1, 20), page.fill(r.x + r.width - 3, r.y + 23, r.x + r.width - 1, r.y + 26, white); break;
    default: dot(0, 8), dot(0, 17), dot(1, 20); break;  // 0:00.00
    }
    drawCentred(page, f.digits, '/', kSlash, white);
}

void drawRevArt(Canvas &page, const PageFaces &f) {
    const HudRect &a = kHudRevBarSprites[0].source, &b = kHudRevBarSprites[1].source, &c = kHudRevBarSprites[2].source,
                  &d = kHudRevBarSprites[3].source;
    // A: the bar's legend under the gear dial.
    page.fill(a.x, a.y, a.x + a.width, a.y + a.height, argb(255, 30, 34, 38));
    page.frame(a.x, a.y, a.x + a.width, a.y + a.height, 1, argb(255, 120, 124, 130));
    drawText(page, f.small, "RPM", a.x + (a.width - textWidth(f.small, "RPM")) / 2, a.y + 2, argb(255, 230, 230, 230));
    drawText(page, f.small, "x1000", a.x + (a.width - textWidth(f.small, "x1000")) / 2, a.y + 13,
             argb(255, 170, 170, 170));
    // B: ticks and figures over the lower run (screen x 36..96 at 12 a step).
    const int bx = kHudRevBarSprites[1].screenX;
    for (int k = 0; k <= 5; ++k) {
        // The tick's place on the screen, less the sprite's own screen x, gives its place inside
        // the sprite: tick 5 belongs at 36 + 60 = 96. Moving the sprite on the screen therefore
        // leaves the scale where it is.
        const int x = b.x + 36 + 12 * k - bx;
        page.fill(x, b.y + 11, x + 1, b.y + 14, argb(255, 220, 220, 220));
        if (k > 0)
            drawText(page, f.small, std::string(1, char('0' + k)), x - 3, b.y + 1, argb(255, 220, 220, 220));
    }
    // C: figures over the rising run, the red zone's mark along its top.
    for (int k = 6; k <= 8; ++k)
        drawText(page, f.small, std::string(1, char('0' + k)), c.x + 4 + 24 * (k - 6), c.y + 1,
                 argb(255, 220, 220, 220));
    // Begins 4 pixels left of the figure 8, which stands at c.x + 52.
    page.fill(c.x + 48, c.y, c.x + c.width, c.y + 2, argb(255, 210, 40, 40));
    // D: the gear dial.
    page.disc(d.x + 16, d.y + 16, 15.5, [](double r) {
        return r > 0.86 ? argb(255, 150, 154, 160) : r > 0.78 ? argb(255, 20, 20, 24) : argb(0, 0, 0, 0);
    });
}

void drawLightAndMarker(Canvas &page) {
    const HudRect &l = kHudLightSprite, &m = kHudMarkerSprite;
    // White, so the vertex colour gives the light its colour; a dark rim.
    page.disc(l.x + l.width / 2.0, l.y + l.height / 2.0, l.width / 2.0 - 1, [](double r) {
        if (r > 0.88)
            return argb(255, 40, 40, 40);
        // Shades from 255 at the centre to about 200 at the rim, which gives the lamp a rounded
        // look in any tint.
        const int v = int(255 - 70 * r * r);
        return argb(255, v, v, v);
    });
    page.disc(m.x + m.width / 2.0, m.y + m.height / 2.0, m.width / 2.0,
              [](double r) { return r > 0.7 ? argb(255, 24, 24, 24) : argb(255, 255, 255, 255); });
}

// language indexes kWrongWay directly and has to be 0..5. If the face cannot be loaded, the sign
// keeps its red plate and white border without words, and no error is passed on.
void drawWrongWay(Canvas &page, const std::string &folder, int language) {
    const HudRect &s = kWrongWaySign;
    page.fill(s.x, s.y, s.x + s.width, s.y + s.height, argb(255, 190, 20, 20));
    page.frame(s.x, s.y, s.x + s.width, s.y + s.height, 2, argb(255, 255, 255, 255));
    const std::string text = kWrongWay[language];
    // The largest size at which the text fits the sign.
    for (int pixels = 22; pixels >= 8; --pixels) {
        Face face;
        std::string error;
        if (!loadFace(folder, kBold, pixels, pixels, latin1Of(text), face, error))
            return;
        const int width = textWidth(face, text);
        // Five pixels are kept free on each side, so the 155-wide sign takes text up to 145. At
        // size 8 the text is drawn whatever its width, so the loop does not end without words for
        // want of room.
        if (width > s.width - 10 && pixels > 8)
            continue;
        const int top = s.y + (s.height - face.spec.lineheight1 - face.spec.lineheight2) / 2;
        drawText(page, face, text, s.x + (s.width - width) / 2, top, argb(255, 255, 255, 255));
        return;
    }
}

// The replay symbols, each in a 16x16 cell.
using Symbol = std::function<void(Canvas &, int x, int y, uint32_t colour)>;

// The figures in this and the next functions are offsets inside the cell; only x and y place it on
// the page.
void triangle(Canvas &c, int x, int y, uint32_t colour) {
    c.polygon({{x + 4.0, y + 2.0}, {x + 13.0, y + 8.0}, {x + 4.0, y + 14.0}}, colour);
}
void bars(Canvas &c, int x, int y, uint32_t colour) {
    c.fill(x + 4, y + 3, x + 7, y + 13, colour);
    c.fill(x + 9, y + 3, x + 12, y + 13, colour);
}
// Leave: the eject mark, a triangle over a bar.
void eject(Canvas &c, int x, int y, uint32_t colour) {
    c.polygon({{x + 8.0, y + 2.0}, {x + 14.0, y + 9.0}, {x + 2.0, y + 9.0}}, colour);
    c.fill(x + 2, y + 11, x + 14, y + 14, colour);
}
void chevrons(Canvas &c, int x, int y, int count, uint32_t colour) {
    // Each chevron starts 3.5 right of the one before and its arms are 2.5 wide, which leaves a
    // gap of one pixel between them in every row.
    for (int k = 0; k < count; ++k) {
        const double left = x + 1.0 + k * 3.5;
        c.polygon({{left, y + 3.0},
                   {left + 2.5, y + 3.0},
                   {left + 6.0, y + 8.0},
                   {left + 2.5, y + 13.0},
                   {left, y + 13.0},
                   {left + 3.5, y + 8.0}},
                  colour);
    }
}

void drawReplayArt(Canvas &page, const PageFaces &f) {
    const uint32_t bright = argb(255, 255, 236, 120), dim = argb(255, 150, 150, 150);
    const HudRect &back = kHudReplaySprite[0].source;
    page.fill(back.x, back.y, back.x + back.width, back.y + back.height, argb(255, 24, 30, 38));
    page.frame(back.x, back.y, back.x + back.width, back.y + back.height, 2, argb(255, 110, 120, 130));
    // The progress track under the marker (screen y 471..473, x 251..393).
    const int trackX = 251 - kHudReplaySprite[0].screenX, trackY = 471 - kHudReplaySprite[0].screenY;
    page.fill(back.x + trackX, back.y + trackY, back.x + trackX + 142, back.y + trackY + 2, argb(255, 70, 80, 90));
    for (int k = 1; k <= 4; ++k) {
        const HudRect &r = kHudReplaySprite[k].source;
        // Sprites 2 and 4 are the pressed forms: a filled inside and an orange frame in place of
        // the plain bright one.
        const bool pressed = k == 2 || k == 4;
        if (pressed)
            page.fill(r.x + 2, r.y + 2, r.x + r.width - 2, r.y + r.height - 2, argb(255, 120, 70, 10));
        page.frame(r.x, r.y, r.x + r.width, r.y + r.height, 2, pressed ? argb(255, 255, 150, 30) : bright);
    }
    auto at = [](int sprite) { return kHudReplaySprite[sprite].source; };
    triangle(page, at(5).x, at(5).y, bright);
    eject(page, at(6).x, at(6).y, bright);
    bars(page, at(8).x, at(8).y, dim);
    bars(page, at(9).x, at(9).y, bright);
    // Speeds 0..3: one to four chevrons, unselected then selected.
    const int unselected[4] = {12, 10, 14, 16}, selected[4] = {13, 11, 15, 17};
    for (int s = 0; s < 4; ++s) {
        chevrons(page, at(unselected[s]).x, at(unselected[s]).y, s + 1, dim);
        chevrons(page, at(selected[s]).x, at(selected[s]).y, s + 1, bright);
    }
    // The digits 1 to 9 take sprites 18..26 dim and 27..35 bright, which leaves 36 for the marker
    // below.
    for (int n = 0; n < 9; ++n) {
        const HudRect cell = at(18 + n), lit = at(27 + n);
        drawCentred(page, f.small, uint16_t('1' + n), cell, dim);
        drawCentred(page, f.small, uint16_t('1' + n), lit, bright);
    }
    const HudRect &marker = at(36);
    page.fill(marker.x, marker.y, marker.x + marker.width, marker.y + marker.height, argb(255, 255, 255, 255));
}

// Paints one language's whole page. Only the separators and the wrong-way sign depend on the
// language; the rest is repeated on each page, so a page is complete by itself.
ShapeEntrySpec hudPage(const PageFaces &faces, int language) {
    Canvas page(kHudPageSide, kHudPageSide);
    drawDigits(page, faces);
    drawSeparators(page, faces, language);
    drawRevArt(page, faces);
    drawLightAndMarker(page);
    drawWrongWay(page, faces.folder, language);
    drawReplayArt(page, faces);
    char name[8];
    std::snprintf(name, sizeof name, "tpg%d", language);
    return {name, shape565(page), {}};
}

// Record 5: a chequered flag; record 7: a cup for the position.
ShapeEntrySpec flagShape() {
    Canvas c(20, 16);
    // The pole takes columns 0 and 1. The cloth beside it has squares of 3 pixels, light where
    // column and row number add up to an even sum, so the square at the top of the pole is light.
    c.fill(0, 0, 2, 16, argb(255, 90, 90, 90));
    for (int y = 1; y < 11; ++y)
        for (int x = 2; x < 20; ++x)
            c.over(x, y, ((x - 2) / 3 + (y - 1) / 3) % 2 ? argb(255, 20, 20, 20) : argb(255, 245, 245, 245));
    return {"hd5a", shape565(c), {}};
}

ShapeEntrySpec cupShape() {
    Canvas c(16, 16);
    const uint32_t gold = argb(255, 240, 190, 40), dark = argb(255, 150, 110, 20);
    c.polygon({{2, 1}, {14, 1}, {12, 8}, {9, 10}, {7, 10}, {4, 8}}, gold);
    c.fill(7, 10, 9, 13, dark);
    c.fill(4, 13, 12, 15, gold);
    // The one-pixel frames at both sides are the cup's handles.
    c.frame(0, 2, 3, 6, 1, gold);
    c.frame(13, 2, 16, 6, 1, gold);
    return {"hud7", shape565(c), {}};
}

ShapeEntrySpec layoutShape(const char *name, const std::vector<int32_t> &values) {
    // The picture is blank and only carries the entry; the coordinates travel in the rectangle
    // attached to it.
    Canvas c(4, 4);
    ShapeEntrySpec e{name, shape565(c), {shapeRectangle(values)}};
    return e;
}

// --- panels ------------------------------------------------------------------

constexpr uint32_t kPlate = 0x9A0A0E12;
// Colours are 0xAARRGGBB: the plate is translucent with alpha 0x9A, this edge opaque.
constexpr uint32_t kEdge = 0xFF8A96A0;
constexpr uint32_t kShine = 0x5A6E7C8A;

void plate(PanelWriter &p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    p.flatQuad(x0, y0, x1, y1, kPlate);
    // The corners go top-left, top-right, bottom-right, bottom-left, so the shine is on the upper
    // edge and fades out a third of the way down. It is recorded after the plate, to lie on top of
    // it.
    const uint32_t glow[4] = {kShine, kShine, 0x00000000, 0x00000000};
    p.shadedQuad(x0, y0, x1, y0 + (y1 - y0) / 3, glow);
    // The quads' far bounds are exclusive, so the edge is put at y1 - 1 and ends at x1 - 1 to stay
    // on the plate.
    p.line(int16_t(x0), int16_t(y1 - 1), int16_t(x1 - 1), int16_t(y1 - 1), kEdge);
}

// A player's panel: dy moves its upper half, bestDy the best-lap strip.
Bytes playerPanel(int wrongWay, int32_t dy, int32_t bestDy, int32_t signY) {
    PanelWriter p;
    plate(p, 0, dy, 182, dy + 62);
    // Value 0 is the full panel without the sign, 1 the sign with only the gear and best-lap
    // plates, and 2 the full panel with the sign.
    if (wrongWay != 1) {
        const auto &v = kHudLayout0;
        plate(p, 268, dy + 2, 346, dy + 38);
        p.sprite(272, dy + 12, 16, 16, 0, 0, 7);
        // The lap label's room reaches 40 pixels left of its end.
        plate(p, 376, dy, 640, dy + 38);
        // The size has to match flagShape's 20x16 canvas, as the 16x16 sprite above has to match
        // cupShape's.
        p.tintedSprite(380, dy + 11, 20, 16, 0, 0, 5, 0xFFFFFFFF);
        const HudRect &t = kTimeSeparators, &s = kSlash;
        // Placed from the layout tables and not by fixed numbers, so the separators and slashes
        // follow when an element's x or y in kHudLayout0 is changed.
        p.sprite(v[4] - kTimeGapsLeft, dy + v[5], t.width, t.height, t.x, t.y, kHudPageRecord);
        p.sprite(v[12] - kSlashGap, dy + v[13], s.width, s.height, s.x, s.y, kHudPageRecord);
        p.sprite(v[8] - kPositionSlashGap, dy + v[9], s.width, s.height, s.x, s.y, kHudPageRecord);
    }
    plate(p, 500, bestDy + 454, 640, bestDy + 474);
    if (wrongWay) {
        const HudRect &s = kWrongWaySign;
        p.sprite(320 - s.width / 2, signY, s.width, s.height, s.x, s.y, kHudPageRecord);
    }
    return p.bytes();
}

Bytes mapBackground() {
    PanelWriter p;
    p.flatQuad(0, 0, 108, 135, 0xA0081410);
    const uint32_t shade[4] = {0x60304A40, 0x60304A40, 0x20101810, 0x20101810};
    p.shadedQuad(5, 5, 102, 132, shade);
    // Each line starts where the one before ended, so the four close into a border around the
    // shaded area.
    p.line(4, 4, 103, 4, kEdge);
    p.line(103, 4, 103, 132, kEdge);
    p.line(103, 132, 4, 132, kEdge);
    p.line(4, 132, 4, 4, kEdge);
    return p.bytes();
}

}  // namespace

// Every record begins with a zero word and its operation number; the fields that follow have to
// keep the count, order and widths of that operation, since no length is written.
void PanelWriter::header(int32_t op) {
    out_.u32(0);
    out_.i32(op);
}

void PanelWriter::line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint32_t c) {
    header(18);
    for (int16_t v : {x0, y0, x1, y1})
        out_.i16(v);
    // The colour goes out byte by byte from alpha down, as in both quads.
    out_.u8(c >> 24), out_.u8(c >> 16), out_.u8(c >> 8), out_.u8(c);
}

void PanelWriter::sprite(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                         int32_t texture) {
    header(20);
    for (int32_t v : {x, y, width, height, sourceX, sourceY, texture})
        out_.i32(v);
}

void PanelWriter::flatQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c) {
    header(29);
    // A rectangle is given by two corners but stored as four, clockwise from the top left.
    for (int32_t v : {x0, y0, x1, y0, x1, y1, x0, y1})
        out_.i32(v);
    out_.u8(c >> 24), out_.u8(c >> 16), out_.u8(c >> 8), out_.u8(c);
}

void PanelWriter::tintedSprite(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                               int32_t texture, uint32_t c) {
    header(30);
    for (int32_t v : {x, y, width, height, sourceX, sourceY, texture})
        out_.i32(v);
    // One whole word here, unlike the single bytes that line and the quads write.
    out_.u32(c);
}

void PanelWriter::shadedQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t (&c)[4]) {
    header(33);
    for (int32_t v : {x0, y0, x1, y0, x1, y1, x0, y1})
        out_.i32(v);
    // One colour for each corner, in the order of the corners above.
    for (uint32_t colour : c)
        out_.u8(colour >> 24), out_.u8(colour >> 16), out_.u8(colour >> 8), out_.u8(colour);
    out_.u32(0x3F800000);  // 1/w 1.0
    out_.u32(0);
}

// The codes 32..95, three marks and the capitals 0xC0..0xDD without the multiplication sign 0xD7:
// 64 + 3 + 29 = 96 glyphs. There are no lower-case letters, so texts shown in this font have to be
// in capitals.
std::vector<uint16_t> hudGlyphCodes() {
    std::vector<uint16_t> codes;
    for (uint16_t c = 32; c < 96; ++c)
        codes.push_back(c);
    for (uint16_t c : {145, 168, 173})
        codes.push_back(c);
    for (uint16_t c = 0xC0; c <= 0xDD; ++c)
        if (c != 0xD7)
            codes.push_back(c);
    return codes;
}

bool hudRaceArtEntries(const std::string &faceFolder, std::vector<ShapeEntrySpec> &out, std::string &error) {
    const std::vector<uint16_t> codes = hudGlyphCodes();
    std::vector<uint16_t> unicode;
    for (uint16_t c : codes)
        unicode.push_back(unicodeOf(c));
    Face glyphs;
    // This face and the page's four are loaded before the first entry is added, so a return of
    // false leaves out as it was.
    if (!loadFace(faceFolder, kBold, kGlyphPixels, kGlyphPixels, unicode, glyphs, error))
        return false;
    PageFaces faces;
    faces.folder = faceFolder;
    // Holds the characters of the digit, speed and gear faces. A new symbol on the page has to be
    // added here or to the small face's list, or it is left out without an error.
    const std::vector<uint16_t> pageCodes = latin1Of("0123456789RNx/");
    if (!loadFace(faceFolder, kCondensedBold, 17, 30, pageCodes, faces.digits, error) ||
        !loadFace(faceFolder, kBold, 30, 28, pageCodes, faces.speed, error) ||
        !loadFace(faceFolder, kCondensedBold, 18, 29, pageCodes, faces.gear, error) ||
        !loadFace(faceFolder, kCondensedBold, 9, 9, latin1Of("0123456789RPMx"), faces.small, error))
        return false;
    out.push_back(layoutShape("hud0", kHudLayout0));
    out.push_back(layoutShape("hud2", kHudLayout2));
    out.push_back(layoutShape("hud3", kHudLayout3));
    // Named by the game's code but found by the Unicode one, because the face was rasterised with
    // the translated codes.
    for (uint16_t c : codes)
        out.push_back(glyphShape(c, glyphs.find(unicodeOf(c))));
    for (int language = 0; language < 6; ++language)
        out.push_back(hudPage(faces, language));
    out.push_back(flagShape());
    out.push_back(cupShape());
    return true;
}

Bytes hudArchive() {
    std::vector<PackMember> members;
    // The name joins the screen part and the state: "top2.rlf" is the upper half with the full
    // panel and the sign. Together with the map background there are ten members.
    const char *const names[3] = {"back", "top", "bottom"};
    for (int kind = 0; kind < 3; ++kind)
        for (int state = 0; state < 3; ++state) {
            // One screen: the whole picture; player 0 the upper half with
            // its best lap moved up; player 1 the lower half.
            const int32_t dy = kind == 2 ? 241 : 0, bestDy = kind == 1 ? -240 : 0;
            // With the sign-only panel the sign stands lower: 160 on one screen, 100 or 341 in the
            // halves. With the full panel it is at 44 or 285, just under the plates that end at dy
            // + 38. State 0 draws no sign and ignores the value.
            const int32_t signY = state == 1 ? (kind == 0 ? 160 : dy + 100) : dy + 44;
            members.push_back(
                {std::string(names[kind]) + char('0' + state) + ".rlf", playerPanel(state, dy, bestDy, signY)});
        }
    members.push_back({"mapbkg.rlf", mapBackground()});
    return writeBigf(members);
}

Bytes textsimFile(const std::vector<std::string> &texts) {
    ByteWriter w;
    // The offsets count from the start of the file, so the first text begins after four bytes for
    // each table entry. The texts "AB" and "" give the offsets 8 and 11 and a file of 12 bytes.
    size_t at = texts.size() * 4;
    for (const std::string &t : texts) {
        // Offsets are 16 bits wide, so the table and the texts before the last one have to fit in
        // that range.
        w.i16(int32_t(at));
        w.u16(0);
        at += t.size() + 1;
    }
    for (const std::string &t : texts) {
        w.text(t.data(), t.size());
        // An empty text is still a single zero byte, so every index has a valid string.
        w.u8(0);
    }
    return w.bytes;
}

std::vector<std::string> demoInRaceTexts(int language) {
    // 1: a linked race waits for the other machines; 11..13 the HUD's labels.
    static const char *const kTexts[6][4] = {
        {"Waiting for the other players", "LAP", "TIME", "BEST"},
        {"Warten auf die anderen Spieler", "RUNDE", "ZEIT", "BESTE"},
        {"Attente des autres joueurs", "TOUR", "TEMPS", "MEILLEUR"},
        {"Esperando a los dem\xE1s jugadores", "VUELTA", "TIEMPO", "MEJOR"},
        {"In attesa degli altri giocatori", "GIRO", "TEMPO", "MIGLIORE"},
        {"V\xE4ntar p\xE5 de andra spelarna", "VARV", "TID", "B\xC4STA"},
    };
    // A language outside 0..5 takes the nearest row and does not read past the table.
    const auto &t = kTexts[std::clamp(language, 0, 5)];
    // Texts are found by index, so the slots without a text stay in the list as empty strings.
    std::vector<std::string> texts(14);
    texts[kTextWaiting] = t[0];
    texts[kTextLapLabel] = t[1];
    texts[kTextTimeLabel] = t[2];
    texts[kTextBestLabel] = t[3];
    return texts;
}

bool writeDemoHud(const std::string &root) {
    const std::string folder = root + "/gamedata/art";
    std::error_code error;
    // A folder that already exists is not an error. The form with an error code is used so that a
    // failure returns false like the rest and does not throw.
    std::filesystem::create_directories(folder, error);
    if (error || !saveBytes(folder + "/huddata.viv", hudArchive()))
        return false;
    // Stops at the first file that cannot be saved; those written before it stay on disk.
    for (int language = 0; language < 6; ++language)
        if (!saveBytes(folder + "/" + kTextsimNames[language], textsimFile(demoInRaceTexts(language))))
            return false;
    return true;
}

}  // namespace writers
