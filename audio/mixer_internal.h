// The mixer's state as the tests look at it.
#pragma once

#include <cstdint>

#include "audio/reverb.h"

// The slots each reverb line occupies, as last laid out.
void mixreverblines(int32_t lengths[kReverbLines]);
// The send level last given to an active channel, -1 for an inactive one.
int32_t mixchannelsend(int32_t channel);
