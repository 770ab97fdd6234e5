// Car physics: the car parameter file and the car specs derived from
// it; once per physics step of a player car, its controls, gearbox and
// engine and one of the two driving models (model A keeps the velocity on
// the heading with a lateral slip, model B computes tyre forces on two
// axles); the drivetrain reset and re-synchronisation, and the wall
// responses the body code, the edge test and the collisions use.
#pragma once

#include <cstdint>

#include "cars.h"
#include "core/core.h"

// The physics globals: one set, rewritten by each car before use.
extern Fix16 Physics_gThrottle, Physics_gBrake, Physics_gSteer;  // 0..1.0, from the controls
extern Angle1024 Physics_gRoadAngle;  // the road's bend 15 slices ahead
extern Vec3 Physics_gGravityLocal;  // (0, -10.0, 0) in the road frame
// Model B's axle factors and grip term of this tick.
extern Fix16 Physics_gFrontFactor, Physics_gRearFactor, Physics_gGripTerm;

// One axle of model B: the longitudinal force asked of it, its load, the
// steering angle (front only, 1/2^24 of a turn) and its velocity (in the
// axle's units, sixteen times the car's and reversed); out the forces and
// the skid amount.
struct PhysicsAxle {
    Fix16 longitudinal;
    Fix16 load;
    int32_t steer;
    Fix16 lateralVelocity, verticalVelocity, longitudinalVelocity;
    Fix16 lateralForce, longitudinalForce;
    Fix16 skid;
};
enum PhysicsAxleIndex : int32_t { kFrontAxle, kRearAxle };
extern PhysicsAxle Physics_gAxles[2];

// The physics slot of player cars.
void Physics_CarTick(carObj *car, ScheduleEntry *entry = nullptr);
void Physics_ModelA(carObj *car);
void Physics_ModelB(carObj *car);
void Physics_ReadControls(carObj *car);
void Physics_AutoGearbox(carObj *car);
// The torque point at or below the engine speed (0..40).
int32_t Physics_TorqueAt(const carObj *car, int32_t engineSpeed);
// Model A's engine speed and drive force (into the forward local force).
void Physics_EngineA(carObj *car);
// Model B's forward drive force less the drag.
Fix16 Physics_EngineB(carObj *car);
void Physics_SteerA(carObj *car);
void Physics_SlideA(carObj *car);
void Physics_AxleForces(carObj *car, int32_t axle);
void Physics_ModelBTail(carObj *car);
void Physics_RoadHeading(carObj *car);
void Physics_SteerAssist(carObj *car);
void Physics_BumpAhead(carObj *car);
// Low-speed damping of a car that cannot drive.
void Physics_Settle(carObj *car);
void Physics_SpeedFileFollow(carObj *car);
// The road-edge response after a hit; for player cars the result becomes
// the control lock and a contact re-synchronises the drivetrain.
int32_t Physics_HitResponse(carObj *car);
// The grip class of a surface kind (table A, or 9 everywhere with bit 3 of
// the set-up's options).
int32_t Physics_GripClass(int32_t surfaceKind);

// Reads the 356-byte parameter file (the handle must hold that many bytes).
void Physics_ReadCarParams(carSpecs *specs, udffhandle *handle);
// The same from bytes; false when fewer than 356.
bool Physics_ParseCarParams(const uint8_t *bytes, int32_t size, carSpecs *specs);
// The first value of a parameter file that would divide by zero or index
// out of range later, as text; null when the file may be used.
const char *Physics_CheckCarParams(const carSpecs &specs);
// The derived values of a player car (the player's record gives the model
// B tuning); the problem as text when a derived value would divide by
// zero, else null (the car specs are then complete).
const char *Physics_DeriveCarSpecs(carSpecs *specs, const GameSetupPlayer &record);

// Drivetrain reset when a car is (re)placed: gear 2, increments, local
// velocity, slide and skids cleared.
void Physics_Reset(carObj *car);
// After a hit or a landing: the speeds along the car recomputed, the
// engine speed set to the gear's wheel speed (model A), slip, skids and
// slide state cleared.
void Physics_Resync(carObj *car);

// The wall kind the next edge response uses.
extern int32_t Physics_gWallKind;
void Physics_SetWallKind(int32_t kind);
// Pushes the body out along frame row 0 by the overlap, removes its
// velocity into the wall and brakes its speed along the wall; the speed it
// had into the wall.
Fix16 Physics_WallBounce(carObj *car, Fix16 overlap, const Mat3 &frame);
// The wall impact of a player car and its turn away from the wall.
void Physics_WallTorque(carObj *car, Fix16 strength, const Vec3 &normal);

// The road-edge test of the car's next position against its slice's
// extents and side walls.
struct EdgeContact {
    int32_t side;  // -1 left, +1 right, 0 no contact
    Fix16 overlap;
    int32_t wallKind;  // the side's wall nibble
};
EdgeContact Physics_EdgeTest(carObj *car);
// The test and the response to a contact; 1 when there was one.
int32_t Physics_EdgeResponse(carObj *car);
