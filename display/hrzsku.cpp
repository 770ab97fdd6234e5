// Horizon file, sky ring, cloud dome, clear colour and colour cycling.
#include "hrzsku.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "color.h"
#include "fog.h"
#include "frontend/frontend.h"
#include "fxsources.h"
#include "hw3d.h"
#include "proj.h"
#include "race/race.h"
#include "raceview.h"
#include "render.h"
#include "risk.h"
#include "texture.h"
#include "weather.h"

// Loads a track's horizon description and draws the sky behind the scene as a list of render
// nodes. Hrzsku_Load parses the file, derives angles, fractions and colours into Hrzsku_gSky, then
// loads the clouds and builds the dome. Horizon_Init allocates the ring and builds it from those
// values, so it has to come after the file and the strip textures are set. For each view,
// Hrzsku_Draw either fills a rectangle or rotates the ring and dome into camera space and appends
// gradient, clouds, bands and silhouettes. The points, textures and cycling tick are kept in the
// file-local sky.
HorizonSky Hrzsku_gSky;
int32_t Hrzsku_gRingOff = 0;

namespace {

// Each opcode must be appended with the node type that belongs to it, as the calls below pair
// them.
constexpr int32_t kOpScreenQuad = 3;
constexpr int32_t kOpShadedQuad = 7;
constexpr int32_t kOpQuadColour = 10;
constexpr int32_t kOpQuadAdditive = 11;
constexpr int32_t kOpState = 27;
constexpr int32_t kStateDepthTest = 10;
constexpr int32_t kStateClearColour = 4;
constexpr int32_t kInstallTrackFolderLine = 7;
constexpr uint32_t kColourCycleOption = 0x200;
// Hue runs over 0..255, so 64 steps make a full turn, apart from rounding in the conversions.
constexpr int32_t kHueStep = 4;
constexpr int32_t kAngleStep = 4096;  // a sixteenth of a turn
constexpr int32_t kGapClose = 67502;  // 3 % beyond the next point
constexpr float kDomeStart = -1000.0f;
constexpr float kDomeStep = 150.0f;
constexpr float kDomeWave = 4000.0f;
constexpr float kDomeLimit = 32767.0f;
// One point more than there are strips, because strip i spans points i and i + 1.
constexpr int32_t kRingPointsUsed = kHorizonStrips + 1;
// The two fixed 1/w values of the sky quads.
const float kNearSkyDepth = std::bit_cast<float>(0x3F7FFF00u);
// About 0.01 against about 1 for the near value. Hrzsku_Draw picks it for tracks other than 0, and
// it reaches the bands and silhouettes; the gradient and the filled rectangles keep the near
// value.
const float kFarSkyDepth = std::bit_cast<float>(0x3C23D666u);

// Opposite corners, not a width and height. skyRect returns the rectangles of ordinary views in it
// too.
struct MirrorRect {
    int32_t x0, y0, x1, y1;
};
constexpr MirrorRect kMirrorRect = {486, 40, 636, 110};

struct Sky {
    Vec3 *bottom = nullptr;  // "gRngCoordBottom": 32 points
    Vec3 *top = nullptr;  // "gRngCoordTop"
    Vec3f dome[kHorizonDomeSide * kHorizonDomeSide] = {};
    // Borrowed through Hrzsku_SetTextures and not freed here. The strips point into it, so the
    // records must stay alive while the sky is drawn.
    TextureRecord *slots = nullptr;  // 8 records from the track's art
    const TextureRecord *strips[kHorizonStrips] = {};
    uint8_t mirrored[kHorizonStrips] = {};
    // How far up from the ring's bottom to its top each strip's art reaches, as a 16.16 fraction.
    Fix16 fractions[kRingPointsUsed] = {};
    TextureRecord cloud = {nullptr, {0, 1, 2, 3}, nullptr, 0};
    int32_t clouds = 0;
    int32_t lastCycleTick = 0;
};
Sky sky;

// Fields of the default sky: a clear blue sky over grey-green hills.
constexpr HorizonFile kDefaultFile = {
    60,
    40,
    0,
    0,
    1000,
    0,
    1000,
    -60,
    240,
    96,
    200,
    64,
    {90, 110, 100},
    {50, 70, 60},
    {70, 120, 200},
    {150, 180, 220},
    {80, 130, 210},
};

int32_t clampChannel(int32_t c) { return c < 0 ? 0 : c > 255 ? 255 : c; }

// Fills entries 0 to 7 from start towards end in eighths and mirrors them into 8 to 15, so the
// shade has no jump where the ring closes. Start 90 and end 50 give 90, 85 and so on down to 55,
// then 55 back up to 90; the end value itself is not reached. Entry 16 repeats entry 0 for the
// last strip's right edge.
void buildGradient(HorizonSky &s) {
    for (int32_t ch = 0; ch < 3; ++ch) {
        const int64_t start = clampChannel(s.file.gradientStart[ch]);
        const int64_t step = (clampChannel(s.file.gradientEnd[ch]) - start) * 8192;
        for (int32_t k = 0; k < 8; ++k) {
            const auto v = static_cast<uint8_t>(((start << 16) + k * step) >> 16);
            s.gradient[k][ch] = v;
            s.gradient[15 - k][ch] = v;
        }
        s.gradient[16][ch] = s.gradient[0][ch];
    }
}

// The bytes are stored blue, green, red, alpha, the reverse of the file's order. With noSky all
// four are 0, and the code that packs them for the hardware supplies its own opaque alpha.
void setClearBytes(HorizonSky &s) {
    if (s.file.noSky) {
        s.clear[0] = s.clear[1] = s.clear[2] = s.clear[3] = 0;
        return;
    }
    s.clear[0] = static_cast<uint8_t>(clampChannel(s.file.sky[2]));
    s.clear[1] = static_cast<uint8_t>(clampChannel(s.file.sky[1]));
    s.clear[2] = static_cast<uint8_t>(clampChannel(s.file.sky[0]));
    s.clear[3] = 255;
}

// Without the install line the folder is empty, and file names are then used with no folder in
// front.
const char *trackFolder() {
    const char *folder = InstallText_Line(kInstallTrackFolderLine);
    return folder ? folder : "";
}

// An interpolation from a to b by a 16.16 fraction.
Fix16 lerp(Fix16 a, Fix16 b, Fix16 f) { return static_cast<Fix16>(a + ((int64_t{b} - a) * f >> 16)); }
// The fraction is not clamped: above 65536 the result lies beyond b, which buildRows relies on for
// kGapClose.
Vec3 lerp(const Vec3 &a, const Vec3 &b, Fix16 f) { return {lerp(a.x, b.x, f), lerp(a.y, b.y, f), lerp(a.z, b.z, f)}; }

// If no node can be had, the state change is dropped without a report; the quad helpers below
// treat their nodes the same way.
void appendState(int32_t a, int32_t b) {
    if (auto *n = RaceView_AppendNewNode<RenderStateNode>(kOpState)) {
        n->a = a;
        n->b = b;
    }
}

struct ScreenPoint {
    int32_t x, y;
};

void fieldColour(uint8_t (&out)[3], const int32_t (&rgb)[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<uint8_t>(clampChannel(rgb[k]));
}

// An untextured quad over a rectangle in one colour.
void appendFilledRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb) {
    auto *n = RaceView_AppendNewNode<RenderShadedQuadNode>(kOpShadedQuad);
    if (!n)
        return;
    const int32_t xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    std::memcpy(n->xy, xy, sizeof xy);
    // Channels go in as alpha, red, green, blue.
    for (auto &c : n->colours) {
        c[0] = static_cast<uint8_t>(argb >> 24);
        c[1] = static_cast<uint8_t>(argb >> 16);
        c[2] = static_cast<uint8_t>(argb >> 8);
        c[3] = static_cast<uint8_t>(argb);
    }
    n->oow = kNearSkyDepth;
}

// Points and colours are paired by index and copied into the node, so the caller's RingRows may go
// out of scope before the list is drawn.
void appendShaded(const ScreenPoint *const (&p)[4], const uint8_t *const (&rgb)[4], float oow) {
    auto *n = RaceView_AppendNewNode<RenderShadedQuadNode>(kOpShadedQuad);
    if (!n)
        return;
    for (int k = 0; k < 4; ++k) {
        n->xy[k][0] = p[k]->x;
        n->xy[k][1] = p[k]->y;
        n->colours[k][0] = 255;
        n->colours[k][1] = rgb[k][0];
        n->colours[k][2] = rgb[k][1];
        n->colours[k][3] = rgb[k][2];
    }
    n->oow = oow;
}

// The corners are copied but the texture is kept by pointer. Corner order fixes how the art lies
// on the quad: swapping left and right corners flips it.
void appendSilhouette(const ScreenPoint *const (&p)[4], const TextureRecord *texture, float oow) {
    auto *n = RaceView_AppendNewNode<RenderScreenQuadNode>(kOpScreenQuad);
    if (!n)
        return;
    for (int k = 0; k < 4; ++k) {
        n->xy[k][0] = p[k]->x;
        n->xy[k][1] = p[k]->y;
    }
    n->texture = texture;
    n->alpha = n->red = n->green = n->blue = 255;
    n->oow = oow;
}

// The ring rows of a view: camera-space rows projected at the ring depth.
struct RingRows {
    // Rows with one entry per ring point, so neighbouring strips share their edges.
    ScreenPoint bottom[kRingPointsUsed], top[kRingPointsUsed], a[kRingPointsUsed], b[kRingPointsUsed];
    // Rows with one entry per strip, as each strip's art has its own height.
    ScreenPoint t[kHorizonStrips], u[kHorizonStrips], v[kHorizonStrips];
    bool visible[kHorizonStrips];
};

// Replaces the point's own depth with the file's ringDepth. Points behind the eye therefore land
// on the screen as well, which is why the passes must check RingRows::visible.
ScreenPoint project(const Vec3 &camera) {
    ProjVertex p{};
    p.x = camera.x;
    p.y = camera.y;
    p.z = Hrzsku_gSky.file.ringDepth;
    Proj_ScreenPoint(p);
    return {static_cast<int32_t>(std::lround(p.vertex.x)), static_cast<int32_t>(std::lround(p.vertex.y))};
}

// Horizon_RotateRing and Hrzsku_ProjectRing: the ring stays centred on the eye.
void buildRows(const RaceViewRec &view, Vec3 *bottom, Vec3 *top, RingRows &rows) {
    const HorizonSky &s = Hrzsku_gSky;
    for (int32_t i = 0; i < kRingPointsUsed; ++i) {
        // Just the rotation is applied. Adding the eye's position would let the viewer drive
        // towards the horizon.
        mulvecmat3(sky.bottom[i], view.eye.inverse, bottom[i]);
        mulvecmat3(sky.top[i], view.eye.inverse, top[i]);
    }
    for (int32_t i = 0; i < kRingPointsUsed; ++i) {
        rows.bottom[i] = project(bottom[i]);
        rows.top[i] = project(top[i]);
        // Row a is where the gradient meets the band below it; row b is the foot of the
        // silhouettes.
        rows.a[i] = project(lerp(bottom[i], top[i], s.gradientFraction));
        rows.b[i] = project(lerp(bottom[i], top[i], s.stripBaseFraction));
    }
    // A strip counts as visible when either of its lower ends is at least a quarter of the radius
    // ahead. With a radius of 1000 and a level view that means z of 250 or more, about 75 degrees
    // to either side.
    const int32_t nearest = s.file.ringRadius / 4;
    for (int32_t i = 0; i < kHorizonStrips; ++i) {
        const Vec3 t = lerp(bottom[i], top[i], sky.fractions[i]);
        const Vec3 u = lerp(bottom[i + 1], top[i + 1], sky.fractions[i]);
        rows.t[i] = project(t);
        rows.u[i] = project(u);
        // Runs 3 % past the strip's far end, so that neighbouring silhouettes overlap instead of
        // leaving a seam: a strip 1000 wide ends at 1030.
        rows.v[i] = project(lerp(t, u, kGapClose));
        rows.visible[i] = bottom[i].z >= nearest || bottom[i + 1].z >= nearest;
    }
}

void gradientPass(const RingRows &r) {
    const HorizonSky &s = Hrzsku_gSky;
    uint8_t skyColour[3];
    fieldColour(skyColour, s.file.sky);
    for (int32_t i = 0; i < kHorizonStrips; ++i) {
        if (!r.visible[i])
            continue;
        // Both branches cover the same area with the same colours; only the corner the quad starts
        // from differs.
        if (sky.mirrored[i])
            appendShaded({&r.top[i], &r.top[i + 1], &r.a[i + 1], &r.a[i]},
                         {skyColour, skyColour, s.gradient[i + 1], s.gradient[i]}, kNearSkyDepth);
        else
            appendShaded({&r.a[i], &r.top[i], &r.top[i + 1], &r.a[i + 1]},
                         {s.gradient[i], skyColour, skyColour, s.gradient[i + 1]}, kNearSkyDepth);
    }
}

// Starts from the same row a on which the gradient ends, so no gap opens between the two.
void bandPass(const RingRows &r, float oow) {
    uint8_t upper[3], lower[3];
    fieldColour(upper, Hrzsku_gSky.file.band1);
    fieldColour(lower, Hrzsku_gSky.file.band2);
    for (int32_t i = 0; i < kHorizonStrips; ++i)
        if (r.visible[i])
            appendShaded({&r.a[i], &r.a[i + 1], &r.bottom[i + 1], &r.bottom[i]}, {upper, upper, lower, lower}, oow);
}

// A strip whose art is missing shows no silhouette rather than a blank one.
void silhouettePass(const RingRows &r, float oow) {
    for (int32_t i = 0; i < kHorizonStrips; ++i) {
        // A record can exist without a loaded texture, so both are tested.
        if (!r.visible[i] || !sky.strips[i] || !sky.strips[i]->texture)
            continue;
        // Exchanging the left and right corners turns the art round. The 3 % overlap stays on the
        // side of point i + 1.
        if (sky.mirrored[i])
            appendSilhouette({&r.v[i], &r.t[i], &r.b[i], &r.b[i + 1]}, sky.strips[i], oow);
        else
            appendSilhouette({&r.t[i], &r.v[i], &r.b[i + 1], &r.b[i]}, sky.strips[i], oow);
    }
}

// The clamp keeps the product within 32 bits: 32767 x 65536 is 2147418112, while 32768 x 65536
// would already overflow.
Fix16 toFix(float units) {
    const float clamped = units < -kDomeLimit ? -kDomeLimit : units > kDomeLimit ? kDomeLimit : units;
    return static_cast<Fix16>(clamped * 65536.0f);
}

// One cloud cell: its node first (so that the list links the block's
// start), then its four vertices.
struct CloudCell {
    RenderQuadNode node;
    // Kept in the same block as the node because node.v points at them; they must last as long as
    // the node does.
    ProjVertex v[4];
};

void drawClouds(const RaceViewRec &view) {
    if (!sky.clouds)
        return;
    Mat3f m;
    // The fixed-point matrix is turned into floats once, so that the whole dome can be rotated in
    // one call.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = static_cast<float>(view.eye.inverse.m[r][c]) / 65536.0f;
    Vec3f camera[kHorizonDomeSide * kHorizonDomeSide];
    mulvecsmatf(kHorizonDomeSide * kHorizonDomeSide, sky.dome, m, camera);
    const bool track7 = GameSetup_gData.track == 7;
    for (int32_t row = 0; row + 1 < kHorizonDomeSide; ++row)
        for (int32_t col = 0; col + 1 < kHorizonDomeSide; ++col) {
            // Corners in order round the cell, not row by row; row-by-row order would cross the
            // quad's edges.
            const int32_t corners[4] = {row * kHorizonDomeSide + col, row * kHorizonDomeSide + col + 1,
                                        (row + 1) * kHorizonDomeSide + col + 1, (row + 1) * kHorizonDomeSide + col};
            bool ahead = false;
            // A cell is dropped when none of its corners is ahead of the eye. One that straddles
            // the eye's plane is kept, with its near corners flagged below.
            for (int32_t c : corners)
                ahead = ahead || camera[c].z > 0.0f;
            if (!ahead)
                continue;
            auto *cell = RaceView_AppendNewNode<CloudCell>(track7 ? kOpQuadColour : kOpQuadAdditive);
            if (!cell)
                continue;
            for (int k = 0; k < 4; ++k) {
                ProjVertex &p = cell->v[k];
                p.x = toFix(camera[corners[k]].x);
                p.y = toFix(camera[corners[k]].y);
                p.z = toFix(camera[corners[k]].z);
                Proj_ScreenPoint(p);
                // Has to follow the projection, which sets the outcode read here.
                p.behind = static_cast<int16_t>(p.vertex.outcode & kOutNear);
                cell->node.v[k] = &p;
            }
            // The dome is seen from within and from any angle, so the cell's winding must not hide
            // it.
            cell->node.cull = kRenderTwoSided;
            cell->node.texture = &sky.cloud;
            // Track 7 uses the colour opcode with a top byte of 0x7F in place of the additive one
            // with 0xFF.
            cell->node.shade = track7 ? 0x7FFFFFFFu : 0xFFFFFFFFu;
        }
}

void drawRing(const RaceViewRec &view, float oow) {
    // These arrays hold the rotated points for this view, so the ring in sky stays unrotated for
    // the next one. Nothing is drawn if they cannot be had or the ring is not allocated.
    Vec3 *bottom = RaceView_NewArray<Vec3>(kRingPointsUsed);
    Vec3 *top = RaceView_NewArray<Vec3>(kRingPointsUsed);
    if (!bottom || !top || !sky.bottom)
        return;
    RingRows rows;
    buildRows(view, bottom, top, rows);
    // Drawn with the depth test off, so append order decides what covers what: clouds lie over the
    // gradient, and the bands and silhouettes cover the clouds' lower part. Mirror views leave the
    // clouds out.
    gradientPass(rows);
    if (view.kind != kViewMirror)
        drawClouds(view);
    bandPass(rows, oow);
    silhouettePass(rows, oow);
}

// The screen rectangle the sky covers.
MirrorRect skyRect(const RaceViewRec &view) {
    if (view.kind == kViewMirror)
        return kMirrorRect;
    int32_t x, y, w, h;
    Render_GetPlayerViewRect(view.player, &x, &y, &w, &h);
    return {x, y, x + w, y + h};
}

int32_t shapeHeight(const TextureRecord *record) { return record && record->shape ? record->shape->height : 0; }

void setStrips() {
    const HorizonSky &s = Hrzsku_gSky;
    // Starts at 1 so that the division below works when no strip has art.
    int32_t tallest = 1;
    for (int32_t i = 0; i < kHorizonStrips; ++i) {
        // With mirroring, strips 8 to 15 take slots 7 down to 0, flipped; without it they repeat
        // slots 0 to 7.
        const bool mirrored = i >= 8 && s.file.mirrorStrips;
        const int32_t slot = (mirrored ? 15 - i : i) % kHorizonStripSlots;
        sky.strips[i] = sky.slots ? &sky.slots[slot] : nullptr;
        sky.mirrored[i] = mirrored ? 1 : 0;
        if (shapeHeight(sky.strips[i]) > tallest)
            tallest = shapeHeight(sky.strips[i]);
    }
    // Needs the final tallest, hence the second loop. The tallest art reaches stripTopFraction and
    // the rest scale with height: base 16384, top 49152 and art 64 high beside 128 give 16384 + 64
    // x 32768 / 128 = 32768. Missing art stays at the base.
    for (int32_t i = 0; i < kHorizonStrips; ++i)
        sky.fractions[i] =
            static_cast<Fix16>(s.stripBaseFraction + int64_t{shapeHeight(sky.strips[i])} *
                                                         (int64_t{s.stripTopFraction} - s.stripBaseFraction) / tallest);
    sky.fractions[kHorizonStrips] = sky.fractions[0];
}

Vec3 *allocRing(const char *name) {
    DEBUG_SOURCE();
    auto *points = static_cast<Vec3 *>(allocmem(name, kHorizonRingPoints * int32_t(sizeof(Vec3)), 0));
    if (!points)
        FATALERROR("Horizon_Init: cannot allocate %s\n", name);
    return points;
}

// Takes the pointer by reference and clears it, so a second call does nothing and Horizon_Init
// knows to allocate again.
void freeRing(Vec3 *&points) {
    if (points)
        freemem(points);
    points = nullptr;
}

}  // namespace

