// What game main, the race load and the race loop call of display modules
// that are not built yet. Each declaration moves to its module's header when
// the module lands; until then unbuilt.cpp gives it a body that does nothing.
#pragma once

#include <cstdint>

#include "core/core.h"

// Loading screens.
void Loading_NoteFreeMemory();
void Loading_ShowSlides(int32_t step);
void Loading_DrawProgress(int32_t step);
// The still picture shown while the front end takes over after a race.
void Loading_ShowLoadScreen();

void Pause_DrawOverlay();
