// Car models: the animation callbacks of a car's transform nodes (body
// pitch and roll with the brake lights and wheel frames, steered and
// bouncing wheels, the hinged part of each model).
#include <algorithm>
#include <cstdlib>

#include "builders.h"
#include "r3dcar_internal.h"
#include "race/race.h"
#include "raceview.h"
#include "trnf.h"

namespace {

// Turns a car's drawing record into local matrices and small offsets for its transform nodes. The
// body callback also picks the wheel and brake light frames, the wheel callbacks set steering and
// bounce, and the moving hinge callbacks keep their angle in the render record between draws. The
// bounce and the wheel counter advance only when the simulation tick differs from the last drawn
// one, while a moving hinge steps on every call.
constexpr int32_t kPitchLimit = 16384;
constexpr int32_t kRollLimit = 19660;
constexpr Fix16 kStoppedSpeed = fixconst(2.0);
constexpr int32_t kLockBoth = 3;
constexpr int32_t kFrameSpinning = 3;

// Wheel steering.
constexpr int32_t kSteerSideLow = 12800;
constexpr int32_t kSteerSideHigh = 17920;
constexpr int32_t kSteerHalfTurn = 32512;
constexpr int32_t kSteerMax = 42;
constexpr int32_t kCameraSideChase = 7;
constexpr int32_t kModelQuarterSteer = 7;
constexpr int32_t kModelFixedSteer = 4;

// Wheel bounce.
constexpr Fix16 kShakeFast = fixconst(44.0);
constexpr Fix16 kShakeFastAmplitude = fixconst(0.15);
constexpr Fix16 kBounceLimit = fixconst(0.01);
constexpr Fix16 kBounceOffsetMax = fixconst(0.04);
constexpr Fix16 kSpinAmplitude = fixconst(0.7);

// Hinges.
constexpr int32_t kHingeBand = 327;
constexpr int32_t kRiseStep = 327;
constexpr int32_t kRiseTop = 8519;
constexpr int32_t kBrakeHard = 100;

uint32_t bounceState = 0;

uint32_t bounceRandom() {
    bounceState = bounceState * 1664525u + 1013904223u;
    return bounceState;
}

R3DCarObject &objectOf(void *object) { return *static_cast<R3DCarObject *>(object); }
TrnfNode &nodeOf(void *node) { return *static_cast<TrnfNode *>(node); }

bool newTick() { return Sim_gTick != R3DCar_gLastDrawnTick; }

int32_t viewPlayer() { return R3DCar_gDrawingView ? R3DCar_gDrawingView->player : 0; }

void setFrame(CarGeoPoly *poly, int32_t frame) {
    if (poly)
        poly->frame = static_cast<uint8_t>(frame);
}

// The counter bit chosen sets how long frames 1 and 2 each last. At speed 3.0, counters 4 and 5
// give frame 1, and counters 6 and 7 give frame 2. Reversing looks the same, as the sign is
// dropped.
int32_t speedFrame(Fix16 speed, int32_t counter) {
    const Fix16 s = std::abs(speed);
    if (s > fixconst(20.0))
        return kFrameSpinning;
    if (s > fixconst(7.0))
        return 1 + (counter & 1);
    if (s > fixconst(2.5))
        return 1 + ((counter >> 1) & 1);
    if (s > fixconst(0.2))
        return 1 + ((counter >> 2) & 1);
    return 0;
}

// Later steps override earlier ones: speed picks the frame, wheelspin forces the spinning frame,
// and a locked wheel ends on frame 0 even while its spin flag is set.
void animateWheelFrames(R3DCarObject &object) {
    CarDrawFields &car = object.car;
    CarRenderFields &r = object.render;
    if (newTick())
        ++r.wheelCounter;
    const int32_t frame = speedFrame(car.speed, r.wheelCounter);
    for (CarGeoPoly *poly : r.wheelFrames)
        setFrame(poly, frame);
    for (int32_t w = 0; w < kCarWheels; ++w) {
        const bool front = w < 2;
        if (front ? car.frontSpin : car.rearSpin)
            setFrame(r.wheelFrames[w], kFrameSpinning);
    }
    if (car.status == kCarFinished && car.groundSpeed < kStoppedSpeed)
        car.lockBits = kLockBoth;
    for (int32_t w = 0; w < kCarWheels; ++w)
        if (car.lockBits & (w < 2 ? 1 : 2))
            setFrame(r.wheelFrames[w], 0);
}

// The 24 random bits stand for 0 to just under 256.0, so the result runs from 0 to just under a
// sixteenth of the amplitude. An amplitude of 0.7 gives at most about 0.044.
Fix16 bounceDraw(Fix16 amplitude) { return fixmul(static_cast<Fix16>(bounceRandom() >> 8), amplitude) / 4096; }

void bounce(TrnfNode &node, const CarDrawFields &car, bool front) {
    if (!newTick())
        return;
    Fix16 amplitude = car.shakeAmplitude;
    if (car.shakeSpeed > kShakeFast)
        amplitude = std::max(amplitude, kShakeFastAmplitude);
    // Worked out before wheelspin raises the amplitude, so spin alone adds shake but no offset. A
    // vertical speed of 0.02 gives 0.03, and 0.05 is held to 0.04.
    const Fix16 offset =
        amplitude > kBounceLimit ? std::min(std::abs(car.vertical) + kBounceLimit, kBounceOffsetMax) : 0;
    if (front ? car.frontSpin : car.rearSpin)
        amplitude = std::max(amplitude, kSpinAmplitude);
    if (bounceDraw(amplitude) > 0)
        node.animOffset.y = -bounceDraw(amplitude) - offset;
    else
        node.animOffset.y = bounceDraw(amplitude) - offset;
}

// Moves the angle towards the target by rise or fall, outside a dead band.
int32_t towards(int32_t angle, int32_t target, int32_t rise, int32_t fall) {
    // From 0 towards 2621 in steps of 1310 the angle goes 1310, 2620 and then rests. Without the
    // band it would keep stepping back and forth across the target.
    if (angle < target - kHingeBand)
        return angle + rise;
    if (angle > target + kHingeBand)
        return angle - fall;
    return angle;
}

}  // namespace

