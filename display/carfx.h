// Wheel effects: the car simulation reports each wheel's contact point and
// state; the reports are rate-limited per wheel and turn into skid-mark
// segments and particles.
#pragma once

#include <cstdint>

#include "core/core.h"

inline constexpr int32_t kCarFxCars = 16;
inline constexpr int32_t kCarFxWheels = 4;

struct CarFxWheel {
    int32_t lastMark;  // tick of the last mark report
    int32_t markOpen;
    Vec3 lastPoint;
    int32_t lastParticle;  // tick of the last particle
};

struct CarFxState {
    CarFxWheel wheels[kCarFxCars][kCarFxWheels];
    int32_t lastSmoke;
};
extern CarFxState CarFx_gState;

// Race load and every (re)start: every clock to the current tick, all
// marks closed, the effects' random numbers seeded.
void CarFx_Reset();
// car: the low 4 bits of the car's first word; wheel 0..3. stopped 0
// reports a sliding wheel, any other value the end of its sliding.
void CarFx_WheelMark(int32_t car, int32_t wheel, const Vec3 &point, int32_t stopped);
// A puff from the car body.
void CarFx_Smoke(const Vec3 &position);
// One particle of a kind thrown from a wheel, with a velocity or none.
void CarFx_WheelParticle(int32_t car, int32_t wheel, const Vec3 &position, int32_t kind, const Vec3 *velocity);
// Lays one segment, split at midpoints while longer than 14.0, at most
// three levels deep.
void CarFx_MarkSegment(const Vec3 &from, const Vec3 &to, int32_t flag, int32_t depth);
