// Bodies of display callees whose modules are not built yet: each does
// nothing (nothing is drawn) and goes when its module lands.
#include "unbuilt.h"

int32_t Camera_gOrbitHold;
int32_t Camera_gOrbitDir;
int32_t Camera_gButtonHeld[2];

void Loading_NoteFreeMemory() {}
void Loading_ShowSlides(int32_t) {}
void Loading_DrawProgress(int32_t) {}
void Loading_ShowLoadScreen() {}
void Pause_DrawOverlay() {}
void Camera_Init() {}
void Camera_Update() {}
void Camera_NextMode(int32_t) {}
void Camera_SetMode(int32_t, int32_t) {}
int32_t Camera_GetMode(int32_t) { return -1; }
void Camera_SetSideOffset(int32_t, int32_t) {}
void Camera_PlaceTrackside(int32_t) {}
void R3DCar_Load(carObj *) {}
void R3DCar_Free(carObj *) {}
