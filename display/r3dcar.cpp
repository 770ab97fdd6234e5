// Car models and car drawing: the part sets and the per-model table, the
// model cache, a car's transform trees and physical values, the levels of
// detail of a view under the cost budget, and the cars drawn into the depth
// sort as units.
#include "r3dcar.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "builders.h"
#include "cario.h"
#include "color.h"
#include "r3dcar_internal.h"
#include "race/race.h"
#include "raceview.h"
#include "risk.h"
#include "trnf.h"
#include "view.h"

// Loads car models, gives each car object its transform trees and physical values, and draws the
// cars of a view. R3DCar_Load fills the cache of models on first use and builds three tree roots
// per object, one for each level of detail. For each view R3DCar_DrawCars syncs the objects, has
// R3DCar_SelectLods write one record per car, and lets R3DCar_DrawCar read that record, so
// selection must come first. Walk state, lighting and buckets are globals shared with the tree
// code and are set up and cleared around each car.
R3DCarObject R3DCar_gObjects[kCarObjects];
int32_t R3DCar_gObjectCount = 0;
// Indexed by model number and shared by all objects of that model. An entry stays until
// R3DCar_FreeAll, so pointers into its polygons held by render fields end with it.
CarGeoModel *R3DCar_gModels[kCarModels];
// Parallel to R3DCar_gObjects and rewritten for each view; level -1 means not drawn.
CarLodRecord R3DCar_gLods[kCarObjects];
CarLevelCounts R3DCar_gLevelCounts;
int32_t R3DCar_gLastDrawnTick = -1;
// Set only while R3DCar_DrawCars runs, null otherwise.
const RaceViewRec *R3DCar_gDrawingView = nullptr;

