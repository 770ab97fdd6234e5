// Public interface of the race subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "bworld.h"
#include "gamesetup.h"
#include "input.h"
#include "sim.h"
#include "trvx.h"