HorizonFile Hrzsku_DefaultFile() { return kDefaultFile; }

// Reads the integers in the order of HorizonFile's members, so the struct must match the file
// field for field. If one is missing, the whole default is used, not a mixture. out is filled in
// either case; the result tells whether it came from the text.
int32_t Hrzsku_ParseText(const char *text, int32_t size, HorizonFile *out) {
    int32_t fields[kHorizonFieldCount];
    const char *cursor = text;
    const char *end = text && size > 0 ? text + size : text;
    for (int32_t &field : fields)
        if (!text || !Risk_NextInt(&cursor, end, &field)) {
            *out = kDefaultFile;
            return 0;
        }
    std::memcpy(out, fields, sizeof fields);
    // Hrzsku_SetFile divides 65536 by this height, so zero, negative or larger values cannot be
    // used.
    if (out->ringHeight < 1 || out->ringHeight > 65536) {
        *out = kDefaultFile;
        return 0;
    }
    return 1;
}

void Hrzsku_SetFile(const HorizonFile &file) {
    HorizonSky &s = Hrzsku_gSky;
    s.file = file;
    // Degrees become 65536ths of a turn and wrap: 90 gives 16384, and -90 gives the same bits as
    // 270, 49152.
    s.ringAngle = static_cast<Angle16>(static_cast<uint16_t>(int64_t{file.ringAngle} * 65536 / 360));
    // The fraction fields are heights in the ring's own units. The quotient is cut to a whole
    // number first: height 300 gives 218, so a field of 96 becomes 20928, about 0.319 instead of
    // 0.32.
    const int64_t q = 65536 / (file.ringHeight >= 1 && file.ringHeight <= 65536 ? file.ringHeight : 65536);
    s.gradientFraction = static_cast<Fix16>(static_cast<uint32_t>(int64_t{file.gradientFraction} * q));
    s.stripTopFraction = static_cast<Fix16>(static_cast<uint32_t>(int64_t{file.stripTopFraction} * q));
    s.stripBaseFraction = static_cast<Fix16>(static_cast<uint32_t>(int64_t{file.stripBaseFraction} * q));
    buildGradient(s);
    setClearBytes(s);
}

