// Internals of the tick timer for its tests.
#pragma once

#include <cstdint>

#include "timer.h"

// The callback in a slot (0 when empty).
TimerCallback timercallback(int32_t slot);
