// Wheel effects and skid marks: the wheel reports, segment splitting, the
// ring of records with its 16-bit corners, drawing, smoke and wheel
// particles.
#include "displayfixture.h"

namespace {

constexpr Fix16 kOne = kFixOne;

class SkidMarks : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        Risk_Init();
        Sim_gTick = 600;
        CarFx_Reset();
        Particles_Reset();
        SkidMark_Init();
        resetViewAlongZ();
    }
    void TearDown() override {
        SkidMark_Free();
        Sim_gTick = 0;
        RaceDisplay::TearDown();
    }
    static const SkidMarkRecord &record(int32_t i) { return SkidMark_gRing.records[i]; }
    static int32_t segments() {
        int32_t n = 0;
        for (int32_t i = 0; i < SkidMark_gRing.inUse; ++i)
            n += record(i).count;
        return n;
    }
    // Reports a sliding wheel at x (units) one tick after the last.
    static void slide(Fix16 x, int32_t wheel = 0) {
        ++Sim_gTick;
        CarFx_WheelMark(3, wheel, {x, 0, 0}, 0);
    }
};

TEST_F(SkidMarks, AMarkOpensThenLaysSegmentsHalfAUnitApart) {
    // 0.4 units a tick: the first report opens, the second lays nothing,
    // the third (0.8 from the first) lays the first segment.
    slide(0);
    EXPECT_EQ(SkidMark_gRing.inUse, 0);
    slide(26214);
    EXPECT_EQ(segments(), 0);
    slide(52429);
    ASSERT_EQ(segments(), 1);
    EXPECT_EQ(SkidMark_gRing.inUse, 1);  // the first segment opens record 0
    EXPECT_EQ(record(0).origin.x, 52429);
    EXPECT_LT(record(0).variants[0], 2);
    // A second report in the same tick is ignored; another wheel is not.
    CarFx_WheelMark(3, 0, {5 * kOne, 0, 0}, 0);
    EXPECT_EQ(segments(), 1);
    CarFx_WheelMark(3, 1, {5 * kOne, 0, 0}, 0);
    EXPECT_EQ(CarFx_gState.wheels[3][1].markOpen, 1);
    // The stop is always handled: 0.3 on lays the end segment.
    CarFx_WheelMark(3, 0, {52429 + 19661, 0, 0}, 1);
    ASSERT_EQ(segments(), 2);
    EXPECT_GE(record(0).variants[1], 2);
    EXPECT_EQ(CarFx_gState.wheels[3][0].markOpen, 0);
    // A stop with no open mark does nothing; a slide that stops within 0.2
    // of its last point closes without a segment.
    CarFx_WheelMark(3, 0, {9 * kOne, 0, 0}, 1);
    slide(10 * kOne);
    CarFx_WheelMark(3, 0, {10 * kOne + 13000, 0, 0}, 1);
    EXPECT_EQ(segments(), 2);
    EXPECT_EQ(CarFx_gState.wheels[3][0].markOpen, 0);
}

TEST_F(SkidMarks, LongSegmentsAreSplitAtMidpointsUpToThreeLevels) {
    struct Case {
        Fix16 length;
        int32_t pieces;
    } cases[] = {{10 * kOne, 1}, {20 * kOne, 2}, {40 * kOne, 4}, {100 * kOne, 8}};
    for (const Case &c : cases) {
        SkidMark_Reset();
        CarFx_MarkSegment({0, 0, 0}, {0, 0, c.length}, 2, 0);
        EXPECT_EQ(segments(), c.pieces) << c.length / kOne;
        // Only the last piece carries the end flag's variants.
        const SkidMarkRecord &r = record(SkidMark_gRing.inUse - 1);
        EXPECT_GE(r.variants[r.count - 1], 2);
        if (c.pieces > 1) {
            EXPECT_LT(record(0).variants[0], 2);
        }
    }
}

TEST_F(SkidMarks, CornersAreStoredRelativeToTheOrigin) {
    SkidMark_Add(0, 0, {kOne, 0, 0}, {kOne, 0, 4 * kOne}, 1);
    const SkidMarkRecord &r = record(0);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.origin.z, 4 * kOne);
    // Heading along +z: the side offset is 0.15 across x.
    const int16_t(&c)[4][3] = r.segments[0];
    const Fix16 side = fixmul(19660, kOne) / 2;
    EXPECT_EQ(c[0][0], -side >> 8);
    EXPECT_EQ(c[1][0], side >> 8);
    EXPECT_EQ(c[2][0], side >> 8);
    EXPECT_EQ(c[3][0], -side >> 8);
    EXPECT_EQ(c[0][2], -4 * 256);
    EXPECT_EQ(c[2][2], 0);
    // An end flag of 0 adds nothing.
    SkidMark_Add(0, 0, {0, 0, 0}, {kOne, 0, 0}, 0);
    EXPECT_EQ(segments(), 1);
}