namespace {

// Part sets.

constexpr int32_t kOpen[4] = {1, 0, 1, 0};
constexpr int32_t kAlways = kTrnfAlwaysVisible;

using PartSet = std::array<CarPartEntry, kCarPartSetSlots>;

constexpr uint16_t kBuckets[kCarPartSetSlots] = {9, 18, 10, 15, 16, 11, 12, 13, 14, 20, 19, 17, 5,
                                                 1, 6,  2,  7,  3,  8,  4,  3,  4,  2,  1,  2,  1};
constexpr uint16_t kBucketsSet1[kCarPartSetSlots] = {5, 14, 26, 11, 12, 7,  8, 9, 10, 25, 6, 13, 21,
                                                     1, 22, 2,  23, 3,  24, 4, 2, 3,  4,  1, 2,  1};

// The order is yaw low, yaw high, pitch low, pitch high. R3DCar_DrawCar supplies the matching
// angles through viewAngles, for level 0 only.
constexpr void window(PartSet &s, int32_t slot, int32_t yawLow, int32_t yawHigh, int32_t pitchLow, int32_t pitchHigh) {
    s[slot].window[0] = yawLow;
    s[slot].window[1] = yawHigh;
    s[slot].window[2] = pitchLow;
    s[slot].window[3] = pitchHigh;
}
constexpr void open(PartSet &s, int32_t slot) { window(s, slot, kOpen[0], kOpen[1], kOpen[2], kOpen[3]); }
constexpr void light(PartSet &s, std::initializer_list<int32_t> slots, uint8_t value) {
    for (int32_t slot : slots)
        s[slot].light = value;
}

// The base of the other sets. The loop gives each slot light 1 and an open window, and the
// exceptions follow; they would be lost if the loop came later. The sets are built at compile
// time.
constexpr PartSet set0() {
    PartSet s{};
    for (int32_t slot = 0; slot < kCarPartSetSlots; ++slot) {
        s[slot].bucket = kBuckets[slot];
        s[slot].light = 1;
        open(s, slot);
    }
    light(s, {2, 12, 13, 14, 15, 16, 17, 18, 19, 23, 24, 25}, 0);
    window(s, 1, -32256, 32256, 17920, 15360);
    window(s, 2, -32256, 32256, -256, -32000);
    window(s, 3, -13824, 13824, -32256, 32256);
    window(s, 4, 16384, 32256, -32256, 32256);
    window(s, 5, -1024, 28160, -32256, 32256);
    window(s, 6, -28160, 1024, -32256, 32256);
    window(s, 9, kAlways, 32256, 256, 32256);
    for (int32_t slot : {12, 16})
        window(s, slot, -2048, 32256, -32256, 32256);
    window(s, 13, -2048, 25600, -32256, -2560);
    for (int32_t slot : {14, 18})
        window(s, slot, -32256, 2048, -32256, 32256);
    window(s, 15, -25600, 2048, -32256, -2560);
    window(s, 17, -2048, 32256, -32256, -2560);
    window(s, 19, -32256, 2048, -32256, -2560);
    window(s, 22, -32256, 32256, -256, -32000);
    return s;
}

constexpr PartSet set1() {
    PartSet s = set0();
    for (int32_t slot = 0; slot < kCarPartSetSlots; ++slot)
        s[slot].bucket = kBucketsSet1[slot];
    light(s, {0, 20}, 0);
    window(s, 5, -1280, 25600, -32256, 32256);
    window(s, 6, -25600, 1280, -32256, 32256);
    window(s, 9, -32256, 32256, 256, 32000);
    window(s, 10, -32256, 32256, 2560, 32256);
    // Clears the windows that slots 12 to 19 inherited from set0.
    for (int32_t slot = 12; slot <= 19; ++slot)
        open(s, slot);
    return s;
}

constexpr PartSet set2() {
    PartSet s = set0();
    light(s, {0, 20}, 0);
    for (int32_t slot = 3; slot <= 6; ++slot)
        open(s, slot);
    window(s, 9, -32256, 32256, 256, 32256);
    window(s, 10, -32256, 32256, 2560, 32256);
    window(s, 12, -768, 32256, -32256, 32256);
    window(s, 14, -32256, 768, -32256, 32256);
    window(s, 13, 1, 0, -32256, -2560);
    window(s, 15, 2, 0, -32256, -2560);
    window(s, 17, 3, 0, -32256, -2560);
    window(s, 19, 4, 0, -32256, -2560);
    return s;
}

constexpr PartSet set3() {
    PartSet s = set2();
    light(s, {1, 3, 4, 5, 6, 7, 8, 10, 11, 21, 22}, 2);
    const PartSet zero = set0(), one = set1();
    // Slots 3 and 4 take their windows from set0, and slots 5 and 6 below take theirs from set1,
    // while light and bucket stay as this set has them. set2 had opened these four.
    for (int32_t slot : {3, 4})
        s[slot] = {s[slot].light,
                   0,
                   s[slot].bucket,
                   {zero[slot].window[0], zero[slot].window[1], zero[slot].window[2], zero[slot].window[3]}};
    for (int32_t slot : {5, 6})
        s[slot] = {s[slot].light,
                   0,
                   s[slot].bucket,
                   {one[slot].window[0], one[slot].window[1], one[slot].window[2], one[slot].window[3]}};
    open(s, 9);
    return s;
}

constexpr PartSet set4() {
    PartSet s = set0();
    // Only light 1 becomes 2; slots with light 0 keep it, which is why set5 has to raise slot 2 by
    // itself.
    for (CarPartEntry &e : s)
        if (e.light == 1)
            e.light = 2;
    return s;
}

constexpr PartSet set5() {
    PartSet s = set4();
    s[2].light = 2;
    return s;
}

// The position in this table is the number that R3DCar_PartSetOf returns.
constexpr PartSet kPartSets[kCarPartSets] = {set0(), set1(), set2(), set3(), set4(), set5()};

// The per-model table: masses by row, the last row the end marker's.
constexpr Fix16 kMasses[kCarModelRows] = {
    fixconst(11.34), fixconst(13.96), fixconst(13.96),  fixconst(14.54), fixconst(10.43),  fixconst(14.54),
    fixconst(14.7),  fixconst(10.5),  fixconst(13.8),   fixconst(13.0),  fixconst(13.0),   fixconst(14.8),
    fixconst(40.0),  fixconst(13.0),  fixconst(13.0),   fixconst(0.5),   fixconst(11.0),   fixconst(10.0),
    fixconst(6.0),   fixconst(15.0),  fixconst(50.0),   fixconst(50.0),  fixconst(13.0),   fixconst(15.0),
    fixconst(15.0),  fixconst(13.63), fixconst(15.04),  fixconst(11.0),  fixconst(9.0),    fixconst(8.0),
    fixconst(15.0),  fixconst(50.0),  fixconst(12.134), fixconst(70.0),  fixconst(30.134), fixconst(20.134),
    fixconst(10.0),  fixconst(2.134), fixconst(2.134),  fixconst(2.134), fixconst(0.5),    fixconst(0.5),
    fixconst(3.0),   fixconst(100.0), fixconst(7.0),    fixconst(3.0),   fixconst(3.0),    fixconst(3.0),
    fixconst(2.0),   fixconst(3.0),   fixconst(0.1),    fixconst(20.0),  fixconst(1.0),    fixconst(1.0),
    fixconst(1.0),   fixconst(1.0),   fixconst(1.0),
};

constexpr int32_t kModelTraffic = 17;  // from here on the level-1 model is the detailed one
constexpr int32_t kModelNoSharing = 40;  // track objects
constexpr int32_t kModelLastTraffic = 39;
constexpr int32_t kModelNoVariants = 36;
constexpr int32_t kModelNormals = 15;  // models below build normals and nudge their wheels
constexpr int32_t kModelLit = 15;  // models up to this one may be lit
constexpr int32_t kTrafficColours = 73;
constexpr int32_t kTrafficColourBase = 15;
// Byte offsets into a car's set-up record: a little-endian 32-bit colour here, the name at the
// next one.
constexpr int32_t kSetupColour = 0x0c;
constexpr int32_t kSetupName = 0x34;
constexpr int32_t kSetupNameBytes = 9;
constexpr Fix16 kAiMassScale = 55705;  // 0.85
constexpr int16_t kWheelNudge = 5;

// Levels of detail.
constexpr Fix16 kFarLimit = fixconst(200.0);
// A car's centre may lie up to 2.0 behind the eye while its body still reaches into view.
constexpr Fix16 kBehindLimit = fixconst(2.0);
constexpr Fix16 kNearDepth = fixconst(10.0);
constexpr Fix16 kNearSide = fixconst(30.0);
constexpr Fix16 kSlowDetail = 0xCCCC;  // 0.8
constexpr int32_t kFarGap = 50;
constexpr int32_t kOffTrackGap = 100;
constexpr int32_t kZoomedScale = 500;
// Cost of one car at levels 0, 1 and 2. Two cars at level 0, three at level 1 and five at level 2
// cost 132 + 78 + 20 = 230, which is held against kCarLevelBudget.
constexpr int32_t kLevelCost[kCarLevels] = {66, 26, 4};
// Marks a car that passed selection but has no level yet. It is not negative, so R3DCar_AssignLods
// takes it up, and it lies outside the real levels 0 to 2.
constexpr int32_t kCandidate = 99;
constexpr int32_t kCameraCockpit = 0;
constexpr int32_t kCameraBumper = 1;
constexpr int32_t kCameraTrackside = 5;

// Drawing.
constexpr Fix16 kCarLift = 0x2000;
constexpr Fix16 kSortBase = fixconst(10.0);
constexpr int32_t kOpRenderState = 27;
constexpr int32_t kStateChromaMode = 8;
constexpr int32_t kStateChromaColour = 11;
constexpr int32_t kChromaOn = 1;
constexpr int32_t kChromaOff = 2;
constexpr int32_t kChromaColourOff = 0xFF00;
constexpr int32_t kModelFlaggedOnly = 14;
constexpr int32_t kColourFlaggedOnly = 88;
constexpr uint32_t kFrozenCycle = 0x10 << 8;  // bit 4 of the second option byte

bool present(const CarGeoPart *part) { return part && part->vertexCount != 0; }

void attach(TrnfNode *leaf, CarGeoModel &model, const CarPartEntry *set, int32_t slot) {
    Trnf_AttachPart(leaf, model.parts[slot], set[slot]);
}

TrnfCallback hingeCallback(int32_t model) {
    switch (R3DCar_HingeOf(model)) {
    case CarHinge::Wing: return R3DCar_AnimHingeWing;
    case CarHinge::Rise: return R3DCar_AnimHingeRise;
    case CarHinge::Flap: return R3DCar_AnimHingeFlap;
    case CarHinge::Shake: return R3DCar_AnimHingeShake;
    case CarHinge::Rest: break;
    }
    return R3DCar_AnimHingeRest;
}

// Collects pointers to the flagged polygons, up to the size of the array; further ones are
// ignored. The polygons belong to the cached model, not to the object.
void takeBrakeLights(CarRenderFields &r, CarGeoPart &part) {
    r.brakeLightCount = 0;
    for (int32_t i = 0; i < part.polyCount && r.brakeLightCount < kCarBrakeLights; ++i)
        if (part.polys[i].flags & kCarPolyFrames)
            r.brakeLights[r.brakeLightCount++] = &part.polys[i];
}

// The level-0 tree of a model below 17: the body with its hinged part, and
// four wheel leaves lowered by the height of the cabin's origin.
TrnfNode *buildBodyTree(R3DCarObject &object, CarGeoModel &model, const CarPartEntry *set) {
    // The body ends at height 0 and the other leaves drop by this amount, which keeps their height
    // relative to the cabin. With the cabin's origin at 0.5, a wheel at 0.3 ends at -0.2.
    const Fix16 lower = model.parts[kCarPartCabin]->origin.y;
    TrnfNode *root = Trnf_NewNode(kTrnfGroup);
    TrnfNode *body;
    // With a hinged part, the body callback sits on a group above both leaves, so the hinge
    // follows the body's motion and adds its own. Without one, the body leaf carries the callback
    // itself.
    if (present(model.parts[kCarPartHinge])) {
        TrnfNode *group = Trnf_AddGroup(root, R3DCar_AnimBody, &object);
        TrnfNode *hinge = Trnf_AddLeaf(group, hingeCallback(object.car.model), &object);
        attach(hinge, model, set, kCarPartHinge);
        hinge->localPos.y -= lower;
        body = Trnf_AddLeaf(group, nullptr, &object);
    } else {
        body = Trnf_AddLeaf(root, R3DCar_AnimBody, &object);
    }
    for (int32_t slot : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11})
        if (present(model.parts[slot]))
            attach(body, model, set, slot);
    body->localPos.y = 0;
    takeBrakeLights(object.render, *model.parts[kCarPartBrakeLights]);
    for (int32_t w = 0; w < kCarWheels; ++w) {
        const int32_t slot = kCarPartWheels[w];
        // The first two wheels are steered, the others only roll. Each wheel is made of two
        // consecutive part slots.
        TrnfNode *wheel = Trnf_AddLeaf(root, w < 2 ? R3DCar_AnimSteered : R3DCar_AnimRolling, &object);
        attach(wheel, model, set, slot);
        attach(wheel, model, set, slot + 1);
        wheel->localPos.y -= lower;
        CarGeoPart &face = *model.parts[slot];
        // Points to the first polygon of the wheel face, or null for a face without polygons, so
        // readers must check it.
        object.render.wheelFrames[w] = face.polyCount ? &face.polys[0] : nullptr;
    }
    return root;
}

