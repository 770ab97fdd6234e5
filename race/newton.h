// Rigid bodies and road contact: the body at the start of every car object,
// placed on the track, integrated every tick, tracking the road under it,
// falling under gravity onto it (take-off, soft and bouncing landings,
// settling, tunnel roofs), testing its corners against the road's edge, and
// frozen while it is far from every player.
#pragma once

#include <cstdint>

#include "cars.h"

inline constexpr Fix16 kGravityStep = 30105;  // 14.7 / 32: one 1/32-second step of gravity
inline constexpr Fix16 kFreezeDistance = 244 << 16;
inline constexpr Fix16 kAirborneClearance = 39322;  // 0.6
inline constexpr Fix16 kNoGroundHeight = -32000 << 16;

// Clears the rigid body (keeping a mass and inertia it already has, else
// taking the arguments), stores the half-extents and their length.
void Newton_InitBody(carObj *body, int32_t id, Fix16 mass, Fix16 inertia, Fix16 halfWidth, Fix16 halfHeight,
                     Fix16 halfLength);
// At the slice, offset along its right, up and forward axes; the body
// stands with its lowest corner on the road, facing against the slices
// when reversed.
void Newton_PlaceOnTrack(carObj *body, int32_t reversed, int32_t slice, const Vec3 &offset);

// Slot 0 (Sc32 key 6).
void Newton_UpdateRoadInfo(carObj *body, ScheduleEntry *entry = nullptr);
void Newton_DistanceLod(carObj *body);
// Slot 5 (Sc32 key 30).
void Newton_GroundContact(carObj *body, ScheduleEntry *entry = nullptr);
// Slot 6 (Sc64 key 30).
void Newton_Integrate(carObj *body, ScheduleEntry *entry = nullptr);
// Slot 7: every tick for player cars, every second tick (coarse) for others.
void Newton_Rotate(carObj *body, ScheduleEntry *entry = nullptr);
void Newton_RotateCoarse(carObj *body, ScheduleEntry *entry = nullptr);
// The step rotation of angular-velocity angles ax, ay, az (16-bit):
// orientation x R, with the accumulator and the re-orthonormalisation
// countdown; false when the step is too small to apply.
bool Newton_ApplyRotation(carObj *body, Angle16 ax, Angle16 ay, Angle16 az, int32_t countdown, bool coarse);

void Newton_BuildRoadFrame(carObj *body, const Vec3 &normal, Fix16 alignment);
void Newton_CornerPoints(carObj *body);
void Newton_WallTest(carObj *body);
void Newton_WallPush(carObj *body, const Vec3 &direction);
void Newton_TiltAlign(carObj *body, const Vec3 &normal);
void Newton_TiltAlignObject(carObj *body, const Vec3 &normal);
void Newton_RoofContact(carObj *body, Fix16 groundHeight);

Fix16 Newton_GroundHeight(const Vec3 &point, const Vec3 &normal, const Vec3 &roadPoint);
Fix16 Newton_BodyGroundHeight(const carObj *body, Vec3 *normal);
Fix16 Newton_BoxClearance(const carObj *body, const Vec3 &normal, const Vec3 &planePoint);
Fix16 Newton_CentreClearance(const carObj *body, const Vec3 &normal, const Vec3 &planePoint);
Angle1024 Newton_SliceHeading(int32_t slice);
int32_t Newton_SliceDistance(int32_t a, int32_t b);
Fix16 Newton_LateralOffset(const carObj *body);
int32_t Newton_Relocate(carObj *body);
void Newton_RefreshRoad(carObj *body);
void Newton_Reseat(carObj *body);

// A located position's point of the road: the middle of its road polygon,
// or the centre of its slice when it has none.
Vec3 Newton_TrackPosPoint(const TrackPos &trackPos);
// The slice's axes (signed bytes x 512).
Vec3 Newton_SliceUp(int32_t slice);
Vec3 Newton_SliceForward(int32_t slice);
Vec3 Newton_SliceRight(int32_t slice);

// Small vector helpers of the body code (fixmul products).
Fix16 Vec_Dot(const Vec3 &a, const Vec3 &b);
Vec3 Vec_Cross(const Vec3 &a, const Vec3 &b);
Vec3 Vec_Add(const Vec3 &a, const Vec3 &b);
Vec3 Vec_Sub(const Vec3 &a, const Vec3 &b);
Vec3 Vec_Scale(const Vec3 &v, Fix16 s);
// Larger of |x|, |z| plus a quarter of the smaller.
Fix16 Vec_GroundLength(Fix16 x, Fix16 z);
