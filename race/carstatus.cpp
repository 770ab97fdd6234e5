// Car status, crash recovery and body motion: the status task of every car
// object, putting cars back on the road, the wheel and crash effects, the
// spin damping and the pitch and roll the display tilts the body by.
#include "cars.h"

#include <algorithm>
#include <cstdlib>

#include "bworld.h"
#include "collide.h"
#include "display/display.h"
#include "newton.h"
#include "physics.h"
#include "sim.h"
#include "ai.h"
#include "ffb.h"

// Phases count down, so a swing is read from the right: a wobble started at 35 begins near 42,
// crosses zero at 30, then swings to -21, 19 and -9 before the zeros at the front leave the body
// still. bodyMotion divides by 32, so an entry of 32 gives the full amplitude.
const int8_t Cars_gWobble[kWobblePhases] = {0,   0,   -3,  -6, -8, -9, -8, -6, -3,  0,   7,   12,  16,
                                            18,  19,  18,  16, 12, 7,  0,  -8, -12, -18, -20, -21, -20,
                                            -18, -15, -11, -6, 0,  8,  16, 24, 32,  42,  54};

namespace {

constexpr Fix16 kOne = kFixOne;

// Surface tables by surface kind 0..15.
constexpr int8_t kScrape[16] = {0, 0, 3, 9, 0, 3, 0, 0, 8, 8, 0, 0, 0, 3, 3, 8};
constexpr int8_t kMarks[16] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0};
// Speeds in whole units below which wheels raise dust; 0 means none. Its non-zero entries must sit
// at the same kinds as those of kDustKind, which is read only after this limit has been passed.
constexpr int16_t kDustLimit[16] = {0, 0, 100, 100, 0, 200, 0, 0, 0, 100, 0, 0, 0, 200, 0, 100};
constexpr int8_t kDustKind[16] = {0, 0, 7, 8, 0, 6, 0, 0, 0, 9, 0, 0, 0, 6, 0, 9};
// Loose surfaces a car slides down on a steep slope: those that raise dust.
constexpr int8_t kSlippery[16] = {0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1};
// Surfaces on which the player's ground normal is adjusted.
constexpr int8_t kAdjustNormal[16] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1};
// How much a surface shakes the drawn body, per unit of speed.
constexpr Fix16 kShake[16] = {0, 0, 1311, 1966, 655, 1311, 0, 0, 1311, 1311, 0, 0, 0, 1311, 1311, 1311};

// Impact tables: particles of a wall hit by wall kind, the sound's surface
// value of a wall by wall kind, and the sound kind by impact kind.
constexpr int8_t kWallParticle[8] = {0, 4, 4, 6, 4, 8, 0, 6};
constexpr int8_t kWallSound[8] = {4, 4, 4, 10, 4, 11, 10, 10};
constexpr int8_t kImpactSound[7] = {1, 2, 2, 2, 1, 1, 1};

// The kind sits above bit 15 of impactKind, and the low byte carries a detail such as the wall
// kind. Shifted down by 16, these values become 4, 5, 2 and 3, the index into kImpactSound.
constexpr int32_t kImpactWall = 0x40000, kImpactCars = 0x50000, kImpactTilt = 0x20000, kImpactSurface = 0x30000;
constexpr int32_t kCrashingCountdown = 256;
constexpr int32_t kResetCountdown = 48;
constexpr int32_t kPlaceAttempts = 20, kLevel0Attempts = 30;
constexpr int32_t kRespawnLookAhead = 30;

// Kinds outside 0..15 read as 0, so callers can pass a surface kind without checking its range.
int32_t tableAt(const int8_t (&table)[16], int32_t kind) { return kind >= 0 && kind < 16 ? table[kind] : 0; }

bool crashing(const carObj *car) { return car->crashSlice != 0; }
bool isPlayer(const carObj *car) { return car->kindFlags & kCarPlayer; }
bool drivable(int32_t kind) { return kind != 0 && kind != kGroundNotDrivable; }
bool level1() { return GameSetup_gData.simLevel != 0; }
int32_t raceDirection() { return GameSetup_gData.reversed ? -1 : 1; }

Vec3 row(const Mat3 &m, int r) { return Vec3{m[r][0], m[r][1], m[r][2]}; }

