// Car physics: the parameter file, the derived car specs, the physics
// slot, the controls, the gearbox and torque curve shared by both models,
// the road heading and the bump action, the drivetrain reset and the wall
// responses.
#include "physics.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "ai.h"
#include "audio/audio.h"
#include "bworldslices.h"
#include "collide.h"
#include "ffb.h"
#include "newton.h"
#include "physics_internal.h"
#include "sim.h"

// Validates a car's parameters, derives the specs used while driving, and turns controls, gear
// changes and wall contacts into changes of the car's state. Physics_DeriveCarSpecs builds the
// gear tables that the engine-speed and gearbox code reads later. Physics_CarTick hands an upright
// car to one of two models and lets an overturned one run down and settle. The globals here carry
// values between calls for the car in hand: Physics_ReadControls must run before
// Physics_AutoGearbox reads the throttle, and Physics_EdgeTest sets the wall kind that
// Physics_WallTorque reports.
int32_t Physics_gWallKind;
// Shares written by Physics_ReadControls, up to 1.0. The steering share is a magnitude, so its
// direction has to come from the car's steering field.
Fix16 Physics_gThrottle, Physics_gBrake, Physics_gSteer;
Angle1024 Physics_gRoadAngle;
Vec3 Physics_gGravityLocal;
Fix16 Physics_gFrontFactor, Physics_gRearFactor, Physics_gGripTerm;
PhysicsAxle Physics_gAxles[2];

namespace {

constexpr Fix16 kTen = 10 << 16;
constexpr Fix16 kOnePercent = 655;
constexpr Fix16 kOptionFrontShare = 29491;  // 0.45
constexpr Fix16 kOptionMass = 81920;  // 1.25
constexpr Fix16 kTwoPiOver256 = 1608;
constexpr int32_t kLastTorqueIndex = kTorquePoints - 1;
constexpr int32_t kLargestRedline = 32767;  // redline x 65536 stays a 32-bit value
constexpr int32_t kLargestWholeTopSpeed = 1290;  // its cube stays a 32-bit value
constexpr Fix16 kEdgeMargin = 16384;  // 0.25
constexpr Fix16 kOverEdgeDepth = 3 << 16;
constexpr Fix16 kHardCrashSpeed = 10 << 16;
constexpr Fix16 kAlongWallBrakeSpeed = 5 << 16;
// Grip class by surface kind 0..19.
constexpr int32_t kSurfaceKinds = 20;
constexpr int8_t kGripClass[kSurfaceKinds] = {0, 0, 2, 2, 1, 2, 2, 1, 2, 2, 0, 1, 1, 2, 0, 2, 0, 0, 0, 0};

// The parameter file's fields in file order.
template <class F>
void forEachField(F &&f) {
    // The order of these calls is the layout of the parameter data: moving, adding or dropping one
    // shifts every field read after it.
    f(&carSpecs::driveDivisor);
    f(&carSpecs::gearCount);
    f(&carSpecs::shiftTime);
    f(&carSpecs::gearRatio);
    f(&carSpecs::gearEfficiency);
    f(&carSpecs::torqueCurve);
    f(&carSpecs::redline);
    f(&carSpecs::topSpeed);
    f(&carSpecs::driveFrontShare);
    f(&carSpecs::brakeForce);
    f(&carSpecs::brakeFrontShare);
    f(&carSpecs::byteTableA);
    f(&carSpecs::byteTableB);
    f(&carSpecs::brakeRise);
    f(&carSpecs::brakeFall);
    f(&carSpecs::wheelbase);
    f(&carSpecs::frontWeightShare);
    f(&carSpecs::steeringGain);
    f(&carSpecs::steerRate);
    f(&carSpecs::centringRate);
    f(&carSpecs::mass);
    f(&carSpecs::axleFactorGain);
    f(&carSpecs::engineBraking);
    f(&carSpecs::loadTransferCoeff);
    f(&carSpecs::slideFactor);
    f(&carSpecs::spinLimit);
    f(&carSpecs::slideRuleValue);
    f(&carSpecs::steerThreshold);
    f(&carSpecs::slideThreshold);
    f(&carSpecs::steerFalloff);
    f(&carSpecs::steerFalloffThrottle);
}

// Reads the fields in order from a source of 32-bit words and bytes.
template <class Words, class Bytes>
void readFields(carSpecs *specs, Words &&word, Bytes &&byte) {
    forEachField([&](auto member) {
        auto &field = specs->*member;
        // The field's declared type picks the reader: a single int32_t takes one word, a uint8_t
        // array takes one byte per element, and an int32_t array takes one word per element. Array
        // lengths come from carSpecs, so changing one there changes the layout read here.
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(field)>, int32_t>) {
            field = word();
        } else if constexpr (std::is_same_v<std::remove_extent_t<std::remove_reference_t<decltype(field)>>, uint8_t>) {
            for (uint8_t &b : field)
                b = static_cast<uint8_t>(byte());
        } else {
            for (int32_t &w : field)
                w = word();
        }
    });
}

