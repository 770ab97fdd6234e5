// Car models and car drawing: the parts of a loaded ".geo" model in the
// form the part drawer reads, the fields a car keeps for its drawing, the
// model cache with its normal pool, the level of detail of every car in
// a view under a cost budget, and the drawing of the cars of a view through
// their transform hierarchies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/core.h"
#include "race/race.h"

struct RaceViewRec;
struct ShapeFile;
struct TrackPos;
struct TrnfNode;

// A model vertex: x, y, z in 1/256 units relative to the part origin.
struct PackedVertex {
    int16_t x, y, z;
};
static_assert(sizeof(PackedVertex) == 6);

// Polygon flags.
enum : uint8_t {
    kCarPolyTriangle = 0x01,
    kCarPolyQuad = 0x02,
    kCarPolyReversed = 0x04,
    kCarPolyTwoSided = 0x10,
    kCarPolyFrames = 0xE0,  // texture frames; 0 counts as 1
};

// A polygon of a model part, as stored in the model file.
struct CarGeoPoly {
    uint8_t flags;
    uint8_t frame;  // current texture frame, added to the texture number
    uint16_t texture;  // texture number relative to the car's texture base
    uint8_t v[4];  // vertex indices; a triangle uses the first three
    uint8_t name[4];  // texture name in the car's art
};
static_assert(sizeof(CarGeoPoly) == 12);

// One part of a loaded model.
struct CarGeoPart {
    int32_t vertexCount;  // 0: an empty part
    int32_t polyCount;
    Vec3 origin;
    const PackedVertex *vertices;
    CarGeoPoly *polys;
    const Vec3 *normals;  // one per vertex, or null
    uint8_t light;  // 0 unlit, 1 lit, 2 lit with the second lighting kind
    uint8_t spare;
    uint16_t bucket;  // car bucket 0..31
    int32_t window[4];  // yaw low, yaw high, pitch low, pitch high
};

// A placement entry of a model's part set, copied into its part when the
// part is attached.
struct CarPartEntry {
    uint8_t light;
    uint8_t spare;
    uint16_t bucket;
    int32_t window[4];  // yaw low, yaw high, pitch low, pitch high
};
static_assert(sizeof(CarPartEntry) == 20);

inline constexpr int32_t kCarGeoParts = 32;
// Part slots by role.
inline constexpr int32_t kCarPartCabin = 1;  // its origin's height lowers the wheels and the hinge
inline constexpr int32_t kCarPartHinge = 9;
inline constexpr int32_t kCarPartBrakeLights = 11;
inline constexpr int32_t kCarPartWheels[4] = {12, 14, 16, 18};  // each with the next slot
inline constexpr int32_t kCarPartLevel1 = 20;  // 20..23
inline constexpr int32_t kCarPartLevel2 = 24;  // 24, 25
inline constexpr int32_t kCarPartSetSlots = 26;

// The ".geo" file: a 140-byte header, then the 32 part headers of 52 bytes,
// each followed by its vertices (an odd count padded by one) and polygons.
inline constexpr int32_t kCarGeoHeaderBytes = 140;
inline constexpr int32_t kCarGeoPartBytes = 52;
inline constexpr int32_t kCarGeoVertexBytes = 6;
inline constexpr int32_t kCarGeoPolyBytes = 12;

// A loaded model: the 32 part slots (null or a part with no polygons for an
// empty slot), the number of the model's first texture record and the art
// it was built from. A model parsed from a file lives in one "carGeo" block
// with its parts, vertices and polygons.
struct CarGeoModel {
    CarGeoPart *parts[kCarGeoParts];
    int32_t baseTexture;
    const ShapeFile *art;
    CarGeoPart slots[kCarGeoParts];
};

// Texture frames of a polygon: flags bits 5-7, 0 counting as 1.
inline int32_t CarGeo_FrameCount(const CarGeoPoly &poly) {
    const int32_t n = poly.flags >> 5;
    return n ? n : 1;
}

// The car's fields the texture build reads and writes are the car object's
// CarTextureFields (race/race.h).

inline constexpr int32_t kCarWheels = 4;
inline constexpr int32_t kCarBrakeLights = 4;

// The render fields a car keeps for its drawing, copied whole when a car
// shares another's model.
struct CarRenderFields {
    CarTextureFields tex;
    int32_t blinkCounter, blinkTick;
    int32_t cycleStep;  // 0..2
    CarGeoPoly *wheelFrames[kCarWheels];  // first polygons of parts 12, 14, 16, 18
    int32_t wheelCounter;
    CarGeoPoly *brakeLights[kCarBrakeLights];
    int32_t brakeLightCount;
    int32_t hingeAngle;  // 16-bit angle
};

// Car kind flags.
enum : int32_t {
    kCarKindRacer = 1,
    kCarKindComputer = 2,
    kCarKindHuman = 4,  // also: the engine runs, for the shaking part
};
// The car's first word.
inline constexpr int32_t kCarWordObjectMask = 0x1F;
inline constexpr int32_t kCarWordArtMask = 0x0F;
inline constexpr int32_t kCarWordOwnSetup = 0x100;
// Car status.
inline constexpr int32_t kCarFinished = 2;