// Cosine of the angle between the car's up axis and the road normal: 1.0 on its wheels, 0 on its
// side, negative on its roof. The limit of 0.75 used below is a lean of about 41 degrees.
Fix16 uprightness(const carObj *car) { return Vec_Dot(row(car->orientation, 1), car->roadNormal); }

int32_t crashCountdown(const carObj *car) {
    if (crashing(car))
        return kCrashingCountdown;
    const int32_t start = Cars_Tune().crashCountdown;
    return (car->kindFlags & kCarOpponent) && level1() ? 3 * start : start;
}

// Snapping to the target once it is closer than one step keeps the value from swinging around it.
// With step 0.5, 0 reaches 2.0 in four calls and then stays there.
Fix16 towards(Fix16 value, Fix16 target, Fix16 step) {
    if (std::abs(target - value) < step)
        return target;
    return value + (target > value ? step : -step);
}

// A random sign from the race generator.
Fix16 randomSign() { return GameSetup_Random() & 0x100 ? -kOne : kOne; }
int32_t randomPhase() { return 16 + ((GameSetup_Random() >> 8) & 7); }

void particle(carObj *car, int32_t wheel, const Vec3 &at, int32_t kind) {
    CarFx_WheelParticle(car->objectNumber, wheel, at, kind, &car->velocity);
}

// The marks of an axle's two wheels end at their last points.
void closeMarks(carObj *car, int32_t axleBit, int32_t firstWheel) {
    if (!(car->markFlags & axleBit))
        return;
    car->markFlags &= ~axleBit;
    // Cars_AxleWheelEffects sets the bit for these cars as well but lays no marks for them, so
    // there is nothing to end beyond the bit.
    if (car->kindFlags & kCarSecondAi)
        return;
    CarFx_WheelMark(car->objectNumber, firstWheel, car->wheelLastPoints[firstWheel], 1);
    CarFx_WheelMark(car->objectNumber, firstWheel + 1, car->wheelLastPoints[firstWheel + 1], 1);
}

// Ends a running sound (its effect flag) with its ended record.
void endSound(carObj *car, int32_t flag, int32_t record, int32_t slot, int32_t where, int32_t scrape) {
    if (!(car->effectFlags & flag))
        return;
    Cars_AddEffect(car, record, slot, where, scrape, 0, 0);
    car->effectFlags &= ~flag;
}

// Places the car at the slice, then up to attempts more times 1.0 further
// towards the wider side until it stands on drivable ground; on the centre
// line when none does.
void placeOnDrivable(carObj *car, int32_t slice, int32_t attempts) {
    const int32_t reversed = GameSetup_gData.reversed;
    slice = BWorld_WrapSlice(slice);
    const TrackSlice &s = BWorld_gSlices[slice];
    const Fix16 step = s.rightHalfWidth >= s.leftHalfWidth ? kOne : -kOne;
    // The first pass uses offset 0, the centre line, so 20 attempts mean up to 21 placements, out
    // to 20.0. The test relies on surfaceKind describing the spot just tried.
    for (int32_t i = 0; i <= attempts; ++i) {
        Newton_PlaceOnTrack(car, reversed, slice, Vec3{i * step, 0, 0});
        if (drivable(car->surfaceKind))
            return;
    }
    Newton_PlaceOnTrack(car, reversed, slice, Vec3{});
}

void raiseAfterPlacing(carObj *car) {
    const Fix16 height = Cars_Tune().resetHeight;
    car->position.y += BWorld_SliceCovered(&car->trackPos) ? height / 2 : height;
}

