// Car physics, driving model B: the weight on the two axles, their tyre
// forces from the slip of each axle against the road, the engine's drive
// less the drag, and the yaw torque of the two axles' side forces.
#include <algorithm>
#include <cstdlib>

#include "bworldslices.h"
#include "newton.h"
#include "physics_internal.h"
#include "sim.h"

using namespace physics;

namespace {

// Values typed Fix16 are 16.16 fixed point, so 5 << 16 is 5.0, while the int32_t engine speeds
// further down are plain integers.
constexpr Fix16 kFive = 5 << 16, kTwenty = 20 << 16, kThirtySix = 36 << 16, kForty = 40 << 16;
constexpr Fix16 kSixty = 60 << 16;
constexpr Fix16 kYawHalvedUpTo = 2925657;  // 44.64
constexpr Fix16 kYawPlainUpTo = 0x73CC20;  // 115.798
constexpr Fix16 kGravitySteer = 12451;  // 0.19
constexpr Fix16 kSteerFallSpeed = 1092;  // 1 / 60.0
constexpr Fix16 kStandstillDamping = 58982;  // 0.9
constexpr Fix16 kSlipSpeed = 3276;  // 0.05
constexpr Fix16 kLeastYawDamping = kHalf;
constexpr Fix16 kTransferSlope = 6553;  // 0.1
constexpr Fix16 kNeutralSlope = kHalf;
constexpr Fix16 kNeutralSlow = 64880, kNeutralFast = 65404;  // 0.99, 0.998
constexpr Fix16 kCrestSpeed = 2621, kCrestAngle = 655;  // 0.04, 0.01
// Compared directly with car->steering, so this is a plain integer and not 16.16 like its
// neighbours.
constexpr Fix16 kHardTurn = 64;

// Engine.
constexpr int32_t kShiftFall = 50, kIdleFall = 200, kIdleRise = 500;
constexpr int32_t kTargetBand = 125, kTargetRedlineMargin = 300;
constexpr int32_t kSpinExcess = 1250;
constexpr Fix16 kFirstGearDriveCap = 10 << 16, kGearDriveCap = 8 << 16;
constexpr Fix16 kRollingAgainst = 6554;  // 0.1
constexpr Fix16 kEngineRiseFactor = 81920;  // 1.25

// Axles.
constexpr int32_t kClampingRows[] = {5, 7, 8, 9, 10, 13, 14};
constexpr int32_t kHypercarRow = 14, kAlwaysSkiddingRow = 7;
// Slip angles count 2^24 to the turn, so this cap is a sixteenth of a turn, 22.5 degrees. Read as
// 16.16 it is 16.0, which times one twelfth limits the front side force to 4/3 of load times
// factor.
constexpr Fix16 kFrontSlipCap = 0x100000;
constexpr Fix16 kOneTwelfth = 5461;
constexpr Fix16 kRearSlipLeast = kHalf, kRearSlipMost = 2 << 16, kRearSlipPerSpeed = 2621;
constexpr Fix16 kLowSpeedAxle = 32 << 16;
constexpr Fix16 kClampSkid = 3 << 16;
constexpr int32_t kHardBraking = 235;

bool optionBit() {
    return (GameSetup_gData.optionBits & 4) != 0;
}

bool clampingRow(int32_t row) {
    return std::find(std::begin(kClampingRows), std::end(kClampingRows), row) != std::end(kClampingRows);
}

Fix16 forwardSpeed(const carObj *car) { return car->localVelocity.z; }

// The drag of the car at its speed: the cube of the speed against the top
// speed's drive.
Fix16 drag(const carObj *car) {
    const GameSetupPlayer &rec = record(car);
    // Both tunings at 1.0 give a scale of 1.0. They also raise the axle factors in
    // Physics_ModelBTail, so more grip at speed costs more drag.
    const Fix16 scale = (rec.tuning[0] + rec.tuning[1] - 2 * kOne) / 8 + kOne;
    // Whole speed units only: 50.7 becomes 50 and its cube 125000. The odd power keeps the sign,
    // so drag also opposes reversing. The cube is narrowed to 32 bits, which holds it up to a
    // scaled speed of 1290.
    const int64_t o = fixmul(scale, forwardSpeed(car)) / kOne;
    Fix16 c = fixmul(static_cast<Fix16>(o * o * o), car->specs->dragCoefficient);
    if (optionBit())
        c /= 2;
    return c;
}

// The engine speed without drive (neutral, shifting, in the air): it runs
// towards the throttle's target.
void idleEngine(carObj *car, int32_t target) {
    // A shift lets the engine fall 50 a step whatever the throttle asks. Otherwise the step stops
    // at the target: from 3000 towards 2900 it lands on 2900, not 2800.
    if (car->shiftTimer)
        car->engineSpeed = std::max(0, car->engineSpeed - kShiftFall);
    else if (car->engineSpeed >= target)
        car->engineSpeed = std::max(target, car->engineSpeed - kIdleFall);
    else
        car->engineSpeed = std::min(target, car->engineSpeed + kIdleRise);
}

bool rollingAgainstGear(const carObj *car) {
    const Fix16 speed = car->signedSpeed;
    // Gear 0 drives backwards, 1 is neutral and 2 is the first forward gear, so neutral has no
    // direction to roll against.
    return (car->gear >= 2 && speed < -kRollingAgainst) || (car->gear == 0 && speed > kRollingAgainst);
}

// The locked-axle rule: the axle slides with seven eighths of its load
// along its velocity.
void lockedAxle(PhysicsAxle &a) {
    const Fix16 v = a.lateralVelocity, u = a.longitudinalVelocity;
    const Fix16 av = std::abs(v), au = std::abs(u);
    // A cheap length without a square root: the larger part plus a quarter of the smaller.
    const Fix16 s = std::max(av, au) + std::min(av, au) / 4;
    a.skid = s > a.load ? s - a.load : 0;
    // m is a factor in 1/256. With u = -16.0, v = 0 and a load of 8.0, s is 16.0, m is 112 and the
    // force is -7.0, seven eighths of the load. At s of 256 or less nothing is divided, so an axle
    // at rest cannot divide by zero. The velocities are stored reversed, so a force along them
    // slows the car.
    const int64_t m = s > 256 ? fixdiv(a.load - a.load / 8, s) / 256 : av;
    a.lateralForce = static_cast<Fix16>(int64_t{v} * m / 256);
    a.longitudinalForce = static_cast<Fix16>(int64_t{u} * m / 256);
}

// The slip angle of the axle (1/2^24 of a turn), 0 when it does not roll.
int32_t slipAngle(const PhysicsAxle &a) {
    if (a.longitudinalVelocity == 0)
        return 0;
    // Longitudinal velocity is negative when rolling forward, hence the minus. Halving it roughly
    // doubles small slip angles.
    int32_t d = fixatan2fine(a.lateralVelocity, -a.longitudinalVelocity / 2);
    if (a.longitudinalVelocity > 0)
        d = (d >= 0 ? 32768 : -32768) - d;
    return d * 256;
}

Fix16 signedBy(Fix16 magnitude, int32_t d) { return d > 0 ? magnitude : d < 0 ? -magnitude : 0; }

// The yaw part of the axles' side velocities, scaled with the speed.
Fix16 yawPart(const carObj *car) {
    Fix16 p = -fixmul(car->angularVelocity.y * 32, car->specs->yawLever);
    const Fix16 speed = car->signedSpeed;
    // The speed is signed, so reversing falls in the halved band too. Above that band the factor
    // is 3/4 below 60, 1 up to about 115.8 and 3/2 beyond; a part of 8.0 at speed 50 becomes 6.0.
    if (speed <= kYawHalvedUpTo)
        p /= 2;
    else if (speed < kSixty)
        p = p * 6 / 8;
    else if (speed > kYawPlainUpTo)
        p = p * 6 / 4;
    return p;
}

// The front wheels' angle (1/2^24 of a turn) from the steering, leaning
// with the road's camber.
int32_t frontSteering(const carObj *car) {
    // The lean is in whole steering units: a sideways gravity of 2.0 gives 8 * 0.38, cut to 3. It
    // is added before the clamp, so camber cannot push the wheels past full lock.
    const int32_t lean = (8 * fixmul(Physics_gGravityLocal.x, kGravitySteer)) / kOne;
    int32_t a = std::clamp(lean + car->steering, -127, 127);
    a = static_cast<int32_t>(int64_t{a} * car->specs->steeringGain / 128);
    const Fix16 fwd = forwardSpeed(car);
    if (fwd > kSixty)
        a = fixdiv(a, fixmul(fwd, kSteerFallSpeed));
    return a;
}

// The slide rules: the yaw torque cut while spinning past the limit, or the
// yaw damping of a car sliding sideways. Returns the damping, 0 for none.
Fix16 slideRules(carObj *car, Fix16 *yawTorque) {
    const Fix16 fwd = forwardSpeed(car);
    // Physics_ModelB sets lateralSlip to 0 at speeds of 5.0 or less, so slow cars leave here.
    if (fwd <= 0 || std::abs(car->lateralSlip) <= kSlipSpeed)
        return 0;
    const carSpecs &s = *car->specs;
    const Fix16 yaw = car->bodyAngularVelocity.y;
    // Physics_EngineB resets slideState earlier in the same step, so a nonzero value here means
    // wheelspin from this step, not the 2 written below.
    if (car->slideState != 0 && !car->handbrake) {
        const Fix16 f = std::max(0, kOne - fixmul(std::abs(fwd), kHalf));
        // Only torque that would feed a spin already past the limit is cut; torque against the
        // spin passes whole. The factor reaches 0 at speed 2.0.
        if ((yaw > s.spinLimit && *yawTorque > 0) || (yaw < -s.spinLimit && *yawTorque < 0))
            *yawTorque = fixmul(*yawTorque, f);
        return 0;
    }
    if (fwd <= kFive)
        return 0;
    // Hard turning means steering far into the direction the car already yaws, in a gear above the
    // first.
    const bool turningHard =
        car->gear > 2 && ((yaw > 0 && car->steering > kHardTurn) || (yaw < 0 && car->steering < -kHardTurn));
    Fix16 c;
    // A larger c damps more: braking doubles it, while steering into the slide halves it and
    // adding the handbrake cuts it to an eighth. The handbrake without a hard turn gives no
    // damping, so the car can swing round.
    if (turningHard)
        c = car->handbrake ? s.slideRuleValue / 8 : car->brake ? 2 * s.slideRuleValue : s.slideRuleValue / 2;
    else if (!car->handbrake)
        c = car->brake ? 2 * s.slideRuleValue : s.slideRuleValue;
    else
        return 0;
    car->slideState = 2;
    // A slip of 0.2 with c = 2.0 gives 0.6. The floor of one half keeps real damping apart from
    // the 0 that means none.
    return std::max(kLeastYawDamping, kOne - fixmul(std::abs(car->lateralSlip), c));
}

}  // namespace

