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

// Cameras.
void Camera_Init();
void Camera_Update();
void Camera_NextMode(int32_t view);
// Sets a view's camera mode (restarting its transition).
void Camera_SetMode(int32_t view, int32_t mode);
// The view's camera mode byte.
int32_t Camera_GetMode(int32_t view);
// The view's side factor, signed 16.16.
void Camera_SetSideOffset(int32_t view, int32_t value);
// Places the trackside camera (mode 6) by its followed car's speed.
void Camera_PlaceTrackside(int32_t view);
// The pause orbit: hold toggles automatic and manual orbit; direction -1, 0, +1.
extern int32_t Camera_gOrbitHold;
extern int32_t Camera_gOrbitDir;
// The camera buttons of players 1 and 2 held in this input frame.
extern int32_t Camera_gButtonHeld[2];

// The render model of a race car (built from the car objects when the car
// drawing is joined to the race); frees its nodes.
struct carObj;
void R3DCar_Load(carObj *car);
void R3DCar_Free(carObj *car);
