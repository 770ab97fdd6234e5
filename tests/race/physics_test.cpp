// Car physics: the controls, the torque look-up, the automatic box's start,
// an overturned car, model A's velocity on the heading, turning on the spot
// and the slide states; both models lapping the demo track are the race
// runner's tests.
#include "carfixture.h"

#include "race/physics_internal.h"

namespace {

using carfixture::CarTest;
using carfixture::fix;
using carfixture::metres;

class Physics : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        GameSetup_gData.track = 1;
        load(trackfixture::build(trackfixture::ring(120)));
    }
    // One human car of the row standing on the ring, the race started.
    carObj *standing(int32_t row) {
        setUpRacers("h", {row});
        createCars();
        carObj *c = car(0);
        Newton_PlaceOnTrack(c, 0, 10, Vec3{});
        c->roadFrame = c->orientation;
        c->normalDotUp = kFixOne;
        c->airborneCount = 0;
        c->velocity = c->angularVelocity = Vec3{};
        c->gear = c->requestedGear = 2;
        Sim_gStarted = 1;
        Sim_gTick = 600;
        return c;
    }
    static Vec3 axis(const carObj *c, int r) { return physics::row(c->roadFrame, r); }
};

TEST_F(Physics, TheTorqueLookUpTakesThePointAtOrBelowClampedToTheCurve) {
    const carObj *c = standing(1);
    const int32_t *curve = c->specs->torqueCurve;
    const struct {
        int32_t rpm, index;
    } cases[] = {{10500, 40}, {10240, 40}, {10239, 39}, {511, 1}, {256, 1}, {-100, 0}, {-300, 0}};
    for (const auto &k : cases)
        EXPECT_EQ(Physics_TorqueAt(c, k.rpm), curve[k.index]) << k.rpm;
}

// The control shares, the throttle's rate, and the brake held on until the
// start whatever its control says.
TEST_F(Physics, TheControlsStageSmoothsTheThrottleAndHoldsTheBrakeBeforeTheStart) {
    carObj *c = standing(1);
    c->throttleControl = 0;
    Physics_ReadControls(c);
    EXPECT_EQ(Physics_gThrottle, 264);  // (0 + 1) x 65536 / 248
    EXPECT_EQ(Physics_gBrake, 264);
    c->steerControl = -1;
    Physics_ReadControls(c);
    EXPECT_EQ(Physics_gSteer, 0);
    c->throttleControl = 255;
    Physics_ReadControls(c);
    EXPECT_EQ(c->throttle, 24);
    for (int i = 0; i < 12; ++i)
        Physics_ReadControls(c);
    EXPECT_EQ(c->throttle, 255);
    EXPECT_EQ(Physics_gThrottle, kFixOne);
    Sim_gStarted = 0;
    c->brakeControl = 0;
    Physics_ReadControls(c);
    EXPECT_EQ(c->brake, 255);
    EXPECT_EQ(Physics_gBrake, kFixOne);
}

// The automatic box holds first gear (2) until tick 572, then takes the
// request and starts the shift timer.
TEST_F(Physics, TheAutomaticBoxHoldsGearTwoUntilItsTick) {
    carObj *c = standing(1);
    ASSERT_EQ(c->driverRecord->gearbox, 1);
    c->gear = 2;
    Sim_gTick = 571;
    c->requestedGear = 0;
    Physics_ReadControls(c);
    EXPECT_EQ(c->gear, 2);
    EXPECT_EQ(c->requestedGear, 2);
    Sim_gTick = 572;
    c->requestedGear = 0;
    Physics_ReadControls(c);
    EXPECT_EQ(c->gear, 0);
    EXPECT_EQ(c->previousGear, 2);
    EXPECT_EQ(c->shiftTimer, c->specs->shiftTime & 0xFF);
}

// On its side or roof a car keeps no slip, slide or skid, its engine runs
// down by 500 a tick to 0, and near the ground it settles.
TEST_F(Physics, AnOverturnedCarLosesFiveHundredRpmATickAndKeepsNoSlip) {
    carObj *c = standing(1);
    c->normalDotUp = 6553;
    c->engineSpeed = 1200;
    c->lateralSlip = fix(2);
    c->frontSkid = c->rearSkid = fix(10);
    c->slideState = 3;
    c->clearance = 0;
    c->velocity = Vec3{fix(10), 0, 0};
    for (int32_t expected : {700, 200, 0, 0}) {
        Physics_CarTick(c);
        EXPECT_EQ(c->engineSpeed, expected);
    }
    EXPECT_EQ(c->lateralSlip, 0);
    EXPECT_EQ(c->frontSkid | c->rearSkid, 0);
    EXPECT_EQ(c->slideState, 0);
    EXPECT_NEAR(metres(c->velocity.x), 10 * std::pow(0.94, 4), 0.01);
}

// Model A turns the velocity to the heading each tick: a car moving
// sideways keeps only its lateral slip sideways, the rest of its speed goes
// along the heading.
TEST_F(Physics, ModelAKeepsOnlyTheLateralSlipSideways) {
    carObj *c = standing(1);
    c->velocity = Vec_Scale(axis(c, 0), fix(3));
    c->lateralSlip = fix(1.5);
    c->throttleControl = c->brakeControl = 0;
    Physics_ModelA(c);
    const Vec3 local = physics::toFrame(c->roadFrame, c->velocity);
    EXPECT_NEAR(local.x, c->lateralSlip, 64);
    EXPECT_NEAR(metres(c->lateralSlip), 1.3, 1e-3);
    EXPECT_NEAR(metres(local.z), 3.0, 0.01);
}