void impactEffects(carObj *car) {
    // Drops the detail in the low 16 bits and the flag in bit 28, so that k can be compared with
    // the impact constants.
    const int32_t k = car->impactKind & ~0xFFFF & ~(1 << 28);
    const int32_t low = car->impactKind & 0xFF;
    const Fix16 impact = car->impactStrength;
    const bool wall = k == kImpactWall;
    // An impact of 10.0 or less would give Cars_StartWobble no positive amplitude. The phase limit
    // protects a fresh wobble: one started at 35 blocks new ones for the next four calls, until
    // its phase is down to 30.
    const bool wobbleRoom = impact > (10 << 16) && car->pitchPhase <= 30 && car->rollPhase <= 30;
    if (wall) {
        if (car->horizSpeed > (24 << 16)) {
            const int32_t kind = car->clearance >= kAirborneClearance ? 6 : kWallParticle[low & 7];
            particle(car, 0, car->impactPoint, kind);
            if (kind == 4)
                Cars_AddEffect(car, 1, -1, 1, 12, 0, 0);
        } else if (car->horizSpeed > (15 << 16) || impact > (15 << 16)) {
            particle(car, 0, car->impactPoint, 1);
        }
    } else if (k == kImpactCars && wobbleRoom) {
        const bool object =
            (car->kindFlags & kCarTrackObject) || (car->impactOther && (car->impactOther->kindFlags & kCarTrackObject));
        particle(car, 0, car->impactPoint, object ? 6 : 4);
        particle(car, 1, car->impactPoint, 6);
    }
    if (!wobbleRoom)
        return;
    const int32_t r = randomPhase();
    // Phase 35 runs longer and through larger table values than the random 16..23, so walls and
    // tilts rock the car mainly in roll, other impacts mainly in pitch.
    if (wall || k == kImpactTilt)
        Cars_StartWobble(car, r, 35);
    else
        Cars_StartWobble(car, 35, r);
    const int32_t group = k >> 16;
    int32_t u = group >= 0 && group < 7 ? kImpactSound[group] : 1;
    if (k == kImpactSurface) {
        CarFx_Smoke(car->impactPoint);
        if (car->normalDotUp < fixconst(0.9))
            u = 1;
    }
    // Walls have their own sound table; tilt and surface impacts look the low byte up as a surface
    // kind; between cars the byte is passed on as it is.
    const int32_t b = wall ? kWallSound[low & 7] : k <= kImpactSurface ? Cars_ScrapeValue(low) : low;
    Cars_AddEffect(car, 1, -1, u, b, impact / 8, 0);
}

void crash(carObj *car) {
    Physics_Resync(car);
    ++car->crashCount;
    // Close to the ground, the spin about the vertical axis is also added to the other two, so a
    // sliding car starts to tumble. With a factor of 2, a y spin of 0.5 adds 1.0 to both x and z.
    if (car->clearance < kOne) {
        const int32_t k = level1() && !(car->kindFlags & kCarTrackObject) ? 2 : 1;
        car->angularVelocity.x += k * car->angularVelocity.y;
        car->angularVelocity.z += k * car->angularVelocity.y;
        Collide_CrashTumble(car);
    }
    CarFx_Smoke(car->position);
    car->smokeFlag = 1;
    car->frontSkid = car->rearSkid = 0;
    // A countdown that is already running is kept, so further hits cannot postpone the respawn.
    if (car->crashRespawn <= 0)
        car->crashRespawn = crashCountdown(car);
}

void respawnCountdown(carObj *car) {
    const SimTune &tune = Cars_Tune();
    const bool crash = crashing(car);
    // A player's car that is not crashing loses this step only when it is nearly on its side or
    // beyond; other cars lose it in every call.
    if (car->normalDotUp < fixconst(0.1) || crash || !isPlayer(car))
        car->crashRespawn -= 1;
    Vec3 &w = car->angularVelocity;
    if (car->clearance < fixconst(0.3) && car->normalDotUp > fixconst(0.5)) {
        // Once the car has nearly stopped tumbling on the ground, the remaining spin fades by a
        // quarter per call and the wait shortens. An opponent that is also at a standstill loses 1
        // + 8 + 8 = 17 per call instead of 1.
        if (std::abs(w.x) + std::abs(w.z) < tune.restSpinLimit && !crash) {
            w.x -= w.x / 4;
            w.z -= w.z / 4;
            car->crashRespawn -= 8;
        }
    } else if (car->clearance < (5 << 16) && !crash) {
        for (int i = 0; i < 3; ++i)
            w[i] -= w[i] / 32;
    }
    if (std::abs(car->velocity.y) + car->horizSpeed < kOne && !crash)
        car->crashRespawn -= 8;
    // Near the end of the countdown, a throttle above 200 brings the car back at once, except
    // during a crash, which has to run its full count.
    if (car->crashRespawn <= 0 || (car->crashRespawn < tune.earlyRespawn && car->throttleControl > 200 && !crash)) {
        if (car->kindFlags & kCarSecondAi)
            car->smokeFlag = 0;
        else
            Cars_Respawn(car, 0);
        // Cars_Respawn may return without moving a car that has recovered. Zero lets
        // Cars_CrashEffects judge the car afresh in the same call and start a new countdown if it
        // is still in trouble.
        car->crashRespawn = 0;
    }
}

