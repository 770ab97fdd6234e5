// Car physics, driving model A: the velocity is turned to the car's heading
// every step and only a lateral slip stays sideways. The engine and brakes
// change the speed along the heading, the steering and the slide states
// set the yaw rate and the slip.
#include <algorithm>
#include <cstdlib>

#include "bworldslices.h"
#include "newton.h"
#include "physics_internal.h"
#include "sim.h"
#include "ai.h"

using namespace physics;

namespace {

// Slide-state tables by |slide state| 0..5: slide yaw multiplier, yaw step
// limit, lateral slip step, slide yaw factor.
constexpr Fix16 kSlideYawMultiplier[6] = {65536, 65536, 39322, 58982, 98304, 65536};
// State 5 has a step limit of 0, so SteerA's clamp holds the yaw rate where it was while the grip
// is lost.
constexpr Fix16 kYawStepLimit[6] = {6554, 6554, 1311, 3277, 6554, 0};
// Slip change allowed per step, so the 0 of state 5 freezes the slip too. SlideA multiplies the
// entry in several cases; state 0 is always doubled, which makes its 0.1 a working 0.2.
constexpr Fix16 kSlipStep[6] = {6554, 65536, 19661, 19661, 32768, 0};
constexpr Fix16 kSlideYawFactor[6] = {0, 65536, 163840, 196608, 262144, 65536};

// Sizes of the slide state, used as indices into the tables above. The power slide, drift and spin
// carry the side as a sign; wheelspin and grip loss are stored positive. Code that needs the kind
// must take the absolute value first.
constexpr int32_t kWheelspin = 1, kPowerSlide = 2, kDrift = 3, kSpin = 4, kGripLoss = 5;
constexpr int32_t kHypercarRow = 14;

constexpr Fix16 kFive = 5 << 16, kTen = 10 << 16, kFifteen = 15 << 16, kTwenty = 20 << 16;
constexpr Fix16 kNearlyFive = 0x4ffff, kNearlyFifteen = 0xeffff;
constexpr Fix16 kTenth = 6554, kFifth = 13107;
constexpr Fix16 kGravitySteer = 12451;  // 0.19
constexpr Fix16 kNeutralDamping = 65208;  // 0.995

// Engine.
constexpr int32_t kNeutralRise = 600, kNeutralFall = 300;
constexpr int32_t kSpinExcess = 1500;
constexpr int32_t kEngineFollow = 200;
constexpr int32_t kPullBand = 250;
constexpr Fix16 kBrakeFast = 2 * kOne, kBrakeSlow = 98304;  // 2.0 and 1.5 x the brake force
constexpr Fix16 kBrakeLimit = 104858;  // 1.6 x the brake force
constexpr Fix16 kDriftSlipScale = 20 << 16;  // a drift's slip at which its drive has gone
// Floor of the drift's drive: a slip of 5.0 leaves 1 - 5/20 = 0.75 of the force, and 15.0 or more
// leaves this quarter.
constexpr Fix16 kLeastDriftDrive = kOne / 4;

// Slides.
constexpr Fix16 kGripMarginSlide = 39321;  // 0.6
constexpr Fix16 kSlideSkidStep = kFifth, kSlideSkidLimit = 5 << 16;
constexpr Fix16 kSkidStep = 2 << 16, kSkidLimit = 40 << 16;
constexpr Fix16 kDriftBackYaw = 1310;
constexpr Fix16 kDriftBackSlip = 19660;  // 0.3
constexpr Fix16 kSmallSlip = 13107;  // 0.2
constexpr Fix16 kIdleControls = 6552;  // 0.1
constexpr Fix16 kFrontSkidYaw = kOne / 4, kFrontSkidYawPowerSlide = kHalf;

// Steering.
constexpr Fix16 kSpotForce = 1310;
constexpr int32_t kSpotThrottle = 50;

// Steer assist.
constexpr Fix16 kAssistReach = 229376;  // 3.5

int32_t sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

bool hypercar(const carObj *car) { return carRow(car) == kHypercarRow; }

// The free-revving target of the throttle.
int32_t throttleTarget(const carSpecs &s) {
    return static_cast<int32_t>((int64_t{Physics_gThrottle} * static_cast<int16_t>(s.redline)) >> 16);
}

// The engine speed in neutral: up or down towards the throttle's target.
void freeRev(carObj *car, int32_t target) {
    // The engine revs up twice as fast as it falls: from 1000 to a target of 2500 it passes 1600
    // and 2200, and the last step stops at the target.
    const int32_t step = car->engineSpeed < target ? kNeutralRise : kNeutralFall;
    car->engineSpeed = towards(car->engineSpeed, target, step);
    if (car->slideState == kWheelspin)
        car->slideState = 0;
}

// Rolling against the gear: the brakes go on hard and the rear wheels
// skid; reversing fast turns into a spin to the side of the steering.
void againstTheGear(carObj *car) {
    car->brake = 255;
    // The global is set along with the car's own brake value because braking() reads the global
    // later in the same engine step.
    Physics_gBrake = kOne;
    car->rearSkid = raiseSkid(car->rearSkid, 4 << 16, 30 << 16, kSkidLimit);
    // Gear 0 with forward motion above 10.0 is the fast case. Steering within 16 of centre leaves
    // the slide state as it is.
    if (car->gear == 0 && car->localVelocity.z > kTen) {
        if (car->steering > 16)
            car->slideState = kSpin;
        else if (car->steering < -16)
            car->slideState = -kSpin;
    }
}

// The engine speed follows the wheels, unless they spin.
void followWheels(carObj *car, int32_t wheel) {
    const int32_t gear = car->gear;
    const int32_t st = car->slideState;
    // Wheelspin needs an engine more than 1500 above the wheel speed and over half throttle. A
    // spin or a set control lock rules it out, and the engine speed then follows the wheels as
    // usual.
    if (car->engineSpeed - wheel > kSpinExcess && gear <= 4 && Physics_gThrottle > kHalf && std::abs(st) != kSpin &&
        !car->controlLockA) {
        const bool powerSlide = gear == 2 && car->signedSpeed > kFive && std::abs(car->steering) > 32;
        car->slideState = powerSlide ? sign(car->steering) * kPowerSlide : kWheelspin;
        car->rearSkid = kSkidLimit;
        const int32_t extra = gear == 3 ? 55 : gear == 4 ? 85 : 10;
        // More throttle slows the fall towards the wheel speed. At throttle 192 in gear 3 it is
        // (5120 - 3840) / 256 + 55 = 60 a step, and a launch grip of 0.5 halves that to 30.
        const int32_t fall = (5120 - car->throttle * 20) / 256 + extra;
        car->engineSpeed -= static_cast<int32_t>(int64_t{carLaunchGrip(car)} * fall / kOne);
        return;
    }
    // The wheels grip again: the wheelspin is over.
    if (st == kWheelspin)
        car->slideState = 0;
    // The wheel speed is negative when the car rolls against its gear, so its size is used; the
    // engine speed closes in by at most 200 a step.
    car->engineSpeed = towards(car->engineSpeed, std::abs(wheel), kEngineFollow);
}

// The share of the drive a drift keeps: less the wider it slides.
Fix16 driftDrive(Fix16 slip) { return std::max(kLeastDriftDrive, kOne - fixdiv(std::abs(slip), kDriftSlipScale)); }

// The drive force of a gear at or below the redline (or in the top gear).
Fix16 gearDrive(carObj *car, int32_t wheel) {
    const carSpecs &s = *car->specs;
    const int32_t gear = car->gear;
    const int32_t redline = static_cast<int16_t>(s.redline);
    // How far the engine speed asked for by the throttle lies above the wheel speed; its sign and
    // size choose between pulling, holding and engine braking below.
    const int32_t d = throttleTarget(s) - wheel;
    const Fix16 torqueDrive = fixmul(Physics_TorqueAt(car, car->engineSpeed), s.gearDrive[gear]);
    // Off the throttle the engine braking grows with speed and fades to nothing as the car stops.
    // The absolute value and the test of the direction keep it against the motion whatever sign
    // the gear's drive has.
    if (car->throttle == 0) {
        const Fix16 fwd = car->localVelocity.z;
        const Fix16 braking = fixmul(fixmul(fixmul(torqueDrive, s.engineBraking), kTenth), std::abs(fwd));
        return fwd > 0 ? -std::abs(braking) : std::abs(braking);
    }
    // Close to the target the force is proportional to the difference and reaches zero at it, so
    // the car settles at the throttle's speed without hunting between full pull and engine
    // braking.
    if (std::abs(d) < kPullBand)
        return fixmul(static_cast<int16_t>(d) * s.redlineScale, redline * s.gearInverse[gear]);
    if (d <= -kPullBand)
        return -fixmul(torqueDrive, s.engineBraking);
    // Full pull is 1.5 times the torque drive, scaled by the throttle. The launch grip and the
    // slide state reduce this case alone; the returns above are not scaled by them.
    Fix16 force = fixmul(torqueDrive * 3 / 2, Physics_gThrottle);
    const int32_t st = std::abs(car->slideState);
    if (st == kWheelspin || st == kPowerSlide)
        force = fixmul(force, kHalf);
    else if (st == kDrift)
        force = fixmul(force, driftDrive(car->lateralSlip));
    return fixmul(force, carLaunchGrip(car));
}

// Over the limiter in a lower gear the engine holds the car back; steering
// hard then throws it into a drift.
Fix16 overRevving(carObj *car) {
    const carSpecs &s = *car->specs;
    // The steering needed to break away shrinks with the grip: a factor of 1.0 asks for more than
    // 64, a factor of 0.5 for more than 32.
    const int32_t lock = static_cast<int32_t>((int64_t{64} * carLaunchGrip(car)) >> 16);
    if (std::abs(car->steering) > lock)
        car->slideState = sign(car->steering) * kDrift;
    return -fixmul(Physics_TorqueAt(car, s.redline), s.gearDrive[car->gear]) / 2;
}

// The handbrake locks the rear wheels: a fast car steered hard drifts.
void handbrakeTurn(carObj *car) {
    const int32_t lock = static_cast<int32_t>((int64_t{64} * carLaunchGrip(car)) >> 16);
    if (car->gear >= 2 && car->signedSpeed > kFifteen && std::abs(car->steering) > lock)
        car->slideState = sign(car->steering) * kDrift;
}

// The brakes against the motion, limited by the tyres' grip and by what
// stops the car within the step.
Fix16 braking(carObj *car) {
    const carSpecs &s = *car->specs;
    Fix16 base = car->signedSpeed >= kTen ? fixmul(s.brakeForce, kBrakeFast) : fixmul(s.brakeForce, kBrakeSlow);
    const int32_t st = std::abs(car->slideState);
    if (st == kDrift || st == kSpin)
        base /= 2;
    Fix16 b = fixmul(Physics_gBrake, base);
    if (car->handbrake)
        b = std::max(b, fixmul(s.brakeForce, kHalf));
    // The tyre limit comes after the handbrake minimum, so it binds both. With full brakes above
    // 10.0 and a grip factor of 1.0, the 2.0 asked for is cut to 1.6 times the brake force.
    b = std::min(b, fixmul(fixmul(s.brakeForce, kBrakeLimit), carLaunchGrip(car)));
    const Fix16 fwd = car->localVelocity.z;
    // Physics_EngineA divides the force by 32, so a force of 32 times the speed just stops the
    // car; more would push it backwards. The product is taken in 64 bits because it could overflow
    // 32.
    b = static_cast<Fix16>(std::min<int64_t>(b, int64_t{std::abs(fwd)} * 32));
    return fwd >= 0 ? -b : b;
}

}  // namespace