Fix16 sliceAxisDot(const Vec3 &v, const Vec3 &axis) { return Vec_Dot(v, axis); }

bool isPlayer(const carObj *car) { return car->kindFlags & kCarPlayer; }

}  // namespace

void Physics_ReadCarParams(carSpecs *specs, udffhandle *handle) {
    readFields(
        specs, [&] { return Udff_ReadInt(handle); }, [&] { return Udff_ReadByte(handle); });
}

bool Physics_ParseCarParams(const uint8_t *bytes, int32_t size, carSpecs *specs) {
    // This is the only bounds check, as the readers below advance without testing. Short input
    // returns before specs is touched.
    if (size < kCarParamsBytes)
        return false;
    const uint8_t *p = bytes;
    readFields(
        specs,
        [&] {
            // Both readers capture the same cursor by reference, so words and bytes come out of
            // one continuous stream; a word need not be aligned.
            int32_t v = loadles32(p);
            p += 4;
            return v;
        },
        [&] { return static_cast<int32_t>(*p++); });
    return true;
}

// Returns null when the values are usable, else the reason. The tests keep divisors away from zero
// and table indexes in range for Physics_DeriveCarSpecs, so a new division there may need a new
// test here.
const char *Physics_CheckCarParams(const carSpecs &s) {
    if (s.driveDivisor == 0)
        return "the drive divisor is 0";
    if (s.gearCount < 3 || s.gearCount > kCarGears)
        return "the gear count is not 3..8";
    if (s.redline < 1 || s.redline > kLargestRedline)
        return "the redline is not 1..32767";
    // The whole part of the top speed is cubed as the divisor of the drag coefficient, so it must
    // be at least 1, and its cube must fit in 32 bits.
    if (s.topSpeed < kFixOne || s.topSpeed / kFixOne > kLargestWholeTopSpeed)
        return "the top speed is not 1.0..1290.0";
    // The mass is also tested with the option's factor of 1.25 applied, because the derivation may
    // scale it before dividing by it.
    if (s.mass <= 0 || fixmul(s.mass, kOptionMass) <= 0)
        return "the mass is not positive";
    // Same expression as yawLever, which the derivation uses as a divisor; a very short wheelbase
    // would round it to 0.
    if ((fixmul(s.wheelbase / 2, kTwoPiOver256) << 8) == 0)
        return "the wheelbase is too short";
    // Speed times gear ratio gives engine speed, and each torque point covers 256 units of it. The
    // derivation repeats this test because tuning can change the ratio.
    const int64_t topRpm = fixmul(s.topSpeed, s.gearRatio[s.gearCount - 1]) / kFixOne;
    if (topRpm < 0 || topRpm / 256 > kLastTorqueIndex)
        return "the top gear's engine speed at the top speed lies beyond the torque curve";
    return nullptr;
}

// Works in place on freshly read specs: a second run would apply the mass option and the tuning
// again. A problem found after the first check returns with some fields already changed, so the
// specs are usable only when the result is null.
const char *Physics_DeriveCarSpecs(carSpecs *s, const GameSetupPlayer &record) {
    if (const char *problem = Physics_CheckCarParams(*s))
        return problem;
    const GameSetupData &setup = GameSetup_gData;
    const bool modelB = setup.simLevel == 0;
    const bool option = (setup.optionBits & 4) && record.car < kSelectableCarRows;
    // Zero means no ratio tuning, which also keeps it from being used as a divisor.
    const Fix16 ratioTuning = record.tuning[4];
    if (option) {
        s->driveFrontShare = kOptionFrontShare;
        s->mass = fixmul(s->mass, kOptionMass);
    }
    s->redlineScale = 65536 / s->redline;
    const Fix16 redlineFix = s->redline * kFixOne;
    for (int32_t i = 0; i < kCarGears; ++i) {
        if (modelB && ratioTuning != 0)
            s->gearRatio[i] = fixdiv(s->gearRatio[i], ratioTuning);
        // The inverse is the speed gained per unit of engine speed. A ratio of 0 gets 0.01, the
        // inverse of a ratio of 100, instead of a division by zero.
        s->gearInverse[i] = s->gearRatio[i] ? fixdiv(kFixOne, s->gearRatio[i]) : kOnePercent;
        s->gearDrive[i] = fixmul(fixdiv(fixdiv(s->gearRatio[i], s->driveDivisor), kTen), s->gearEfficiency[i]);
        if (option)  // doubled as the 32-bit word wraps
            s->gearDrive[i] = static_cast<Fix16>(static_cast<uint32_t>(s->gearDrive[i]) * 2u);
        // Speed reached in this gear at the redline. With a ratio of 100.0 and a redline of 8000
        // it is about 80.0, and gearRpmFactor becomes about 1/80. The ratio tuning must already be
        // applied at this point.
        const Fix16 atRedline = fixmul(s->gearInverse[i], redlineFix);
        // Only gears the car has can fail here; unused slots may be 0.
        if (i < s->gearCount && atRedline == 0)
            return "a gear's speed at the redline is 0";
        s->gearRpmFactor[i] = atRedline ? fixdiv(kFixOne, atRedline) : 0;  // 0 only in unused slots
    }
    if (modelB)
        s->steeringGain = fixmul(s->steeringGain, record.tuning[2]);
    const int32_t top = s->gearCount - 1;
    const int32_t whole = s->topSpeed / kFixOne;
    const int64_t topRpm = fixmul(s->topSpeed, s->gearRatio[top]) / kFixOne;
    if (topRpm < 0 || topRpm / 256 > kLastTorqueIndex)
        return "the top gear's engine speed at the top speed lies beyond the torque curve";
    // Sets drag so that a term growing with the cube of speed matches the top gear's drive at top
    // speed. The cube is a plain integer, not a Fix16, so the quotient keeps 16 extra fraction
    // bits: a drive of 10.0 at speed 100 gives 655360 x 65536 / 1000000 = 42949, where a plain
    // division would give 0.
    s->dragCoefficient = fixdiv(fixmul(s->torqueCurve[topRpm / 256], s->gearDrive[top]), whole * whole * whole);
    // Half the wheelbase times two pi: 1/256 of it is taken first and the shift by 8 restores the
    // scale. A wheelbase of 2.5 gives 1.25 x 1608 = 2010, then 514560, about 7.85.
    s->yawLever = fixmul(s->wheelbase / 2, kTwoPiOver256) << 8;
    s->yawLeverInverse = fixdiv(kFixOne, s->yawLever);
    s->invMass = fixdiv(kFixOne, s->mass);
    s->maxTorque = *std::max_element(s->torqueCurve, s->torqueCurve + kTorquePoints);
    return nullptr;
}

