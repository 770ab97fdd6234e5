// Public interface of the display subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "color.h"
#include "hw3d.h"
#include "initgrf.h"
#include "texture.h"