// Returns drive less drag as an acceleration, which Physics_ModelB splits between the axles and
// Physics_AxleForces multiplies by the mass. It also moves the engine speed one step and resets
// slideState and wheelspin, so it must run before the axle forces and slide rules that read
// slideState.
Fix16 Physics_EngineB(carObj *car) {
    const carSpecs &s = *car->specs;
    const int32_t redline = s.redline;
    const bool limiter = car->engineSpeed > redline;
    // An engine turning at over one and a half times the redline, say above 9000 for 6000, pulls
    // the handbrake, which the axle forces see in this same step.
    if (car->engineSpeed > redline * 3 / 2)
        car->handbrake = 1;
    const Fix16 c = drag(car);
    const int32_t target = fixmul(Physics_gThrottle, redline);
    const int32_t gear = car->gear;
    // The last test also keeps a gear past the end out of the gear tables read below.
    if (gear == 1 || car->shiftTimer || car->airborneCount != 0 || gear >= s.gearCount) {
        idleEngine(car, target);
        car->slideState = car->wheelspin = 0;
        return -c;
    }
    if (automaticGearbox(car))
        Physics_AutoGearbox(car);
    // Read again because the automatic gearbox may just have changed gear.
    const int32_t g = car->gear;
    // The engine speed that the road speed would give in this gear.
    const int32_t wheel = fixmul(forwardSpeed(car), s.gearRatio[g]) / kOne;
    Fix16 k = fixmul(Physics_TorqueAt(car, limiter ? redline : car->engineSpeed), s.gearDrive[g]);
    if (!optionBit())
        k = std::min(k, g == 2 ? kFirstGearDriveCap : kGearDriveCap);
    int32_t l = target - wheel;
    // Near the speed the throttle asks for, the difference counts as none: a target of 3100
    // against 3000 at the wheels takes the last branch, where drive equals drag and the car holds
    // its speed.
    if (std::abs(l) < kTargetBand && target < redline - kTargetRedlineMargin)
        l = 0;
    car->slideState = car->wheelspin = 0;
    Fix16 force;
    const bool spinning = car->engineSpeed > wheel + kSpinExcess && g <= 4;
    if (spinning || (car->throttle > 64 && rollingAgainstGear(car))) {
        car->slideState = 1;
        if (optionBit())
            car->wheelspin = 1;
        force = fixmul(k, Physics_gThrottle + kOne);
        // The excess revs bleed off slowly, slowest in first gear, so wheelspin lasts until the
        // engine is within 1250 of the wheels or another condition ends it.
        const int32_t fall = std::min(g == 2 ? 5 : g == 3 ? 25 : 75, std::max(0, car->engineSpeed - wheel));
        car->engineSpeed = std::min(car->engineSpeed - fall, target);
    } else if (l < 0) {
        force = -fixmul(k, s.engineBraking);
        const Fix16 slope = Physics_gGravityLocal.z;
        // In first gear or reverse, when gravity along the car already pulls against the gear's
        // direction, engine braking is halved.
        if ((g == 2 && slope < 0) || (g == 0 && slope > 0))
            force /= 2;
        // The wheels pull the engine up: the faster, the shorter the gear's
        // ratio (the step is the 16.16 value taken as engine speed).
        const int32_t rise = std::abs(fixmul(s.gearInverse[g], kEngineRiseFactor));
        car->engineSpeed = std::max(target, towards(car->engineSpeed, wheel, rise));
    } else if (l > 0) {
        if (car->engineSpeed > wheel + kIdleFall)
            car->engineSpeed -= kIdleFall;
        else if (car->engineSpeed < wheel - kTargetRedlineMargin)
            car->engineSpeed += kIdleFall;
        car->engineSpeed = std::min(car->engineSpeed, target);
        const Fix16 slip = std::abs(car->lateralSlip) / 2;
        // Sliding sideways strengthens the drive: a lateralSlip of 0.4 gives a factor of 1.2. It
        // levels off at 2.5, which is also what the sum yields at a halved slip of 1.5.
        force = fixmul(fixmul(k, Physics_gThrottle), slip > 98304 ? 163840 : kOne + slip);
    } else {
        car->engineSpeed = wheel;
        force = c;
    }
    if (car->engineSpeed < 0 && (force >= 0) != (forwardSpeed(car) >= 0)) {
        car->engineSpeed = 0;
        // Velocities grow by 1/32 of the acceleration each step, so -32 times the speed asks for a
        // full stop in one step, before the axle limits.
        return -32 * forwardSpeed(car) - c;
    }
    return force - c;
}

