// Bodies of front-end callees whose modules are not built yet: each does
// nothing and goes when its module lands.
#include "unbuilt.h"

float FeScreen_gGamma = 1.5f;

void FeScreen_Open(int32_t, int32_t) {}
void FeScreen_Close() {}
void FeScreen_StepGamma(int32_t) {}
const char *Text_Get(int32_t) { return nullptr; }
int32_t Stattool_BestLapTime(int32_t) { return 0; }