void Hrzsku_Load() {
    char path[300];
    // Track 4 gives 3Tr04.hrz.
    std::snprintf(path, sizeof path, "%s3Tr%02d.hrz", trackFolder(), GameSetup_gData.track);
    DEBUG_SOURCE();
    auto *text = static_cast<const char *>(loadfilea(path, 0));
    HorizonFile file;
    if (!Hrzsku_ParseText(text, text ? blocksize(text) : 0, &file))
        std::fprintf(stderr, "Horizon file %s is %s: the default sky is drawn\n", path,
                     text ? "short or damaged" : "missing");
    // The parsed values are copies, so the text can go now.
    if (text)
        freemem(const_cast<char *>(text));
    Hrzsku_SetFile(file);
    // Must follow Hrzsku_SetFile, since the dome is built from the file's base and height.
    Hrzsku_LoadSky();
}

void Hrzsku_LoadSky() {
    char path[300];
    std::snprintf(path, sizeof path, "%ssky.fsh", trackFolder());
    // Cleared first, so that a track without clouds does not keep those of the track before.
    sky.cloud = {nullptr, {0, 1, 2, 3}, nullptr, 0};
    sky.clouds = 0;
    DEBUG_SOURCE();
    auto *file = static_cast<const ShapeFile *>(loadfilea(path, 0));
    if (file) {
        char name[16];
        std::snprintf(name, sizeof name, "CLD%d", GameSetup_gData.track);
        Texture_Load(file, name, &sky.cloud);
        sky.clouds = sky.cloud.shape ? 1 : 0;
        // The weather takes its textures from the same file, so this has to happen before the file
        // is freed.
        Weather_LoadTextures(file);
        freemem(const_cast<ShapeFile *>(file));
    } else {
        Weather_LoadTextures(nullptr);
    }
    if (!sky.clouds)
        std::fprintf(stderr, "%s holds no clouds for track %d: the sky has none\n", path, GameSetup_gData.track);
    Hrzsku_BuildDome();
}