// At a standstill with the throttle open the steering turns the car on the
// spot: it yaws with the steering, its forward speed reads 0, and it creeps
// off only by the engine's push of each step until it rolls at 1.0.
TEST_F(Physics, TurningOnTheSpotLeavesTheForwardSpeedZero) {
    carObj *c = standing(1);
    c->throttle = c->throttleControl = 255;
    c->steerControl = 100;
    Fix16 rolling = 0;
    int t = 0;
    for (; t < 64 && rolling < kFixOne; ++t) {
        Physics_ModelA(c);
        EXPECT_EQ(c->yawRate, 100 * 256) << t;
        EXPECT_EQ(c->localVelocity.z, 0) << t;
        const Fix16 now = physics::toFrame(c->roadFrame, c->velocity).z;
        EXPECT_GT(now, rolling) << t;
        EXPECT_LT(now - rolling, fix(0.4)) << t;
        rolling = now;
    }
    EXPECT_GT(t, 3);
    // Rolling, it steers as it drives.
    Physics_ModelA(c);
    EXPECT_NE(c->localVelocity.z, 0);
    EXPECT_LT(c->yawRate, 100 * 256);
    // In reverse from a standstill it turns the other way.
    c->velocity = Vec3{};
    c->yawRate = 0;
    c->gear = c->requestedGear = 0;
    Physics_ModelA(c);
    EXPECT_EQ(c->yawRate, -100 * 256);
}

// Model B in neutral on a level road: rolling straight, below 20.0 the car
// loses 1 % of its velocity a tick (besides its little drag), from 20.0 on
// 0.2 % with the steering straight.
TEST_F(Physics, ModelBInNeutralOnALevelRoadRollsOutByItsDamping) {
    GameSetup_gData.simLevel = 0;
    const struct { double speed, damping; } cases[] = {{10, 0.99}, {25, 0.998}};
    for (const auto &k : cases) {
        carObj *c = standing(1);
        c->gear = c->requestedGear = 1;
        c->velocity = Vec_Scale(axis(c, 2), fix(k.speed));
        Physics_ModelB(c);
        const Vec3 local = physics::toFrame(c->roadFrame, c->velocity);
        EXPECT_LE(metres(local.z), k.speed * k.damping + 0.002) << k.speed;
        EXPECT_GT(metres(local.z), k.speed * k.damping - 0.01) << k.speed;
        EXPECT_NEAR(metres(local.x), 0, 0.002) << k.speed;
        Cars_Free();
    }
}

// The slide states' transitions of one slide stage.
TEST_F(Physics, TheSlideStatesEnterHoldAndEnd) {
    const struct {
        const char *what;
        int32_t row, state;
        double speed;
        int32_t rpm;
        double yaw, slip;
        int32_t throttle, expected;
    } cases[] = {
        {"a drift below 15.0 ends", 0, 3, 14.9, 5000, 0.2, -1.0, 200, 0},
        {"a drift below 3000 rpm ends", 0, -3, 30, 2999, -0.2, 1.0, 200, 0},
        {"a drift fast and revving holds", 0, 3, 30, 5000, 0.2, -1.0, 200, 3},
        {"turning hard off the throttle loses the grip", 0, 0, 30, 5000, 0.5, 0, 0, 5},
        {"the same on the throttle keeps it", 0, 0, 30, 5000, 0.5, 0, 100, 0},
        {"a gentle turn off the throttle keeps it", 0, 0, 10, 5000, 0.05, 0, 0, 0},
        {"a slip fallen below 0.2 ends a power slide", 0, 2, 30, 5000, 0, 0.1, 200, 0},
        {"car 14 never spins its wheels", 14, 1, 10, 5000, 0, 0, 200, 0},
        {"car 14 never spins", 14, -4, 10, 5000, 0, 0, 200, 0},
    };
    for (const auto &k : cases) {
        carObj *c = standing(k.row);
        c->slideState = k.state;
        c->signedSpeed = c->localVelocity.z = fix(k.speed);
        c->engineSpeed = k.rpm;
        c->yawRate = fix(k.yaw);
        c->lateralSlip = fix(k.slip);
        c->throttle = static_cast<uint8_t>(k.throttle);
        c->frontSkid = c->rearSkid = 0;
        c->gripClass = 0;
        Physics_gThrottle = fix(k.throttle / 255.0);
        Physics_gBrake = 0;
        Physics_SlideA(c);
        EXPECT_EQ(c->slideState, k.expected) << k.what;
        if (k.expected == 5) {
            EXPECT_EQ(c->frontSkid, 13107) << k.what;
        }
        Cars_Free();
    }
}

// Spinning the wheels from a standstill in first gear is wheelspin (1),
// with the rear wheels' skid at its full 40.0.
TEST_F(Physics, FlooringTheThrottleAtAStandstillSpinsTheWheels) {
    carObj *c = standing(1);
    c->gear = 2;
    c->engineSpeed = 6000;
    c->throttle = 255;
    Physics_gThrottle = kFixOne;
    Physics_gBrake = 0;
    c->localVelocity = Vec3{0, 0, fix(1)};
    Physics_EngineA(c);
    EXPECT_EQ(c->slideState, 1);
    EXPECT_EQ(c->rearSkid, 40 << 16);
    EXPECT_LT(c->engineSpeed, 6000);
}

}  // namespace