void Physics_EngineA(carObj *car) {
    const carSpecs &s = *car->specs;
    Fix16 force = 0;
    // Gear 1 is neutral: the engine revs freely and only the brakes add force. Gear 0 is reverse
    // and gear 2 the lowest forward gear.
    if (car->gear == 1) {
        freeRev(car, throttleTarget(s));
    } else if (car->gear < s.gearCount) {
        if (automaticGearbox(car))
            Physics_AutoGearbox(car);
        // Read after the automatic box has run, since that may have changed the gear. A negative
        // result means that the car rolls against the gear.
        const int32_t wheel = gearEngineSpeed(s, car->gear, car->localVelocity.z);
        if (wheel < 0)
            againstTheGear(car);
        // Must come before the drive force, which depends on the engine speed and the slide state
        // set here.
        followWheels(car, wheel);
        const bool topGear = car->gear == s.gearCount - 1;
        // With the handbrake on, the engine gives no drive and the brakes alone act. The top gear
        // stays with the normal drive beyond the redline, as there is no higher gear to change to.
        if (car->handbrake)
            handbrakeTurn(car);
        else if (wheel <= s.redline || topGear)
            force = gearDrive(car, wheel);
        else
            force = overRevving(car);
    }
    force += braking(car);
    car->localForce.z += force / 32;
}

