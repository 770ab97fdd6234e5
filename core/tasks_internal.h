// Internals of the polled tasks for their tests.
#pragma once

#include <cstdint>

#include "tasks.h"

// The slot of the table (for inspection).
const TimerTask &timertask(int32_t slot);