void bodyMotion(carObj *car) {
    // The drawn tilt follows the forces in limited steps, at most 0.5 per call for pitch and 1.5
    // for roll, so a sudden change of force does not make the body jump.
    car->smoothPitch = towards(car->smoothPitch, car->localForce.z, fixconst(0.5));
    car->smoothRoll = towards(car->smoothRoll, car->localForce.x, fixconst(1.5));
    const Fix16 roll = car->smoothRoll + car->rollWobble * Cars_gWobble[car->rollPhase] / 32;
    const Fix16 pitch = car->pitchWobble * Cars_gWobble[car->pitchPhase] / 32 - car->smoothPitch;
    car->drawnRoll = fixmul(roll, car->motionScale);
    car->drawnPitch = fixmul(pitch, car->motionScale);
    // Has to come first: it overwrites effectIntensity with the shake of the surface, which a
    // slide or wheelspin then raises to a minimum.
    Cars_EffectScale(car);
    if (car->slideState || car->wheelspin)
        car->effectIntensity = std::max(car->effectIntensity, level1() ? fixconst(0.9) : fixconst(0.3));
    car->drawnPitch += (GameSetup_Random() >> 12) * car->effectIntensity / 4096;
    car->drawnRoll += (GameSetup_Random() >> 12) * car->effectIntensity / 4096;
}

}  // namespace

int32_t Cars_ScrapeValue(int32_t kind) { return tableAt(kScrape, kind); }
int32_t Cars_LeavesMarks(int32_t kind) { return tableAt(kMarks, kind); }

// --- the status task -------------------------------------------------------------------

void Cars_StatusTask(carObj *car, ScheduleEntry *) {
    car->effectCount = 0;
    if (car->resetCountdown > 0)
        --car->resetCountdown;
    // The countdown does not run for such a car, so a pending crash is settled here at once.
    // Clearing crashRespawn, together with the cleared crashSlice, keeps this from repeating in
    // every call.
    if (!car->active || car->frozen) {
        if (car->crashRespawn > 0 || crashing(car)) {
            car->crashRespawn = 0;
            Cars_Respawn(car, 0);
        }
        return;
    }
    // Runs while the impact fields are still set; Cars_CrashEffects clears them further down.
    // Damping the spin before that step also leaves the spin added by a new crash untouched in
    // this call.
    Ai_OnHit(car);
    Cars_DampSpin(car);
    const Fix16 d = car->lodDistance;
    if (d < (70 << 16))
        Cars_SlopeSlide(car);
    if (d < (100 << 16))
        Cars_LandingDust(car);
    // Not tied to a distance, unlike the steps around it, because it also runs the respawn
    // countdown of cars far away.
    Cars_CrashEffects(car);
    if (d < fixconst(123.11))
        Cars_WheelEffects(car);
    if (d <= (60 << 16) && car->airborneCount == 0) {
        bodyMotion(car);
    } else {
        car->drawnPitch = car->drawnRoll = 0;
    }
}

void Cars_CrashEffects(carObj *car) {
    if (car->smokeFlag) {
        CarFx_Smoke(car->position);
        // Smoke goes on in each call while the car is in the air and ends with the first call that
        // finds it on the ground.
        if (car->airborneCount == 0)
            car->smokeFlag = 0;
    }
    if (car->impactStrength) {
        const bool object = car->kindFlags & kCarTrackObject;
        // A track object crashes only when something else is recorded as having hit it; other cars
        // crash on strength alone. Weaker impacts still get their effects below.
        if ((!object || car->impactOther) && car->impactStrength > Cars_Tune().impactLimit)
            crash(car);
        impactEffects(car);
        // The impact is used up here, after Cars_StartWobble has read its strength, so one hit
        // acts once.
        car->impactStrength = 0;
        car->impactOther = nullptr;
        car->impactKind = 0;
    }
    if (car->crashRespawn > 0)
        respawnCountdown(car);
    if (car->pitchPhase > 0)
        --car->pitchPhase;
    if (car->rollPhase > 0)
        --car->rollPhase;
    if (car->crashRespawn != 0)
        return;
    // A car that leans too far, stands on undrivable ground or is crashing gets a countdown. If it
    // is airborne, it also gets a small spin, once per countdown, because the return above skips
    // this part while the count runs.
    if (uprightness(car) >= fixconst(0.75) && drivable(car->surfaceKind) && !crashing(car))
        return;
    car->crashRespawn = crashCountdown(car);
    if (car->airborneCount) {
        car->angularVelocity.z += fixconst(0.02);
        car->angularVelocity.x += fixconst(0.01);
    }
}