// Works on local copies and writes the slide state and slip back at the end. It reads the yaw rate
// of this step, so the steering has to run first.
void Physics_SlideA(carObj *car) {
    const Fix16 speed = car->signedSpeed;
    Fix16 yaw = car->yawRate;
    Fix16 slip = car->lateralSlip;
    int32_t st = car->slideState;
    const int32_t throttle = car->throttle;
    if (hypercar(car) && (std::abs(st) == kWheelspin || std::abs(st) == kSpin || std::abs(st) == kGripLoss))
        st = 0;
    if (std::abs(st) == kDrift && !(speed > kNearlyFifteen && car->engineSpeed >= 3000))
        st = 0;
    if (st == 0 || st == kGripLoss) {
        // The grip test: the sideways load of the turn against the car's
        // threshold, while the driver is off the throttle.
        const int64_t whole = std::abs(speed) / kOne;
        // Speed squared times yaw rate. At 40.0 and a yaw rate of 0.1 (6554) this is 1600 * 12 =
        // 19200, to be compared with the car's slide threshold.
        const int64_t load = whole * whole * (std::abs(yaw) / 512);
        st = 0;
        if (throttle < 64) {
            const int64_t over = std::max<int64_t>(0, load - car->specs->slideThreshold);
            const int64_t margin = kOne - over;
            // Grip is lost once the load exceeds the threshold by more than 26215, and the rear
            // tyres join in beyond 32768, so the front skids first as the load rises.
            if (margin < kGripMarginSlide) {
                st = kGripLoss;
                car->frontSkid = raiseSkid(car->frontSkid, kSlideSkidStep, kSlideSkidLimit, kSlideSkidLimit);
                car->steerEffort /= 2;
            }
            if (margin < kHalf)
                car->rearSkid = raiseSkid(car->rearSkid, kSlideSkidStep, kSlideSkidLimit, kSlideSkidLimit);
        }
    }
    // Taken once, here: the tests below go on using this level even after st has been cleared.
    const int32_t level = std::abs(st);
    Fix16 step = kSlipStep[level];
    if ((std::abs(speed) < kFive && throttle < 32) || st == 0 || throttle == 0)
        step *= 2;
    // The drift has turned back when the yaw rate to its own side has dropped below about 0.02 or
    // changed sides.
    const bool fallenBack = (st == -kDrift && yaw >= -(kDriftBackYaw - 1)) || (st == kDrift && yaw < kDriftBackYaw);
    if (fallenBack) {
        if (car->gripClass < 3) {
            // On grip classes below 3 the slip recovers three or four times faster, and the drift
            // ends at once when less than 0.3 of slip to its usual side is left. Other classes
            // stop the yaw instead.
            step *= Physics_gThrottle <= 49152 ? 4 : 3;
            const bool back = st > 0 ? slip > -kDriftBackSlip : slip < kDriftBackSlip;
            if (back)
                st = 0, slip = 0;
        } else {
            yaw = 0;
            car->yawRate = 0;
        }
    }
    Fix16 h = 0, target = 0;
    if (level >= 2 && level != kGripLoss) {
        // Example for a drift with a slide factor of 1.0: a yaw rate of 0.05 gives h = 0.15, and
        // at speed 20.0 the target slip is -3.0, opposite in sign to the turn.
        h = fixmul(yaw, fixmul(car->specs->slideFactor, kSlideYawFactor[level]));
        if (Physics_gThrottle + Physics_gBrake <= kIdleControls)
            step *= 2;
        const Fix16 fwd = car->localVelocity.z;
        if (std::abs(fwd) > kFive) {
            target = -fixmul(h, speed);
            if (std::abs(speed) <= kFive)
                target /= 2;
        } else {
            target = fixmul(kFifth, std::abs(fwd));
        }
        // The slope pulls the slide downhill.
        target += fixmul(fixmul(Physics_gGravityLocal.x, kTenth), std::abs(target));
    }
    // Moves the slip towards its target by at most one step; with a target of -3.0 and a step of
    // 0.3 that takes ten steps from zero.
    slip = std::clamp(target, slip - step, slip + step);
    // Too little slip ends the slide, but wheelspin and grip loss are left alone: the first ends
    // in the engine code, the second is judged anew by the grip test each step.
    if ((std::abs(slip) < kSmallSlip && !fallenBack) || car->controlLockA) {
        if (std::abs(st) != kGripLoss && st != kWheelspin)
            st = 0;
        slip = 0;
    } else if ((level != kPowerSlide || Physics_gThrottle > kHalf) && (level < kDrift || car->engineSpeed > 2999)) {
        car->rearSkid = raiseSkid(car->rearSkid, kSkidStep, kTwenty, kSkidLimit);
        if ((std::abs(h) > kFrontSkidYaw && level != kPowerSlide) || std::abs(h) > kFrontSkidYawPowerSlide)
            car->frontSkid = raiseSkid(car->frontSkid, kSkidStep, kTwenty, kSkidLimit);
    } else if (std::abs(st) != kGripLoss) {
        st = 0;
    }
    car->slideState = st;
    car->lateralSlip = slip;
}

