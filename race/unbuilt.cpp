// Bodies of race callees whose modules are not built yet: each does nothing
// and goes when its module lands.
#include "unbuilt.h"

void Ffb_ScrapeJolt(carObj *) {}
void Ffb_WallJolt(carObj *) {}
void Ffb_CarFelt(carObj *) {}
void Ffb_GearChange(carObj *) {}
void Ffb_ObjectJolt(carObj *, int32_t, const Vec3 &) {}
void Ffb_CarHitJolt(carObj *, carObj *, Fix16) {}
