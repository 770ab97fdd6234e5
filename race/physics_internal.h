// What the physics module's three sources share: the car's set-up record,
// the grip tables, the body-frame helpers and the few values both driving
// models take from the same place. Only the physics sources and their tests
// include it.
#pragma once

#include <cstdint>

#include "physics.h"

namespace physics {

inline constexpr Fix16 kOne = kFixOne;
inline constexpr Fix16 kHalf = kFixOne / 2;

// The launch grip factor of a model row (1 model A) and a grip class 0..9.
Fix16 launchGrip(int32_t row, int32_t gripClass);
// The launch grip factor of the race's model and the car's grip class.
Fix16 carLaunchGrip(const carObj *car);

// Rows of a frame as vectors.
Vec3 row(const Mat3 &m, int r);
// v expressed in the frame (dot products with its rows).
Vec3 toFrame(const Mat3 &m, const Vec3 &v);
// The frame's rows weighted by the components (the transposed frame times v).
Vec3 fromFrame(const Mat3 &m, const Vec3 &v);

// The car's per-player record, never null for a racer (a zero record
// stands in for an object without one).
const GameSetupPlayer &record(const carObj *car);
bool automaticGearbox(const carObj *car);
int32_t carRow(const carObj *car);

// The engine speed of a gear at a forward speed (the gear's engine-speed
// factor times the redline).
int32_t gearEngineSpeed(const carSpecs &s, int32_t gear, Fix16 speed);
// Moves value towards target by at most step, not past it.
int32_t towards(int32_t value, int32_t target, int32_t step);
// The gear change of the controls and the automatic box: the previous gear
// kept, the shift timer started and the gear-change sound played.
void changeGear(carObj *car, int32_t gear);
// The skid amount raised by step while below the ceiling it may start
// from, up to the limit.
Fix16 raiseSkid(Fix16 skid, Fix16 step, Fix16 below, Fix16 limit);

// Local velocity, signed speed and local gravity through the road frame:
// the start of both models' ticks.
void localMotion(carObj *car);
// The assisted players: object 0 with bit 4 of the set-up's options, object
// 1 with bit 5, while not driving the wrong way.
bool steerAssisted(const carObj *car);

}  // namespace physics