void Physics_ModelBTail(carObj *car) {
    const int32_t slice = car->trackPos.slice;
    const Vec3 forward = Newton_SliceForward(slice);
    const Vec3 previousUp = Newton_SliceUp(slice - 1), previousForward = Newton_SliceForward(slice - 1);
    // How far the road's direction turns from the previous slice to this one, in 1/1024 of a turn:
    // positive where it bends upward, negative over a crest.
    const Angle1024 angle = fixatan2(Vec_Dot(previousUp, forward), Vec_Dot(previousForward, forward));
    const Fix16 speed = forwardSpeed(car);
    const Fix16 crest =
        fixmul(std::min(fixmul(std::abs(speed), kCrestSpeed), 2 * kOne), fixmul((2 * angle) * kOne, kCrestAngle));
    // At speed 25 a bend of 10 adds about 1.0 * 0.2 = 0.2 of grip in a dip and takes as much off
    // over a crest. The sum can go negative, which Physics_ModelB treats as no contact force.
    Physics_gGripTerm = launchGrip(0, car->gripClass) + crest;
    // These globals are shared by the cars, so they are reset before the return below; otherwise a
    // slow car would keep the last car's factors.
    Physics_gFrontFactor = Physics_gRearFactor = kOne;
    if (speed <= kFive)
        return;
    const GameSetupPlayer &rec = record(car);
    const Fix16 gain = car->specs->axleFactorGain;
    Physics_gFrontFactor = kOne + fixmul(speed, fixmul(gain, rec.tuning[0]));
    const bool braced = (rec.car == 0 || rec.car == kHypercarRow) && speed > kThirtySix && car->brake;
    // With speed 50, gain 0.004 and tuning 1.0 the front factor is 1.2 and the rear 1.3, or 1.4
    // when braced.
    const Fix16 m = braced ? 2 * fixmul(gain, rec.tuning[1]) : 3 * fixmul(gain, rec.tuning[1]) / 2;
    Physics_gRearFactor = kOne + fixmul(speed, m);
}

