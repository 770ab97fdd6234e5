// Collisions and impulses: what the bodies' road contact needs of the
// contact model: a body against a plane with its impulse and friction, the
// spin clamp, and the crash tumble that throws a body into a spin.
#pragma once

#include "cars.h"

inline constexpr Fix16 kImpulseSpinLimit = 117965;  // 1.8 turns a second
inline constexpr Fix16 kTurnsToRadians = 411775;  // 6.28317
inline constexpr Fix16 kRadiansToTurns = 10430;  // 0.15915

// The body's deepest box corner against the plane through planePoint:
// pushed out by half the penetration, with the impulse when the corner
// moves into the plane.
void Collide_Plane(carObj *body, const Vec3 &normal, const Vec3 &planePoint);
void Collide_PlaneImpulse(carObj *body, const Vec3 &contact, const Vec3 &normal, const Vec3 &contactVelocity);
// Each angular velocity component to +-1.8.
void Collide_ClampSpin(carObj *body);
void Collide_CrashTumble(carObj *body);
