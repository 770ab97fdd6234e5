// Rigid bodies and road contact: landings, freezing far bodies, the wall
// test and push, the rotation steps, and cars standing on the demo track.
#include "carfixture.h"

#include <cmath>

namespace {

using carfixture::CarTest;
using carfixture::fix;
using carfixture::metres;
using trackfixture::ring;

class Bodies : public CarTest {
protected:
    // A ring of n slices 4.0 apart: road 5.0 either side of the centre line,
    // wall ground beyond.
    void loadRing(int n) {
        GameSetup_gData.track = 1;
        load(trackfixture::build(ring(n)));
    }
    static Vec3 forward(const carObj *c) {
        return Vec3{c->orientation[2][0], c->orientation[2][1], c->orientation[2][2]};
    }
};

TEST_F(Bodies, ABodyDroppedFromOneLandsSoftAndFromThreeBounces) {
    loadRing(120);
    setUpRacers("h", {0});
    createCars();
    carObj *c = car(0);
    const SimTune &tune = Cars_Tune();
    for (const double drop : {1.0, 3.0}) {
        Newton_PlaceOnTrack(c, 0, 10, Vec3{});
        c->airborneCount = 0;
        c->velocity = Vec3{};
        c->impactKind = 0;
        c->position.y += fix(drop);
        // The first step: airborne, falling under 14.7 plus the extra.
        fall(c);
        ASSERT_EQ(c->tookOff, 1);
        EXPECT_EQ(c->velocity.y,
                  -fixmul(kGravityStep, kFixOne) - fixmul(fixmul(kGravityStep, tune.airGravity), kFixOne));
        int32_t stepsInAir = 0;
        for (int i = 0; i < 100 && c->clearance >= kAirborneClearance; ++i) {
            stepsInAir = c->airborneCount;
            fall(c);
        }
        ASSERT_LT(c->clearance, kAirborneClearance) << drop;
        if (drop == 1.0) {
            EXPECT_LT(stepsInAir, 10);
            EXPECT_NE(c->impactKind, 0x10000);
            EXPECT_EQ(c->landedCount, 0);
        } else {
            EXPECT_GE(stepsInAir, 10);
            EXPECT_EQ(c->impactKind, 0x10000);
            EXPECT_EQ(c->landedCount, 5);
            EXPECT_GE(c->velocity.y, 0);
            EXPECT_GE(c->impactStrength, fix(20));
        }
        // Either way the body settles on its wheels.
        for (int i = 0; i < 200 && c->airborneCount; ++i)
            fall(c);
        EXPECT_EQ(c->airborneCount, 0) << drop;
        for (int i = 0; i < 20; ++i)
            fall(c);
        EXPECT_EQ(c->airborneCount, 0) << drop;
        EXPECT_LT(std::abs(metres(Newton_BoxClearance(c, c->roadNormal, c->roadPoint))), 0.02) << drop;
        EXPECT_LT(std::abs(metres(c->velocity.y)), 0.5) << drop;
    }
}

TEST_F(Bodies, ABodyFarFromThePlayerFreezesAndComesBackOnTheRoad) {
    loadRing(200);
    setUpRacers("hc", {0, 1});
    createCars();
    carObj *player = car(0), *other = car(1);
    const int32_t from = player->trackPos.slice;
    for (const auto &[gap, frozen] : {std::pair{61, 0}, std::pair{62, 1}}) {
        // Half a metre into the slice, where it is found.
        Newton_PlaceOnTrack(other, 0, from + gap, Vec3{0, 0, fix(0.5)});
        ASSERT_EQ(other->trackPos.slice, from + gap);
        Newton_UpdateRoadInfo(other);
        EXPECT_EQ(other->frozen, frozen) << gap;
        EXPECT_GE(other->lodDistance, gap * fix(4)) << gap;
    }
    EXPECT_EQ(other->surfaceKind, 1);
    // Moved near again while frozen, 2.0 above the road: the next updates
    // find it near (the first still on its old slice) and seat it on the road.
    other->position = Vec_Add(BWorld_SliceCentre(from + 20), Vec3{0, fix(2), 0});
    Newton_UpdateRoadInfo(other);
    Newton_UpdateRoadInfo(other);
    EXPECT_EQ(other->frozen, 0);
    EXPECT_EQ(other->clearance, 0);
    EXPECT_LT(std::abs(metres(Newton_BoxClearance(other, other->roadNormal, other->roadPoint))), 0.01);
    // With three players nothing freezes.
    Cars_Free();
    setUpRacers("hhhc", {0, 1, 2, 3});
    createCars();
    Newton_PlaceOnTrack(car(3), 0, car(0)->trackPos.slice + 100, Vec3{});
    Newton_UpdateRoadInfo(car(3));
    EXPECT_EQ(car(3)->frozen, 0);
    EXPECT_EQ(car(3)->lodDistance, 0);
}

TEST_F(Bodies, AReversingCarTestsOnlyItsRearCornersAgainstTheWall) {
    loadRing(120);
    setUpRacers("h", {0});
    createCars();
    carObj *c = car(0);
    // Nose or tail turned 20 degrees towards the wall 5.0 right of the centre.
    // Straight, the front-right corner stands 0.1 short of the wall: above
    // 40.0 the corners are tested where the speed takes them.
    const struct {
        double yaw;  // degrees, positive to the right
        double speed;
        double towardsWall;
        bool hits;
    } cases[] = {{20, 5, 0, true}, {20, -5, 0, false}, {-20, -5, 0, true}, {-20, 5, 0, false},
                 {0, 5, 0, false}, {0, 5, 40, false},  {0, 5, 42, true}};
    for (const auto &k : cases) {
        Newton_PlaceOnTrack(c, 0, 30, Vec3{fix(4.0), 0, fix(0.5)});
        ASSERT_EQ(c->trackPos.slice, 30);
        Mat3 turn;
        rotatey(turn, static_cast<Angle16>(std::lround(k.yaw / 360.0 * 65536.0)));
        matmul3(c->orientation, turn, c->orientation);
        c->roadFrame = c->orientation;
        c->signedSpeed = fix(k.speed);
        c->velocity = Vec_Scale(c->roadRight, fix(k.towardsWall));
        c->horizSpeed = Vec_GroundLength(c->velocity.x, c->velocity.z);
        c->impactKind = 0;
        const Vec3 before = c->position;
        Newton_CornerPoints(c);
        Newton_WallTest(c);
        EXPECT_EQ(c->impactKind != 0, k.hits) << k.yaw << " " << k.speed << " " << k.towardsWall;
        EXPECT_EQ(c->position.x != before.x || c->position.z != before.z, k.hits) << k.yaw << " " << k.speed;
    }
}

TEST_F(Bodies, AWallPushesTheCarBackAndTakesItsSpeedIntoTheWall) {
    loadRing(120);
    setUpRacers("h", {0});
    createCars();
    carObj *c = car(0);
    Newton_PlaceOnTrack(c, 0, 30, Vec3{fix(4.6), 0, fix(0.5)});
    ASSERT_EQ(c->trackPos.slice, 30);
    const Vec3 right = Newton_SliceRight(30), along = Newton_SliceForward(30);
    // Sliding at 5.0 into the wall and 20.0 along it.
    c->velocity = Vec_Add(Vec_Scale(right, fix(5)), Vec_Scale(along, fix(20)));
    c->signedSpeed = fix(20);
    const Fix16 lateral = Newton_LateralOffset(c);
    Newton_CornerPoints(c);
    Newton_WallTest(c);
    // The speed into the wall along the slice's lateral axis (signed bytes,
    // a little shorter than 1.0).
    const Fix16 into = -Vec_Dot(Vec_Add(Vec_Scale(right, fix(5)), Vec_Scale(along, fix(20))), right);
    EXPECT_EQ(c->impactKind, 0x40004);
    EXPECT_EQ(c->impactStrength, 6 * std::abs(into));
    // Pushed out by a sixteenth of the speed into the wall, that speed gone,
    // the speed along the wall braked a little.
    EXPECT_NEAR(metres(Newton_LateralOffset(c) - lateral), -5.0 / 16, 0.02);
    EXPECT_NEAR(metres(Vec_Dot(c->velocity, right)), 0, 0.1);
    const double alongAfter = metres(Vec_Dot(c->velocity, along));
    EXPECT_LT(alongAfter, 19.9);
    EXPECT_GT(alongAfter, 18.0);
}

TEST_F(Bodies, RotationsBelowTheThresholdsAreSkippedAndTheOrientationIsKeptOrthonormal) {
    loadRing(120);
    setUpRacers("h", {0});
    createCars();
    carObj *c = car(0);
    const Mat3 start = c->orientation;
    // 19 or less about y and 13 or less about x and z do nothing.
    c->angularVelocity = Vec3{13 * 64, 19 * 64, 13 * 64};
    for (int i = 0; i < 40; ++i)
        Newton_Rotate(c);
    EXPECT_EQ(std::memcmp(&start, &c->orientation, sizeof start), 0);
    // A turn of a quarter a second: sixteen steps a re-orthonormalisation.
    c->angularVelocity = Vec3{0, fix(0.25), 0};
    for (int i = 0; i < 256; ++i) {
        Newton_Rotate(c);
        EXPECT_GE(c->orientCountdown, 1);
        EXPECT_LE(c->orientCountdown, 16);
    }
    // Four seconds at a quarter of a turn a second: a full turn.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(metres(c->orientation[r][k]), metres(start[r][k]), 0.03) << r << k;
    const Vec3 f = forward(c);
    EXPECT_NEAR(metres(Vec_Dot(f, f)), 1.0, 0.01);
}

TEST_F(Bodies, InitKeepsTheMassAndMeasuresTheBox) {
    loadRing(120);
    setUpRacers("h", {0});
    createCars();
    carObj *c = car(0);
    c->mass = fix(11);
    c->invMass = fixdiv(kFixOne, fix(11));
    Newton_InitBody(c, 7, fix(15), fix(15), fix(3), fix(4), fix(12));
    EXPECT_EQ(c->mass, fix(11));
    EXPECT_EQ(c->inertia, 9 * fix(11.34));  // kept from the set-up: the model's, nine times the table mass
    EXPECT_EQ(c->bodyNumber, 7);
    EXPECT_NEAR(metres(c->radius), 13.0, 0.15);
    EXPECT_EQ(c->normalDotUp, kFixOne);
    EXPECT_EQ(c->spinRecord, fix(100));
    EXPECT_EQ(c->surfaceKind, 1);
    EXPECT_EQ(c->active, 1);
    EXPECT_EQ(c->airborneCount, 0);
}

// Race init and start as the race does them, then ten seconds of ticks:
// the grid stands still on the road.
TEST_F(Bodies, ACarsGridStandsAndSettlesOnTheDemoTrackForTenSeconds) {
    loadDemo();
    setUpRacers("hccccccc", {0, 3, 0, 7, 3, 1, 1, 0});
    Schedule_Insert(Sim_gSchedule32, Cars_RacePass, nullptr, 8);
    createCars();
    // The grid drops the cars half a metre onto the road.
    for (int32_t i = 0; i < Cars_gObjects.count; ++i)
        car(i)->position.y += fix(0.5);
    std::vector<Vec3> at512;
    for (int t = 0; t < 640; ++t) {
        tick();
        if (Sim_gTick == 512)
            for (int32_t i = 0; i < Cars_gObjects.count; ++i)
                at512.push_back(car(i)->position);
    }
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        const carObj *c = car(i);
        EXPECT_EQ(c->airborneCount, 0) << i;
        EXPECT_EQ(c->frozen, 0) << i;
        EXPECT_EQ(c->crashRespawn, 0) << i;
        EXPECT_LT(std::abs(metres(Newton_BoxClearance(c, c->roadNormal, c->roadPoint))), 0.02) << i;
        EXPECT_GT(c->normalDotUp, fix(0.99)) << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(std::abs(metres(c->position[k] - at512[size_t(i)][k])), 0.01) << i << " " << k;
        EXPECT_LT(std::abs(metres(c->velocity.x)) + std::abs(metres(c->velocity.z)), 0.01) << i;
        EXPECT_EQ(c->laps, 0);
        EXPECT_EQ(Cars_gRaceOrder.cars[i]->racePlace, i);
    }
}

}  // namespace
