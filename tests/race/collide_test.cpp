// Collisions and impulses: a body against a plane (push-out, lift, impulse),
// two boxes backing out or pushed apart, the near-body list, knockable
// objects, and two cars driven into each other on a ring.
#include "carfixture.h"

#include <cmath>

static bool operator==(const Vec3 &a, const Vec3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

namespace {

using carfixture::CarTest;
using carfixture::fix;
using carfixture::metres;

class Collide : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        GameSetup_gData.track = 1;
        load(trackfixture::build(trackfixture::ring(120)));
    }
    // A free body of the test size, level, at rest at p.
    static void place(carObj *b, const Vec3 &p) {
        b->position = p;
        b->velocity = b->angularVelocity = Vec3{};
        b->orientation = Mat3{};
        for (int i = 0; i < 3; ++i)
            b->orientation[i][i] = kFixOne;
        b->roadFrame = b->orientation;
        b->halfExtents = carfixture::kCarSize;
        b->impactStrength = 0;
        b->impactKind = 0;
        b->airborneCount = 0;
    }
};

// A body sunk into the ground with nothing moving is lifted by half the
// depth and gets no impulse; the lift then takes the energy of its height
// off a rising body's vertical speed (2 x 9.8 x 0.5 = 9.8).
TEST_F(Collide, APlanePushesOutByHalfTheDepthAndTheLiftCostsVerticalSpeed) {
    setUpRacers("h", {0});
    createCars();
    carObj *b = car(0);
    const Vec3 up{0, kFixOne, 0};
    place(b, Vec3{0, fix(0.6 - 0.2), 0});
    Collide_Plane(b, up, Vec3{});
    EXPECT_EQ(b->position.y, fix(0.4) + fix(0.1));
    EXPECT_EQ(b->velocity, Vec3{});
    EXPECT_EQ(b->angularVelocity, Vec3{});
    EXPECT_EQ(b->impactStrength, 0);
    // A zero normal is taken as straight up.
    place(b, Vec3{0, fix(0.6 - 0.2), 0});
    Collide_Plane(b, Vec3{}, Vec3{});
    EXPECT_EQ(b->position.y, fix(0.5));

    const struct {
        double vy, expected;
        bool immovable;  // no impulse at all, whatever the contact speed
    } cases[] = {{3.0, 0.0, false}, {5.0, std::sqrt(25 - 9.8), false}, {-5.0, -std::sqrt(25 - 9.8), true}};
    for (const auto &c : cases) {
        place(b, Vec3{0, fix(0.6 - 1.0), 0});
        b->velocity.y = fix(c.vy);
        const Fix16 invMass = b->invMass, invInertia = b->invInertia;
        if (c.immovable)
            b->invMass = b->invInertia = 0;
        Collide_Plane(b, up, Vec3{});
        EXPECT_EQ(b->position.y, fix(0.1)) << c.vy;
        EXPECT_NEAR(metres(b->velocity.y), c.expected, 0.01) << c.vy;
        b->invMass = invMass, b->invInertia = invInertia;
    }
}

// A body without spin inertia landing flat-on at 6.0 while sliding at 2.0:
// the normal impulse takes 0.8 of the approach (6.0 -> 1.2), friction stops
// the slide (it would take more than the 2.0 there is), the impact is
// recorded with the ground's kind, and the push-out's lift of 0.05 costs
// the rest its energy: sqrt(1.2^2 - 2 x 9.8 x 0.05).
TEST_F(Collide, APlaneImpulseTakesTheApproachAndFrictionStopsTheSlide) {
    setUpRacers("h", {0});
    createCars();
    carObj *b = car(0);
    place(b, Vec3{0, fix(0.5), 0});
    b->velocity = Vec3{fix(2), fix(-6), 0};
    b->surfaceKind = 3;
    b->invInertia = 0;
    Collide_Plane(b, Vec3{0, kFixOne, 0}, Vec3{});
    EXPECT_NEAR(metres(b->velocity.y), -std::sqrt(1.2 * 1.2 - 2 * 9.8 * 0.05), 0.01);
    EXPECT_NEAR(metres(b->velocity.x), 0, 0.05);
    EXPECT_EQ(b->impactKind, 3 | 0x30000);
    EXPECT_EQ(b->impactStrength, 4 * fix(6));
    EXPECT_EQ(b->impactOther, nullptr);
}

