// Replays: the automatic replay camera, the viewer panel and the spline
// tables.
#include "replay.h"

#include "audio/audio.h"
#include "cars.h"
#include "display/display.h"
#include "sim.h"

// Leads each view through a shared table of six shots and runs the viewer panel. Replay_Play calls
// Replay_CameraStep for views whose automatic flag is set; a manual choice in the panel clears
// that flag and the automatic entry sets it again. Shot times count from kStartTick.
ReplayViewCamera Replay_gCameras[kReplayViews];
int32_t Replay_gShots[kReplayShots] = {4, 6, 7, 5, 6, 1};
const int32_t Replay_gManualCameras[kReplayManualCameras] = {kReplayAutomaticCamera, 4, 6, 5, 7, 2, 3, 1};
ReplayViewer Replay_gViewer = {0, kReplayNormalSpeed, 0, 0, 0, 0, 0, 0};
Fix16 Replay_gSplineWeights[4][20];

namespace {

constexpr int32_t kCameraTrackside = 6;
constexpr int32_t kCameraPost = 5;
constexpr int32_t kCameraRail = 7;
constexpr int32_t kShortShot = 320;
constexpr int32_t kLongShot = 640;
constexpr Fix16 kSideOffset = 0x547a;
constexpr int32_t kFollowingShots[2] = {1, 4};
constexpr int32_t kShotWrongWay = 2;
constexpr int32_t kLastRow = 3;
constexpr int32_t kSelectDelay = 8;
constexpr int32_t kLeaveDelay = 24;
constexpr int32_t kBitRowUp = 3, kBitRowDown = 4, kBitSelect = 5;
constexpr int32_t kRowHold = 0, kRowSpeed = 1, kRowLeave = 2, kRowCamera = 3;

// The shot start's pick of side: the classic 15-bit generator of the C
// library, kept apart from the race's generators so that watching a replay
// draws nothing the race draws from.
uint32_t Replay_gShotRandom = 1;
int32_t shotRandom() {
    Replay_gShotRandom = Replay_gShotRandom * 1103515245u + 12345u;
    return static_cast<int32_t>((Replay_gShotRandom >> 16) & 0x7FFF);
}

bool longShot(int32_t kind) { return kind == kCameraPost || kind == kCameraTrackside; }

int32_t shotClock() { return Sim_gTick - kStartTick; }

int32_t viewCount() { return GameSetup_gData.commMode == kCommSplitScreen ? 2 : 1; }

void setMode(int32_t view, int32_t mode) {
    Replay_gCameraOps.setMode(view, mode);
    if (mode == kCameraTrackside)
        Replay_gCameraOps.placeTrackside(view);
}

// The car a view's camera follows.
int32_t followedWrongWay(int32_t view) {
    const carObj *car = Camera_GetTargetCar(view);
    return car ? car->wrongWayCount : 0;
}

void applyPendingCamera() {
    ReplayViewer &v = Replay_gViewer;
    // Index 0, the automatic camera, is not applied here because nextCamera has already started
    // it.
    if (v.pendingCamera <= 0 || !v.cameraChanged)
        return;
    v.manualIndex = v.pendingCamera;
    for (int32_t view = 0; view < viewCount(); ++view) {
        Replay_gCameras[view].automatic = 0;
        Replay_gCameraOps.setSideOffset(view, 0);
        setMode(view, Replay_gManualCameras[v.manualIndex]);
    }
}

void nextCamera() {
    ReplayViewer &v = Replay_gViewer;
    v.manualIndex = (v.manualIndex + 1) % kReplayManualCameras;
    // A manual camera takes effect on the next Replay_ViewerControls call, through
    // applyPendingCamera.
    v.pendingCamera = v.manualIndex;
    v.cameraChanged = 1;
    if (Replay_gManualCameras[v.manualIndex] != kReplayAutomaticCamera)
        return;
    for (int32_t view = 0; view < viewCount(); ++view) {
        ReplayViewCamera &camera = Replay_gCameras[view];
        // Restarts the cycle at shot 0. That entry is mode 4 and Replay_CameraStep does not
        // rewrite it, so no trackside placing is needed.
        camera = {1, shotClock(), 0, 0, 0};
        Replay_gCameraOps.setMode(view, Replay_gShots[0]);
    }
}

void select() {
    ReplayViewer &v = Replay_gViewer;
    v.inputDelay = kSelectDelay;
    switch (v.row) {
    case kRowHold: v.hold = !v.hold; break;
    // Split screen leaves out double speed: normal (2) wraps to 0 there and goes on to 3
    // otherwise.
    case kRowSpeed: v.speed = (v.speed + 1) % (GameSetup_gData.commMode == kCommSplitScreen ? 3 : 4); break;
    case kRowLeave:
        v.leave = 1;
        v.inputDelay = kLeaveDelay;
        break;
    case kRowCamera: nextCamera(); break;
    default: break;
    }
}

// The still picture of a held replay follows the choice.
void updateWhileHeld() {
    if (Sim_gHold)
        Replay_gCameraOps.update();
}

}  // namespace