// --- what both models share ---------------------------------------------------------

namespace physics {

namespace {

constexpr int32_t kEveryGripClass = 9;
// Launch grip factors by model row (1 model A) and grip class.
constexpr Fix16 kLaunchGrip[2][10] = {
    {65536, 64880, 64225, 63569, 62259, 58982, 55705, 52428, 49152, 39321},
    {65536, 64880, 64225, 63569, 58982, 52428, 49152, 45875, 42598, 39321},
};
// All zero, so a car without a driver record reads as having a manual gearbox, no analog controls
// and car row 0.
constexpr GameSetupPlayer kNoRecord{};

}  // namespace

Fix16 launchGrip(int32_t row, int32_t gripClass) {
    // A nonzero row selects the second table line, and the class is clamped to 0..9, so no
    // argument can index outside the table.
    return kLaunchGrip[row != 0 ? 1 : 0][std::clamp(gripClass, 0, kEveryGripClass)];
}

Fix16 carLaunchGrip(const carObj *car) { return launchGrip(GameSetup_gData.simLevel, car->gripClass); }

Vec3 row(const Mat3 &m, int r) { return Vec3{m[r][0], m[r][1], m[r][2]}; }

// Projects a vector onto the three rows of the frame. fromFrame rebuilds it from those parts,
// which undoes this only while the rows are unit length and at right angles.
Vec3 toFrame(const Mat3 &m, const Vec3 &v) {
    return Vec3{Vec_Dot(v, row(m, 0)), Vec_Dot(v, row(m, 1)), Vec_Dot(v, row(m, 2))};
}

Vec3 fromFrame(const Mat3 &m, const Vec3 &v) {
    return Vec_Add(Vec_Add(Vec_Scale(row(m, 0), v.x), Vec_Scale(row(m, 1), v.y)), Vec_Scale(row(m, 2), v.z));
}

const GameSetupPlayer &record(const carObj *car) { return car->driverRecord ? *car->driverRecord : kNoRecord; }
bool automaticGearbox(const carObj *car) { return record(car).gearbox == 1; }
int32_t carRow(const carObj *car) { return record(car).car; }

// The factor turns speed into a share of the gear's redline speed, which then scales the redline.
// In a gear that reaches 80.0 at a redline of 8000, a speed of 40.0 gives about 4000. The 64-bit
// product avoids overflow, and a negative speed gives a negative result.
int32_t gearEngineSpeed(const carSpecs &s, int32_t gear, Fix16 speed) {
    return static_cast<int32_t>(int64_t{fixmul(speed, s.gearRpmFactor[gear])} * s.redline / kOne);
}

// Moves by at most step and stops exactly at the target: 250 towards 255 by 24 gives 255. The step
// must not be negative.
int32_t towards(int32_t value, int32_t target, int32_t step) {
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

// A skid already at or above the threshold is returned unchanged, even if it exceeds the limit;
// only a raised one is capped.
Fix16 raiseSkid(Fix16 skid, Fix16 step, Fix16 below, Fix16 limit) {
    return skid < below ? std::min(skid + step, limit) : skid;
}

// Saves the old gear before overwriting it and starts the shift timer, which Physics_ReadControls
// counts down. Only the low byte of the shift time is used. The caller has to pass a gear the car
// has.
void changeGear(carObj *car, int32_t gear) {
    car->previousGear = car->gear;
    car->gear = static_cast<uint8_t>(gear);
    car->shiftTimer = static_cast<uint8_t>(car->specs->shiftTime & 0xFF);
    const GameSetupData &setup = GameSetup_gData;
    // In serial and higher communication modes only the local player's shifts are heard.
    if (setup.commMode >= kCommSerial && car->playerNumber != setup.localPlayer)
        return;
    // The gear-change click: the effects' one-shot patch 7 at full level,
    // panned to the player's half in split screen (pans 0 left .. 127 right).
    int32_t pan = 64;
    if (setup.commMode == kCommSplitScreen)
        pan = car->playerNumber == 0 ? 0 : car->playerNumber == 1 ? 127 : 64;
    if (Audio_gEffectsOn && Sfx_gEffectsVolume != 0)
        Sfx_PlaySlot(20, 7, 64, 127, pan);
}

// Splits the velocity along the road frame, x across and z forward, and gives the combined length
// the sign of the forward part. That length comes from a fast approximation and leaves out the
// vertical part.
void localMotion(carObj *car) {
    const Mat3 &f = car->roadFrame;
    car->localVelocity = toFrame(f, car->velocity);
    const Fix16 lateral = car->localVelocity.x, forward = car->localVelocity.z;
    const Fix16 speed = Fix_FastLength2D(std::abs(lateral), std::abs(forward));
    car->signedSpeed = forward < 0 ? -speed : speed;
    const Fix16 g = -(10 * kOne);
    // Gravity of 10.0 straight down, projected on the frame's axes through their y components. On
    // a climb whose forward axis has y = 0.1, the z part is -1.0 and pulls the car back.
    Physics_gGravityLocal = Vec3{fixmul(g, f[0][1]), fixmul(g, f[1][1]), fixmul(g, f[2][1])};
}

bool steerAssisted(const carObj *car) {
    const uint32_t options = GameSetup_gData.optionBits;
    const bool assisted = (car->objectNumber == 0 && (options & 0x10)) || (car->objectNumber == 1 && (options & 0x20));
    // The assist is suspended while the wrong-way count is not 0.
    return assisted && car->wrongWayCount == 0;
}

}  // namespace physics

using namespace physics;

namespace {

constexpr Fix16 kUprightEnough = 6554;  // 0.1: normalDotUp from which the car drives
constexpr int32_t kOverturnedEngineDrop = 500;
constexpr Fix16 kSettleClearance = kHalf;
constexpr Fix16 kSettleDamping = 61603;  // 0.94
constexpr Fix16 kSettleSpinSpeed = 13106;  // 0.2
constexpr Fix16 kSettleSpinDamping = 64225;  // 0.98
constexpr int32_t kForcedFirstUntil = 572;
constexpr int32_t kThrottleStep = 24, kAnalogThrottleStep = 16;
constexpr Fix16 kKickDownThrottle = 58983;  // 0.9
constexpr int32_t kShiftUpMargin = 500, kShiftDownMargin = 1500;
constexpr int32_t kRoadLookAhead = 15;
constexpr Fix16 kBumpAlignment = 52428;  // 0.8
constexpr Fix16 kBumpReach = 40 << 16;
constexpr Fix16 kDriftEndAlignment = 55705;  // 0.85
constexpr Fix16 kDriftYaw = 1309;

// 0..1.0 from a control byte.
Fix16 controlShare(int32_t byte) { return std::min(kOne, ((byte + 1) * kOne) / 248); }

// The brake follows its control by at most the car's rise or fall step of
// the current brake level.
uint8_t smoothedBrake(const carObj *car) {
    const int32_t level = car->brake, control = car->brakeControl;
    if (!record(car).analogBrake)
        return static_cast<uint8_t>(control);
    // Each band covers 32 brake levels, so level 100 uses entry 3 of the rise or fall table.
    const int32_t band = std::clamp(level / 32, 0, kCarGears - 1);
    const int32_t step = control > level ? car->specs->brakeRise[band] : car->specs->brakeFall[band];
    return static_cast<uint8_t>(towards(level, control, step));
}

// The steering follows its control by at most the steer rate; when the
// control points to the other side, it first returns towards 0 by the
// centring rate.
int32_t smoothedSteering(const carObj *car) {
    const int32_t steering = car->steering, control = car->steerControl;
    if (!record(car).analogSteer)
        return control;
    // Stopping at 0 keeps the faster or slower centring rate from carrying over to the other side:
    // with a rate of 24, steering 40 against a negative control goes to 16, then 0, and only then
    // follows the steer rate.
    if ((steering > 0 && control < 0) || (steering < 0 && control > 0))
        return towards(steering, 0, car->specs->centringRate);
    return towards(steering, control, car->specs->steerRate);
}

// The automatic box's answer to a request for reverse, neutral or drive.
int32_t automaticRequest(const carObj *car, int32_t request) {
    if (request < 2)
        return request;
    if (car->gear >= 2)
        return car->gear;
    const carSpecs &s = *car->specs;
    int32_t chosen = 2;
    for (int32_t i = 2; i < s.gearCount; ++i)
        if (int64_t{static_cast<int16_t>(s.redline)} * s.gearInverse[i] < car->localVelocity.z)
            chosen = i;
    return chosen;
}

void requestedGearChange(carObj *car) {
    const bool automatic = automaticGearbox(car);
    // Until this tick an automatic car's request is overwritten with first gear, whatever the
    // driver asked for.
    if (automatic && Sim_gTick < kForcedFirstUntil)
        car->requestedGear = 2;
    const int32_t request = car->requestedGear;
    // A request for a gear the car lacks is ignored, which keeps the gear tables from being
    // indexed past the car's gears.
    if (request == car->gear || request >= car->specs->gearCount)
        return;
    if (!automatic) {
        changeGear(car, request);
        Ffb_GearChange(car);
        return;
    }
    // The stored request can stay at 2 while the box climbs through the gears. Mapping it to the
    // current gear here stops it from pulling the car back to first every tick.
    const int32_t gear = automaticRequest(car, request);
    if (gear != car->gear)
        changeGear(car, gear);
}

}  // namespace

int32_t Physics_GripClass(int32_t kind) {
    // This option puts every surface in class 9, the lowest launch grip in both tables. Without
    // it, an unknown surface kind counts as class 0.
    if (GameSetup_gData.optionBits & 8)
        return 9;
    return kind >= 0 && kind < kSurfaceKinds ? kGripClass[kind] : 0;
}

// --- the physics slot ------------------------------------------------------------------

void Physics_CarTick(carObj *car, ScheduleEntry *) {
    if (!car->specs)
        return;
    // Comes before the upright test, so the bump action also works while the car lies on its side.
    if ((GameSetup_gData.optionBits & 0x800) && car->action)
        Physics_BumpAhead(car);
    if (car->normalDotUp >= kUprightEnough) {
        if (GameSetup_gData.simLevel != 0)
            Physics_ModelA(car);
        else
            Physics_ModelB(car);
        return;
    }
    // On its side or roof: no slip, no skids, the engine runs down.
    car->lateralSlip = car->frontSkid = car->rearSkid = 0;
    car->slideState = 0;
    // Falls by 500 a tick and stops at 0: 1200, 700, 200, 0.
    car->engineSpeed = car->engineSpeed <= kOverturnedEngineDrop ? 0 : car->engineSpeed - kOverturnedEngineDrop;
    if (car->clearance < kSettleClearance)
        Physics_Settle(car);
}

// Each call keeps 0.94 of the velocity, so about 11 calls halve it. The spin about y is damped
// only once the car has slowed to 0.2, so a fast slide keeps turning.
void Physics_Settle(carObj *car) {
    car->velocity = Vec_Scale(car->velocity, kSettleDamping);
    if (Fix_Length(car->velocity) <= kSettleSpinSpeed)
        car->angularVelocity.y = fixmul(car->angularVelocity.y, kSettleSpinDamping);
}

// --- controls, gearbox, torque ----------------------------------------------------------

void Physics_ReadControls(carObj *car) {
    const GameSetupPlayer &rec = record(car);
    if (car->finishState == 2) {
        car->throttleControl = 0;
        car->brakeControl = 255;
        car->steerControl = 0;
    }
    // A full press from 0 to 255 takes 11 ticks at step 24 and 16 ticks at the analog step of 16.
    car->throttle = static_cast<uint8_t>(
        towards(car->throttle, car->throttleControl, rec.analogThrottle ? kAnalogThrottleStep : kThrottleStep));
    car->brake = smoothedBrake(car);
    // Counted down before gear requests are handled, so a shift started in this tick keeps its
    // full time until the next one.
    if (car->shiftTimer > 0)
        --car->shiftTimer;
    if (Sim_gStarted)
        requestedGearChange(car);
    car->steering = smoothedSteering(car);
    // Before the start the brake is held fully on, whatever the smoothing gave.
    if (!Sim_gStarted)
        car->brake = 255;
    if (car->controlLockA == 2)
        car->throttle = 0;
    Physics_gThrottle = controlShare(car->throttle);
    Physics_gBrake = controlShare(car->brake);
    const int32_t steer = car->steering;
    // Drops the sign and scales to a share: 127 gives 128 x 512 = 1.0, and -128 gives 127 x 512 =
    // 65024.
    Physics_gSteer = (steer >= 0 ? steer + 1 : -steer - 1) * 512;
}

// Compares the engine speeds the present road speed would give in this gear and in the one or two
// below. With a redline of 8000, full throttle shifts up above 7500 and down when the lower gear
// would turn below 6500. Just after an upshift the lower gear would still turn above 7500, so the
// gap stops the box from hunting. Reverse and neutral are left alone.
void Physics_AutoGearbox(carObj *car) {
    const carSpecs &s = *car->specs;
    const int32_t gear = car->gear, top = s.gearCount - 1;
    if (gear < 2 || gear > top)
        return;
    const int32_t redline = s.redline;
    const Fix16 speed = car->signedSpeed;
    const int32_t s0 = gearEngineSpeed(s, gear, speed);
    // Where no lower forward gear exists, the current gear is used instead, and the gear tests
    // below rule out the downshift.
    const int32_t s1 = gearEngineSpeed(s, gear == 2 ? gear : gear - 1, speed);
    const bool twoLower = gear >= 4;
    const int32_t s2 = gearEngineSpeed(s, twoLower ? gear - 2 : gear, speed);
    int32_t next = gear;
    const bool downOne = s1 < redline - kShiftDownMargin && gear > 2;
    // Below 0.9 throttle and within the redline the box only shifts down. Upshifts and double
    // downshifts need more throttle or an engine speed past the redline.
    if (Physics_gThrottle < kKickDownThrottle && std::abs(s0) <= redline) {
        if (downOne)
            next = gear - 1;
    } else if (s0 > redline - kShiftUpMargin && gear < top) {
        next = gear + 1;
    } else if (s2 >= redline - kShiftDownMargin || !twoLower) {
        if (downOne)
            next = gear - 1;
    } else {
        // Kick-down by two gears, reached only from gear 4 or above when even the gear two below
        // would stay under the downshift limit.
        next = gear - 2;
    }
    if (next != gear)
        changeGear(car, next);
}

// Looks up the curve without interpolation: 5000 / 256 reads entry 19. Clamping lets negative or
// excessive engine speeds use the end entries.
int32_t Physics_TorqueAt(const carObj *car, int32_t engineSpeed) {
    return car->specs->torqueCurve[std::clamp(engineSpeed / 256, 0, kTorquePoints - 1)];
}

// --- the road ahead and the bump action ----------------------------------------------------

void Physics_RoadHeading(carObj *car) {
    // Headings run 0..1023 for a full turn, and taking the shorter way round makes 1000 against 20
    // a difference of 44, not 980. Past a quarter turn, 256, the car faces against the slices and
    // its road ahead has lower slice numbers.
    int32_t c = std::abs(car->roadHeading - car->carHeading) & 1023;
    c = std::min(c, 1024 - c);
    const int32_t slice = BWorld_WrapSlice(car->trackPos.slice + (c <= 256 ? kRoadLookAhead : -kRoadLookAhead));
    int32_t angle = Newton_SliceHeading(slice) - car->roadHeading;
    // Brings the difference into half a turn either way, so 1010 against 10 becomes -24 instead of
    // 1000.
    if (angle > 512)
        angle -= 1024;
    else if (angle < -512)
        angle += 1024;
    Physics_gRoadAngle = angle;
}

// Tumbles the nearest car that is active, grounded, within 40.0 and inside a cone of about 37
// degrees around this car's forward axis. It does nothing before the start, after the finish,
// during a crash or for a car that is not a player's.
void Physics_BumpAhead(carObj *car) {
    if (car->crashRespawn != 0 || car->finishState == 2 || !Sim_gStarted || !(car->kindFlags & kCarPlayer) ||
        car->crashSlice != 0)
        return;
    const Vec3 forward = row(car->orientation, 2);
    carObj *nearest = nullptr;
    Fix16 nearestDistance = 0;
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        carObj *other = Cars_gObjects.cars[i];
        // Skipping airborne cars keeps one that is already in the air from being hit again.
        if (other == car || !other->active || other->airborneCount != 0)
            continue;
        Vec3 direction = Vec_Sub(other->position, car->position);
        Fix_Normalize(direction);
        if (Vec_Dot(direction, forward) <= kBumpAlignment)
            continue;
        const Fix16 distance = Fix_ApproxDistance3D(other->position, car->position);
        if (distance <= 0 || distance >= kBumpReach)
            continue;
        // The strict comparison leaves a tie with the car found first.
        if (!nearest || distance < nearestDistance)
            nearest = other, nearestDistance = distance;
    }
    if (nearest)
        Collide_CrashTumble(nearest);
}

