// Collisions and impulses: the collision task of every body (the track's
// knockable objects, the walls, the other bodies near it this tick), a
// body against a plane with its impulse and friction, two bodies' boxes
// separated and pushed apart, the spin clamp, and the crash tumble that
// throws a body into a spin when it cannot be separated.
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

// The near-body list of a tick: bodies that ran their collision task while
// near, in that order; a further near body is not listed.
inline constexpr int32_t kNearBodies = 20;
struct CollideNearList {
    int32_t count;
    carObj *bodies[kNearBodies];
};
extern CollideNearList Collide_gNear;
// Set when a player car reversed into a track object on the tracks whose
// physics read it; cleared when the cars are set up.
extern int32_t Collide_gReversingHit;

// The overlap test's buffers (one record, not re-entrant): the two bodies,
// the relative rotation (axis i of A against axis j of B), each centre in
// the other body's frame, the contact found, and the last tested point in
// the other body's frame.
struct CollideContact {
    carObj *a, *b;
    Fix16 rotation[3][3];
    Vec3 bInA, aInB;
    Vec3 point, normal;
    Vec3 lastTested;
};
extern CollideContact Collide_gContact;

// Slot 8 (Sc32 key 40).
void Collide_CarTask(carObj *body, ScheduleEntry *entry = nullptr);
// Every simulation tick, before the schedules.
void Collide_ResetList();
// The object point within the body's box grown by r (ground plane only);
// out the offset to it.
int32_t Collide_ObjectBoxTest(const carObj *body, const Vec3 &objectPoint, Vec3 *out, Fix16 r);
// Car-to-car resolution; 1 when the bodies touched.
int32_t Collide_CarPair(carObj *a, carObj *b);
// Overlap and separation (at most 32 steps); 1 when the boxes overlapped,
// with the contact of the last overlapping step.
int32_t Collide_BoxOverlap(carObj *a, carObj *b, Vec3 *contact, Vec3 *normal);
// The contact point and the normal (from b towards a) of two overlapping
// boxes; 0 when they do not overlap. It takes the relative rotation from
// the buffers, where Collide_BoxOverlap puts it before its first pass.
int32_t Collide_FindContact(carObj *a, carObj *b, Vec3 *contact, Vec3 *normal);
// The two-body impulse at the contact; 0 when the bodies separate.
int32_t Collide_PairImpulse(carObj *a, carObj *b, const Vec3 &contact, const Vec3 &normal);
// The point tests of the contact search, signs -1, 0 or +1 (faces: one
// sign non-zero); 1 when the point lies inside the other box.
int32_t Collide_CornerOfAInB(int32_t sx, int32_t sy, int32_t sz);
int32_t Collide_CornerOfBInA(int32_t sx, int32_t sy, int32_t sz);
int32_t Collide_FaceOfAInB(int32_t sx, int32_t sy, int32_t sz);
int32_t Collide_FaceOfBInA(int32_t sx, int32_t sy, int32_t sz);
