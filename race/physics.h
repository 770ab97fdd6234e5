// Car physics: the car parameter file and the specification derived from
// it, the drivetrain reset and re-synchronisation, and the wall responses
// the body code and the edge test use.
#pragma once

#include <cstdint>

#include "cars.h"
#include "core/core.h"

// Reads the 356-byte parameter file (the handle must hold that many bytes).
void Physics_ReadCarParams(carSpecs *specs, udffhandle *handle);
// The same from bytes; false when fewer than 356.
bool Physics_ParseCarParams(const uint8_t *bytes, int32_t size, carSpecs *specs);
// The first value of a parameter file that would divide by zero or index
// out of range later, as text; null when the file may be used.
const char *Physics_CheckCarParams(const carSpecs &specs);
// The derived values of a player car (the player's record gives the model
// B tuning); the problem as text when a derived value would divide by
// zero, else null (the specification is then complete).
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