void buildTrees(R3DCarObject &object, CarGeoModel &model) {
    const CarPartEntry *set = R3DCar_PartSet(R3DCar_PartSetOf(object.car.model));
    TrnfNode *level1 = Trnf_NewNode(kTrnfLeaf);
    for (int32_t slot = kCarPartLevel1; slot < kCarPartLevel1 + 4; ++slot)
        attach(level1, model, set, slot);
    // Track objects, from model 40 on, have no coarser model and use the level-1 tree for level 2
    // as well.
    TrnfNode *level2 = level1;
    if (object.car.model < kModelNoSharing) {
        level2 = Trnf_NewNode(kTrnfLeaf);
        attach(level2, model, set, kCarPartLevel2);
        attach(level2, model, set, kCarPartLevel2 + 1);
    }
    // Roots may be the same node. Model 20 has one tree for levels 0 and 1 and its own for level
    // 2; model 45 has one tree for all three. Do not free the roots one by one.
    object.roots[0] = object.car.model >= kModelTraffic ? level1 : buildBodyTree(object, model, set);
    object.roots[1] = level1;
    object.roots[2] = level2;
}

// Model 4's front wheels and every model's rear wheels below 15 sit a little
// further out: the first polygon of the wheel face, when a quad.
void nudgeWheels(CarGeoModel &model, int32_t modelIndex) {
    auto nudge = [&](int32_t slot, int16_t dx) {
        CarGeoPart &part = *model.parts[slot];
        if (!part.polyCount || !(part.polys[0].flags & kCarPolyQuad))
            return;
        // This changes the cached vertices in place, so it must run once per loaded model.
        // loadModel ensures that, being called only on a cache miss; a second run would move the
        // wheels another 5 units.
        auto *vertices = const_cast<PackedVertex *>(part.vertices);
        const uint8_t *v = part.polys[0].v;
        for (int k = 0; k < 4; ++k) {
            // A quad may name a vertex twice: with indices 4, 5, 5, 6 the second 5 is skipped, or
            // it would move by 10.
            if (std::find(v, v + k, v[k]) != v + k)
                continue;  // each vertex once
            vertices[v[k]].x = static_cast<int16_t>(vertices[v[k]].x + dx);
        }
    };
    if (modelIndex == 4) {
        nudge(12, kWheelNudge);
        nudge(14, -kWheelNudge);
    }
    if (modelIndex < kModelNormals) {
        nudge(16, kWheelNudge);
        nudge(18, -kWheelNudge);
    }
}

