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

// HUD.
void Hud_OpenArchive();
void Hud_CloseArchive();
void Hud_InitMap();
void DashHud_CycleDisplay(int32_t player);
void DashHud_ToggleMirror();
void DashHud_ResetElements();
void DashHud_SaveConfig();
// The HUD's one-shot mirror request, raised when the display settings are
// reset.
extern int32_t DashHud_gMirrorRequest;
void Pause_DrawOverlay();