void Cars_StartWobble(carObj *car, int32_t pitchPhase, int32_t rollPhase) {
    // Twice the excess over 10.0: an impact of 20.0 gives 20.0, and from 32.5 upwards the cap of
    // 45.0 holds. Callers must start the wobble before impactStrength is cleared.
    const Fix16 amplitude = std::min(2 * (car->impactStrength - (10 << 16)), 45 << 16);
    car->pitchWobble = fixmul(amplitude, randomSign());
    car->rollWobble = fixmul(amplitude, randomSign());
    car->pitchPhase = std::clamp(pitchPhase, 0, kWobblePhases - 1);
    car->rollPhase = std::clamp(rollPhase, 0, kWobblePhases - 1);
}

void Cars_ClearCrash(carObj *car) {
    car->crashSlice = 0;
    car->smokeFlag = 0;
}

void Cars_DampSpin(carObj *car) {
    if (!car->tookOff || crashing(car))
        return;
    const SimTune &tune = Cars_Tune();
    const Mat3 &o = car->orientation;
    // Projects the spin onto the car's own axes, so that the first and third parts can be damped
    // separately while the second passes through unchanged. The sum at the end turns the result
    // back into world axes.
    Vec3 b{Vec_Dot(car->angularVelocity, row(o, 0)), Vec_Dot(car->angularVelocity, row(o, 1)),
           Vec_Dot(car->angularVelocity, row(o, 2))};
    b.x = fixmul(b.x, tune.spinDampFirst);
    b.z = fixmul(b.z, tune.spinDampThird);
    if (isPlayer(car)) {
        b.x += fixmul(car->localForce.z / 2, tune.pitchTargetDamp);
        b.z -= fixmul(car->localForce.x / 2, tune.rollTargetDamp);
    }
    car->bodyAngularVelocity = b;
    car->angularVelocity =
        Vec_Add(Vec_Add(Vec_Scale(row(o, 0), b.x), Vec_Scale(row(o, 1), b.y)), Vec_Scale(row(o, 2), b.z));
}

void Cars_SlopeSlide(carObj *car) {
    if (car->kindFlags & kCarSecondAi)
        return;
    if (!tableAt(kSlippery, car->surfaceKind) || car->roadNormal.y >= fixconst(0.8) || car->clearance > fixconst(0.03))
        return;
    // The horizontal part of a road normal points downhill, and it grows with the slope, so
    // steeper ground pulls harder. The 0.8 limit above starts this at about 37 degrees.
    car->velocity.x += car->roadNormal.x;
    car->velocity.z += car->roadNormal.z;
    car->velocity.y -= fixconst(1.3);
}

void Cars_EffectScale(carObj *car) {
    const int32_t kind = car->surfaceKind;
    // At speed 50.0 on surface kind 3 the factor 1966, about 0.03, gives an intensity of about
    // 1.5.
    car->effectIntensity = kind >= 0 && kind < 16 ? fixmul(car->horizSpeed, kShake[kind]) : 0;
}

// --- putting cars back -----------------------------------------------------------------

void Cars_ResetToRoad(carObj *car) {
    if (!isPlayer(car) || car->finishState == 2 || crashing(car) || car->resetCountdown != 0 || !Sim_gStarted)
        return;
    const SimTune &tune = Cars_Tune();
    placeOnDrivable(car, car->trackPos.slice + raceDirection() * tune.resetSlices, kPlaceAttempts);
    car->velocity = Vec3{};
    raiseAfterPlacing(car);
    Cars_ResetPhysics(car);
    // Must follow Cars_ResetPhysics, which sets collisionHoldOff to another value and
    // resetCountdown to 0. The status task counts the latter down, so the next reset is refused
    // until it reaches 0.
    car->collisionHoldOff = car->resetCountdown = kResetCountdown;
    Ffb_CarFelt(car);
}

