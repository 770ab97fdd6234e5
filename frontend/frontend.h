// Public interface of the frontend subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "controls.h"
#include "front.h"
#include "installtext.h"
#include "stattool.h"
#include "unbuilt.h"