void Physics_SpeedFileFollow(carObj *car) {
    if (!(car->kindFlags & kCarPlayer))
        return;
    int32_t target = 0;
    // Targets are looked up by even slice number, so both slices of a pair share one.
    if (!Ai_SpeedTarget(car->trackPos.slice & ~1, &target))
        FATALERROR("ERROR: AI SPEED file not loaded");
    if (car->airborneCount != 0)
        return;
    // How far the car leans off the road: the sine between its up row and
    // the road normal.
    const Fix16 b = Fix_Length(Vec_Cross(row(car->orientation, 1), car->roadNormal));
    if (b > kDriftEndAlignment) {
        if (std::abs(car->slideState) == 3)
            car->slideState = 0;
        return;
    }
    // The target is scaled so that 104 stands for 0.9 of the whole top speed: with a top speed of
    // 60.0 the threshold is about 54.0. The product is formed in 64 bits because it can exceed 32.
    const int64_t threshold = int64_t{target} * (car->specs->topSpeed / kOne) * 58982 / 104;
    if (car->localVelocity.z < threshold)
        return;
    // The sign of the slide state follows the direction of yaw; a smaller yaw leaves the state as
    // it was.
    if (car->yawRate > kDriftYaw)
        car->slideState = 3;
    else if (car->yawRate < -kDriftYaw)
        car->slideState = -3;
}