void Hrzsku_BuildDome() {
    const HorizonFile &f = Hrzsku_gSky.file;
    for (int32_t row = 0; row < kHorizonDomeSide; ++row)
        for (int32_t col = 0; col < kHorizonDomeSide; ++col) {
            // The grid is centred near the viewer and spaced 150 units apart.
            const float x = kDomeStart + kDomeStep * static_cast<float>(col);
            const float z = kDomeStart + kDomeStep * static_cast<float>(row);
            // A full cosine wave spans 4000 units, so the dome stands at domeBase + domeHeight
            // overhead, has come down to domeBase 1000 units away and dips below it in the far
            // corners.
            const float d = std::sqrt(x * x + z * z);
            sky.dome[row * kHorizonDomeSide + col] = {x,
                                                      static_cast<float>(f.domeBase) +
                                                          static_cast<float>(f.domeHeight) * costurns(d / kDomeWave),
                                                      z};
        }
}

// Just stores the pointer; the strips pick up the new records at the next Hrzsku_BuildRing.
void Hrzsku_SetTextures(TextureRecord *base) { sky.slots = base; }

void Hrzsku_ToggleRing() { Hrzsku_gRingOff ^= 1; }

// Marks the current tick as already cycled, so the hue waits for the next tick.
void Hrzsku_SyncCycle() { sky.lastCycleTick = Sim_gTick; }

