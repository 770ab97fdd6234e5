// Public interface of the net subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "unbuilt.h"
