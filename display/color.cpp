// Car colours.
#include "color.h"

#include <cstring>

uint8_t Color_gUsed[kColorCount];

void Color_ClearUsed() { std::memset(Color_gUsed, 0, sizeof Color_gUsed); }