int32_t Physics_HitResponse(carObj *car) {
    const int32_t hit = Physics_EdgeResponse(car);
    if (!(car->kindFlags & kCarPlayer))
        return hit;
    // Written on every call for a player, so a tick without contact clears the lock.
    car->controlLockA = hit;
    // The edge response may have changed the world velocity, so the road-frame copies and slip
    // state must be rebuilt from it.
    if (hit)
        Physics_Resync(car);
    return hit;
}

void Physics_Reset(carObj *car) {
    // Setting both fields keeps the next controls pass from seeing a pending gear change.
    car->gear = car->requestedGear = 2;
    car->velocityIncrement = car->angularIncrement = car->localVelocity = Vec3{};
    car->slideState = 0;
    car->lateralSlip = 0;
    car->frontSkid = car->rearSkid = 0;
    car->controlLockA = 0;
}

// Rebuilds the across and forward speeds from the world velocity and clears slip, skids and slide;
// the vertical local speed is left alone. Engine speed is recomputed only in simulation level 1
// and in a forward gear, where the gear index is valid.
void Physics_Resync(carObj *car) {
    const Mat3 &f = car->roadFrame;
    car->localVelocity.x = Vec_Dot(car->velocity, Vec3{f[0][0], f[0][1], f[0][2]});
    car->localVelocity.z = Vec_Dot(car->velocity, Vec3{f[2][0], f[2][1], f[2][2]});
    if (GameSetup_gData.simLevel == 1 && car->specs && car->gear >= 2 && car->gear < kCarGears) {
        const carSpecs &s = *car->specs;
        car->engineSpeed = static_cast<int32_t>(
            static_cast<int64_t>(fixmul(car->localVelocity.z, s.gearRpmFactor[car->gear])) * s.redline / kFixOne);
    }
    car->lateralSlip = 0;
    car->frontSkid = car->rearSkid = 0;
    car->slideState = 0;
}

