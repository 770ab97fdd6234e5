// The sky: the clear colour of the frame, and in every main and mirror view
// a list drawn first with depth testing off: a ring of 16 vertical strips
// around the eye (a colour gradient above, a colour band below, a textured
// horizon silhouette in front) and a dome of 12 x 12 cloud quads. A track's
// sky is described by its horizon file "%s3Tr%02d.hrz" and the cloud and
// weather textures of "%ssky.fsh", both in the track folder.
#pragma once

#include <cstdint>

#include "core/core.h"

struct RaceViewRec;
struct RenderList;
struct TextureRecord;

inline constexpr int32_t kHorizonFieldCount = 27;
inline constexpr int32_t kHorizonStrips = 16;
inline constexpr int32_t kHorizonRingPoints = 32;
inline constexpr int32_t kHorizonStripSlots = 8;
inline constexpr int32_t kHorizonDomeSide = 13;
inline constexpr int32_t kHorizonGradientEntries = 17;

// The 27 integers of a horizon file, in file order.
struct HorizonFile {
    int32_t domeBase;  // height of the cloud dome's rim
    int32_t domeHeight;  // height of its crown above the rim
    int32_t noSky;  // non-zero: a black sky, a transparent black clear colour
    int32_t mirrorStrips;  // non-zero: strips 8..15 take the textures 7..0 mirrored
    int32_t ringRadius;  // ring units (radius, depth, base and height share one)
    int32_t ringAngle;  // degrees
    int32_t ringDepth;  // the camera depth the ring points are projected at
    int32_t ringBase;
    int32_t ringHeight;  // also the divisor of the three fractions: 1..65536
    int32_t gradientFraction;
    int32_t stripTopFraction;
    int32_t stripBaseFraction;
    int32_t band1[3];  // red, green, blue of the band's upper edge
    int32_t band2[3];  // of its lower edge
    int32_t sky[3];  // the clear colour and the top of the gradient
    int32_t gradientStart[3];
    int32_t gradientEnd[3];
};
static_assert(sizeof(HorizonFile) == kHorizonFieldCount * 4);

// What the sky is drawn from once its file is read.
struct HorizonSky {
    HorizonFile file;
    Angle16 ringAngle;  // field 6 as a 16-bit angle
    Fix16 gradientFraction, stripTopFraction, stripBaseFraction;  // 16.16
    uint8_t gradient[kHorizonGradientEntries][3];  // red, green, blue
    uint8_t clear[4];  // blue, green, red, alpha
};
extern HorizonSky Hrzsku_gSky;

// Bit 0: the horizon ring is not drawn; race end stores the word.
extern int32_t Hrzsku_gRingOff;

// The fields of a horizon text: 1 when all 27 are there and the ring height
// is 1..65536; otherwise 0 and *out is the default sky.
int32_t Hrzsku_ParseText(const char *text, int32_t size, HorizonFile *out);
// The default sky of a missing or damaged horizon file.
HorizonFile Hrzsku_DefaultFile();
// Stores the fields and derives the angle, fractions, gradient and clear colour.
void Hrzsku_SetFile(const HorizonFile &file);

// Race load: the race's horizon file (a missing or short one gives the
// default sky with a note on stderr), then the sky shapes.
void Hrzsku_Load();
// The cloud texture "CLD%d" and the weather's textures from "%ssky.fsh";
// without the file or the shape there is no cloud layer.
void Hrzsku_LoadSky();
void Hrzsku_BuildDome();
// The 8 strip texture slots: 8 consecutive records from base.
void Hrzsku_SetTextures(TextureRecord *base);
void Hrzsku_ToggleRing();
// Race load and start: remember the simulation tick.
void Hrzsku_SyncCycle();
// At each frame presentation: with colour cycling on, one hue step of the
// sky colour per simulation tick.
void Hrzsku_CycleColour();
void Render_SetClearColour();

// Ring arrays: allocated and built at race load, freed at race unload.
void Horizon_Init();
void Horizon_Free();
void Hrzsku_BuildRing();
// The view's sky list.
RenderList Horizon_Draw(RaceViewRec *view);
RenderList Hrzsku_Draw(const RaceViewRec &view);
// Track 4's tunnels, seen from the current view's camera slice.
int32_t Hrzsku_InTunnel(const RaceViewRec &view);

// The built ring and dome, for tests.
const Vec3 *Hrzsku_RingBottom();
const Vec3 *Hrzsku_RingTop();
const Vec3f *Hrzsku_Dome();  // 13 x 13, row by row
Fix16 Hrzsku_StripFraction(int32_t strip);
// The strip texture of strip i (null when its slot is not set).
const TextureRecord *Hrzsku_StripTexture(int32_t strip);
int32_t Hrzsku_StripMirrored(int32_t strip);
int32_t Hrzsku_HasClouds();
