// Bodies of display callees whose modules are not built yet: each does
// nothing (nothing is drawn) and goes when its module lands.
#include "unbuilt.h"

void Loading_NoteFreeMemory() {}
void Loading_ShowSlides(int32_t) {}
void Loading_DrawProgress(int32_t) {}
void Loading_ShowLoadScreen() {}
void Pause_DrawOverlay() {}
