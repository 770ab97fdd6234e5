// The mixer's state as the tests look at it.
#pragma once

#include <cstdint>

#include "audio/reverb.h"

// The slots each reverb line occupies, as last laid out.
void mixreverblines(int32_t lengths[kReverbLines]);