// Runs only for a model not yet cached. The wheels are moved before the normals are built, and the
// textures take the colour and art slot that R3DCar_Load has already put in the object.
CarGeoModel *loadModel(R3DCarObject &object) {
    CarGeoModel *model = R3DCar_LoadGeo(object.car.name);
    nudgeWheels(*model, object.car.model);
    if (object.car.model < kModelNormals && !R3DCar_BuildNormals(*model))
        FATALERROR("%s.geo: the car models need more than %d normals\n", object.car.name, kCarNormals);
    CarIO_BuildTextures(*model, object.render.tex);
    return model;
}

bool heavyName(const CarDrawFields &car) {
    if (!car.setupRecord)
        return false;
    // One byte longer than the field and zeroed, so a name that fills all nine bytes is still
    // terminated for the comparison.
    char name[kSetupNameBytes + 1] = {};
    std::memcpy(name, car.setupRecord + kSetupName, kSetupNameBytes);
    return std::strcmp(name, kR3DCarHeavyName) == 0;
}

// Zero gives zero instead of a division by zero; 2.0 gives 0.5.
Fix16 reciprocal(Fix16 v) { return v ? fixdiv(kFixOne, v) : 0; }

void setPhysicalValues(CarDrawFields &car, const CarGeoModel &model) {
    Fix16 mass = R3DCar_TableMass(car.model);
    if (heavyName(car))
        mass *= 4;
    car.mass = mass;
    car.invMass = reciprocal(mass);
    const bool option = GameSetup_gData.seriesOption != 0;
    // A computer car's inertia is 2 or 3 times its mass, another car's 9 or 4 times, the second
    // figure applying with the series option. The factor 0.85 goes into car.mass alone: at a table
    // mass of 10.0 it becomes 8.5, while the inverse mass and the inertia are still formed from
    // 10.0.
    if (car.kind & kCarKindComputer) {
        car.inertia = (option ? 3 : 2) * mass;
        car.mass = fixmul(mass, kAiMassScale);
    } else {
        car.inertia = (option ? 4 : 9) * mass;
    }
    car.invInertia = reciprocal(car.inertia);

    // The box starts inside out, so the first vertex sets both ends on each axis. A model without
    // vertices leaves it that way, and the test below then keeps the extents at 0.
    int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (const CarGeoPart &part : model.slots) {
        for (int32_t i = 0; i < part.vertexCount; ++i) {
            const PackedVertex &v = part.vertices[i];
            // Vertices are in steps of 1/256 and origins in 16.16, so the origin is divided by 256
            // before the two are added.
            const int32_t p[3] = {v.x + part.origin.x / 256, v.y + part.origin.y / 256, v.z + part.origin.z / 256};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
        }
    }
    Fix16 half[3] = {0, 0, 0};
    // Times 256 returns to 16.16 and half of that is the half extent, hence 128. A width of 512
    // steps, or 2.0, gives 65536, or 1.0.
    for (int a = 0; a < 3; ++a)
        if (hi[a] >= lo[a])
            half[a] = (hi[a] - lo[a]) * 128;
    car.halfExtents = {half[0], half[1], half[2]};
    // The radius is the half diagonal of the box, taken in two steps: half extents 3.0, 4.0 and
    // 12.0 give 5.0 and then 13.0.
    const Fix16 flat = Fix_Sqrt(static_cast<uint32_t>(fixmul(half[0], half[0]) + fixmul(half[1], half[1])));
    car.radius = Fix_Sqrt(static_cast<uint32_t>(fixmul(flat, flat) + fixmul(half[2], half[2])));
}