void Physics_SteerA(carObj *car) {
    const carSpecs &s = *car->specs;
    const Fix16 fwd = car->localVelocity.z;
    const int32_t st = car->slideState, level = std::abs(st);
    Fix16 e = s.steeringGain / 64;
    if (hypercar(car))
        e = fixmul(e, kBrakeSlow);
    if (std::abs(fwd) > kNearlyFive) {
        // Up to 20.0 the gain is constant; above it the gain is divided by 1 + speed * falloff.
        // With a falloff of 0.02, a speed of 50.0 halves the steering.
        if (fwd > kTwenty)
            e = fixdiv(e, fixmul(fwd, car->throttle >= 128 ? s.steerFalloffThrottle : s.steerFalloff) + kOne);
    } else {
        // Below 5.0 the gain falls in proportion to the speed, to half at 2.5 and to nothing at
        // rest, so a standing car does not turn this way.
        e = fixmul(e, fixmul(kFifth, std::abs(fwd)));
    }
    if (car->lockedWheels == 1 || car->lockedWheels == 3)
        e /= 4;
    // The slide gain: a drift into a bend of the road turns harder.
    Fix16 g = fixmul(e, 49152);
    const Angle1024 angle = Physics_gRoadAngle;
    if ((st == kDrift && angle > 64) || (st == -kDrift && angle < -64)) {
        const int32_t k = std::abs(angle);
        Fix16 a;
        // With a threshold of 100, a bend of 100 gives (100 - 50) / 128 = 0.39 and so a gain of
        // 0.89. A bend of 300 takes the other branch: 200 / 512 + 1 = 1.39.
        if (k < 129) {
            const Fix16 first = ((k - s.steerThreshold / 2) * kOne) / 128;
            a = first <= kOne / 4 ? 49152 : first > kHalf ? kOne : first + kHalf;
        } else {
            a = ((k - s.steerThreshold) * kOne) / 512 + kOne;
        }
        const Fix16 atRedline = static_cast<int16_t>(s.redline) * s.gearInverse[4];
        // Scales the gain by the share of gear 4's speed at the redline, kept within 0.5 and 1.0;
        // a zero speed there would divide by zero, so it counts as full.
        const Fix16 d = atRedline ? std::clamp(fixdiv(std::abs(fwd), atRedline), kHalf, kOne) : kOne;
        g = fixmul(fixmul(e, a), d);
    }
    // A sideways slope steers the car as well: a local gravity of 1.0 across it adds 3 to the
    // steering value.
    const int32_t lean = (16 * fixmul(Physics_gGravityLocal.x, kGravitySteer)) / kOne;
    const int32_t m = std::clamp(car->steering + lean, -127, 127);
    Fix16 t = m * (e / 128);
    if (fwd < 0)
        t = -t;
    car->steerEffort = std::abs(t);
    if (car->gripClass > 2 && std::abs(car->steering) > 64 && std::abs(fwd) > kFive) {
        car->frontSkid = raiseSkid(car->frontSkid, kSkidStep, kTwenty, kSkidLimit);
        car->steerEffort = fixmul(car->steerEffort, Physics_gSteer);
    }
    Fix16 limit = kYawStepLimit[level];
    if (level == kPowerSlide || level == kDrift || level == kSpin) {
        Fix16 c;
        if (level == kSpin) {
            c = kOne;
            // Out of reverse, a spin loses its turning force as the car slows: at 5.0 half is
            // left, and rolling backwards leaves none.
            if (car->gear != 0 && car->signedSpeed < kTen)
                c = std::max(0, fixmul(kTenth, car->signedSpeed));
        } else {
            c = car->gear == 1 ? Physics_gBrake : std::min(kOne, Physics_gBrake + Physics_gThrottle);
        }
        Fix16 f = hypercar(car) ? 0 : fixmul(c, fixmul(g, kSlideYawMultiplier[level]));
        // A power slide adds yaw only while the driver still steers to its side; centred or
        // opposite steering drops the extra turn.
        if (level == kPowerSlide)
            f = sign(car->steering) == sign(st) ? fixmul(f, Physics_gSteer) : 0;
        t += st > 0 ? f : -f;
        if (level == kPowerSlide && sign(car->steerControl) == -sign(st))
            limit /= 2;
    }
    t = std::clamp(t, car->yawRate - limit, car->yawRate + limit);
    // At a standstill the throttle turns the car on the spot, as it would
    // turn driving off the way the engine pushes; the car's forward speed
    // reads 0 while the engine's push of this step still moves it off.
    const Fix16 push = car->localForce.z + fwd;
    // The local force started this step as minus the forward velocity, so adding that velocity
    // back leaves just the force from Physics_EngineA, divided by 32.
    if (std::abs(fwd) < kOne && car->throttle > kSpotThrottle && car->gear != 1 && std::abs(push) > kSpotForce) {
        // This bypasses the yaw step limit: a steering value of 64 gives a yaw rate of 0.25 at
        // once.
        t = (push > 0 ? car->steering : -car->steering) * 256;
        car->localVelocity.z = 0;
    }
    if (hypercar(car) && car->steering == 0)
        t = 0;
    car->yawRate = car->steerYaw = t;
}