void Cars_Respawn(carObj *car, int32_t force) {
    const Vec3 &w = car->angularVelocity;
    if (!force && uprightness(car) > fixconst(0.75) && std::abs(w.x) < kOne && std::abs(w.z) < kOne &&
        drivable(car->surfaceKind) && !crashing(car) && car->airborneCount <= 5 && car->clearance < kAirborneClearance)
        return;
    const SimTune &tune = Cars_Tune();
    // Read before Cars_ClearCrash wipes crashSlice. A crashed car returns to where the crash was
    // recorded, not to where it tumbled.
    const int32_t from = car->crashSlice > 0 ? car->crashSlice : car->trackPos.slice;
    Cars_ClearCrash(car);
    const int32_t dir = raceDirection();
    int32_t slice = BWorld_WrapSlice(from + dir * tune.resetSlices);
    if (level1()) {
        placeOnDrivable(car, slice, kPlaceAttempts);
    } else {
        // Players go one group of 8 slices on, others one group back, and cars are spread two to a
        // slice. From slice 45 in forward direction, player 0 gets 40 + 8 + 0 = 48 and opponent 4
        // gets 40 - 8 + 2 = 34. The result can leave the track's range; placeOnDrivable wraps it.
        slice = slice / 8 * 8 + dir * (isPlayer(car) ? 8 : -8) + dir * (car->objectNumber / 2);
        placeOnDrivable(car, slice, kLevel0Attempts);
    }
    if (!force)
        raiseAfterPlacing(car);
    const int32_t here = car->trackPos.slice;
    Vec3 ahead =
        Vec_Sub(BWorld_SliceCentre(BWorld_WrapSlice(here + dir * kRespawnLookAhead)), BWorld_SliceCentre(here));
    ahead.y = 0;
    Fix_Normalize(ahead);
    // Scales the speed by how well the car faces the road ahead: full when aligned, half at 60
    // degrees. ahead is flattened and normalized first, so slopes do not change its length.
    const Fix16 agreement = Vec_Dot(ahead, row(car->orientation, 2));
    car->velocity = Vec_Scale(ahead, fixmul(tune.respawnSpeed, agreement));
    Cars_ResetPhysics(car);
}

void Cars_ResetPhysics(carObj *car) {
    car->angularVelocity = car->bodyAngularVelocity = car->localForce = Vec3{};
    car->resetCountdown = 0;
    car->impactStrength = 0;
    car->impactOther = nullptr;
    car->groundSpeedY = 0;
    car->landedCount = car->tookOff = 0;
    car->smokeFlag = car->crashSlice = 0;
    // Counting as airborne keeps the drawn tilt at 0 in the status task until the count returns to
    // 0. The velocity is not set here; both callers in this file set it beforehand.
    car->airborneCount = 1;
    car->drawnPitch = car->drawnRoll = car->smoothPitch = car->smoothRoll = 0;
    car->collisionHoldOff = Cars_Tune().resetHoldOff;
    Physics_Reset(car);
}

void Cars_PitchStep(carObj *car, int32_t damp) {
    if ((car->kindFlags & (kCarSecondAi | kCarTrackObject)) || car->brake >= 10)
        return;
    Fix16 step = fixmul(-(10 << 16), car->orientation[2][1]);
    if (damp)
        step /= 8;
    step = fixmul(step, car->gravityScale);
    // Positive when the step pushes the way localForce.z already points, negative when it opposes
    // it. With the nose up by 0.2 and gravityScale 1.0 the step is -2.0; against a force of 3.0
    // the product is -6.0, so on level 1 only a quarter, -0.5, is added.
    const Fix16 check = fixmul(step, car->localForce.z);
    if (check > Cars_gPitchLimit || !level1())
        car->localForce.z += step;
    else if (check < -fixconst(0.1))
        car->localForce.z += step / 4;
}

// --- wheel effects -----------------------------------------------------------------------