// Moves the hue at most once per tick, however many views or frames are drawn in it, and by one
// step even if several ticks have passed.
void Hrzsku_CycleColour() {
    const int32_t track = GameSetup_gData.track;
    if (!(GameSetup_gData.optionBits & kColourCycleOption) || track == 0 || track == 8 ||
        Sim_gTick == sky.lastCycleTick)
        return;
    sky.lastCycleTick = Sim_gTick;
    HorizonSky &s = Hrzsku_gSky;
    int32_t h, sat, v;
    Color_RgbToHsv(clampChannel(s.file.sky[0]), clampChannel(s.file.sky[1]), clampChannel(s.file.sky[2]), &h, &sat, &v);
    // Wraps round the hue circle: 254 + 4 becomes 2.
    h = (h + kHueStep) & 255;
    int32_t r, g, b;
    Color_HsvToRgb(h, sat, v, &r, &g, &b);
    // Written back into the file's colour, so the next step continues from here and the gradient's
    // upper edge follows the clear colour.
    s.file.sky[0] = clampChannel(r);
    s.file.sky[1] = clampChannel(g);
    s.file.sky[2] = clampChannel(b);
    s.clear[0] = static_cast<uint8_t>(s.file.sky[2]);
    s.clear[1] = static_cast<uint8_t>(s.file.sky[1]);
    s.clear[2] = static_cast<uint8_t>(s.file.sky[0]);
    hw3dsetstate(kStateClearColour, static_cast<int32_t>(0xFF000000u | uint32_t(s.clear[2]) << 16 |
                                                         uint32_t(s.clear[1]) << 8 | s.clear[0]));
}

