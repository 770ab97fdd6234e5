// Car status: the body motion with its wobble, crashes and their
// countdowns, respawning round the ring, the effect list and the skid
// sounds.
#include "carfixture.h"

namespace {

using carfixture::CarTest;
using carfixture::fix;
using carfixture::metres;

class Status : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        loadDemo();
        setUpRacers("hc", {0, 3});
        createCars();
    }
};

TEST_F(Status, TheDrawnBodyFollowsTheTargetsAndTheWobbleTable) {
    carObj *c = car(0);
    EXPECT_EQ(Cars_gWobble[0], 0);
    EXPECT_EQ(Cars_gWobble[14], 19);
    EXPECT_EQ(Cars_gWobble[24], -21);
    EXPECT_EQ(Cars_gWobble[36], 54);
    // A pitch target 2.0 above the smoothed pitch is reached in four tasks,
    // a roll target 3.0 away in two.
    c->localForce = Vec3{fix(3), 0, fix(2)};
    const Fix16 expected[4] = {fix(0.5), fix(1.0), fix(1.5), fix(2.0)};
    for (Fix16 pitch : expected) {
        Cars_StatusTask(c);
        EXPECT_EQ(c->smoothPitch, pitch);
    }
    EXPECT_EQ(c->smoothRoll, fix(3));
    EXPECT_EQ(c->drawnPitch, fixmul(-fix(2), c->motionScale));
    EXPECT_EQ(c->drawnRoll, fixmul(fix(3), c->motionScale));
    // A wobble at phase p is drawn at the table's p - 1 (the task counts
    // the phase down first).
    c->localForce = Vec3{};
    for (int i = 0; i < 4; ++i)
        Cars_StatusTask(c);
    ASSERT_EQ(c->smoothPitch, 0);
    ASSERT_EQ(c->smoothRoll, 0);
    for (int32_t phase : {36, 24, 14, 3}) {
        c->pitchWobble = fix(20);
        c->rollWobble = -fix(10);
        c->pitchPhase = c->rollPhase = phase;
        Cars_StatusTask(c);
        EXPECT_EQ(c->pitchPhase, phase - 1);
        EXPECT_EQ(c->drawnPitch, fixmul(fix(20) * Cars_gWobble[phase - 1] / 32, c->motionScale)) << phase;
        EXPECT_EQ(c->drawnRoll, fixmul(-fix(10) * Cars_gWobble[phase - 1] / 32, c->motionScale)) << phase;
    }
    // Beyond 60.0 from the player, or off the ground, nothing is drawn.
    c->pitchPhase = 30;
    c->lodDistance = fix(60.5);
    Cars_StatusTask(c);
    EXPECT_EQ(c->drawnPitch, 0);
    EXPECT_EQ(c->drawnRoll, 0);
}

TEST_F(Status, AnImpactWobblesTheBodyByItsStrengthAndAStrongOneIsACrash) {
    const SimTune &tune = Cars_Tune();
    struct Case {
        int32_t object;
        double impact;
        int32_t kind;
        double amplitude;
        bool crash;
        int32_t countdown;
        int32_t pitchPhase;  // 0: a random one 16..23 (counted down once)
    } cases[] = {
        {0, 8, 0x40004, 0, false, 0, -1},  // too weak to wobble
        {0, 20, 0x40004, 20, false, 0, 0},  // a wall: roll phase 35
        {0, 40, 0x50001, 45, false, 0, 34},  // car against car: pitch phase 35
        {0, 80, 0x30001, 45, true, tune.crashCountdown, 34},
        {1, 80, 0x30001, 45, true, 3 * tune.crashCountdown, 34},  // an opponent at level 1
    };
    for (const Case &k : cases) {
        carObj *c = car(k.object);
        c->pitchPhase = c->rollPhase = c->crashRespawn = c->crashCount = 0;
        c->pitchWobble = c->rollWobble = 0;
        c->smokeFlag = 0;
        c->impactStrength = fix(k.impact);
        c->impactKind = k.kind;
        c->impactPoint = c->position;
        Cars_CrashEffects(c);
        EXPECT_EQ(c->impactStrength, 0);
        EXPECT_EQ(c->impactKind, 0);
        EXPECT_EQ(std::abs(c->pitchWobble), fix(k.amplitude)) << k.impact;
        EXPECT_EQ(std::abs(c->rollWobble), fix(k.amplitude)) << k.impact;
        if (k.pitchPhase > 0) {
            EXPECT_EQ(c->pitchPhase, k.pitchPhase) << k.impact;
        } else if (k.pitchPhase == 0) {
            EXPECT_EQ(c->rollPhase, 34) << k.impact;
        }
        EXPECT_EQ(c->crashCount, k.crash ? 1 : 0) << k.impact;
        EXPECT_EQ(c->smokeFlag, k.crash ? 1 : 0) << k.impact;
        if (k.crash) {
            EXPECT_NEAR(c->crashRespawn, k.countdown, 9) << k.impact;  // the first count-down step ran
        } else {
            EXPECT_EQ(c->crashRespawn, 0) << k.impact;
        }
        // The sound's record: kind 1, the impact's share and its surface value.
        if (k.impact > 10) {
            ASSERT_GE(c->effectCount, 1);
            const int32_t *r = c->effects[c->effectCount - 1];
            EXPECT_EQ(r[0], 1);
            EXPECT_EQ(r[1], -1);
            EXPECT_EQ(r[4], fix(k.impact) / 8);
            EXPECT_EQ(r[3], k.kind == 0x40004 ? 4 : k.kind == 0x50001 ? 1 : 0) << k.impact;
        }
        c->effectCount = 0;
    }
}

