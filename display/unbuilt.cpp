// Bodies of display callees whose modules are not built yet: each does
// nothing (nothing is drawn) and goes when its module lands.
#include "unbuilt.h"

#include "audio/audio.h"
#include "frontend/frontend.h"
#include "race/race.h"

int32_t Camera_gOrbitHold;
int32_t Camera_gOrbitDir;
int32_t Camera_gButtonHeld[2];

void Loading_NoteFreeMemory() {}
// The slides' first phase also copies the race's music to local disk.
void Loading_ShowSlides(int32_t step) {
    if (step == 0 && !Front_gSettings.remoteMode)
        Audio_CopyMusicToTemp(GameSetup_gData.track);
}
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