// Packs the stored bytes back into ARGB: a sky of 70, 120, 200 is held as 200, 120, 70 and sent as
// 0xFF4678C8.
void Render_SetClearColour() {
    const uint8_t *c = Hrzsku_gSky.clear;
    hw3dsetstate(kStateClearColour,
                 static_cast<int32_t>(0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0]));
}

// May be called again without a free: existing rows are reused and refilled. It also overrides any
// earlier Hrzsku_ToggleRing with the set-up's choice.
void Horizon_Init() {
    Hrzsku_gRingOff = GameSetup_gData.horizonRingOff;
    if (!sky.bottom)
        sky.bottom = allocRing("gRngCoordBottom");
    if (!sky.top)
        sky.top = allocRing("gRngCoordTop");
    Hrzsku_BuildRing();
}

void Horizon_Free() {
    freeRing(sky.bottom);
    freeRing(sky.top);
}

void Hrzsku_BuildRing() {
    const HorizonSky &s = Hrzsku_gSky;
    const int64_t radius = s.file.ringRadius;
    for (int32_t k = 0; sky.bottom && sky.top && k < kHorizonRingPoints; ++k) {
        // The angle wraps at 16 bits, so point 16 falls on point 0 and closes the ring.
        const Angle16 a = static_cast<Angle16>(static_cast<uint16_t>(s.ringAngle + k * kAngleStep));
        const auto scaled = [&](Fix16 f) {
            // Multiplied in 64 bits and rounded to nearest: radius 1000 at 46341, about 0.7071,
            // gives 707.
            return static_cast<Fix16>(static_cast<uint32_t>((radius * f + 0x8000) >> 16));
        };
        sky.bottom[k] = {scaled(fixsin(a)), s.file.ringBase, scaled(fixcos(a))};
        sky.top[k] = {sky.bottom[k].x, static_cast<Fix16>(int64_t{s.file.ringBase} + s.file.ringHeight),
                      sky.bottom[k].z};
    }
    // Uses the fractions from Hrzsku_SetFile and the current texture slots, so both must be set by
    // now.
    setStrips();
}

