// Car drawing: the race simulation's side. The car objects of the race are
// read here, and only here, into the car drawing's records; until the race
// creates car objects the records are the ones their callers fill (the
// race has none, so no car is drawn).
#include <cstdlib>

#include "r3dcar_internal.h"
#include "race/race.h"

void R3DCar_SyncObjects() {}

// The race's corner points of each car are made fresh by its body motion;
// the records keep the ones last copied.
void R3DCar_RefreshCorners(R3DCarObject &) {}

int32_t R3DCar_SliceGap(int32_t a, int32_t b) {
    const int32_t d = std::abs(a - b);
    const int32_t ring = BWorld_gSliceCount;
    return ring > 0 && d > ring - d ? ring - d : d;
}