// A car without a set-up record of its own takes the model of the car it
// mirrors among the set-up cars.
void shareModel(R3DCarObject &object) {
    const int32_t n = GameSetup_gData.carCount;
    const int32_t i = object.car.firstWord & kCarWordObjectMask;
    // Mirrors the index about the end of the set-up cars: with four of them, object 4 takes car 3
    // and object 7 takes car 0. Anything beyond is held at car 0.
    const int32_t k = std::max(2 * n - i - 1, 0);
    // The source must have a lower index and be loaded already, so objects have to be loaded in
    // rising order. An index among the set-up cars themselves mirrors upwards and ends here.
    if (k >= i || k >= R3DCar_gObjectCount || !R3DCar_gObjects[k].roots[1])
        FATALERROR("R3DCar_Load: object %d shares the model of object %d, which has none\n", i, k);
    const R3DCarObject &from = R3DCar_gObjects[k];
    // Level 0 uses the source's level-1 tree, because the callbacks of a detailed tree are bound
    // to the source object and would animate from its state.
    object.roots[0] = object.roots[1] = from.roots[1];
    object.roots[2] = from.roots[2];
    CarDrawFields &car = object.car;
    car.mass = from.car.mass;
    car.invMass = from.car.invMass;
    car.inertia = from.car.inertia;
    car.invInertia = from.car.invInertia;
    car.halfExtents = from.car.halfExtents;
    car.radius = from.car.radius;
    // A copy of the fields, so frame cycling and blinking then run separately, though the polygon
    // pointers still lead into the shared model.
    object.render = from.render;
}

void buildTrafficVariants(R3DCarObject &object, CarGeoModel &model) {
    const int32_t m = object.car.model;
    if (m < kModelTraffic || m > kModelLastTraffic || m == kModelNoVariants)
        return;
    const int32_t colour = object.render.tex.colour;
    // Both extra colours fall in 15 to 87. Model 20 with colour 5 gives 2 * 25 % 73 + 15 = 65 here
    // and (2 * (10 + 2) + 1) % 73 + 15 = 40 on the next line.
    const int32_t second = (2 * (colour + m)) % kTrafficColours + kTrafficColourBase;
    const int32_t third = (2 * (m / 2 + colour / 2) + 1) % kTrafficColours + kTrafficColourBase;
    CarIO_BuildVariant(object.render.tex, model, second, 1);
    CarIO_BuildVariant(object.render.tex, model, third, 2);
}

}  // namespace

int32_t R3DCar_PartSetOf(int32_t model) {
    switch (model) {
    case 1:
    case 9:
    case 13: return 4;
    case 4: return 1;
    case 5: return 2;
    case 11:
    case 14: return 5;
    case 12: return 3;
    default: return 0;
    }
}

const CarPartEntry *R3DCar_PartSet(int32_t set) { return kPartSets[std::clamp(set, 0, kCarPartSets - 1)].data(); }

// Out-of-range models are clamped: a negative one reads the first row, one past the end the last
// row, with mass 1.0.
Fix16 R3DCar_TableMass(int32_t model) { return kMasses[std::clamp(model, 0, kCarModelRows - 1)]; }

CarHinge R3DCar_HingeOf(int32_t model) {
    switch (model) {
    case 0: return CarHinge::Wing;
    case 3:
    case 16: return CarHinge::Rise;
    case 11: return CarHinge::Flap;
    case 12: return CarHinge::Shake;
    default: return CarHinge::Rest;
    }
}

// Only forgets the pointers. Models still loaded must go through R3DCar_FreeAll before this is
// called again.
void R3DCar_Init() {
    for (CarGeoModel *&model : R3DCar_gModels)
        model = nullptr;
    R3DCar_ResetCounters();
}

void R3DCar_ResetCounters() {
    R3DCar_gNormalCount = 0;
    Trnf_gWalk = {};
    View_SetCarLighting(0, 0);
    R3DCar_gLastDrawnTick = -1;
    R3DCar_SeedBounce(0);
}