TEST_F(SkidMarks, RecordsHoldSixteenSegmentsWithinReachAndTheRingWraps) {
    Vec3 p = {0, 0, 0};
    for (int32_t i = 0; i < 17; ++i) {
        const Vec3 next = {p.x + kOne, 0, 0};
        SkidMark_Add(0, 0, p, next, 1);
        p = next;
    }
    EXPECT_EQ(SkidMark_gRing.inUse, 2);
    EXPECT_EQ(record(0).count, 16);
    EXPECT_EQ(record(1).count, 1);
    // A point exactly 64.0 from the origin on one axis starts a new record.
    SkidMark_Reset();
    SkidMark_Add(0, 0, {0, 0, 0}, {0, 0, kOne}, 1);
    SkidMark_Add(0, 0, {0, 0, kOne}, {0, 0x3FFFFF, kOne}, 1);
    EXPECT_EQ(SkidMark_gRing.inUse, 1);
    SkidMark_Add(0, 0, {0, 0, kOne}, {0x400000, 0, kOne}, 1);
    EXPECT_EQ(SkidMark_gRing.inUse, 2);
    EXPECT_EQ(record(1).origin.x, 0x400000);
    // After 64 records the 65th overwrites record 0.
    SkidMark_Reset();
    for (int32_t i = 0; i < 65; ++i)
        SkidMark_Add(0, 0, {i * 100 * kOne, 0, 0}, {i * 100 * kOne + kOne, 0, 0}, 1);
    EXPECT_EQ(SkidMark_gRing.inUse, 64);
    EXPECT_EQ(SkidMark_gRing.current, 0);
    EXPECT_EQ(record(0).origin.x, 6400 * kOne + kOne);
    EXPECT_EQ(record(0).count, 1);
}

TEST_F(SkidMarks, ASegmentTooLongForSixteenBitCornersIsSplitFirst) {
    // 120 units: three levels of splitting in the wheel path would leave
    // pieces of 15 that fit; laid directly it is halved until each piece
    // spans at most 32.0, so every corner stays within its 16 bits.
    SkidMark_Add(0, 0, {0, 0, 0}, {120 * kOne, 0, 0}, 2);
    ASSERT_EQ(segments(), 4);
    for (int32_t i = 0; i < SkidMark_gRing.inUse; ++i) {
        const SkidMarkRecord &r = record(i);
        for (int32_t s = 0; s < r.count; ++s) {
            const Fix16 from = r.origin.x + r.segments[s][0][0] * 256;
            const Fix16 to = r.origin.x + r.segments[s][2][0] * 256;
            EXPECT_NEAR(to - from, 30 * kOne, 256) << i << " " << s;
        }
    }
    const SkidMarkRecord &last = record(SkidMark_gRing.inUse - 1);
    EXPECT_GE(last.variants[last.count - 1], 2);
    EXPECT_EQ(last.origin.x + last.segments[last.count - 1][2][0] * 256, 120 * kOne);
}

TEST_F(SkidMarks, RecordsNearTheEyeAreDrawnRaisedAboveTheRoad) {
    SkidMark_Add(0, 0, {0, 0, 10 * kOne}, {0, 0, 12 * kOne}, 1);
    SkidMark_Add(0, 0, {0, 0, 100 * kOne}, {0, 0, 102 * kOne}, 1);  // a second record, beyond 50.0
    ASSERT_EQ(SkidMark_gRing.inUse, 2);
    SkidMark_Draw(&RaceView_gView);
    std::vector<RenderQuadNode *> nodes;
    for (RenderNode *n = Risk_Collect().head; n; n = n->next)
        nodes.push_back(reinterpret_cast<RenderQuadNode *>(n));
    ASSERT_EQ(nodes.size(), 1u);
    const RenderQuadNode &q = *nodes[0];
    EXPECT_EQ(q.node.op, 10);
    EXPECT_EQ(q.cull, 1);
    EXPECT_EQ(q.shade, 0x8FFFFFFFu);
    EXPECT_EQ(q.texture, Texture_SkidRecord(record(0).variants[0]));
    // Corners 2nd, 1st, 4th, 3rd: from - o, from + o, to + o, to - o.
    const int16_t(&c)[4][3] = record(0).segments[0];
    const int order[4] = {1, 0, 3, 2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(q.v[k]->x, c[order[k]][0] * 256) << k;
        EXPECT_EQ(q.v[k]->y, 0x1800);
        EXPECT_EQ(q.v[k]->z, 12 * kOne + c[order[k]][2] * 256);
    }
}

TEST_F(SkidMarks, SmokeAndWheelParticlesAreRateLimited) {
    CarFx_Smoke({0, 0, 0});
    EXPECT_EQ(Particles_gPool.count, 0);  // not 4 ticks since the reset
    Sim_gTick += 5;
    int32_t puffs = 0, both = 0;
    for (int32_t i = 0; i < 40; ++i) {
        const int32_t before = Particles_gPool.count;
        CarFx_Smoke({0, 0, 0});
        CarFx_Smoke({0, 0, 0});  // the same tick: nothing more
        const int32_t added = Particles_gPool.count - before;
        puffs += added > 0;
        both += added == 2;
        Particles_gPool.count = 0;
        Sim_gTick += 5;
    }
    EXPECT_EQ(puffs, 40);
    EXPECT_GT(both, 25);  // seven in eight
    EXPECT_LT(both, 40);
    // Each puff rises 0.06 faster than a plain one.
    Particles_gPool.count = 0;
    Sim_gTick += 5;
    CarFx_Smoke({0, 0, 0});
    EXPECT_GE(Particles_gPool.slots[Particles_gPool.count - 1].velocity.y, 2047 + 0x0F5C);
    // Grass (7..9) every third tick, dirt (6) every sixth.
    Particles_gPool.count = 0;
    const Vec3 v = {0, kOne, 0};
    for (int32_t t = 0; t < 12; ++t) {
        ++Sim_gTick;
        CarFx_WheelParticle(1, 2, {0, 0, 0}, 7, &v);
        CarFx_WheelParticle(1, 3, {0, 0, 0}, 6, nullptr);
    }
    int32_t grass = 0, dirt = 0;
    for (int32_t i = 0; i < Particles_gPool.count; ++i)
        (Particles_gPool.slots[i].kind == 7 ? grass : dirt) += 1;
    EXPECT_EQ(grass, 4);
    EXPECT_EQ(dirt, 2);
}

}  // namespace
