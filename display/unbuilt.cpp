// Bodies of display callees whose modules are not built yet: each does
// nothing (nothing is drawn) and goes when its module lands.
#include "unbuilt.h"

int32_t DashHud_gMirrorRequest;

void Loading_NoteFreeMemory() {}
void Loading_ShowSlides(int32_t) {}
void Loading_DrawProgress(int32_t) {}
void Loading_ShowLoadScreen() {}
void Hud_OpenArchive() {}
void Hud_CloseArchive() {}
void Hud_InitMap() {}
void DashHud_CycleDisplay(int32_t) {}
void DashHud_ToggleMirror() {}
void DashHud_ResetElements() {}
void DashHud_SaveConfig() {}
void Pause_DrawOverlay() {}