void R3DCar_SeedBounce(uint32_t seed) { bounceState = seed; }

void R3DCar_AnimBody(void *node, void *object) {
    R3DCarObject &o = objectOf(object);
    CarDrawFields &car = o.car;
    if (car.status == kCarFinished && car.groundSpeed < kStoppedSpeed)
        car.bodyPitch = 0;
    const int32_t pitch = std::clamp(car.bodyPitch, -kPitchLimit, kPitchLimit);
    const int32_t roll = std::clamp(car.bodyRoll, -kRollLimit, kRollLimit);
    Mat3 z, x;
    rotatez(z, roll);
    rotatex(x, pitch);
    matmul3(z, x, nodeOf(node).local);
    CarRenderFields &r = o.render;
    for (int32_t i = 0; i < r.brakeLightCount && i < kCarBrakeLights; ++i)
        setFrame(r.brakeLights[i], car.brake ? 1 : 0);
    animateWheelFrames(o);
}

void R3DCar_AnimSteered(void *node, void *object) {
    const CarDrawFields &car = objectOf(object).car;
    const int32_t a = Trnf_gWalk.yaw;
    int32_t factor = 0;
    // Yaws from 12800 to 17920 either way leave the factor at 0, so the wheel is drawn straight. A
    // yaw of 5120 gives 20 after the division by 256, and one of 12000 gives 46, cut to 42.
    if (std::abs(a) < kSteerSideLow)
        factor = std::abs(a);
    else if (a > kSteerSideHigh)
        factor = kSteerHalfTurn - a;
    else if (a < -kSteerSideHigh)
        factor = a + kSteerHalfTurn;
    if (RaceView_gBuilders.effectiveMode(viewPlayer()) == kCameraSideChase && car.steer > 0)
        factor = car.model == kModelQuarterSteer ? factor / 4 : factor / 2;
    factor = std::min(factor / 256, kSteerMax);
    if (car.steer == 0 || car.model == kModelFixedSteer)
        factor = kSteerMax;
    TrnfNode &n = nodeOf(node);
    rotatey(n.local, factor * car.steer);
    bounce(n, car, true);
}

void R3DCar_AnimRolling(void *node, void *object) { bounce(nodeOf(node), objectOf(object).car, false); }

void R3DCar_AnimHingeRise(void *node, void *object) {
    R3DCarObject &o = objectOf(object);
    int32_t &angle = o.render.hingeAngle;
    if (o.car.speed > fixconst(44.0)) {
        // Steps of 327 from 0 reach 8502 after 26 calls, still below 8519, so the angle tops out
        // at 8829; the same steps down land on 0 again.
        if (angle < kRiseTop)
            angle += kRiseStep;
    } else if (angle > 0) {
        angle -= kRiseStep;
    }
    rotatex(nodeOf(node).local, angle);
}

void R3DCar_AnimHingeWing(void *node, void *object) {
    R3DCarObject &o = objectOf(object);
    int32_t target = 0;
    if (o.car.speed > fixconst(10.0)) {
        if (o.car.brake > kBrakeHard)
            target = 5242;
        else if (o.car.speed > fixconst(67.0))
            target = 2621;
    }
    // Rises twice as fast as it falls: from 0 to the braking target takes four calls and ends at
    // 5240, and the way back to 0 takes eight.
    o.render.hingeAngle = towards(o.render.hingeAngle, target, 1310, 655);
    rotatex(nodeOf(node).local, o.render.hingeAngle);
}

void R3DCar_AnimHingeFlap(void *node, void *object) {
    R3DCarObject &o = objectOf(object);
    int32_t target = 0;
    if (o.car.speed > fixconst(14.0))
        target = o.car.brake > kBrakeHard ? 10485 : 3932;
    o.render.hingeAngle = towards(o.render.hingeAngle, target, 1310, 1310);
    rotatex(nodeOf(node).local, o.render.hingeAngle);
}

void R3DCar_AnimHingeShake(void *node, void *object) {
    R3DCarObject &o = objectOf(object);
    // An angle above 0 turns negative and any other turns positive, so the part flips sides from
    // call to call. For a human car, 5000 rpm gives (65536 - 32768) / 32 = 1024; up to 1000 rpm,
    // or from 10000, the size is 0.
    const int32_t direction = o.render.hingeAngle > 0 ? 1 : -1;
    int32_t size = 2048;
    if (o.car.kind & kCarKindHuman) {
        const int64_t share = std::min<int64_t>(int64_t{o.car.rpm} * 65536 / 10000, 65536);
        size = o.car.rpm <= 1000 ? 0 : static_cast<int32_t>((65536 - share) / 32);
    }
    o.render.hingeAngle = -(direction * size);
    rotatez(nodeOf(node).local, o.render.hingeAngle);
}

void R3DCar_AnimHingeRest(void *node, void *) { Fix_MatIdentity(nodeOf(node).local); }
