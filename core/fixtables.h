// Constant tables of the fixed-point library (see core/fixtables.cpp, which
// tools/fixtables/genfixtables.py writes).
#pragma once
#include <cstdint>

extern const int32_t Fix_gQuarterSine[257];  // sine, 0..quarter turn, 16.16
extern const uint8_t Fix_gAtanCoarse[257];  // arctangent in 1024ths of a turn
extern const int32_t Fix_gAtanFine[258];  // arctangent in 65536ths of a turn
extern const uint8_t Fix_gAsin[512];  // arcsine in 1024ths of a turn
extern const uint32_t Fix_gSqrtSlope[33];  // square root factor by top bit
extern const uint32_t Fix_gSqrtOffset[32];  // square root offset by top bit
