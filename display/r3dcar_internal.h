// Car models and car drawing: the tables, steps and animation callbacks the
// display's tests reach.
#pragma once

#include <cstdint>

#include "r3dcar.h"

struct RaceViewRec;

// The hinged part's animation by model row.
enum class CarHinge { Rest, Wing, Rise, Flap, Shake };

inline constexpr int32_t kCarPartSets = 6;
// The part set of a model index and its entries for slots 0..25.
int32_t R3DCar_PartSetOf(int32_t model);
const CarPartEntry *R3DCar_PartSet(int32_t set);
// The table mass (16.16) and the hinge animation of a model row.
Fix16 R3DCar_TableMass(int32_t model);
CarHinge R3DCar_HingeOf(int32_t model);

// Levels of detail of every object in the view, and one assignment pass
// with the level-0, level-1 and lit radii.
void R3DCar_SelectLods(const RaceViewRec &view);
void R3DCar_AssignLods(const RaceViewRec &view, Fix16 r0, Fix16 r1, Fix16 litRadius);
// The level cost and the counts per level of the last assignment.
struct CarLevelCounts {
    int32_t cars[kCarLevels];
    int32_t cost;
};
extern CarLevelCounts R3DCar_gLevelCounts;
// The simulation tick of the last frame drawn: steps marked per tick run
// only while the tick differs.
extern int32_t R3DCar_gLastDrawnTick;
// The view whose cars are being drawn (null outside R3DCar_DrawCars).
extern const RaceViewRec *R3DCar_gDrawingView;
// Draws one object of the view; its level record must be selected.
void R3DCar_DrawCar(int32_t index, const RaceViewRec &view);
// The object index of the car that the view's camera follows; -1 none.
int32_t R3DCar_FollowedCar(const RaceViewRec &view);

// Animation callbacks of the transform nodes (node, car object).
void R3DCar_AnimBody(void *node, void *object);
void R3DCar_AnimSteered(void *node, void *object);
void R3DCar_AnimRolling(void *node, void *object);
void R3DCar_AnimHingeWing(void *node, void *object);
void R3DCar_AnimHingeRise(void *node, void *object);
void R3DCar_AnimHingeFlap(void *node, void *object);
void R3DCar_AnimHingeShake(void *node, void *object);
void R3DCar_AnimHingeRest(void *node, void *object);
// The wheel bounce's own random numbers; seeded at every race start, so
// drawing never moves the race's generators.
void R3DCar_SeedBounce(uint32_t seed);

// The race simulation's side of the car drawing (r3dcarlink.cpp): the race
// objects copied into R3DCar_gObjects, the corner points of a car made
// fresh, and the slices between two slice numbers the shorter way round.
void R3DCar_SyncObjects();
void R3DCar_RefreshCorners(R3DCarObject &object);
int32_t R3DCar_SliceGap(int32_t a, int32_t b);