void Physics_SetWallKind(int32_t kind) { Physics_gWallKind = kind; }

// Row 0 of the frame is the wall's normal and row 2 the direction along it. The car is pushed out
// by the overlap, then loses its speed into the wall without rebounding. Returns that lost speed,
// or 0 if it was already moving away, though it is still pushed out.
Fix16 Physics_WallBounce(carObj *car, Fix16 overlap, const Mat3 &frame) {
    const Vec3 normal{frame[0][0], frame[0][1], frame[0][2]};
    const Vec3 along{frame[2][0], frame[2][1], frame[2][2]};
    car->position = Vec_Add(car->position, Vec_Scale(normal, std::abs(overlap)));
    const Fix16 into = Vec_Dot(car->velocity, normal);
    if (into >= 0)
        return 0;
    car->velocity = Vec_Sub(car->velocity, Vec_Scale(normal, into));
    const Fix16 alongSpeed = Vec_Dot(car->velocity, along);
    if (std::abs(alongSpeed) > kAlongWallBrakeSpeed) {
        // Hitting the wall harder brakes more: 4.0 into it with wallBraking 2.0 takes 2.0 x 0.5 =
        // 1.0 off the speed along it. The lower bound of 0 stops braking from reversing the car.
        const Fix16 brake = fixmul(-into / 2, Cars_Tune().wallBraking / 4);
        const Fix16 slowed = std::max(0, std::abs(alongSpeed) - brake);
        const Fix16 change = (alongSpeed > 0 ? slowed : -slowed) - alongSpeed;
        car->velocity = Vec_Add(car->velocity, Vec_Scale(along, change));
    }
    return -into;
}

