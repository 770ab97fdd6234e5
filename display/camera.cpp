// Cameras: the records of the views, their steps by mode, the mode key, the
// eye with its clamps and aiming, and the passes around a view's list.
//
// The cameras read the race and never write it: their steps run as a task of
// the race's schedule, so what they do stays out of the race's state (the
// eye's own track position, the animation slots of the camera paths and the
// projection are theirs).
#include "camera.h"

#include <algorithm>
#include <cstdlib>

#include "builders.h"
#include "raceview.h"
#include "render.h"
#include "view.h"

// Two records, one for each half of a split screen. With a single view Camera_Init copies record 0
// into record 1, and Camera_Update steps just as far as lastView of record 0.
CameraView Camera_gViews[kCameraViews];
CameraTrackside Camera_gTrackside[kCameraViews];
int32_t Camera_gOrbitHold;
int32_t Camera_gOrbitDir;
int32_t Camera_gButtonHeld[2];
int32_t Camera_gFreeze;
// Row 0 is the normal cycle, row 1 the one for a split-screen player who has finished. Each entry
// is the mode that follows the mode used as its index. Camera_Init fills both rows anew, so
// changes made by held keys last for one race.
uint8_t Camera_gNextMode[2][kCameraModeCount];
const Fix16 Camera_gModelHeight[kCameraModelHeights] = {0x4000, 0, 0, 0xccd, 0, 0xccd, 0, 0x4000, 0, 0x4ccd};
CameraZoomSave Camera_gZoomSave;