ReplayCameraOps Replay_CameraServices() {
    return ReplayCameraOps{Camera_SetMode, Camera_SetSideOffset, Camera_PlaceTrackside,
                           Camera_Update,  Camera_GetMode,       followedWrongWay};
}

ReplayCameraOps Replay_gCameraOps = Replay_CameraServices();

void Replay_CameraStep(int32_t view) {
    ReplayViewCamera &camera = Replay_gCameras[view];
    // The next shot is already in shotIndex and waits for Replay_SetViewCamera to start it.
    if (camera.shotHold)
        return;
    const int32_t kind = Replay_gShots[camera.shotIndex];
    // A mode 4 shot gives way once more than 320 ticks have passed, a mode 5 or 6 shot after more
    // than 640.
    if (shotClock() - camera.shotStart <= (longShot(kind) ? kLongShot : kShortShot))
        return;
    if (longShot(kind))
        camera.shotHold = 1;
    // A car driving the wrong way is followed from close by.
    const bool wrongWay = Replay_gCameraOps.targetWrongWayCount(view) != 0;
    // Changes entries 1 and 4 for both views, before the index moves on: leaving shot 0 with a
    // wrong-way car makes shot 1 use mode 2 instead of 6.
    for (int32_t shot : kFollowingShots)
        Replay_gShots[shot] = wrongWay ? kShotWrongWay : kCameraTrackside;
    if (wrongWay)
        camera.shotHold = 0;
    camera.shotIndex = (camera.shotIndex + 1) % kReplayShots;
    if (!camera.shotHold)
        Replay_SetViewCamera(view);
}

void Replay_SetViewCamera(int32_t view) {
    ReplayViewCamera &camera = Replay_gCameras[view];
    if (Replay_gState == kReplayPlaying) {
        // The 15-bit draw divided by 2048 gives 0..15: 0 and 1 offset one way, 2 and 3 the other,
        // and the remaining twelve values set no offset.
        const int32_t r = shotRandom() / 2048;
        Replay_gCameraOps.setSideOffset(view, r <= 1 ? kSideOffset : r <= 3 ? -kSideOffset : 0);
    }
    setMode(view, Replay_gShots[camera.shotIndex]);
    camera.shotHold = 0;
    camera.shotStart = shotClock();
}

int32_t Replay_ViewerControls() {
    ReplayViewer &v = Replay_gViewer;
    // The camera can be in mode 7 while the panel stands on the entry for mode 5. Moving to index
    // 4, the entry for 7, keeps the next choice from being mode 7 again.
    if (Replay_gManualCameras[v.manualIndex] == kCameraPost && Replay_gCameraOps.mode(0) == kCameraRail)
        v.manualIndex = 4;
    applyPendingCamera();
    v.cameraChanged = 0;
    int32_t selected = 0;
    if (v.inputDelay > 0) {
        --v.inputDelay;
    } else if (Input_Button(kBitRowUp, 1)) {
        if (v.row > 0)
            --v.row;
        updateWhileHeld();
    } else if (Input_Button(kBitRowDown, 1)) {
        if (v.row < kLastRow)
            ++v.row;
        updateWhileHeld();
    } else if (Input_Button(kBitSelect, 1)) {
        select();
        selected = 1;
        updateWhileHeld();
    }
    updateWhileHeld();
    return selected;
}

void Replay_BuildSplineTables() {
    // The uniform cubic B-spline's four weights at t = i / 20.
    constexpr int64_t n = 20, scale = 6 * n * n * n;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t t = i, u = n - i;
        // Scaling by 6 * 20 * 20 * 20 = 48000 keeps the weights whole. For i = 0 they are 8000,
        // 32000, 8000 and 0, that is 1/6, 4/6, 1/6 and 0.
        const int64_t w[4] = {u * u * u, 3 * t * t * t - 6 * t * t * n + 4 * n * n * n,
                              -3 * t * t * t + 3 * t * t * n + 3 * t * n * n + n * n * n, t * t * t};
        for (int32_t k = 0; k < 4; ++k)
            Replay_gSplineWeights[k][i] = static_cast<Fix16>(w[k] * kFixOne / scale);
    }
}
