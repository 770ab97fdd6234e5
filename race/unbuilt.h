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
void Ai_CarSetup(carObj *car);
// The computer-driver head of the car's data member.
void Ai_ReadCarData(carObj *car, udffhandle *handle);

// Force feedback: the jolts the bodies and the status task send.
void Ffb_ScrapeJolt(carObj *car);
void Ffb_WallJolt(carObj *car);
void Ffb_CarFelt(carObj *car);
