// Public interface of the display subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "builders.h"
#include "camera.h"
#include "cario.h"
#include "clip.h"
#include "color.h"
#include "hw3d.h"
#include "initgrf.h"
#include "proj.h"
#include "r3dcar.h"
#include "raceview.h"
#include "render.h"
#include "renderops.h"
#include "risk.h"
#include "texture.h"
#include "trnf.h"
#include "unbuilt.h"
#include "view.h"