void Physics_SteerAssist(carObj *car) {
    const GameSetupData &setup = GameSetup_gData;
    const int32_t slice = car->trackPos.slice;
    const TrackSlice &ts = BWorld_gSlices[BWorld_WrapSlice(slice)];
    // True when the car travels towards higher slice numbers: the right way on a normal track, or
    // the wrong way on a reversed one.
    const bool ahead = (car->wrongWayCount > 0) == (setup.reversed != 0);
    Fix16 o = Ai_LeftHandTraffic() ? -static_cast<Fix16>((int64_t{ts.laneCounts >> 4} * ts.leftLaneWidth * kOne) / 4)
                                   : static_cast<Fix16>((int64_t{ts.laneCounts & 15} * ts.rightLaneWidth * kOne) / 4);
    // The player's steering shifts the line to hold sideways rather than turning the car directly;
    // a steering value of 62 moves it by 5.0.
    o += ((ahead ? car->steering : -car->steering) * (10 * kOne)) / 124;
    car->ai.targetOffset = o;
    const Fix16 e = car->ai.lateralOffset - o;
    const Fix16 fwd = car->localVelocity.z;
    // More than 3.5 from the line, or rolling backwards, the normal steering takes over with its
    // own limits.
    if (std::abs(e) > kAssistReach || fwd < 0) {
        Physics_SteerA(car);
        return;
    }
    const int32_t way = ahead ? 1 : -1;
    const Vec3 c0 = BWorld_SliceCentre(BWorld_WrapSlice(slice));
    const Vec3 c1 = BWorld_SliceCentre(BWorld_WrapSlice(slice + way));
    const Vec3 c2 = BWorld_SliceCentre(BWorld_WrapSlice(slice + 2 * way));
    // Headings of the next two stretches between slice centres in the direction of travel. Their
    // difference is the bend to follow, and the first against the car's heading is the error to
    // correct.
    const Angle1024 h1 = fixatan2(c1.x - c0.x, c1.z - c0.z), h2 = fixatan2(c2.x - c1.x, c2.z - c1.z);
    Angle1024 a = Fix_AngleDiff(h2, h1);
    if (std::abs(a) > 30)
        a /= 2;
    Angle1024 b = Fix_AngleDiff(h1, car->carHeading);
    if (std::abs(b) > 100)
        b /= 2;
    const Fix16 k = fixmul(fixmul(std::abs(fwd), kTenth), car->specs->steeringGain / 64) / 128;
    // The distance from the line counts in whole units, so an error below 1.0 corrects nothing and
    // 2.5 counts as 2. The sign flips with the direction of travel.
    const int32_t w = (ahead ? -1 : 1) * (e / kOne);
    const int32_t m = std::clamp(a + b + w, -127, 127);
    // A zero here tells Physics_ModelA that the assist itself steered, which then clears the slide
    // state and the slip.
    car->steerYaw = 0;
    car->yawRate = m * k;
}