void R3DCar_Load(R3DCarObject &object) {
    CarDrawFields &car = object.car;
    if (car.model < 0 || car.model >= kCarModels)
        FATALERROR("R3DCar_Load: no car model in row %d\n", car.model);
    int32_t colour = 0;
    // A car with its own set-up uses that record's colour, or 0 without a record. Other models
    // below 40 borrow a loaded car's model and stop there, and track objects go on with colour 0.
    if (car.firstWord & kCarWordOwnSetup) {
        colour = car.setupRecord ? loadles32(car.setupRecord + kSetupColour) : 0;
    } else if (car.model < kModelNoSharing) {
        shareModel(object);
        return;
    }
    // Filled before the model is fetched, because both the cached and the fresh path below build
    // textures from these fields.
    CarTextureFields &tex = object.render.tex;
    tex.artSlot = car.firstWord & kCarWordArtMask;
    tex.colour = colour;
    tex.art = car.art;
    // A reference to the cache entry, so a freshly loaded model is stored for the next object.
    // Trees are still built per object.
    CarGeoModel *&model = R3DCar_gModels[car.model];
    if (model)
        CarIO_BuildVariant(tex, *model, colour, 0);
    else
        model = loadModel(object);
    buildTrafficVariants(object, *model);
    buildTrees(object, *model);
    setPhysicalValues(car, *model);
}

void R3DCar_Free(R3DCarObject &object) {
    Trnf_FreeAll();
    for (TrnfNode *&root : object.roots)
        root = nullptr;
}

void R3DCar_FreeAll() {
    for (CarGeoModel *&model : R3DCar_gModels) {
        if (!model)
            continue;
        // Art is freed once, however many models name it.
        const ShapeFile *art = model->art;
        if (art && findblockdata(art)) {
            // Other models naming the same art lose their pointer before it is freed, so a later
            // turn of the loop does not free it again.
            for (CarGeoModel *other : R3DCar_gModels)
                if (other && other != model && other->art == art)
                    other->art = nullptr;
            freemem(const_cast<ShapeFile *>(art));
        }
        R3DCar_FreeModel(model);
        model = nullptr;
    }
}

void R3DCar_CycleFrame(R3DCarObject &object) {
    CarRenderFields &r = object.render;
    if (!(GameSetup_gData.optionBits & kFrozenCycle))
        r.cycleStep = (r.cycleStep + 1) % kCarCycleSteps;
    // The clamp guards the table lookups when cycling is frozen and the step has not been wrapped
    // by the line above. Texture base and palette are refreshed either way.
    const int32_t step = std::clamp(r.cycleStep, 0, kCarCycleSteps - 1);
    r.tex.textureBase = r.tex.stepBases[step];
    r.tex.palette = CarIO_gPaletteRows[r.tex.artSlot & (kCarArtSlots - 1)][step];
}

uint32_t R3DCar_SliceLight(const CarDrawFields &car) {
    constexpr uint32_t kNoLight = 0xFFFF;
    // The order of these tests matters: the null check comes before the position is used, and the
    // chunk is set before its polygon is read. A failing test gives 0xFFFF, no light.
    if (car.offTrack == 1 || !car.trackPos || !BWorld_SetPosChunk(car.trackPos) || !car.trackPos->polygon)
        return kNoLight;
    return loadle16(car.trackPos->polygon + 2);
}

// Levels of detail.

namespace {

Fix16 dot(const Vec3 &a, const Fix16 *row) { return fixmul(a.x, row[0]) + fixmul(a.y, row[1]) + fixmul(a.z, row[2]); }

int32_t playerCar(int32_t player) {
    for (int32_t i = 0; i < R3DCar_gObjectCount; ++i)
        if (R3DCar_gObjects[i].car.player == player)
            return i;
    return -1;
}

// In split screen each view measures from the car it follows, otherwise from the local player's
// car. The result is -1 when there is no such car.
int32_t referenceCar(const RaceViewRec &view) {
    if (GameSetup_gData.commMode == kCommSplitScreen)
        return R3DCar_FollowedCar(view);
    return playerCar(GameSetup_gData.localPlayer);
}

int32_t sliceGap(const CarDrawFields &car, int32_t reference) {
    const GameSetupData &s = GameSetup_gData;
    // In modes other than single, tracks 3 and 5 do not compare slices: a car off the track gets
    // 100, above the limit of 50, and is left out, while others get 0.
    if (s.commMode != kCommSingle && (s.track == 3 || s.track == 5))
        return car.offTrack ? kOffTrackGap : 0;
    // Without a reference car no car is rejected for its gap.
    if (reference < 0)
        return 0;
    return R3DCar_SliceGap(car.slice, R3DCar_gObjects[reference].car.slice);
}

void selectOne(const RaceViewRec &view, const CarDrawFields &car, int32_t reference, Fix16 far, CarLodRecord &lod) {
    lod = {};
    // Each early return below leaves the car undrawn.
    lod.level = -1;
    if (!car.visible || sliceGap(car, reference) > kFarGap)
        return;
    const Vec3 d = {car.position.x - view.eye.position.x, car.position.y - view.eye.position.y,
                    car.position.z - view.eye.position.z};
    const Fix16 ax = std::abs(d.x), az = std::abs(d.z);
    // Cheap distance on the ground plane, ignoring height: offsets of 30 and 40 give 40 + 7.5 =
    // 47.5 where the exact value is 50.
    lod.distance = std::max(ax, az) + std::min(ax, az) / 4;
    if (lod.distance > far)
        return;
    const Mat3 &axes = view.eye.orientation;
    lod.depth = dot(d, axes[2]);
    if (lod.depth > far || lod.depth < -kBehindLimit)
        return;
    lod.viewX = dot(d, axes[0]);
    lod.viewY = dot(d, axes[1]);
    // The view is taken as a cone as wide to each side as twice the depth: at depth 20.0 a centre
    // up to 40.0 aside passes. A centre behind the eye is always outside and survives only through
    // the near flag.
    const bool outside = std::abs(lod.viewX) / 2 > lod.depth || std::abs(lod.viewY) / 2 > lod.depth;
    lod.nearFlag = lod.depth < kNearDepth && std::abs(lod.viewX) < kNearSide;
    if (!outside || lod.nearFlag)
        lod.level = kCandidate;
}

}  // namespace