// Fast bodies meeting centre on centre back out along their own
// velocities, not along the line between the centres; slow ones are
// pushed apart on that line by their masses.
TEST_F(Collide, AFastHeadOnBacksOutAlongTheVelocitiesASlowOnePushesApart) {
    setUpRacers("hh", {0, 1});
    createCars();
    carObj *a = car(0), *b = car(1);
    place(a, Vec3{0, fix(1), fix(0.1)});
    place(b, Vec3{0, fix(1), 0});
    a->velocity.z = fix(15);
    b->velocity.z = fix(-15);
    Vec3 contact, normal;
    ASSERT_EQ(Collide_BoxOverlap(a, b, &contact, &normal), 1);
    // The line of centres would push a towards +z; its velocity backs it
    // towards -z, b the other way, each by 32 steps of 1/64 at most.
    EXPECT_LT(a->position.z, fix(0.1));
    EXPECT_GT(b->position.z, 0);
    EXPECT_GT(a->position.z, fix(0.1 - 0.6));
    EXPECT_EQ(a->position.x, 0);

    place(a, Vec3{0, fix(1), fix(0.1)});
    place(b, Vec3{0, fix(1), 0});
    a->velocity.z = fix(5);
    b->velocity.z = fix(-5);
    ASSERT_EQ(Collide_BoxOverlap(a, b, &contact, &normal), 1);
    EXPECT_GT(a->position.z, fix(0.1));
    EXPECT_LT(b->position.z, 0);
}

// Two boxes side by side overlapping a little: the contact lies on the
// face between them, the normal points from b to a, the pair impulse
// pushes them apart and records the hit on both, and boxes apart touch
// nothing.
TEST_F(Collide, ThePairImpulsePushesTouchingCarsApartAndRecordsBoth) {
    setUpRacers("hh", {0, 1});
    createCars();
    carObj *a = car(0), *b = car(1);
    place(a, Vec3{fix(1.7), fix(1), 0});
    place(b, Vec3{0, fix(1), 0});
    a->velocity.x = fix(-4);
    b->velocity.x = fix(4);
    Vec3 contact, normal;
    ASSERT_EQ(Collide_BoxOverlap(a, b, &contact, &normal), 1);
    EXPECT_EQ(normal, (Vec3{kFixOne, 0, 0}));
    EXPECT_GT(contact.x, b->position.x);  // on b's face towards a
    EXPECT_LT(contact.x, a->position.x);
    place(a, Vec3{fix(1.7), fix(1), 0});
    place(b, Vec3{0, fix(1), 0});
    a->velocity.x = fix(-4);
    b->velocity.x = fix(4);
    ASSERT_EQ(Collide_CarPair(a, b), 1);
    EXPECT_GT(a->velocity.x, fix(-4));
    EXPECT_LT(b->velocity.x, fix(4));
    EXPECT_EQ(a->impactKind, 0x50001);
    EXPECT_EQ(b->impactOther, a);
    EXPECT_GT(a->impactStrength, 0);
    EXPECT_GE(a->position.x - b->position.x, fix(1.8) - fix(0.05));

    place(a, Vec3{fix(2), fix(1), 0});
    place(b, Vec3{0, fix(1), 0});
    EXPECT_EQ(Collide_BoxOverlap(a, b, &contact, &normal), 0);
    EXPECT_EQ(Collide_CarPair(a, b), 0);
}

