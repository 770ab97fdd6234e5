// Public interface of the core subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "debug.h"
#include "fixmath.h"
