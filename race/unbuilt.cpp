// Bodies of race callees whose modules are not built yet: each does nothing
// and goes when its module lands.
#include "unbuilt.h"

void Ai_FindLeader() {}
void Ai_UpdateTargets(carObj *) {}
void Ai_ChooseLane(carObj *) {}
void Ai_OnHit(carObj *) {}
void Ai_OnWallHit(carObj *) {}
void Ai_EdgeResponse(carObj *, Fix16, const Vec3 &, int32_t) {}
void Ai_ControlCar(carObj *, ScheduleEntry *) {}
// Until the speed files load, every slice reads the default a track
// without a speed file gets: 50.
bool Ai_SpeedTarget(int32_t, int32_t *target) {
    *target = 50;
    return true;
}
bool Ai_LeftHandTraffic() { return false; }
void Ai_CarSetup(carObj *) {}
void Ai_ReadCarData(carObj *, udffhandle *) {}
void Ffb_ScrapeJolt(carObj *) {}
void Ffb_WallJolt(carObj *) {}
void Ffb_CarFelt(carObj *) {}
void Ffb_GearChange(carObj *) {}
void Ffb_ObjectJolt(carObj *, int32_t, const Vec3 &) {}
void Ffb_CarHitJolt(carObj *, carObj *, Fix16) {}