void Physics_AxleForces(carObj *car, int32_t index) {
    PhysicsAxle &a = Physics_gAxles[index];
    const bool front = index == kFrontAxle;
    const carSpecs &s = *car->specs;
    const int32_t row = carRow(car);
    const Fix16 fwd = forwardSpeed(car);
    a.skid = 0;
    if (front)
        Fix_Rotate2D(a.lateralVelocity, a.longitudinalVelocity, a.steer, &a.lateralVelocity, &a.longitudinalVelocity);
    // The force the motion allows: brakes do not push the car back, the
    // drive does not pull against a roll.
    Fix16 f = a.longitudinal;
    const Fix16 u = a.longitudinalVelocity;
    // Axle velocities are 16 times the car's and reversed, so equal signs mean braking. Limiting
    // each axle to u lets both together push 32 times the speed, exactly a stop in one step of
    // 1/32. Exempt are reverse and forward drive under throttle, which must be able to turn the
    // motion round.
    if (f < 0 && u < 0 && (car->throttle < 65 || car->gear != 0))
        f = std::max(f, u);
    else if (f > 0 && u > 0 && !(car->throttle > 64 && car->gear >= 2))
        f = std::min(f, u);
    f = fixmul(f, s.mass);
    bool locked = false;
    if (std::abs(f) > a.load || (!front && car->handbrake && fwd > kHalf)) {
        const bool hardBraking =
            car->brake > kHardBraking && fwd < kForty && car->slideState == 0 && std::abs(fwd) <= kFive;
        // A drive the tyres cannot carry spins the wheels, it does not lock
        // them: only a braking force (against the axle's roll) or the
        // handbrake locks an axle of the other cars.
        const bool driving = (f > 0 && u <= 0) || (f < 0 && u >= 0);
        const bool handbraked = !front && car->handbrake && fwd > kHalf;
        // The listed rows are tested first, so those cars do not lock even with the handbrake on.
        if (clampingRow(row) || hardBraking || (driving && !handbraked)) {
            f = std::clamp(f, -a.load, a.load);
            // The clamped axle marks its skid only every fourth tick, except for row 7, which does
            // so on each one.
            if ((clampingRow(row) || driving) && fwd < kForty)
                a.skid = (Sim_gTick % 4 == 0 || row == kAlwaysSkiddingRow) ? kClampSkid : 0;
        } else {
            // Bit 1 is the front axle and bit 2 the rear; Physics_ModelB clears both before the
            // two calls.
            car->lockedWheels |= front ? 1 : 2;
            lockedAxle(a);
            locked = true;
        }
    }
    if (!locked) {
        const int32_t d = slipAngle(a);
        const Fix16 magnitude = std::abs(d);
        Fix16 lateral;
        if (front) {
            lateral = fixmul(fixmul(fixmul(a.load, Physics_gFrontFactor), std::min(magnitude, kFrontSlipCap)), kOneTwelfth);
        } else {
            // The rear force barely depends on the angle: its share runs from a quarter to all of
            // load times factor and grows with speed. At speed 30 even a tiny slip gives at least
            // 0.6.
            const Fix16 share = std::min(kRearSlipMost, std::max({kRearSlipLeast, fixmul(kRearSlipPerSpeed, fwd), magnitude}));
            lateral = fixmul(fixmul(a.load, Physics_gRearFactor), share / 2);
        }
        // Half the sideways gravity goes to each axle, so the two together carry all of it.
        lateral = signedBy(lateral, d) + Physics_gGravityLocal.x / 2;
        const Fix16 v = a.lateralVelocity;
        // Below a car speed of about 2 the side force may not exceed the side velocity, so a
        // nearly stopped car is not thrown from side to side.
        if (std::abs(v) + std::abs(u) < kLowSpeedAxle)
            lateral = std::clamp(lateral, -std::abs(v), std::abs(v));
        a.lateralForce = lateral;
        a.longitudinalForce = f;
        // The tyre's grip bounds the force of both directions together.
        const Fix16 grip = fixmul(a.load, front ? Physics_gFrontFactor : Physics_gRearFactor);
        const Fix16 combined = Fix_FastLength2D(std::abs(lateral), std::abs(f));
        if (front) {
            car->steerYaw = combined;
            car->steerEffort = grip;
        }
        if (combined > grip && row != kHypercarRow && combined > 0) {
            const Fix16 excess = combined - grip;
            a.skid = !front && f > 0 && car->slideState == 0 ? excess / 8 : excess;
            // Both directions shrink by one factor, which keeps the force's direction: combined
            // 10.0 against grip 8.0 scales by 0.8. A negative grip counts as 0.
            const Fix16 scale = fixdiv(std::max(grip, 0), combined);
            a.lateralForce = fixmul(a.lateralForce, scale);
            a.longitudinalForce = fixmul(a.longitudinalForce, scale);
        }
    }
    // The front forces were worked out along the turned wheels and go back to the car's axes here.
    if (front)
        Fix_Rotate2D(a.lateralForce, a.longitudinalForce, -a.steer, &a.lateralForce, &a.longitudinalForce);
    (front ? car->frontSkid : car->rearSkid) = a.skid;
}