// What the car drawing reads of a race object and what its model load writes
// back, gathered in one record. R3DCar_SyncObjects (r3dcarlink.cpp) is the
// one place that fills it from the race simulation's car objects.
struct CarDrawFields {
    // Identity.
    int32_t firstWord;  // bits 0-4 object index, 0-3 art slot, bit 8 own set-up record
    int32_t model;  // row of the car tag table
    const char *name;  // the model file name, without ".geo"
    const uint8_t *setupRecord;  // the 64-byte racer record of the set-up, or null
    const ShapeFile *art;  // the car's art
    int32_t kind;  // kCarKind*
    int32_t player;  // local player number, -1 for other cars
    // Track position.
    TrackPos *trackPos;
    int32_t slice;
    uint8_t offTrack;  // 1 while away from the slice chain
    uint8_t visible;  // 0 while the object takes no part in the world
    // Motion.
    Vec3 position;
    Mat3 orientation;  // rows right, up, forward
    int32_t displayYaw, secondYaw;  // 16-bit angles
    int32_t bodyPitch, bodyRoll;  // 16-bit angles
    Vec3 corners[4];  // front-left, front-right, rear-left, rear-right
    Fix16 speed;  // ground speed of the wheels and the hinges
    Fix16 groundSpeed;  // compared with 2.0 once the car has finished
    Fix16 detailSpeed;  // compared with 0.8 for the level of detail
    Fix16 vertical;  // vertical motion, read by the wheel bounce
    Fix16 shakeAmplitude, shakeSpeed;
    // Driving.
    int32_t steer;
    uint8_t brake;
    int32_t rpm;
    uint8_t frontSpin, rearSpin;
    int32_t lockBits;  // bit 0 front axle, bit 1 rear axle
    // Race.
    int32_t status;  // 2 finished
    int32_t crashing;  // above 0 while a crash sequence runs
    int32_t blink;  // drawn every other tick while set
    // Written by the model load.
    Fix16 mass, invMass, inertia, invInertia;
    Vec3 halfExtents;
    Fix16 radius;
};

inline constexpr int32_t kCarLevels = 3;

// A race object as the car drawing keeps it.
struct R3DCarObject {
    CarDrawFields car;
    TrnfNode *roots[kCarLevels];  // levels 0, 1, 2
    CarRenderFields render;
};

// The level of detail of one object in the view being built.
struct CarLodRecord {
    Fix16 distance;  // relative to the eye
    Fix16 viewX, viewY, depth;  // in the view's axes
    int32_t level;  // -1 not drawn, 99 candidate, then 0, 1 or 2
    int32_t nearFlag;
    int32_t lit;
};

inline constexpr int32_t kCarModels = 56;
inline constexpr int32_t kCarModelRows = 57;  // with the end marker
inline constexpr int32_t kCarObjects = 32;
inline constexpr int32_t kCarNormals = 5000;
inline constexpr int32_t kCarLevelBudget = 1400;

// The race objects in creation order, kept by R3DCar_SyncObjects.
extern R3DCarObject R3DCar_gObjects[kCarObjects];
extern int32_t R3DCar_gObjectCount;
// The cached models by model index.
extern CarGeoModel *R3DCar_gModels[kCarModels];
extern CarLodRecord R3DCar_gLods[kCarObjects];
// The normal pool and its fill count.
extern Vec3 R3DCar_gNormals[kCarNormals];
extern int32_t R3DCar_gNormalCount;
// The car archive the models are read from ("cardata.viv"), while loaded.
struct CarModelArchive {
    const void *base;
    size_t size;
};
extern CarModelArchive R3DCar_gArchive;
// The display name whose car weighs four times its table mass.
inline constexpr char kR3DCarHeavyName[] = "tbus";

// Race initialisation: the model cache, the normal pool and the switches.
void R3DCar_Init();
// Race start: the normal pool's count and the switches.
void R3DCar_ResetCounters();
// The render model of one object: its model (loaded, cached or shared), its
// transform trees, textures, palette and physical values.
void R3DCar_Load(R3DCarObject &object);
// Frees the transform nodes of all cars and clears this car's roots.
void R3DCar_Free(R3DCarObject &object);
// The race's side of the same: a car object of the race set up for its
// drawing (its model, and the physical values and texture fields the model
// gives it), and its drawing freed at race end. The models only borrow the
// race's car art, which the race frees.
void R3DCar_Load(carObj *car);
void R3DCar_Free(carObj *car);
// Race end: every cached model with the art it owns.
void R3DCar_FreeAll();
// The next step of an animated car's art (frozen by option bit 4 of the
// second option byte).
void R3DCar_CycleFrame(R3DCarObject &object);
// The same for a car object of the race (a traffic car coming back in
// another guise); nothing for a car without a drawing record.
void R3DCar_CycleFrame(carObj *car);
// Every visible car of the view into the depth sort.
void R3DCar_DrawCars(RaceViewRec *view);
// The light word of the surface under the car; 0xFFFF when there is none.
uint32_t R3DCar_SliceLight(const CarDrawFields &car);

// The ".geo" model in the archive: the member's name ("<name>.geo") and its
// bytes; a missing or damaged member ends the game with a message naming it.
CarGeoModel *R3DCar_LoadGeo(const char *name);
// Parses a ".geo" image into a model in a block of its own. Null, with the
// fault in *fault, when a count, offset or vertex index lies outside the
// file.
CarGeoModel *R3DCar_ParseGeo(const uint8_t *bytes, size_t size, const char **fault);
void R3DCar_FreeModel(CarGeoModel *model);
// Vertex normals of every part of the model with polygons into the pool.
// 0, with nothing stored, when the pool cannot hold them all.
int32_t R3DCar_BuildNormals(CarGeoModel &model);
// Normals the model needs in the pool.
int32_t R3DCar_NormalsNeeded(const CarGeoModel &model);
