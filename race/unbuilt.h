// What the car modules call of race modules that are not built yet: force
// feedback. Each declaration moves to its module's header when the module
// lands; until then unbuilt.cpp gives it a body that does nothing.
#pragma once

#include "ai.h"
#include "core/core.h"

struct carObj;

// Force feedback: the jolts the bodies and the status task send.
void Ffb_ScrapeJolt(carObj *car);
void Ffb_WallJolt(carObj *car);
void Ffb_CarFelt(carObj *car);
void Ffb_GearChange(carObj *car);
// A track object hit (flag: the knock's result) on the side of the offset.
void Ffb_ObjectJolt(carObj *car, int32_t flag, const Vec3 &side);
void Ffb_CarHitJolt(carObj *car, carObj *other, Fix16 impulse);