// One step of the car: velocities at the axles, controls, engine and brakes, then axle loads, tyre
// forces and the new velocities. The order matters, because the axle forces read the globals and
// the Physics_gAxles entries filled before them. Forces start at zero, so an early return adds
// none.
void Physics_ModelB(carObj *car) {
    const carSpecs &s = *car->specs;
    const GameSetupPlayer &rec = record(car);
    car->localForce = Vec3{};
    car->gripClass = Physics_GripClass(car->surfaceKind);
    localMotion(car);
    const Mat3 &frame = car->roadFrame;
    car->bodyAngularVelocity = toFrame(frame, car->angularVelocity);
    const Vec3 lv = car->localVelocity;
    car->lateralSlip = lv.z > kFive ? fixdiv(lv.x, lv.z) : 0;
    // The axles' velocities, sixteen times the car's and reversed, with
    // the yaw's part at each axle.
    const Fix16 p = yawPart(car);
    PhysicsAxle &fa = Physics_gAxles[kFrontAxle], &ra = Physics_gAxles[kRearAxle];
    fa = PhysicsAxle{};
    ra = PhysicsAxle{};
    fa.lateralVelocity = -16 * lv.x + p;
    ra.lateralVelocity = -16 * lv.x - p;
    fa.verticalVelocity = ra.verticalVelocity = -16 * lv.y;
    fa.longitudinalVelocity = ra.longitudinalVelocity = -16 * lv.z;
    Physics_ReadControls(car);
    const int32_t steer = frontSteering(car);
    // A nearly stopped car in gear with turned wheels and little throttle loses a tenth of its
    // motion each step, about two thirds in ten steps, so it does not creep. lv was read before,
    // so this step's forces still use the undamped speed.
    if (steer != 0 && std::abs(lv.z) < kOne && car->throttle < 32 && car->gear != 1) {
        car->velocity = Vec_Scale(car->velocity, kStandstillDamping);
        car->angularVelocity = Vec_Scale(car->angularVelocity, kStandstillDamping);
    }
    const Fix16 drive = Physics_EngineB(car);
    const Fix16 frontDrive = fixmul(drive, s.driveFrontShare);
    fa.longitudinal = frontDrive;
    ra.longitudinal = drive - frontDrive;
    if ((car->airborneCount != 0 && car->spinRecord > s.spinLimit) || car->resetCountdown != 0) {
        car->frontSkid = car->rearSkid = 0;
        return;
    }
    car->controlLockA = 0;
    // The brakes may ask for no more than 32 times the speed, which stops the car in one step
    // without reversing it. The product is 64-bit so that a high speed cannot overflow.
    Fix16 b = static_cast<Fix16>(std::min<int64_t>(fixmul(Physics_gBrake, s.brakeForce), int64_t{std::abs(lv.z)} * 32));
    if (lv.z > 0)
        b = -b;
    const Fix16 frontBrake = fixmul(b, s.brakeFrontShare + rec.tuning[3]);
    fa.longitudinal += frontBrake;
    ra.longitudinal += b - frontBrake;
    // The weight on the axles, and how the acceleration moved it.
    const Fix16 weight = fixmul(-Physics_gGravityLocal.y, s.mass);
    Physics_ModelBTail(car);
    const Fix16 t = fixmul(weight, Physics_gGripTerm);
    if (t < 0)
        return;
    const Fix16 f = fixmul(t, s.frontWeightShare);
    // loadTransfer comes from the previous step, since this step's acceleration depends on the
    // loads. With t = 20, an even share and w = 2 the axles carry 8 and 12; w = -2 is halved,
    // giving 11 and 9 before the factors.
    Fix16 w = car->loadTransfer;
    if (w < 0)
        w /= 2;
    fa.load = fixmul(f - w, Physics_gFrontFactor);
    ra.load = fixmul(t - f + w, Physics_gRearFactor);
    fa.steer = steer;
    car->lockedWheels = 0;
    Physics_AxleForces(car, kFrontAxle);
    Physics_AxleForces(car, kRearAxle);
    car->localForce.x = fa.lateralForce + ra.lateralForce;
    car->localForce.z = fixmul(fa.longitudinalForce + ra.longitudinalForce, s.invMass);
    car->localForce.y = 0;
    car->loadTransfer = fixmul(car->localForce.z, s.loadTransferCoeff) - fixmul(Physics_gGravityLocal.z, kTransferSlope);
    Fix16 yawTorque = fixmul(fa.lateralForce - ra.lateralForce, s.yawLeverInverse);
    // Must come before the torque is turned into angularIncrement, because it may cut it.
    const Fix16 damping = slideRules(car, &yawTorque);
    Cars_PitchStep(car, 0);
    car->velocityIncrement = fromFrame(frame, car->localForce);
    car->angularIncrement = fromFrame(frame, Vec3{0, yawTorque, 0});
    for (int i = 0; i < 3; ++i) {
        car->velocity[i] += car->velocityIncrement[i] / 32;
        car->angularVelocity[i] += car->angularIncrement[i] / 32;
    }
    if (damping) {
        // Damps only the turn about the road's up axis, so the velocity goes into the road frame
        // and back.
        Vec3 body = toFrame(frame, car->angularVelocity);
        body.y = fixmul(body.y, damping);
        car->angularVelocity = fromFrame(frame, body);
    }
    // In neutral on gentle slopes the car slowly loses speed; on steeper ones it rolls free.
    if (car->gear == 1 && std::abs(Physics_gGravityLocal.z) < kNeutralSlope) {
        const Fix16 k = lv.z < kTwenty || std::abs(car->steering) > 32 ? kNeutralSlow : kNeutralFast;
        car->velocity = Vec_Scale(car->velocity, k);
        car->angularVelocity = Vec_Scale(car->angularVelocity, k);
    }
    // The velocities have already taken the full forces, so this changes only what later readers
    // of localForce see.
    car->localForce.x /= 4;
    car->localForce.z /= 2;
}
