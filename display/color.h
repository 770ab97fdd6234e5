// Car colours: the race display's colour-in-use flags.
#pragma once

#include <cstdint>

constexpr int32_t kColorCount = 89;

// Which of the 89 car colours are taken by a car of the race.
extern uint8_t Color_gUsed[kColorCount];

// Clears the colour-in-use flags (at every palette start-up).
void Color_ClearUsed();