void Physics_ModelA(carObj *car) {
    car->gripClass = Physics_GripClass(car->surfaceKind);
    // Skids fade by 4.0 a step, judged by the slide state the previous step left; a slide or a
    // locked wheel keeps them up.
    if (car->slideState == 0 && car->lockedWheels == 0) {
        car->frontSkid = std::max(0, car->frontSkid - (4 << 16));
        car->rearSkid = std::max(0, car->rearSkid - (4 << 16));
    }
    Physics_RoadHeading(car);
    localMotion(car);
    // Kept apart because the steering may zero the forward local velocity, while the speed at the
    // end needs the value measured here.
    const Vec3 measured = car->localVelocity;
    // Starting from minus the old velocity means that adding the new local velocity leaves exactly
    // the change to apply. The yaw increment is built the same way.
    car->localForce = Vec3{-measured.x, -measured.y, -measured.z};
    Fix16 yawIncrement = -car->angularVelocity.y;
    Physics_ReadControls(car);
    Physics_EngineA(car);
    if (GameSetup_gData.raceOption)
        Physics_SpeedFileFollow(car);
    // In the air or during a reset the controls and the engine have already been stepped, but
    // their force is dropped and the velocity stays untouched.
    if (car->airborneCount || car->resetCountdown) {
        car->localForce.x = car->localForce.z = 0;
        car->frontSkid = car->rearSkid = 0;
        car->carHeading = 0;
        return;
    }
    // Cleared after the engine step, where it held off wheelspin, and before the slide step, which
    // would cancel the slip while it is set.
    car->controlLockA = 0;
    const bool assisted = steerAssisted(car);
    if (assisted)
        Physics_SteerAssist(car);
    else
        Physics_SteerA(car);
    Physics_SlideA(car);
    const Fix16 speed = car->signedSpeed;
    // At low speed the slip may not exceed the speed itself. The test for a positive speed also
    // keeps the clamp's bounds in order.
    if (speed > 0 && speed < kFifteen && !car->handbrake)
        car->lateralSlip = std::clamp(car->lateralSlip, -speed, speed);
    // The new local velocity: the slip sideways, the speed along the heading.
    car->localForce.x += car->lateralSlip;
    // The whole signed speed is put on the heading, on top of the engine and brake change already
    // in the force.
    car->localForce.z += car->signedSpeed;
    car->localForce.y = 0;
    yawIncrement += car->yawRate;
    Cars_PitchStep(car, 1);
    const Mat3 &frame = car->roadFrame;
    car->velocityIncrement = fromFrame(frame, car->localForce);
    car->angularIncrement = Vec_Scale(row(frame, 1), yawIncrement);
    car->velocity = Vec_Add(car->velocity, car->velocityIncrement);
    car->angularVelocity = Vec_Add(car->angularVelocity, car->angularIncrement);
    // The assist keeps its cars out of slides while it steers them.
    if (assisted && car->steerYaw == 0)
        car->slideState = 0, car->lateralSlip = 0;
    // Coasting in neutral below 20.0 loses half a percent of the velocity a step, so 10.0 becomes
    // about 9.95.
    if (car->gear == 1 && car->localVelocity.z < kTwenty) {
        car->velocity = Vec_Scale(car->velocity, kNeutralDamping);
        car->angularVelocity = Vec_Scale(car->angularVelocity, kNeutralDamping);
    }
    // Scaled only after the velocity increment has been taken from it, so this does not affect the
    // motion of this step.
    car->localForce.x *= 8;
    car->localForce.z *= 8;
    car->carHeading = 0;
    const Fix16 lateral = std::abs(measured.x), forward = std::abs(measured.z);
    // Estimates the length of the velocity without a square root: 20.0 forward and 4.0 sideways
    // give 21.0. The result has no sign, even in reverse.
    car->signedSpeed = std::max(lateral, forward) + std::min(lateral, forward) / 4;
    const bool skidding = (car->signedSpeed >= kFifth || car->throttle >= 64) && Sim_gStarted;
    if (!skidding)
        car->frontSkid = car->rearSkid = 0;
}