// Computer-driven cars go to the AI's own response. For human players this records the impact,
// then adds a turn unless the hit is at least 15.0 strong with forward speed above 20.0.
void Physics_WallTorque(carObj *car, Fix16 strength, const Vec3 &n) {
    if (!isPlayer(car) || (car->kindFlags & kCarComputer)) {
        Ai_EdgeResponse(car, strength, n, Physics_gWallKind);
        return;
    }
    car->impactStrength = 6 * strength;
    car->impactOther = nullptr;
    car->impactKind = Physics_gWallKind | 0x40000;
    if (strength >= (15 << 16) && car->localVelocity.z > (20 << 16))
        return;
    const Vec3 f{car->roadFrame[2][0], car->roadFrame[2][1], car->roadFrame[2][2]};
    Vec3 turn = Vec_Cross(n, f);
    if (Vec_Dot(n, f) > 0)
        turn = Vec_Scale(turn, -kFixOne);
    car->angularVelocity = Vec_Add(car->angularVelocity, turn);
}

EdgeContact Physics_EdgeTest(carObj *car) {
    EdgeContact contact{0, 0, 0};
    const int32_t slice = car->trackPos.slice;
    if (slice < 0 || slice >= BWorld_gSliceCount)
        return contact;
    const TrackSlice &s = BWorld_gSlices[slice];
    // Tests the position one 1/32 step ahead, so a contact is found before the car's centre
    // crosses the limit.
    const Vec3 next = Vec_Add(car->position, Vec3{car->velocity.x / 32, car->velocity.y / 32, car->velocity.z / 32});
    const Fix16 lateral = sliceAxisDot(Vec_Sub(next, BWorld_SliceCentre(slice)), Newton_SliceRight(slice));
    car->edgeOffset = lateral;
    // Half-widths are stored in 1/256 units. A stored 1280 is 5.0, and the margin brings the limit
    // to 4.75, so an offset of -5.0 on the left overlaps by 0.25.
    const Fix16 left = s.leftHalfWidth * 256 - kEdgeMargin, right = s.rightHalfWidth * 256 - kEdgeMargin;
    // Each side's wall kind takes four bits, left in the upper half; 0 means that side has no wall
    // and never reports a contact.
    const int32_t leftWall = s.sideFlags >> 4, rightWall = s.sideFlags & 15;
    if (leftWall && lateral < -left)
        contact = {-1, -left - lateral, leftWall};
    else if (rightWall && lateral > right)
        contact = {1, lateral - right, rightWall};
    if (contact.side == 0)
        return contact;
    const int32_t track = GameSetup_gData.track;
    // On these stretches any wall becomes kind 7, which Physics_EdgeResponse treats as a hard
    // crash above speed 10.0.
    if ((track == 6 && ((slice >= 361 && slice <= 1061) || (slice >= 1161 && slice <= 1608))) ||
        (track == 7 && slice >= 1201 && slice <= 1720))
        contact.wallKind = 7;
    // Updated only on contact, so it keeps the last wall's kind in between.
    Physics_gWallKind = contact.wallKind;
    return contact;
}