void Cars_WheelEffects(carObj *car) {
    const int32_t s = Cars_ScrapeValue(car->surfaceKind);
    if (car->normalDotUp >= fixconst(0.2)) {
        // The scrape of a tipped car uses slot 8, as does the rear skid, so it is ended before
        // Cars_SkidEffects may start a sound there.
        endSound(car, 4, 5, 8, 1, 0);
        Cars_SkidEffects(car);
        return;
    }
    if (car->clearance >= fixconst(0.2) || car->horizSpeed <= (2 << 16)) {
        endSound(car, 4, 5, 8, 1, 0);
        return;
    }
    Cars_AddEffect(car, 4, 8, 1, s, std::max(car->rearSkid, 10 << 16), 0);
    car->effectFlags |= 4;
    if (car->horizSpeed > (4 << 16) && (car->surfaceByte & 0x3f) == 1)
        particle(car, 2, car->position, 5);
}

void Cars_SkidEffects(carObj *car) {
    Fix16 f = 0, r = 0, t = 0;
    if (car->lodDistance < (60 << 16) && car->clearance < fixconst(0.4) && !crashing(car)) {
        f = car->frontSkid - fixconst(0.3);
        r = car->rearSkid / 4 - fixconst(0.3);
        // Front wheels need more slip to mark the road than to be heard: the skid must exceed 0.3
        // plus an eighth of the forward speed.
        t = f - std::abs(car->localVelocity.z / 8);
    }
    // Kept from before the surface override, to tell a real rear skid from the 1.0 that kinds 5
    // and 13 set at speed. The sound of the latter is limited to the cars tested by heard.
    const Fix16 rearBefore = r;
    if ((car->surfaceKind == 5 || car->surfaceKind == 13) && car->horizSpeed > (10 << 16))
        r = kOne;
    f = std::max(f, 0), r = std::max(r, 0), t = std::max(t, 0);
    const int32_t s = Cars_ScrapeValue(car->surfaceKind);
    Vec3 side{}, front{}, rear{};
    if (f || r || car->markFlags) {
        const Mat3 &o = car->orientation;
        // Together with the division by 256 below, these give 3/4 of the half width, 1/2 of the
        // half length to the front and 3/4 to the rear. Half a length of 2.0 puts the front points
        // 1.0 ahead and the rear ones 1.5 behind. Dividing in two steps keeps the products small
        // enough for 32 bits.
        const Fix16 w = 3 * car->halfExtents.x / 1024, l2 = 2 * car->halfExtents.z / 1024,
                    l3 = 3 * car->halfExtents.z / 1024;
        for (int i = 0; i < 3; ++i) {
            side[i] = w * o[0][i] / 256;
            front[i] = l2 * o[2][i] / 256;
            rear[i] = l3 * o[2][i] / 256;
        }
        f = std::min(f, 10 << 16);
        r = std::min(r, 10 << 16);
    }
    const Vec3 &p = car->position;
    if (f > 0) {
        if (t > 0)
            Cars_AxleWheelEffects(car, 0, Vec_Add(Vec_Add(p, side), front), Vec_Add(Vec_Sub(p, side), front),
                                  car->surfaceKind);
        Cars_AddEffect(car, 2, 6, 2, s, f, 0);
        car->effectFlags |= 1;
    } else {
        closeMarks(car, 1, 0);
        endSound(car, 1, 3, 6, 2, s);
    }
    if (r > 0) {
        Cars_AxleWheelEffects(car, 3, Vec_Sub(Vec_Add(p, side), rear), Vec_Sub(Vec_Sub(p, side), rear),
                              car->surfaceKind);
        const bool heard = GameSetup_gData.commMode == kCommSplitScreen
                               ? isPlayer(car)
                               : car->playerNumber >= 0 && car->playerNumber == GameSetup_gData.localPlayer;
        if (rearBefore > 0 || heard) {
            Cars_AddEffect(car, 4, 8, 2, s, r, 0);
            car->effectFlags |= 2;
        }
    } else {
        closeMarks(car, 2, 2);
        endSound(car, 2, 5, 8, 2, s);
    }
}

