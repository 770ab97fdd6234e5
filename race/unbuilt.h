// What the car modules call of race modules that are not built yet: the
// computer drivers and force feedback. Each declaration moves to its
// module's header when the module lands; until then unbuilt.cpp gives it a
// body that does nothing.
#pragma once

#include "core/core.h"

struct carObj;
struct udffhandle;

// Computer drivers: the leader, the targets and the lane of a car, a car's
// reaction to a hit and to a wall, and its set-up and car data.
void Ai_FindLeader();
void Ai_UpdateTargets(carObj *car);
void Ai_ChooseLane(carObj *car);
void Ai_OnHit(carObj *car);
void Ai_OnWallHit(carObj *car);
void Ai_EdgeResponse(carObj *car, Fix16 strength, const Vec3 &normal, int32_t wallKind);
// The physics slot of computer-driven cars.
struct ScheduleEntry;
void Ai_ControlCar(carObj *car, ScheduleEntry *entry);
// The target speed (whole units a second) of the speed table at an even
// slice; false while no table is loaded.
bool Ai_SpeedTarget(int32_t slice, int32_t *target);
// The track's traffic drives on the left.
bool Ai_LeftHandTraffic();
void Ai_CarSetup(carObj *car);
// The computer-driver head of the car's data member.
void Ai_ReadCarData(carObj *car, udffhandle *handle);

// Force feedback: the jolts the bodies and the status task send.
void Ffb_ScrapeJolt(carObj *car);
void Ffb_WallJolt(carObj *car);
void Ffb_CarFelt(carObj *car);
void Ffb_GearChange(carObj *car);
// A track object hit (flag: the knock's result) on the side of the offset.
void Ffb_ObjectJolt(carObj *car, int32_t flag, const Vec3 &side);
void Ffb_CarHitJolt(carObj *car, carObj *other, Fix16 impulse);
