// What game main, the race and the built front-end modules call of front-end
// modules that are not built yet. Each declaration moves to its module's
// header when the module lands; until then unbuilt.cpp gives it a body that
// does nothing.
#pragma once

#include <cstdint>

// The front-end screen on the 3D device.
void FeScreen_Open(int32_t resetTextures, int32_t clear);
void FeScreen_Close();
// Steps the gamma by 0.1 (darker when nonzero), wrapping within 1.0..2.3.
void FeScreen_StepGamma(int32_t darker);
// The display gamma, 1.0..2.3; saved in the gamma file.
extern float FeScreen_gGamma;

// The text of an id in the current language's table; null without a table.
const char *Text_Get(int32_t id);
// The best-lap time of a track slot's records, 0 when there is none.
int32_t Stattool_BestLapTime(int32_t slot);