RenderList Horizon_Draw(RaceViewRec *view) { return Hrzsku_Draw(*view); }

RenderList Hrzsku_Draw(const RaceViewRec &view) {
    const HorizonSky &s = Hrzsku_gSky;
    const float oow = GameSetup_gData.track != 0 ? kFarSkyDepth : kNearSkyDepth;
    const MirrorRect rect = skyRect(view);
    RaceView_ResetNodeList();
    // The sky must neither be hidden by depth nor depend on it; the matching node at the end sets
    // the state to 2 for what is drawn next.
    appendState(kStateDepthTest, 0);
    const FxCarFields car = Fx_gSources.playerCar(view.player);
    // Tested first, so under cover the mirror shows the current fog colour even where the sky
    // would be black. With the ring off and no rectangle due, the list holds just the two state
    // nodes.
    if (view.kind == kViewMirror && BWorld_CoverAheadOfCar(car.slice, car.wrongWay) == 1)
        appendFilledRect(rect.x0, rect.y0, rect.x1, rect.y1, Fog_GetColour());
    else if (s.file.noSky || Hrzsku_InTunnel(view))
        appendFilledRect(rect.x0, rect.y0, rect.x1, rect.y1, 0xFF000000u);
    else if (!(Hrzsku_gRingOff & 1))
        drawRing(view, oow);
    appendState(kStateDepthTest, 2);
    return RaceView_TakeNodeList();
}