// Falls back to the player's own car when the view has no target, and may still return -1.
int32_t R3DCar_FollowedCar(const RaceViewRec &view) {
    const int32_t target = RaceView_gBuilders.targetCar(view.player);
    return target >= 0 ? target : playerCar(view.player);
}

// Can be run again after selection, since it rewrites every level that is not negative and starts
// the counts afresh.
void R3DCar_AssignLods(const RaceViewRec &view, Fix16 r0, Fix16 r1, Fix16 litRadius) {
    CarLevelCounts &counts = R3DCar_gLevelCounts;
    counts = {};
    const bool zoomed = projstate.scalex > kZoomedScale;
    for (int32_t i = 0; i < R3DCar_gObjectCount; ++i) {
        CarLodRecord &lod = R3DCar_gLods[i];
        if (lod.level < 0)
            continue;
        const CarDrawFields &car = R3DCar_gObjects[i].car;
        lod.lit = GameSetup_gData.carDetail == 0 && car.model <= kModelLit && lod.depth < litRadius;
        // These cars stay at level 0 whatever the radii, and crashing or slow ones do not drop
        // below level 1. Smaller radii therefore cannot always bring the cost under the budget.
        if (lod.depth < r0 || i == view.player || zoomed)
            lod.level = 0;
        else if (lod.depth < r1 || car.crashing > 0 || car.detailSpeed < kSlowDetail)
            lod.level = 1;
        else
            lod.level = 2;
        ++counts.cars[lod.level];
        counts.cost += kLevelCost[lod.level];
    }
}

void R3DCar_SelectLods(const RaceViewRec &view) {
    Fix16 r0 = fixconst(25.0), r1 = fixconst(40.0), far = kFarLimit, lit = fixconst(40.0);
    if (RaceView_gBuilders.effectiveMode(view.player) == kCameraTrackside)
        lit = 7588896;  // 115.797
    if (GameSetup_gData.commMode == kCommSplitScreen) {
        r0 = fixconst(18.75);
        r1 = fixconst(30.0);
        far = fixconst(150.0);
    }
    // Placed after the split-screen case so that the mirror's values win. With r0 at 0, depth
    // alone gives level 0 only to cars behind the eye plane.
    if (view.kind == kViewMirror) {
        r0 = 0;
        r1 = fixconst(80.0 / 3.0);
        far = fixconst(150.0);
    }
    const int32_t reference = referenceCar(view);
    for (int32_t i = 0; i < R3DCar_gObjectCount; ++i)
        selectOne(view, R3DCar_gObjects[i].car, reference, far, R3DCar_gLods[i]);
    R3DCar_AssignLods(view, r0, r1, lit);
    // Tighter radii tried in turn until the cost is under the budget. The last pair is accepted
    // whatever it costs.
    constexpr Fix16 kRetries[3][2] = {{fixconst(10.0), fixconst(20.0)}, {fixconst(5.0), fixconst(10.0)}, {0, 0}};
    for (const auto &radii : kRetries) {
        if (R3DCar_gLevelCounts.cost < kCarLevelBudget)
            break;
        R3DCar_AssignLods(view, radii[0], radii[1], lit);
    }
}

// Drawing.

