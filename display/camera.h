// Cameras: where the eye of each view stands and where it looks during a
// race. One record per view moves once per simulation tick by the view's
// camera mode (in-car, chase, orbit, trackside posts and rail, overhead,
// the opening and finish paths), reacts to crashes, resets, pauses and
// look-back, and becomes the eye the view projection draws from.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "race/race.h"

struct RaceViewRec;

// The eye handed to the view projection.
struct CameraEye {
    Vec3 position;
    Mat3 orientation;  // rows right, up, forward
    Vec3 translation;  // the inverse orientation applied to -position
    Mat3 inverse;  // the transpose of the orientation
};

// Camera modes.
enum : int32_t {
    kCameraModeCockpit = 0,
    kCameraModeBumper = 1,
    kCameraModeFarChase = 2,
    kCameraModeNearChase = 3,
    kCameraModeOrbit = 4,
    kCameraModePost = 5,
    kCameraModeRail = 6,
    kCameraModeSideChase = 7,
    kCameraModeOverhead = 8,
    kCameraModeEffectOnly = 9,  // crash, reset, pause, look-back in the cockpit
    kCameraModeIdle = 10,
    kCameraModeOpening = 11,
    kCameraModeFinish = 12,
    kCameraModeCount = 13,
};

// The camera of one view. In memory only.
struct CameraView {
    carObj *targetCar;  // followed: its motion and state drive the camera
    carObj *watchedCar;  // aimed at, and the car the HUD reports on
    int8_t mode;
    int32_t lastView;  // 0, or 1 in split screen; read from record 0
    Vec3 position;
    Vec3 offset;  // eased offset from the followed car
    Mat3 orientation;  // rows right, up, forward
    int32_t tilt;  // aiming: 1024-step angle; in-car: 16-bit angle added to the body pitch
    Fix16 sideFactor;  // replay playback rolls the horizon by it
    TrackPos trackPos;  // of the eye
    int32_t lastPost;  // mode 5's post, -1 none
    int32_t pathStarted;
    int32_t pathIndex;  // opening 0, 4 or 5; finish 1 or 6
    int32_t pathSlot;  // -1 none
    int32_t finishHandled;
    int32_t orbitStep;
    int32_t orbitAngle;  // 1024 steps a turn
    int32_t clampEye;  // inside walled edges and above drivable ground
    int32_t tumbleDir;  // the car drove the wrong way as the tumble hold began
    int32_t transition;  // ticks of slower easing after a mode change
    int32_t swayMode;  // 0 none, 1 double pitch, 2 halved roll
    int32_t aim;  // look at the watched car
    int32_t tumbleHold;  // ticks left
    int32_t zoom;  // mode 5's telephoto, toggled at every new post
};
inline constexpr int32_t kCameraViews = 2;
// Main thread only, like every camera call.
extern CameraView Camera_gViews[kCameraViews];

// The trackside rail camera of each view.
struct CameraTrackside {
    int32_t step;  // ticks into the current slice
    int32_t slice;
    int32_t band;  // speed band 0..7
};
extern CameraTrackside Camera_gTrackside[kCameraViews];

// The pause orbit, written by the in-race keys: hold toggles automatic and
// manual orbit; direction -1, 0 or +1.
extern int32_t Camera_gOrbitHold;
extern int32_t Camera_gOrbitDir;
// The look-back buttons of players 1 and 2 held in this input frame.
extern int32_t Camera_gButtonHeld[2];
// Set while the camera re-runs for a slowed replay frame (modes 2, 3, 4 and
// 6 hold still); cleared by Camera_SetMode.
extern int32_t Camera_gFreeze;
// The next mode by current mode: [0] normal, [1] split screen after the
// view's player finished.
extern uint8_t Camera_gNextMode[2][kCameraModeCount];
// Heights added to the near chase by car model index (0.25, 0, 0, 0.05, 0,
// 0.05, 0, 0.25, 0, 0.3); models above 9 take model 9's.
inline constexpr int32_t kCameraModelHeights = 10;
extern const Fix16 Camera_gModelHeight[kCameraModelHeights];
// Mode 5's zoomed projection, kept while the sky is drawn unzoomed.
struct CameraZoomSave {
    float scaleX, scaleY, centreX, centreY;  // the view projection's
    int32_t fieldX, fieldY, centreXi, centreYi;  // the core projection library's
};
extern CameraZoomSave Camera_gZoomSave;

// Race load and every restart: the records of the views, the next-mode
// tables and the trackside posts.
void Camera_Init();
// One step of every view's camera (a task of the 64-a-second schedule).
void Camera_Update();
// The camera key: the view's next mode.
void Camera_NextMode(int32_t view);
void Camera_SetMode(int32_t view, int32_t mode);
int32_t Camera_GetMode(int32_t view);
// The side factor, signed 16.16 (the replay shots' horizon roll).
void Camera_SetSideOffset(int32_t view, Fix16 value);
// Places the rail camera (mode 6) ahead of or behind the followed car.
void Camera_PlaceTrackside(int32_t view);
carObj *Camera_GetTargetCar(int32_t view);
carObj *Camera_GetWatchedCar(int32_t view);
// 9 while crash, reset, pause or look-back in the cockpit override the mode.
int32_t Camera_GetEffectiveMode(int32_t view);
// 1 while the view shows the player's own driving (modes 0..3, no look-back):
// the mirror and the player panels are drawn then.
int32_t Camera_IsPlayerView(int32_t view);
// The eye to draw from; mirror 1 gives the rear-view mirror's.
void Camera_BuildEye(int32_t view, CameraEye *eye, int32_t mirror);
// The same without body sway and the mirrored-track flip (the listener of
// the car sounds).
void Camera_GetViewMatrix(int32_t view, CameraEye *eye, int32_t mirror);
// The view's eye and projection around the passes of its list build:
// 0 before it, 1 before the sky, 2 after it.
void Camera_ViewPass(RaceViewRec *view, int32_t pass);
// 1 when the lanes of a slice's mask do not form one run.
int32_t Camera_LaneMaskSplit(uint16_t mask);