// Tells whether the view should see black instead of sky; it applies to track 4 alone. Slices 1096
// to 1365 count whichever way the eye looks. On the stretches before and after, the answer depends
// on looking towards the covered part.
int32_t Hrzsku_InTunnel(const RaceViewRec &view) {
    if (GameSetup_gData.track != 4)
        return 0;
    const int32_t s = Fx_gSources.viewSlice();
    if (s > 1095 && s < 1366)
        return 1;
    // The tests below index the slice table, so it must exist and hold s.
    if (!BWorld_gSlices || s < 0 || s >= BWorld_gSliceCount)
        return 0;
    const TrackSlice &slice = BWorld_gSlices[s];
    // Compares the slice's direction with the third row of the eye's orientation. The scaling
    // divides by 128 and rounds down: a sum of 127 gives 0 and 128 gives 1, while -1 already gives
    // -1.
    const int64_t dot = (int64_t{slice.forward[0]} * view.eye.orientation.m[2][0] +
                         int64_t{slice.forward[1]} * view.eye.orientation.m[2][1] +
                         int64_t{slice.forward[2]} * view.eye.orientation.m[2][2]) *
                            512 >>
                        16;
    if (s > 1013 && s < 1094)
        return dot >= 1 ? 1 : 0;
    // Past the covered part the sense is reversed: looking back along the track is what hides the
    // sky.
    if (s > 1365 && s < 1434)
        return dot < 0 ? 1 : 0;
    return 0;
}

// Null until Horizon_Init has run and again after Horizon_Free.
const Vec3 *Hrzsku_RingBottom() { return sky.bottom; }
const Vec3 *Hrzsku_RingTop() { return sky.top; }
const Vec3f *Hrzsku_Dome() { return sky.dome; }
// Accepts one index more than the strip queries below, for the closing copy of entry 0.
Fix16 Hrzsku_StripFraction(int32_t strip) { return strip >= 0 && strip <= kHorizonStrips ? sky.fractions[strip] : 0; }
const TextureRecord *Hrzsku_StripTexture(int32_t strip) {
    return strip >= 0 && strip < kHorizonStrips ? sky.strips[strip] : nullptr;
}
int32_t Hrzsku_StripMirrored(int32_t strip) { return strip >= 0 && strip < kHorizonStrips ? sky.mirrored[strip] : 0; }
int32_t Hrzsku_HasClouds() { return sky.clouds; }