void Cars_AxleWheelEffects(carObj *car, int32_t axle, const Vec3 &a, const Vec3 &b, int32_t kind) {
    const int32_t wheel = axle <= 1 ? 0 : 2;
    const int32_t markBit = axle <= 1 ? 1 : 2;
    if (Cars_LeavesMarks(kind)) {
        particle(car, wheel, a, 1);
        particle(car, wheel + 1, b, 1);
        if (!(car->kindFlags & kCarSecondAi)) {
            CarFx_WheelMark(car->objectNumber, wheel, a, 0);
            CarFx_WheelMark(car->objectNumber, wheel + 1, b, 0);
        }
        // The bit and the two points are what closeMarks needs later to end these marks where they
        // stopped.
        car->markFlags |= markBit;
        car->wheelLastPoints[wheel] = a;
        car->wheelLastPoints[wheel + 1] = b;
        return;
    }
    closeMarks(car, markBit, wheel);
    const int32_t limit = kind >= 0 && kind < 16 ? kDustLimit[kind] : 0;
    // Both a surface without dust and a kind outside 0..15 have limit 0, which no speed of 0 or
    // more is below, so kDustKind is not read for them.
    if (car->horizSpeed < limit * kOne) {
        particle(car, wheel, a, kDustKind[kind]);
        particle(car, wheel + 1, b, kDustKind[kind]);
    }
}

void Cars_LandingDust(carObj *car) {
    if (car->landedCount == 0)
        return;
    --car->landedCount;
    if (car->horizSpeed <= (20 << 16))
        return;
    Vec3 behind = car->position;
    for (int i = 0; i < 3; ++i)
        behind[i] -= car->halfExtents.z / 256 * car->roadFrame[2][i] / 256;
    particle(car, 0, behind, car->surfaceKind == 1 || car->surfaceKind == 4 ? 5 : 6);
}

// --- the player's ground normal ------------------------------------------------------------

void Cars_AdjustGroundNormal(carObj *car, Vec3 *normal) {
    if (!tableAt(kAdjustNormal, car->surfaceKind))
        return;
    const int32_t slice = car->trackPos.slice;
    if (slice < 0)
        return;
    const TrackSlice &s = BWorld_gSlices[slice];
    if (const uint8_t *record = car->trackPos.sliceRecord;
        record && (loadles16(record + 4) != -1 || loadles16(record + 6) != -1)) {
        // Half widths are stored in 1/256 units, hence the factor. Where the slice record names an
        // alternative, a car within 3.0 of the wider edge keeps its normal.
        const Fix16 edge = std::max(s.leftHalfWidth, s.rightHalfWidth) * 256;
        if (std::abs(std::abs(car->edgeOffset) - edge) <= (3 << 16))
            return;
    }
    // A copy, so that looking up the road under the nose leaves the car's own track position
    // alone.
    TrackPos probe = car->trackPos;
    Vec3 point = car->position;
    for (int i = 0; i < 3; ++i)
        point[i] += car->halfExtents.z / 256 * car->orientation[2][i] / 256;
    BWorld_FindSlice(point, &probe, 1);
    auto pushOff = [car](const Vec3 &away) {
        Vec3 d{away.x, 0, away.z};
        Fix_NormalizeSmall(d);
        Newton_WallPush(car, d);
    };
    if (probe.locateState != kLocatePolygon || !probe.surfaceDesc) {
        if (crashing(car))
            return;
        // No road under the nose: back towards the slice's centre line.
        const Fix16 lateral = Newton_LateralOffset(car);
        pushOff(Vec_Scale(Newton_SliceRight(slice), lateral > 0 ? -kOne : kOne));
        return;
    }
    if (probe.sliceChangedCoarse == 0)
        return;
    const uint8_t *desc = probe.surfaceDesc;
    // The descriptor holds the normal as 16-bit fractions; doubling turns 32767 into 65534, almost
    // 1.0.
    const Vec3 n{2 * loadles16(desc), 2 * loadles16(desc + 2), 2 * loadles16(desc + 4)};
    const Fix16 d = Vec_Dot(n, *normal);
    if (d >= fixconst(0.98))
        return;
    // A surface more than about 30 degrees off acts as a wall when the car drives forward into it
    // and it is steeper than the current ground. Above speed 27.0 it must be about 46 degrees off,
    // so a fast car takes the gentler ones as a ramp.
    if (d < fixconst(0.87) && Vec_Dot(n, car->velocity) < 0 && n.y < normal->y && car->localVelocity.z >= 0 &&
        (car->horizSpeed < (27 << 16) || d < fixconst(0.7))) {
        pushOff(n);
        return;
    }
    // The mean of two unit vectors is shorter than 1, about 0.975 at d = 0.9, so it has to be
    // normalized again.
    for (int i = 0; i < 3; ++i)
        (*normal)[i] = ((*normal)[i] + n[i]) / 2;
    Fix_NormalizeSmall(*normal);
}