namespace {

// Modes 0 to 3 form a closed ring and 4 to 7 lead back into it, so the extra cameras stay out of
// reach of the mode key unless Camera_Init patches a link.
constexpr uint8_t kNormalNext[kCameraModeCount] = {1, 2, 3, 0, 5, 6, 7, 0, 0, 0, 0, 0, 6};
// Here 3 leads on to 4 and 7 back to 1, so a finished player walks through all of 1 to 7.
constexpr uint8_t kSplitFinishedNext[kCameraModeCount] = {1, 2, 3, 4, 5, 6, 7, 1, 4, 4, 4, 4, 4};

// The module's constants.
constexpr Vec3 kTumbleOffset = {0, fixconst(3.0), fixconst(-10.0)};
constexpr Fix16 kInCarHeight = 0x9999;  // 0.6
constexpr Vec3 kNearChase = {0, fixconst(1.05), fixconst(-4.85)};
constexpr Vec3 kFarChase = {0, fixconst(2.0), fixconst(-6.0)};
constexpr Vec3 kSideChase = {fixconst(3.0), fixconst(1.3), fixconst(-3.9)};
constexpr Vec3 kOverhead = {0, fixconst(15.0), fixconst(-2.0)};
// Upper speed limits of the eight bands. The band index also selects the entry of kRailSteps, so
// both tables must keep the same length and order.
constexpr Fix16 kSpeedBands[8] = {fixconst(4.0),  fixconst(10.0), fixconst(20.0),  fixconst(40.0),
                                  fixconst(60.0), fixconst(80.0), fixconst(112.0), fixconst(140.0)};
// Camera steps spent on one track slice, by band: 64 for the slowest cars, 2 for the fastest, so
// the rail camera travels at about the pace of its car.
constexpr int32_t kRailSteps[8] = {64, 32, 16, 8, 6, 4, 3, 2};

constexpr int32_t kTransitionTicks = 50;
constexpr int32_t kTumbleTicks = 100;
constexpr Fix16 kTumbleUp = 0xe666;  // 0.9
constexpr Fix16 kTumbleEase = 0x51e;  // 0.02
constexpr Fix16 kEaseFast = 0x3333;  // 0.2
constexpr Fix16 kEaseSlow = 0x1999;  // 0.1
constexpr Fix16 kCrashEase = 0xccc;  // 0.05
constexpr Fix16 kCrashLift = fixconst(4.0);
constexpr Fix16 kNearLimit = fixconst(150.0);  // crash step and aiming
constexpr Fix16 kOrbitRadius = fixconst(6.0);
constexpr Fix16 kOrbitHeight = fixconst(2.0);
// Read by aimAtCar, about 15 degrees. The tilt field has two units: this one goes with aiming, the
// 16-bit angle below with swaying, so a step must set the matching pair.
constexpr int32_t kChaseTilt = 42;  // 1024 steps a turn
constexpr int32_t kInCarTilt = -910;  // 16-bit angle
constexpr Fix16 kPullBackMax = fixconst(6.0);
constexpr int32_t kLargeModel = 15;
constexpr int32_t kNoCockpitModel = 12;
constexpr int32_t kResetStart = 48;
constexpr Fix16 kSwaySpeed = fixconst(60.0);
constexpr Fix16 kPostNear = fixconst(6.0);
constexpr double kPostAspect = 1.34834;
constexpr Fix16 kPostAspectFix = 88364;  // 1.34833, a rounded 16.16 product
constexpr Fix16 kRailTop = fixconst(5.0);
constexpr Fix16 kRailDip = fixconst(3.5);
constexpr Fix16 kWallReach = fixconst(6.0);
constexpr Fix16 kWallMargin = fixconst(2.5);
constexpr Fix16 kWallNarrow = fixconst(3.5);
constexpr Fix16 kWallInset = fixconst(1.5);
constexpr Fix16 kWallRise = fixconst(3.0);
constexpr Fix16 kEyeOverGround = kFixOne;
constexpr Fix16 kBisectLift = fixconst(3.0);
constexpr Fix16 kBisectClose = 0x290;  // 0.01
constexpr int32_t kBisectSteps = 10;
constexpr Fix16 kAimParallel = 0xfd70;  // 0.99
constexpr int32_t kPostHeight = 3, kPostSpacing = 30;
constexpr int32_t kDrivableBits = 0x3f;
constexpr int32_t kStatusFinished = 2;
constexpr int32_t kScanRightShift = 0x36, kScanC = 0x2e, kScanB = 0x30;

// The saved player camera when no HUD state keeps it.
int32_t savedFallback = kCameraModeNearChase;

// The mask folds every number onto the two records, so view + 1 names the other view for both
// views.
CameraView &record(int32_t view) { return Camera_gViews[view & 1]; }
bool splitScreen() { return GameSetup_gData.commMode == kCommSplitScreen; }
bool replayPlaying() { return Replay_gState == kReplayPlaying; }
bool lookingBack(int32_t view) { return Camera_gButtonHeld[view & 1] != 0; }
bool crashing(const carObj *car) { return car && car->crashSlice != 0; }
bool resetting(const carObj *car) { return car && car->resetCountdown > 0; }
int32_t modelOf(const carObj *car) { return car && car->driverRecord ? car->driverRecord->car : 0; }

Vec3 add(const Vec3 &a, const Vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(const Vec3 &a, const Vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scaled(const Vec3 &v, Fix16 s) { return {fixmul(v.x, s), fixmul(v.y, s), fixmul(v.z, s)}; }
Fix16 dot(const Vec3 &a, const Vec3 &b) { return fixmul(a.x, b.x) + fixmul(a.y, b.y) + fixmul(a.z, b.z); }
Vec3 cross(const Vec3 &a, const Vec3 &b) {
    return {fixmul(a.y, b.z) - fixmul(a.z, b.y), fixmul(a.z, b.x) - fixmul(a.x, b.z),
            fixmul(a.x, b.y) - fixmul(a.y, b.x)};
}
Vec3 row(const Mat3 &m, int r) { return {m[r][0], m[r][1], m[r][2]}; }
void setRow(Mat3 &m, int r, const Vec3 &v) {
    m[r][0] = v.x;
    m[r][1] = v.y;
    m[r][2] = v.z;
}
// A point in a frame's axes into world axes (row vector times the frame).
Vec3 turned(const Vec3 &local, const Mat3 &frame) {
    Vec3 out;
    mulvecmat3(local, frame, out);
    return out;
}
// Covers the fraction rate of the remaining way, so repeated calls slow down as they near the
// goal. With 0.2 and a gap of 10, the first call moves 2 and the next 1.6.
Vec3 eased(const Vec3 &from, const Vec3 &to, Fix16 rate) { return add(from, scaled(sub(to, from), rate)); }

// Rows right and forward negated: the matrix turned half a circle.
Mat3 reversed(const Mat3 &m) {
    Mat3 r = m;
    for (int k = 0; k < 3; ++k) {
        r[0][k] = -r[0][k];
        r[2][k] = -r[2][k];
    }
    return r;
}

Vec3 unitSliceVector(Vec3 v) {
    Fix_Normalize(v);
    return v;
}
// Null when no track is loaded. The index is wrapped, so callers may pass a slice past either end.
const TrackSlice *sliceAt(int32_t slice) {
    if (!BWorld_gSlices || BWorld_gSliceCount <= 0)
        return nullptr;
    return &BWorld_gSlices[BWorld_WrapSlice(slice)];
}
// Slices store widths with 8 fraction bits; times 256 gives 16.16. A stored 0x180 becomes 0x18000,
// which is 1.5.
Fix16 rightHalfWidth(const TrackSlice &s) { return s.rightHalfWidth * 256; }
Fix16 leftHalfWidth(const TrackSlice &s) { return s.leftHalfWidth * 256; }

// The offset (6 cos a, 2 + sin(2a/3), 6 sin a) of the orbits.
Vec3 orbitOffset(int32_t angle) {
    Fix16 sn, cs, bob, unused;
    fixsincos1024(angle, &sn, &cs);
    fixsincos1024(2 * angle / 3, &bob, &unused);
    return {fixmul(kOrbitRadius, cs), kOrbitHeight + bob, fixmul(kOrbitRadius, sn)};
}

// These four fields are the message from a step to buildEye. A step that returns before calling
// this leaves the values of the previous step in force.
void setFlags(CameraView &c, int32_t tilt, int32_t sway, int32_t aim, int32_t clamp) {
    c.tilt = tilt;
    c.swayMode = sway;
    c.aim = aim;
    c.clampEye = clamp;
}

// An answer outside 0 to 3, such as kCameraModeNone, falls back to the copy kept here. saveCamera
// writes both places, so the choice survives even when no HUD state stores it.
int32_t savedCamera() {
    const int32_t mode = RaceView_gBuilders.savedCamera();
    return mode >= kCameraModeCockpit && mode <= kCameraModeNearChase ? mode : savedFallback;
}
void saveCamera(int32_t mode) {
    savedFallback = mode;
    RaceView_gBuilders.saveCamera(mode);
}

carObj *playerCar(int32_t player) {
    const CarList &cars = Cars_gPlayerCars;
    return player >= 0 && player < cars.count ? cars.cars[player] : nullptr;
}

// Modes 2, 3, 4 and 6 hold still while a slowed replay frame re-runs the
// camera, or while a replay is held without its automatic director.
bool frozen(int32_t view) {
    return Camera_gFreeze || (replayPlaying() && Sim_gHold && !Replay_gCameras[view & 1].automatic);
}

// The other view's cars and eye, for a split-screen player who finished.
void takeOtherView(int32_t view) {
    CameraView &c = record(view);
    const CameraView &other = record(view + 1);
    c.targetCar = other.targetCar;
    c.watchedCar = other.watchedCar;
    c.position = other.position;
    c.orientation = other.orientation;
}

// --- steps -------------------------------------------------------------------

void stepInCar(int32_t view, CameraView &c) {
    const carObj *car = c.targetCar;
    const Fix16 height = fixmul(kInCarHeight, c.watchedCar ? c.watchedCar->orientation[1][1] : kFixOne);
    const Mat3 axes = lookingBack(view) ? reversed(car->orientation) : car->orientation;
    c.position = add(car->position, turned({0, height, 0}, axes));
    c.orientation = axes;
    setFlags(c, kInCarTilt, 2, 0, 1);
}

// The goal is set in the road's frame, not the car's, so a rolling car does not swing the camera
// around with it. Easing by 2 percent a tick keeps the motion slow.
void stepTumble(CameraView &c) {
    const carObj *car = c.targetCar;
    Vec3 target = kTumbleOffset;
    // The goal moves to the other side along the road when exactly one of the two holds: the car
    // was going the wrong way at the start of the tumble, or the track is driven in reverse.
    if (c.tumbleDir != (GameSetup_gData.reversed != 0))
        target.z = -target.z;
    c.offset = eased(c.offset, turned(target, car->roadFrame), kTumbleEase);
    c.position = add(car->position, c.offset);
    // A wrong-way car that has turned round ends the tumble at once. The offset jumps to 8 behind
    // the car and 1 up, so the chase that follows starts from the correct side.
    if (c.tumbleDir && car->wrongWayCount == 0) {
        const Vec3 forward = row(car->orientation, 2);
        c.offset = {-8 * forward.x, kFixOne, -8 * forward.z};
        c.tumbleHold = 0;
    }
    // With the hold run out, the chase takes over on the next tick that finds the car upright, and
    // the restarted transition gives the far chase its slower easing.
    if (c.tumbleHold == 0)
        c.transition = kTransitionTicks;
    setFlags(c, kChaseTilt, 0, 1, 1);
}

// True when the tumble step ran in place of the chase step.
bool tumbleGuard(CameraView &c) {
    const carObj *car = c.targetCar;
    if (car->orientation[1][1] < kTumbleUp) {
        // The direction is taken once, at the start of a tumble, so a spinning car cannot flip the
        // camera midway. Orbit and side chase place the eye without storing an offset, so it is
        // derived here; otherwise the easing would begin from a stale one.
        if (c.tumbleHold == 0) {
            c.tumbleDir = car->wrongWayCount > 0;
            if (c.mode == kCameraModeOrbit || c.mode == kCameraModeSideChase)
                c.offset = sub(c.position, car->position);
        }
        c.tumbleHold = kTumbleTicks;
    }
    if (c.tumbleHold <= 0)
        return false;
    --c.tumbleHold;
    stepTumble(c);
    return true;
}

// The chase offset of a large model sits higher and further back.
void largeModel(const carObj *car, Vec3 &offset) {
    if (modelOf(car) < kLargeModel)
        return;
    offset.y += car->halfExtents.y;
    offset.z -= car->halfExtents.z;
}

// The offset is eased, not the position, so the camera lags behind the car's turning but not
// behind its speed. Looking back snaps to the mirrored place and leaves the stored offset alone,
// from which the forward view resumes.
void chaseTowards(int32_t view, CameraView &c, Vec3 offset, Fix16 rate) {
    const carObj *car = c.targetCar;
    if (lookingBack(view)) {
        offset.z = -offset.z;
        c.position = add(car->position, turned(offset, car->orientation));
        return;
    }
    c.offset = eased(c.offset, turned(offset, car->orientation), rate);
    c.position = add(car->position, c.offset);
}

void stepFarChase(int32_t view, CameraView &c) {
    if (frozen(view))
        return;
    const carObj *car = c.targetCar;
    Vec3 offset = kFarChase;
    largeModel(car, offset);
    // Speed pulls the camera back by a twentieth of itself, at most 6: at 80 it sits 4 further
    // behind, and from 120 on the full 6.
    offset.z -= std::min(Vec_GroundLength(car->velocity.x, car->velocity.z) / 20, kPullBackMax);
    Fix16 rate = kEaseFast;
    // For 50 ticks after a change of mode the easing is halved to 0.1. The count pauses while the
    // player looks back, because that branch does not ease.
    if (!lookingBack(view) && c.transition > 0) {
        rate = kEaseSlow;
        --c.transition;
    }
    chaseTowards(view, c, offset, rate);
    setFlags(c, kChaseTilt, 0, 1, 1);
}

void stepNearChase(int32_t view, CameraView &c) {
    const carObj *car = c.targetCar;
    Vec3 offset = kNearChase;
    // Models beyond the table share its last entry. The clamp also covers a car without a driver
    // record, which modelOf reports as 0.
    offset.y += Camera_gModelHeight[std::clamp(modelOf(car), 0, kCameraModelHeights - 1)];
    largeModel(car, offset);
    if (c.transition > 0)
        --c.transition;
    chaseTowards(view, c, offset, kEaseSlow);
    setFlags(c, kChaseTilt, 0, 1, 1);
}

void stepOrbit(int32_t view, CameraView &c) {
    if (frozen(view))
        return;
    // The angle moves one unit in three steps, so a full turn of 1024 takes 3072 steps.
    if (++c.orbitStep % 3 == 0)
        ++c.orbitAngle;
    c.position = add(c.targetCar->position, turned(orbitOffset(c.orbitAngle), c.targetCar->orientation));
    setFlags(c, 0, 0, 1, 1);
}

void stepSideChase(int32_t view, CameraView &c) {
    Vec3 offset = kSideChase;
    if (lookingBack(view))
        offset.z = -offset.z;
    c.position = add(c.targetCar->position, turned(offset, c.targetCar->orientation));
    setFlags(c, 0, 0, 1, 1);
}

void stepOverhead(CameraView &c) {
    // The offset is added in world axes, so the picture does not turn with the car.
    c.position = add(c.targetCar->position, kOverhead);
    setFlags(c, 0, 0, 1, 0);
}

// Signed distance from the slice's centre line, positive to the right. The right axis is
// normalised first so that the result is in track units and can be compared with the half widths.
Fix16 lateralOffset(const Vec3 &point, int32_t slice) {
    return dot(sub(point, BWorld_SliceCentre(slice)), unitSliceVector(Newton_SliceRight(slice)));
}

// The flags are set before the early returns, so a camera that stays where it is still turns
// towards the car.
void stepCrash(CameraView &c) {
    const carObj *car = c.targetCar;
    setFlags(c, 0, 0, 1, 0);
    if (Fix_ApproxDistance3D(car->position, c.position) >= kNearLimit)
        return;
    const Vec3 above = {car->position.x, car->position.y + kCrashLift, car->position.z};
    const Vec3 candidate = eased(c.position, above, kCrashEase);
    const TrackSlice *s = sliceAt(car->trackPos.slice);
    if (!s)
        return;
    // The eye drifts towards a point 4 above the car, but a move that would leave the road at the
    // car's slice is dropped. With 8 to the left and 6 to the right, an offset of -7 is accepted
    // and 7 is refused.
    const Fix16 x = lateralOffset(candidate, car->trackPos.slice);
    if (x > -leftHalfWidth(*s) && x < rightHalfWidth(*s))
        c.position = candidate;
}

void stepReset(CameraView &c) {
    const carObj *car = c.targetCar;
    // The countdown drives a quarter turn: 48 gives 0, beside the car; 24 gives -128; near 0 it
    // approaches -256, straight behind it. The offset is stored too, so the chase carries on from
    // there.
    c.orbitAngle = car->resetCountdown * 256 / kResetStart - 256;
    c.transition = kTransitionTicks;
    // An odd or even slice picks the side from which the swing begins.
    const int32_t s = (car->trackPos.slice & 1) ? 1 : -1;
    Fix16 sn, cs;
    fixsincos1024(c.orbitAngle, &sn, &cs);
    c.offset = turned({s * fixmul(kOrbitRadius, cs), kOrbitHeight, fixmul(kOrbitRadius, sn)}, car->orientation);
    c.position = add(car->position, c.offset);
    c.sideFactor = 0;
    setFlags(c, kChaseTilt, 0, 1, 1);
}

void stepPaused(CameraView &c) {
    // A held orbit moves by the given direction and stands still when that is 0. Without the hold
    // it turns by itself, 6 units a tick or about 171 ticks a turn, and a direction of -1 reverses
    // it.
    if (!Camera_gOrbitHold || Camera_gOrbitDir != 0) {
        c.orbitStep = 0;
        if (Camera_gOrbitHold)
            c.orbitAngle += Camera_gOrbitDir;
        else
            c.orbitAngle += Camera_gOrbitDir == -1 ? -6 : 6;
    }
    c.position = add(c.targetCar->position, turned(orbitOffset(c.orbitAngle), c.targetCar->orientation));
    c.sideFactor = 0;
    setFlags(c, 0, 0, 1, 1);
}

// The rail camera's slice ahead of or behind the car by its band.
void placeRail(int32_t view, bool ahead) {
    const CameraView &c = record(view);
    CameraTrackside &t = Camera_gTrackside[view & 1];
    const Fix16 speed = c.targetCar->ai.trackSpeed;
    int32_t band = 7;
    for (int32_t i = 0; i < 8; ++i)
        if (kSpeedBands[i] >= speed) {
            band = i;
            break;
        }
    const Fix16 excess = speed - kSpeedBands[band];
    const int32_t slice = c.targetCar->trackPos.slice;
    int32_t step;
    if (ahead)
        step = excess < fixconst(3.0) ? 3 : excess < fixconst(15.0) ? 5 : 7;
    else
        step = excess <= fixconst(-8.0) ? -5 : -3;
    t.slice = BWorld_WrapSlice(slice + step);
    t.band = band;
}

// Signed slices from b to a the shorter way round.
int32_t signedGap(int32_t a, int32_t b) {
    const int32_t n = BWorld_gSliceCount;
    int32_t d = a - b;
    if (n > 0) {
        d %= n;
        if (d > n / 2)
            d -= n;
        else if (d < -n / 2)
            d += n;
    }
    return d;
}

bool laneSplit(int32_t slice) {
    const TrackSlice *s = sliceAt(slice);
    return s && Camera_LaneMaskSplit(s->laneMask);
}

void stepRail(int32_t view, CameraView &c) {
    if (frozen(view))
        return;
    CameraTrackside &t = Camera_gTrackside[view & 1];
    const carObj *car = c.targetCar;
    // Before the start the camera keeps its place between the slices, though it is still aimed at
    // the car.
    if (Sim_gStarted)
        ++t.step;
    const int32_t steps = kRailSteps[std::clamp(t.band, 0, 7)];
    if (t.step >= steps) {
        t.step = 0;
        t.slice = BWorld_WrapSlice(t.slice + 1);
        // Positive when the car is in front of the camera. A gap of 8 ahead or 7 behind forces a
        // new place; gaps just short of that do so when the speed lies within 5 of the band's
        // limit on the matching side.
        const int32_t d = signedGap(car->trackPos.slice, t.slice);
        const Fix16 excess = car->ai.trackSpeed - kSpeedBands[std::clamp(t.band, 0, 7)];
        const bool ahead = d >= 8 || (d >= 5 && d <= 7 && excess > 0 && excess < fixconst(5.0));
        const bool behind = d <= -7 || (d >= -6 && d <= -5 && excess > fixconst(-5.0) && excess < 0);
        if (ahead || behind) {
            placeRail(view, ahead);
            c.sideFactor = -c.sideFactor;
            // An automatic replay chooses its next camera here, and this step ends without moving
            // the eye because the mode may have changed.
            if (replayPlaying() && Replay_gCameras[view & 1].automatic) {
                Replay_SetViewCamera(view & 1);
                return;
            }
        }
    }
    // Read again, because placeRail may have changed the band since the count above.
    const int32_t railSteps = kRailSteps[std::clamp(t.band, 0, 7)];
    const Vec3 here = BWorld_SliceCentre(t.slice), next = BWorld_SliceCentre(t.slice + 1);
    const Vec3 along = sub(next, here);
    // Dividing before multiplying keeps the product within the slice's own length, so it cannot
    // overflow. The cost is a few lost low bits.
    Vec3 p = {here.x + along.x / railSteps * t.step, here.y + along.y / railSteps * t.step,
              here.z + along.z / railSteps * t.step};
    // Where the road divides, the centre line may run between the lanes. The camera moves half of
    // the half width towards the car's side, to stay on the same branch.
    if (const TrackSlice *s = sliceAt(car->trackPos.slice);
        s && (laneSplit(t.slice) || laneSplit(car->trackPos.slice))) {
        const Vec3 side = unitSliceVector(Newton_SliceRight(car->trackPos.slice));
        const Fix16 shift = car->ai.lateralOffset < 0 ? -leftHalfWidth(*s) / 2 : rightHalfWidth(*s) / 2;
        p = add(p, scaled(side, shift));
    }
    const Fix16 dx = std::abs(car->position.x - p.x), dz = std::abs(car->position.z - p.z);
    // The larger distance plus a quarter of the smaller approximates the length without a square
    // root. With 8 and 4 the dip is 9 / 4 = 2.25, so the camera stands 2.75 above the line; from
    // 14 on the dip stops at 3.5 and the height at 1.5.
    const Fix16 h = std::min((std::max(dx, dz) + std::min(dx, dz) / 4) / 4, kRailDip);
    p.y += kRailTop - h;
    c.position = p;
    setFlags(c, 0, 0, 1, 0);
}

// The projection narrowed in proportion to the distance to the post, so the
// car keeps its size on the screen.
void zoomProjection(Fix16 d) {
    const float ratio = static_cast<float>(d) / static_cast<float>(kPostNear);
    ProjectionState &p = Proj_gState;
    p.scaleX = p.halfWidth * ratio;
    p.scaleY = -(p.halfHeight * ratio * static_cast<float>(kPostAspect));
    projstate.scalex = static_cast<int32_t>(int64_t{projstate.halfwidth} * d / kPostNear);
    projstate.scaley = -fixmul(static_cast<int32_t>(int64_t{projstate.halfheight} * d / kPostNear), kPostAspectFix);
}

void stepPost(int32_t view, CameraView &c) {
    const carObj *car = c.targetCar;
    int32_t side = 1;
    // The side matters where lanes divide; there it follows the car's lateral offset, so the post
    // stands by the branch being driven.
    if (laneSplit(c.trackPos.slice) || laneSplit(car->trackPos.slice))
        side = car->ai.lateralOffset >= 0 ? 1 : 0;
    Vec3 point{};
    const int32_t post = BWorld_TracksidePoint(&car->trackPos, &point, side);
    // A new post hands over to the director in an automatic replay. Otherwise the lean changes
    // sign and the zoom alternates, so one post follows the car with zoom and the next without.
    if (post != c.lastPost) {
        if (replayPlaying() && Replay_gCameras[view & 1].automatic) {
            Replay_SetViewCamera(view & 1);
            return;
        }
        c.sideFactor = -c.sideFactor;
        c.zoom = !c.zoom;
    }
    c.position = point;
    const Fix16 d = Fix_ApproxDistance3D((c.watchedCar ? c.watchedCar : car)->position, point);
    // The pending screen shift is applied before the view rectangle is read, and the flag is
    // cleared so that it happens once.
    if (Render_gViewsChanged) {
        Render_ApplyScreenShift();
        Render_gViewsChanged = 0;
    }
    int32_t x, y, w, h;
    Render_GetPlayerViewRect(view & 1, &x, &y, &w, &h);
    // The viewport is set afresh every tick before any zoom. Without this, the zoom of an earlier
    // tick would remain once the car came within 6 or the post changed to an unzoomed one.
    View_SetViewport(x, y, w, h, 90, 0, 0, 0);
    if (c.zoom && d > kPostNear)
        zoomProjection(d);
    c.lastPost = post;
    setFlags(c, 0, 0, 1, 0);
}

// The path's pose relative to the car's heading for the opening paths 4 and 5.
void takePathPose(CameraView &c, Vec3 position, Mat3 orientation, bool carRelative) {
    const carObj *car = c.targetCar;
    if (carRelative) {
        position = turned(position, car->roadFrame);
        // The product gets a matrix of its own, as the input orientation is still being read.
        Mat3 m;
        matmul3(orientation, car->roadFrame, m);
        orientation = m;
    }
    c.position = add(car->position, position);
    c.offset = position;
    c.orientation = orientation;
}

void stepOpening(int32_t view, CameraView &c) {
    setFlags(c, 0, 0, 0, 0);
    if (!c.pathStarted) {
        c.pathStarted = 1;
        c.pathSlot = CanAnim_Start(c.pathIndex);
        if (c.pathSlot < 0) {
            Camera_SetMode(view, savedCamera());
            return;
        }
    }
    // A later return to this mode finds pathStarted set and the slot already given up, so the path
    // is started again here.
    if (c.pathSlot == -1)
        c.pathSlot = CanAnim_Start(c.pathIndex);
    Vec3 p{};
    Mat3 m{};
    if (c.pathSlot >= 0 && CanAnim_Evaluate(c.pathSlot, &p, &m) == 1) {
        takePathPose(c, p, m, c.pathIndex == 4 || c.pathIndex == 5);
        return;
    }
    // The path has ended: its slot is released before the player's saved camera takes over.
    CanAnim_Stop(c.pathSlot);
    c.pathSlot = -1;
    Camera_SetMode(view, savedCamera());
}

void stepFinish(int32_t view, CameraView &c) {
    setFlags(c, 0, 0, 0, 1);
    Vec3 p{};
    Mat3 m{};
    if (c.pathSlot >= 0 && CanAnim_Evaluate(c.pathSlot, &p, &m) == 1) {
        takePathPose(c, p, m, false);
        return;
    }
    if (c.pathSlot >= 0)
        CanAnim_Stop(c.pathSlot);
    c.pathSlot = -1;
    if (splitScreen()) {
        takeOtherView(view);
        Camera_NextMode(view);
    } else if (CanAnim_LastFrame(c.pathIndex, &p, 1, &m)) {
        takePathPose(c, p, m, false);
    }
}

void noteFinish(int32_t view, CameraView &c) {
    const carObj *car = c.targetCar;
    // finishHandled lets this run once per camera. Without it the finish path would restart on
    // every tick after the line.
    if (!(car->kindFlags & kCarRacer) || car->finishState != kStatusFinished || c.finishHandled)
        return;
    c.finishHandled = 1;
    const int32_t first = Camera_gViews[0].mode;
    // Must come before Camera_SetMode, which overwrites the mode being saved. Split screen stores
    // nothing, as two players share one saved camera.
    if (!splitScreen() && first >= kCameraModeCockpit && first <= kCameraModeNearChase)
        saveCamera(first);
    Camera_SetMode(view, kCameraModeFinish);
    // Whatever path still runs gives back its slot before the finish path asks for one.
    if (c.pathSlot >= 0)
        CanAnim_Stop(c.pathSlot);
    c.pathIndex = GameSetup_gData.reversed ? 6 : 1;
    c.pathSlot = CanAnim_Start(c.pathIndex);
}

// The order sets the priority: a crash wins over the pause, the pause over the reset, and the
// reset over the chosen mode. The finish is noted first, so that even a crashing car gets its
// finish mode and path. The mode itself is kept through all of these and resumes afterwards.
void step(int32_t view) {
    CameraView &c = record(view);
    if (!c.targetCar)
        return;
    noteFinish(view, c);
    if (crashing(c.targetCar))
        return stepCrash(c);
    if (RaceView_gPauseDraw || Sim_gPaused)
        return stepPaused(c);
    if (resetting(c.targetCar))
        return stepReset(c);
    switch (c.mode) {
    case kCameraModeCockpit:
    case kCameraModeBumper: return stepInCar(view, c);
    case kCameraModeFarChase:
        if (!tumbleGuard(c))
            stepFarChase(view, c);
        return;
    case kCameraModeNearChase:
        if (!tumbleGuard(c))
            stepNearChase(view, c);
        return;
    case kCameraModeOrbit:
        if (!tumbleGuard(c))
            stepOrbit(view, c);
        return;
    case kCameraModePost: return stepPost(view, c);
    case kCameraModeRail: return stepRail(view, c);
    case kCameraModeSideChase:
        if (!tumbleGuard(c))
            stepSideChase(view, c);
        return;
    case kCameraModeOverhead: return stepOverhead(c);
    case kCameraModeOpening: return stepOpening(view, c);
    case kCameraModeFinish: return stepFinish(view, c);
    default: return;
    }
}

// --- the eye -------------------------------------------------------------------

// The in-car eye sways with the car body.
Mat3 swayed(const CameraView &c) {
    const carObj *car = c.targetCar;
    int32_t pitch = car->drawnPitch, roll = car->drawnRoll;
    const bool fast = std::abs(car->horizSpeed) > kSwaySpeed;
    if (c.swayMode == 1) {
        pitch *= 2;
    } else {
        roll /= 2;
    }
    if (fast)
        roll /= 2;
    Mat3 rz, rx, r, out;
    rotatez(rz, roll);
    rotatex(rx, pitch + c.tilt);
    matmul3(rz, rx, r);
    matmul3(r, c.orientation, out);
    return out;
}

// The slice frame of the wall clamp: side, up and forward, normalised.
struct SliceFrame {
    Vec3 centre, side, up, forward;
    // Dot products with the axes invert toWorld only while the three are unit length and
    // perpendicular, hence the normalising where the frame is built.
    Vec3 toLocal(const Vec3 &p) const {
        const Vec3 d = sub(p, centre);
        return {dot(d, side), dot(d, up), dot(d, forward)};
    }
    Vec3 toWorld(const Vec3 &l) const {
        return add(add(add(centre, scaled(side, l.x)), scaled(up, l.y)), scaled(forward, l.z));
    }
};

// The eye pulled in from a walled edge: x is the distance out from the
// centre line towards the wall's side, W the half-width on that side.
bool pulledFromWall(Vec3 &local, Fix16 halfWidth) {
    Fix16 x = local.x, w = halfWidth;
    if (x + kWallMargin <= w)
        return false;
    const bool widened = w < kWallNarrow;
    // On narrow roads both values are shifted by 3.5, which leaves d unchanged but keeps the
    // divisor x of the rise away from zero. The shift is taken off again in the result.
    if (widened) {
        w += kWallNarrow;
        x += kWallNarrow;
    }
    const Fix16 d = x + kWallNarrow - w;
    if (d <= kFixOne || x == 0)
        return false;
    const Fix16 q = w - kWallInset - fixdiv(kFixOne, d);
    // The share of x that was taken away also lifts the eye, up to 3 for a full pull, so a camera
    // pressed inwards looks from higher up.
    const Fix16 t = fixdiv(x - q, x);
    local = {q - (widened ? kWallNarrow : 0), local.y + fixmul(kWallRise, t), local.z};
    return true;
}

// The search for the slice begins at the car's, with a negative one taken as 0. An eye more than 6
// beyond either edge is left alone, and so is one on a side without wall flags. The result goes to
// the eye; the camera's own position stays unclamped for the next step.
Vec3 keepInsideWalls(CameraView &c, Vec3 p) {
    if (!BWorld_gSlices || BWorld_gSliceCount <= 0)
        return p;
    TrackPos at{};
    at.slice = c.targetCar->trackPos.slice >= 0 ? c.targetCar->trackPos.slice : 0;
    at.chunkSlot = -1;
    BWorld_FindSliceCoarse(p, &at);
    const int32_t slice = BWorld_WrapSlice(at.slice);
    const TrackSlice &s = BWorld_gSlices[slice];
    const SliceFrame frame = {BWorld_SliceCentre(slice), unitSliceVector(Newton_SliceRight(slice)),
                              unitSliceVector(Newton_SliceUp(slice)), unitSliceVector(Newton_SliceForward(slice))};
    Vec3 local = frame.toLocal(p);
    const Fix16 right = rightHalfWidth(s), left = leftHalfWidth(s);
    if (local.x > right + kWallReach || local.x < -(left + kWallReach))
        return p;
    bool clamped = false;
    if ((s.sideFlags & 0x0f) && local.x >= 0) {
        clamped = pulledFromWall(local, right);
    } else if ((s.sideFlags & 0xf0) && local.x < 0) {
        // The left side is mirrored, so that one routine serves both walls, and mirrored back
        // afterwards.
        Vec3 mirrored = {-local.x, local.y, local.z};
        clamped = pulledFromWall(mirrored, left);
        local = {-mirrored.x, mirrored.y, mirrored.z};
    }
    if (!clamped)
        return p;
    // A pulled eye no longer fits the path's orientation, so it aims at the car instead. buildEye
    // reads this flag after the call, and stepFinish clears it on each tick.
    if (c.mode == kCameraModeFinish)
        c.aim = 1;
    return frame.toWorld(local);
}

bool drivable(const Vec3 &p, const TrackPos &from) {
    // A copy is searched, so probing points leaves the camera's own track position untouched.
    TrackPos at = from;
    BWorld_FindSlice(p, &at, 1);
    return (BWorld_GroundKind(&at, 0) & kDrivableBits) != 0;
}

Vec3 groundNormal(const TrackPos &at) {
    if (at.polygon && at.locateState == kLocatePolygon) {
        // The normal comes from two edges of the polygon that meet at corner 0. The corner order
        // may give a downward normal, so it is flipped up; a polygon with no area falls through to
        // the slice's up axis.
        Vec3 n = cross(sub(at.corners[1], at.corners[0]), sub(at.corners[3], at.corners[0]));
        if (n.y < 0)
            n = {-n.x, -n.y, -n.z};
        if (n.x || n.y || n.z) {
            Fix_Normalize(n);
            return n;
        }
    }
    return unitSliceVector(Newton_SliceUp(at.slice >= 0 ? at.slice : 0));
}

// Relies on buildEye having just located the eye in c.trackPos. The eye is first raised to at
// least 1 above the ground; over drivable ground that is all.
Vec3 keepAboveGround(const CameraView &c, Vec3 p) {
    if (!BWorld_gSlices || BWorld_gSliceCount <= 0 || c.trackPos.slice < 0)
        return p;
    const Fix16 ground = Newton_GroundHeight(p, groundNormal(c.trackPos), Newton_TrackPosPoint(c.trackPos));
    p.y = std::max(p.y, ground + kEyeOverGround);
    TrackPos at = c.trackPos;
    if (BWorld_GroundKind(&at, 0) & kDrivableBits)
        return p;
    const Vec3 &car = c.targetCar->position;
    Vec3 good = {car.x, car.y + kBisectLift, car.z}, bad = p;
    // Halves the stretch between a point 3 above the car and the eye, looking for where drivable
    // ground ends. It stops after ten rounds or once the ends are within 0.01.
    for (int32_t i = 0; i < kBisectSteps && Fix_ApproxDistance3D(good, bad) >= kBisectClose; ++i) {
        const Vec3 mid = {good.x + (bad.x - good.x) / 2, good.y + (bad.y - good.y) / 2, good.z + (bad.z - good.z) / 2};
        if (drivable(mid, c.trackPos))
            good = mid;
        else
            bad = mid;
    }
    return bad;
}

// Writes into the camera's own orientation. Each early return therefore keeps the last good aim:
// when the car is 150 or more away, lies exactly at the eye, or leaves no usable right axis.
void aimAtCar(CameraView &c, const Vec3 &eye) {
    const carObj *car = c.watchedCar;
    if (!car || Fix_ApproxDistance3D(car->position, eye) >= kNearLimit)
        return;
    Vec3 forward = sub(car->position, eye);
    if (!forward.x && !forward.y && !forward.z)
        return;
    Fix_NormalizeSmall(forward);
    // In a replay the side factor leans the up vector, which rolls the picture; during the race it
    // stays level.
    Vec3 up = {replayPlaying() ? c.sideFactor : 0, kFixOne, 0};
    // An up vector almost parallel to the view would make the cross product collapse, so the
    // previous up axis stands in for a look straight down or up.
    if (std::abs(dot(up, forward)) > kAimParallel)
        up = row(c.orientation, 1);
    Vec3 right = cross(up, forward);
    if (!right.x && !right.y && !right.z)
        return;
    Fix_Normalize(right);
    up = cross(forward, right);
    // Turns up and forward together about the right axis. Forward gains a share of up, so the
    // camera looks over the car, which then sits lower in the picture.
    if (c.tilt) {
        Fix16 sn, cs;
        fixsincos1024(c.tilt, &sn, &cs);
        const Vec3 u = sub(scaled(up, cs), scaled(forward, sn));
        const Vec3 f = add(scaled(up, sn), scaled(forward, cs));
        up = u;
        forward = f;
    }
    setRow(c.orientation, 0, right);
    setRow(c.orientation, 1, up);
    setRow(c.orientation, 2, forward);
}

// Orientation rows are perpendicular unit axes, so the transpose is the inverse. Must run last,
// after every change to position or orientation.
void finishEye(CameraEye *eye) {
    transpose3(eye->orientation, eye->inverse);
    const Vec3 minus = {-eye->position.x, -eye->position.y, -eye->position.z};
    mulvecmat3(minus, eye->inverse, eye->translation);
}

// The order matters: the walls move the point, the track search locates it, the ground test uses
// that location, and the aim starts from the final point. Besides filling the eye this updates
// c.trackPos, which stepPost reads on the next tick. A listener gets neither sway nor mirroring.
void buildEye(int32_t view, CameraEye *eye, int32_t mirror, bool listener) {
    CameraView &c = record(view);
    if (!c.targetCar) {
        eye->position = c.position;
        eye->orientation = c.orientation;
        finishEye(eye);
        return;
    }
    Mat3 orientation = c.orientation;
    if (c.swayMode && !listener)
        orientation = swayed(c);
    Vec3 p = c.clampEye ? keepInsideWalls(c, c.position) : c.position;
    if (BWorld_gSlices && BWorld_gSliceCount > 0)
        BWorld_FindSlice(p, &c.trackPos, 1);
    // The in-car eyes are fixed to the body, so the ground clamp would tear them loose in a roll.
    if (c.clampEye && c.mode != kCameraModeCockpit && c.mode != kCameraModeBumper)
        p = keepAboveGround(c, p);
    if (c.aim) {
        aimAtCar(c, p);
        orientation = c.orientation;
    }
    eye->position = p;
    eye->orientation = mirror == 1 ? reversed(c.targetCar->orientation) : orientation;
    // Flips the world x of all three axes, which reverses their handedness. finishEye follows, so
    // the inverse carries the flip too.
    if (GameSetup_gData.mirrored && !listener)
        for (int r = 0; r < 3; ++r)
            eye->orientation[r][0] = -eye->orientation[r][0];
    finishEye(eye);
}

}  // namespace

void Camera_Init() {
    const GameSetupData &s = GameSetup_gData;
    const int32_t last = splitScreen() ? 1 : 0;
    for (int32_t v = 0; v <= last; ++v) {
        CameraView &c = Camera_gViews[v];
        c = {};
        carObj *car = playerCar(splitScreen() ? v : s.localPlayer);
        c.targetCar = c.watchedCar = car;
        c.lastView = last;
        c.mode = kCameraModeOpening;
        if (car) {
            c.position = car->position;
            c.orientation = car->orientation;
        } else {
            Fix_MatIdentity(c.orientation);
        }
        c.offset = {0, 0, fixconst(-3.0)};
        c.trackPos.slice = 2;
        c.trackPos.chunkSlot = -1;
        // No post yet: the first one found counts as a change and turns the zoom off.
        c.lastPost = -1;
        // Path 0 is for race kind 0, driven forward and not over a network; otherwise 4, or 5 in
        // reverse. stepOpening treats 4 and 5 as relative to the car's road frame.
        c.pathIndex = s.raceKind == 0 && s.commMode != kCommNetwork && !s.reversed ? 0 : s.reversed ? 5 : 4;
        c.pathSlot = -1;
        c.zoom = 1;
    }
    if (!last)
        Camera_gViews[1] = Camera_gViews[0];
    // The tables are copied before the keys are read, because the held keys below rewrite single
    // links of row 0.
    std::copy(std::begin(kNormalNext), std::end(kNormalNext), Camera_gNextMode[0]);
    std::copy(std::begin(kSplitFinishedNext), std::end(kSplitFinishedNext), Camera_gNextMode[1]);
    if (Keys_gDown[kScanRightShift] && Keys_gDown[kScanC])
        Camera_gNextMode[0][kCameraModeNearChase] = kCameraModeOrbit;
    if (Keys_gDown[kScanRightShift] && Keys_gDown[kScanB]) {
        if (Keys_gDown[kScanC])
            Camera_gNextMode[0][kCameraModeSideChase] = kCameraModeOverhead;
        else
            Camera_gNextMode[0][kCameraModeNearChase] = kCameraModeOverhead;
    }
    BWorld_SetTracksideParams(kPostHeight, kPostSpacing);
    for (CameraTrackside &t : Camera_gTrackside)
        t = {};
    Camera_gFreeze = 0;
}

void Camera_Update() {
    Camera_gFreeze = Sim_gCameraOnly;
    const int32_t last = std::clamp(Camera_gViews[0].lastView, 0, kCameraViews - 1);
    for (int32_t v = 0; v <= last; ++v)
        step(v);
}

// Does nothing during the opening path. From mode 3 the normal row gives 0, the loop refuses the
// cockpit and steps on to 1. A network race leaves the finish camera straight for the bumper.
void Camera_NextMode(int32_t view) {
    CameraView &c = record(view);
    if (c.mode == kCameraModeOpening)
        return;
    if (splitScreen() && c.mode == kCameraModeFinish)
        takeOtherView(view);
    const carObj *own = splitScreen() ? playerCar(view & 1) : nullptr;
    const int32_t table = own && own->finishState == kStatusFinished ? 1 : 0;
    int32_t mode = c.mode;
    if (GameSetup_gData.commMode > kCommSplitScreen && mode == kCameraModeFinish) {
        mode = kCameraModeBumper;
    } else {
        // The key never stops on the cockpit: it steps on past it.
        for (int32_t guard = 0; guard < kCameraModeCount; ++guard) {
            mode = Camera_gNextMode[table][std::clamp(mode, 0, kCameraModeCount - 1)];
            if (mode >= kCameraModeEffectOnly)
                mode = kCameraModeBumper;
            if (mode != kCameraModeCockpit)
                break;
        }
    }
    c.mode = static_cast<int8_t>(mode);
    // The rail camera needs a place near the car before its first step. Camera_SetMode does not do
    // this for a mode it sets directly.
    if (mode == kCameraModeRail)
        Camera_PlaceTrackside(view);
    c.transition = kTransitionTicks;
    // Replays and split screen do not touch the player's saved choice.
    if (!splitScreen() && !replayPlaying() && mode >= kCameraModeCockpit && mode <= kCameraModeNearChase)
        saveCamera(mode);
}

// The mode is stored first because Camera_NextMode starts from it. Where the cockpit is not
// offered, in split screen or for models from 12 on, that call moves on to the next mode, and may
// save it as the player's choice.
void Camera_SetMode(int32_t view, int32_t mode) {
    CameraView &c = record(view);
    // Lets the new camera step until the next Camera_Update reads Sim_gCameraOnly again.
    Camera_gFreeze = 0;
    c.mode = static_cast<int8_t>(mode);
    if (mode == kCameraModeCockpit && (splitScreen() || modelOf(c.targetCar) >= kNoCockpitModel))
        Camera_NextMode(view);
    c.transition = kTransitionTicks;
}

int32_t Camera_GetMode(int32_t view) { return record(view).mode; }

void Camera_SetSideOffset(int32_t view, Fix16 value) { record(view).sideFactor = value; }

void Camera_PlaceTrackside(int32_t view) {
    const CameraView &c = record(view);
    CameraTrackside &t = Camera_gTrackside[view & 1];
    t.step = 0;
    if (!c.targetCar)
        return;
    const Fix16 speed = c.targetCar->ai.trackSpeed;
    int32_t band = 7;
    // Compares with the limit above, so the band lies one below that of placeRail and the excess
    // is mostly positive. At speed 50 the band is 3, the excess 10 and the place 5 slices ahead;
    // at speed 2 the excess is -2 and the place 3 slices behind.
    for (int32_t i = 0; i < 7; ++i)
        if (kSpeedBands[i + 1] >= speed) {
            band = i;
            break;
        }
    const Fix16 excess = speed - kSpeedBands[band];
    const int32_t ahead = excess < 0 ? -3 : excess < fixconst(3.0) ? 3 : excess < fixconst(20.0) ? 5 : 7;
    t.slice = BWorld_WrapSlice(c.targetCar->trackPos.slice + ahead);
    t.band = band;
}

carObj *Camera_GetTargetCar(int32_t view) { return record(view).targetCar; }
carObj *Camera_GetWatchedCar(int32_t view) { return record(view).watchedCar; }

int32_t Camera_GetEffectiveMode(int32_t view) {
    const CameraView &c = record(view);
    if (!c.targetCar)
        return kCameraModeNone;
    // A crash, a reset, a pause or a look back from the cockpit hides the chosen mode from
    // callers, while c.mode keeps it. Camera_GetMode returns the stored mode instead.
    if ((c.mode == kCameraModeCockpit && lookingBack(view)) || crashing(c.targetCar) || resetting(c.targetCar) ||
        Sim_gPaused)
        return kCameraModeEffectOnly;
    return c.mode;
}

int32_t Camera_IsPlayerView(int32_t view) {
    if (lookingBack(view))
        return 0;
    const int32_t mode = Camera_GetEffectiveMode(view);
    return mode >= kCameraModeCockpit && mode <= kCameraModeNearChase ? 1 : 0;
}

void Camera_BuildEye(int32_t view, CameraEye *eye, int32_t mirror) { buildEye(view, eye, mirror, false); }

void Camera_GetViewMatrix(int32_t view, CameraEye *eye, int32_t mirror) { buildEye(view, eye, mirror, true); }

// Pass 0 builds the eye and sets the viewport. In post mode pass 1 saves the zoomed projection and
// sets a plain one, and pass 2 brings the zoom back. There is one save for both views, so the two
// passes of a view must finish before those of the other begin.
void Camera_ViewPass(RaceViewRec *view, int32_t pass) {
    CameraView &c = record(view->player);
    if (!c.targetCar)
        return;  // no camera: the view keeps the eye it has
    switch (pass) {
    case 0:
        Camera_BuildEye(view->player, &view->eye, view->kind == kViewMirror ? 1 : 0);
        View_SetupViewport90(*view);
        return;
    case 1:
        if (c.mode != kCameraModePost)
            return;
        Camera_gZoomSave = {Proj_gState.scaleX, Proj_gState.scaleY, Proj_gState.centreX, Proj_gState.centreY,
                            projstate.scalex,   projstate.scaley,   projstate.centrex,   projstate.centrey};
        // The mode is swapped just for this call, so the viewport is set up as for a camera other
        // than the post, and is put back at once.
        c.mode = kCameraModeEffectOnly;
        View_SetupViewport90(*view);
        c.mode = kCameraModePost;
        return;
    case 2:
        View_SetupViewport90(*view);
        if (c.mode != kCameraModePost)
            return;
        Proj_gState.scaleX = Camera_gZoomSave.scaleX;
        Proj_gState.scaleY = Camera_gZoomSave.scaleY;
        Proj_gState.centreX = Camera_gZoomSave.centreX;
        Proj_gState.centreY = Camera_gZoomSave.centreY;
        projstate.scalex = Camera_gZoomSave.fieldX;
        projstate.scaley = Camera_gZoomSave.fieldY;
        projstate.centrex = Camera_gZoomSave.centreXi;
        projstate.centrey = Camera_gZoomSave.centreYi;
        return;
    default: return;
    }
}

int32_t Camera_LaneMaskSplit(uint16_t mask) {
    // Without this test the loop below would shift zero for ever.
    if (!mask)
        return 0;
    uint32_t m = mask;
    while (!(m & 1))
        m >>= 1;
    // Once the trailing zeros are gone, an unbroken run of ones plus 1 shares no bit with itself.
    // Mask 0x0c becomes 3, and 3 & 4 is 0, not split; mask 0x0a becomes 5, and 5 & 6 is 4, split.
    return (m & (m + 1)) != 0 ? 1 : 0;
}