// Twenty-one near bodies run their collision task: the first twenty are
// listed, the twenty-first is not and meets nobody, though it overlaps the
// first. Held-off and far bodies are not listed either.
TEST_F(Collide, TheTwentyFirstNearBodyIsNotListedAndMeetsNobody) {
    setUpRacers("hhhhhhhh", {0, 1, 2, 3, 4, 5, 6, 7});
    createCars();
    // Stacked 6.0 apart above the first car's place on the road, out of
    // each other's reach.
    const Vec3 base = car(0)->position;
    std::vector<carObj> extra(21);
    for (size_t i = 0; i < extra.size(); ++i) {
        carObj &b = extra[i];
        b = *car(0);
        place(&b, Vec_Add(base, Vec3{0, fix(double(i) * 6), 0}));
        b.active = 1, b.frozen = 0, b.collisionHoldOff = 0, b.lodDistance = 0, b.surfaceByte = 0;
    }
    extra[20].position = Vec_Add(base, Vec3{fix(1.0), 0, 0});  // into the first
    extra[20].velocity.x = fix(-3);
    Collide_ResetList();
    for (carObj &b : extra)
        Collide_CarTask(&b);
    ASSERT_EQ(Collide_gNear.count, kNearBodies);
    EXPECT_EQ(Collide_gNear.bodies[19], &extra[19]);
    EXPECT_EQ(extra[20].impactStrength, 0);
    EXPECT_EQ(extra[0].impactStrength, 0);
    EXPECT_EQ(extra[20].velocity.x, fix(-3));

    // The same pair with the list not full meets.
    Collide_ResetList();
    Collide_CarTask(&extra[0]);
    Collide_CarTask(&extra[20]);
    EXPECT_EQ(Collide_gNear.count, 2);
    EXPECT_EQ(extra[20].impactKind, 0x50001);

    Collide_ResetList();
    extra[1].collisionHoldOff = 2;
    extra[2].lodDistance = fix(100) + 1;
    Collide_CarTask(&extra[1]);
    Collide_CarTask(&extra[2]);
    EXPECT_EQ(Collide_gNear.count, 0);
    EXPECT_EQ(extra[1].collisionHoldOff, 1);
}

// The demo track's cones fall over when a car drives into them: the knock
// is recorded at 15.0 with the object's kind and the car keeps its speed;
// a cone already down is nothing.
TEST_F(Collide, ACarKnockingAConeOverRecordsTheKnockWithoutAnImpulse) {
    loadDemo();
    setUpRacers("h", {0});
    createCars();
    carObj *c = car(0);
    int32_t slice = 0;
    for (; slice < BWorld_gSliceCount; ++slice) {
        Newton_PlaceOnTrack(c, 0, slice, Vec3{});
        if (BWorld_KnockableCount(&c->trackPos) > 0)
            break;
    }
    ASSERT_LT(slice, BWorld_gSliceCount) << "no cone on the demo track";
    Vec3 cone;
    int16_t size = 0;
    ASSERT_EQ(BWorld_KnockableEntry(&c->trackPos, 0, &cone, &size), 0);
    const Vec3 velocity{0, 0, fix(20)};
    auto driveInto = [&] {
        c->position = Vec3{cone.x, c->position.y, cone.z - fix(1)};
        c->velocity = velocity;
        c->clearance = 0;
        c->surfaceByte |= 0x40;
        c->lodDistance = 0;
        c->collisionHoldOff = 0;
        c->impactStrength = c->impactKind = 0;
        Collide_ResetList();
        Collide_CarTask(c);
    };
    driveInto();
    EXPECT_EQ(c->impactKind, 0x60005);
    EXPECT_EQ(c->impactStrength, 15 << 16);
    EXPECT_EQ(c->impactOther, nullptr);
    EXPECT_EQ(c->velocity, velocity);
    driveInto();
    EXPECT_EQ(c->impactStrength, 0);
}

// Two cars driven at each other along a ring meet, bounce and end apart:
// neither passes through the other.
TEST_F(Collide, TwoCarsThatMeetSeparateWithoutPassingThroughEachOther) {
    setUpRacers("hh", {0, 3});
    Sim_gStarted = 1;
    Schedule_Insert(Sim_gSchedule32, Cars_RacePass, nullptr, 8);
    createCars();
    carObj *a = car(0), *b = car(1);
    Newton_PlaceOnTrack(a, 0, 10, Vec3{});
    Newton_PlaceOnTrack(b, 1, 16, Vec3{});
    const Vec3 forward{a->orientation[2][0], a->orientation[2][1], a->orientation[2][2]};
    a->velocity = Vec_Scale(forward, fix(12));
    b->velocity = Vec_Scale(forward, fix(-12));
    // The boxes are 4.4 long: they touch at a gap of 4.4 between centres.
    Fix16 closest = fix(100);
    for (int t = 0; t < 128; ++t) {
        tick();
        const Fix16 gap = Vec_Dot(Vec_Sub(b->position, a->position), forward);
        closest = std::min(closest, gap);
        ASSERT_GT(gap, fix(4.0)) << "tick " << t;
    }
    EXPECT_LT(closest, fix(4.6));
    // Each stopped the other.
    EXPECT_LT(Vec_Dot(a->velocity, forward), fix(3));
    EXPECT_GT(Vec_Dot(b->velocity, forward), fix(-3));
}

}  // namespace