// Returns 1 for any contact. The crash cases come first and return without pushing the car back;
// the rest choose between a plane collision and a slide along the wall.
int32_t Physics_EdgeResponse(carObj *car) {
    const EdgeContact contact = Physics_EdgeTest(car);
    if (contact.side == 0)
        return 0;
    const int32_t slice = car->trackPos.slice;
    Ffb_WallJolt(car, contact.side);
    // Up to a depth of 3.0 a kind 6 edge still acts as a wall; beyond it the car is left to go
    // over, with a respawn count and the slice it left recorded.
    if (contact.wallKind == 6 && contact.overlap > kOverEdgeDepth) {
        car->crashRespawn = 96;
        car->smokeFlag = 1;
        car->crashSlice = slice;
        car->angularVelocity.x += 32768;
        car->angularVelocity.z += 13107;
        return 1;
    }
    if (contact.wallKind == 7 && car->horizSpeed > kHardCrashSpeed) {
        car->impactStrength = 30 << 16;
        car->impactKind = 0x40004;
        car->impactOther = nullptr;
        car->crashRespawn = 128;
        car->smokeFlag = 1;
        car->crashSlice = slice;
        car->angularVelocity.x += 98304;
        // Adds 1 to the low 16 bits without carrying into the upper half: 0x0001FFFF becomes
        // 0x00010000.
        car->angularVelocity.z = static_cast<int32_t>((static_cast<uint32_t>(car->angularVelocity.z) & 0xFFFF0000u) |
                                                      ((static_cast<uint32_t>(car->angularVelocity.z) + 1) & 0xFFFFu));
        if (car->throttleControl >= 201)
            Collide_CrashTumble(car);
        return 1;
    }
    // The wall's normal points back into the road.
    const Vec3 inward = Vec_Scale(Newton_SliceRight(slice), -contact.side * kFixOne);
    // A car off the ground, or tilted so that normalDotUp is below 0.9, needs a collision of its
    // whole body with the wall plane; the simple slide below suits only a car standing on the
    // road.
    if (car->clearance >= kAirborneClearance || car->normalDotUp < 58982 || car->airborneCount != 0) {
        // The plane lies at the true road edge, without the 0.25 margin used by the edge test.
        const Fix16 edge = contact.side < 0 ? -(BWorld_gSlices[slice].leftHalfWidth * 256)
                                            : BWorld_gSlices[slice].rightHalfWidth * 256;
        const Vec3 wallPoint = Vec_Add(BWorld_SliceCentre(slice), Vec_Scale(Newton_SliceRight(slice), edge));
        Collide_Plane(car, inward, wallPoint);
        if (car->impactStrength)
            car->impactKind = contact.wallKind | (1 << 18);
        return 1;
    }
    const Vec3 along = Newton_SliceForward(slice);
    const Mat3 frame{{{inward.x, inward.y, inward.z}, {0, kFixOne, 0}, {along.x, along.y, along.z}}};
    // Pushes back by twice the overlap, so an overlap of 0.25 moves the car 0.5 into the road. The
    // bounce must come first because its result is the strength for the torque.
    const Fix16 strength = Physics_WallBounce(car, 2 * contact.overlap, frame);
    Physics_WallTorque(car, strength, Newton_SliceUp(slice));
    return 1;
}