namespace {

bool skippedBlink(CarRenderFields &r, const CarDrawFields &car) {
    if (!car.blink)
        return false;
    // The counter moves once per tick even if several views draw the car, so they all show or hide
    // it together. Odd counts hide it, except while paused.
    if (r.blinkTick != Sim_gTick) {
        r.blinkTick = Sim_gTick;
        ++r.blinkCounter;
    }
    return (r.blinkCounter & 1) && !Sim_gPaused;
}

void placeRoot(TrnfNode &root, CarDrawFields &car) {
    if (GameSetup_gData.simLevel == 1)
        car.displayYaw = car.secondYaw;
    if (car.displayYaw) {
        Mat3 yaw;
        rotatey(yaw, car.displayYaw);
        matmul3(yaw, car.orientation, root.world);
    } else {
        root.world = car.orientation;
    }
    // The tree is drawn 0.125 above the car's position, whereas the sort point in R3DCar_DrawCar
    // uses the position itself.
    root.worldPos = {car.position.x, car.position.y + kCarLift, car.position.z};
}

// The yaw and pitch under which the eye sees the car, in the car's axes.
void viewAngles(const CarDrawFields &car, const RaceViewRec &view) {
    const Vec3 d = {car.position.x - view.eye.position.x, car.position.y - view.eye.position.y,
                    car.position.z - view.eye.position.z};
    const Mat3 &o = car.orientation;
    // The vector from eye to car, turned into the car's axes. An eye straight behind along the
    // car's third axis gives (0, 0, z), so yaw and pitch are both 0.
    const Vec3 local = {dot(d, o[0]), dot(d, o[1]), dot(d, o[2])};
    Trnf_gWalk.yaw = fixatan2fine(local.x, local.z);
    Trnf_gWalk.pitch = fixatan2fine(local.y, local.z);
}

uint32_t shineWord(const CarDrawFields &car, int32_t colour) {
    uint32_t top;
    switch (car.model) {
    case 4:
    case 12: top = 0x80; break;
    case 13: top = 0x70; break;
    case 14: top = 0x90; break;
    // A colour value of 128 gives 32 + 64 = 96, or 0x60, in the top byte.
    default: top = static_cast<uint32_t>(Color_Record(colour).value / 4 + 64); break;
    }
    return top << 24;
}

// The first argument is the value, the second the state it goes to. Without node room the list is
// empty.
RenderList stateNode(int32_t a, int32_t b) {
    auto *node = RaceView_NewNode<RenderStateNode>(kOpRenderState);
    if (!node)
        return {nullptr, nullptr};
    node->a = a;
    node->b = b;
    return RaceView_SingleList(&node->node);
}

// The car's polygons between the palette and chroma-key states they need.
RenderList wrapped(RenderList polygons, const CarRenderFields &r) {
    // Built from the inside out. The final order is chroma mode on, key colour 0, palette,
    // polygons, key colour off, mode off, so the settings do not leak into the next unit.
    RenderList list = RaceView_SingleList(Trnf_PaletteNode(r.tex.palette));
    list = RaceView_JoinLists(list, polygons);
    list = RaceView_JoinLists(stateNode(0, kStateChromaColour), list);
    list = RaceView_JoinLists(stateNode(kChromaOn, kStateChromaMode), list);
    list = RaceView_JoinLists(list, stateNode(kChromaColourOff, kStateChromaColour));
    return RaceView_JoinLists(list, stateNode(kChromaOff, kStateChromaMode));
}

}  // namespace

void R3DCar_DrawCar(int32_t index, const RaceViewRec &view) {
    const CarLodRecord &lod = R3DCar_gLods[index];
    R3DCarObject &object = R3DCar_gObjects[index];
    CarDrawFields &car = object.car;
    if (lod.level < 0 || lod.level >= kCarLevels)
        return;
    // The followed car is left out of its own cockpit and bumper views, which look out from it,
    // and out of the mirror.
    if (index == R3DCar_FollowedCar(view)) {
        const int32_t mode = RaceView_gBuilders.effectiveMode(view.player);
        if (mode == kCameraCockpit || mode == kCameraBumper || view.kind == kViewMirror)
            return;
    }
    R3DCar_RefreshCorners(object);
    if (skippedBlink(object.render, car))
        return;
    TrnfNode *root = object.roots[lod.level];
    if (!root)
        return;
    placeRoot(*root, car);
    if (lod.level == 0)
        viewAngles(car, view);
    else
        Trnf_gWalk.yaw = Trnf_gWalk.pitch = 0;
    RenderQuadNode *shadow = Trnf_ShadowQuad(car.corners, view);
    View_SetLightWord(R3DCar_SliceLight(car));
    // The buckets are shared by all cars, so they are emptied before the walk fills them and
    // joined right after it.
    Trnf_ClearBuckets();
    const int32_t colour = object.render.tex.colour;
    Trnf_gWalk.flaggedOnly = car.model == kModelFlaggedOnly && colour == kColourFlaggedOnly;
    // In the mirror lighting is dropped, except for the car of model 14 and colour 88 that draws
    // flagged polygons only.
    const bool lighting = lod.lit && (view.kind != kViewMirror || Trnf_gWalk.flaggedOnly);
    View_SetCarLighting(lighting, lighting ? shineWord(car, colour) : 0);
    Trnf_Draw(root, view, object.render.tex.textureBase);
    // Angles and flag must not carry over to the next tree walked.
    Trnf_gWalk = {};
    View_SetCarLighting(0, 0);
    RenderList list = Trnf_JoinBuckets({nullptr, nullptr});
    if (!list.head)
        return;
    list = wrapped(list, object.render);
    // A crashing car keeps its shadow only while its track position has a polygon under it.
    const bool grounded = !car.crashing || (car.trackPos && car.trackPos->polygon);
    // The shadow goes in front of the list, so it is drawn first and the car covers it.
    if (shadow && grounded)
        list = RaceView_JoinLists(RaceView_SingleList(&shadow->node), list);
    ProjVertex at{};
    View_Project(view.eye.inverse, view.eye.translation, 1, &car.position, &at);
    // One point stands for all four corners, so the car, its states and its shadow enter the sort
    // as one unit and are not split by it.
    ProjVertex *const corners[4] = {&at, &at, &at, &at};
    Risk_InsertList(corners, kSortBase, list.head, list.tail, lod.nearFlag ? 0 : 1);
}

void R3DCar_DrawCars(RaceViewRec *view) {
    // Objects are synced before levels are chosen, because selection and drawing both read the
    // positions held in them.
    R3DCar_SyncObjects();
    R3DCar_gDrawingView = view;
    R3DCar_SelectLods(*view);
    for (int32_t i = 0; i < R3DCar_gObjectCount; ++i)
        R3DCar_DrawCar(i, *view);
    R3DCar_gDrawingView = nullptr;
    R3DCar_gLastDrawnTick = Sim_gTick;
}