TEST_F(Status, ACrashedCarIsRespawnedAheadRoundTheRing) {
    const int32_t n = BWorld_gSliceCount, ahead = Cars_Tune().resetSlices;
    carObj *c = car(0);
    struct Case {
        int32_t reversed, level, crashAt, expect;
    } cases[] = {
        {0, 1, n - 2, ahead - 2},  // over the line from the last slices
        {1, 1, 1, n - ahead + 1},  // reversed, back over it
        {0, 0, n - 2, 8},  // level 0: a multiple of 8, a player's 8 further
    };
    for (const Case &k : cases) {
        GameSetup_gData.reversed = k.reversed;
        GameSetup_gData.simLevel = k.level;
        c->crashSlice = k.crashAt;
        c->smokeFlag = 1;
        c->angularVelocity = Vec3{fix(1), fix(1), fix(1)};
        Cars_Respawn(c, 0);
        EXPECT_LE(std::abs(c->trackPos.slice - k.expect), 1) << k.crashAt;
        EXPECT_EQ(c->crashSlice, 0);
        EXPECT_EQ(c->smokeFlag, 0);
        EXPECT_EQ(c->airborneCount, 1);
        EXPECT_EQ(c->collisionHoldOff, Cars_Tune().resetHoldOff);
        EXPECT_EQ(c->angularVelocity.x, 0);
        EXPECT_EQ(c->gear, 2);
        // Raised, and moving on along the track at about the respawn speed.
        EXPECT_NEAR(metres(Newton_CentreClearance(c, c->roadNormal, c->roadPoint)), 1.0, 0.1);
        const Vec3 f{c->orientation[2][0], 0, c->orientation[2][2]};
        EXPECT_NEAR(metres(Vec_Dot(c->velocity, f)), metres(Cars_Tune().respawnSpeed), 1.0) << k.crashAt;
    }
    // A car upright on the road, turning slowly, is left alone.
    Newton_PlaceOnTrack(c, 0, 100, Vec3{});
    c->airborneCount = 0;
    Cars_Respawn(c, 0);
    EXPECT_LE(std::abs(c->trackPos.slice - 100), 1);
    EXPECT_EQ(c->airborneCount, 0);
}

TEST_F(Status, ACarOffItsWheelsCountsDownAndIsPutBack) {
    carObj *c = car(0);
    // Lying on its side on the road: the countdown starts, runs faster once
    // the car is still, and puts it back ahead.
    Mat3 side;
    rotatez(side, 16384);
    matmul3(c->orientation, side, c->orientation);
    c->normalDotUp = 0;
    const int32_t slice = c->trackPos.slice;
    Cars_CrashEffects(c);
    EXPECT_EQ(c->crashRespawn, Cars_Tune().crashCountdown);
    int32_t tasks = 1;
    for (; tasks < 100 && c->crashRespawn > 0; ++tasks)
        Cars_CrashEffects(c);
    EXPECT_EQ(c->crashRespawn, 0);
    EXPECT_LT(tasks, 30);
    EXPECT_LE(std::abs(c->trackPos.slice - slice - Cars_Tune().resetSlices), 1);
    EXPECT_GT(c->orientation[1][1], fix(0.99));
}

TEST_F(Status, TheEffectListHoldsSixRecordsAndATaskStartsItEmpty) {
    carObj *c = car(0);
    for (int32_t i = 0; i < 7; ++i)
        Cars_AddEffect(c, i, 1, 2, 3, 4, 5);
    EXPECT_EQ(c->effectCount, 6);
    EXPECT_EQ(c->effects[5][0], 5);
    Cars_StatusTask(c);
    EXPECT_EQ(c->effectCount, 0);
}

TEST_F(Status, SkiddingTyresMarkTheRoadAndSoundUntilTheyStop) {
    carObj *c = car(0);
    c->frontSkid = fix(5);
    c->rearSkid = fix(8);
    c->localVelocity.z = fix(8);
    Cars_WheelEffects(c);
    ASSERT_EQ(c->effectCount, 2);
    // Road: scrape value 0; front (2, 6, 2) with 5.0 - 0.3, rear (4, 8, 2)
    // with 8.0 / 4 - 0.3.
    const int32_t front[6] = {2, 6, 2, 0, fix(5) - fix(0.3), 0};
    const int32_t rear[6] = {4, 8, 2, 0, fix(2) - fix(0.3), 0};
    EXPECT_TRUE(std::equal(front, front + 6, c->effects[0]));
    EXPECT_TRUE(std::equal(rear, rear + 6, c->effects[1]));
    EXPECT_EQ(c->markFlags, 3);
    EXPECT_EQ(c->effectFlags, 3);
    c->effectCount = 0;
    c->frontSkid = c->rearSkid = 0;
    Cars_WheelEffects(c);
    ASSERT_EQ(c->effectCount, 2);
    EXPECT_EQ(c->effects[0][0], 3);
    EXPECT_EQ(c->effects[1][0], 5);
    EXPECT_EQ(c->markFlags, 0);
    EXPECT_EQ(c->effectFlags, 0);
}

}  // namespace
