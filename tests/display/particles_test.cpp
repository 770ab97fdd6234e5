// Particles: spawning into the pool, the update rule with its compaction,
// the sprite and streak geometry, the near sort and the texture families.
#include <algorithm>

#include "displayfixture.h"
#include "shapefixture.h"
#include "tools/writers/texturewriter.h"

namespace {

class Particles : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        Risk_Init();
        Sim_gTick = 1000;
        GameSetup_gData.randomSeed = 5;
        Fx_SeedRandom();
        Particles_Reset();
        Particles_SetScale(0, 0, 0);
        resetViewAlongZ();
    }
    void TearDown() override {
        Sim_gTick = 0;
        Texture_gRaceArt = nullptr;
        RaceDisplay::TearDown();
    }
    static Particle &slot(int32_t i) { return Particles_gPool.slots[i]; }
    static void tick(int32_t n) {
        Sim_gTick += n;
        Particles_Update();
    }
    // The nodes the depth sort holds, in the order it joins them.
    static std::vector<RenderNode *> sorted() {
        std::vector<RenderNode *> nodes;
        for (RenderNode *n = Risk_Collect().head; n; n = n->next)
            nodes.push_back(n);
        return nodes;
    }
};

constexpr Fix16 kOne = kFixOne;

TEST_F(Particles, SpawningSetsKindLifeAndMotion) {
    const Vec3 at = {kOne, 2 * kOne, 3 * kOne};
    const Vec3 velocity = {64 * kOne, -32, 32 * kOne};
    struct Case {
        int32_t kind, life;
        bool wobble;
    } cases[] = {{1, 32, true}, {2, 32, true}, {3, 32, true}, {4, 8, false}, {5, 8, false},
                 {6, 16, true}, {7, 3, false}, {8, 3, false}, {9, 4, false}};
    for (const Case &c : cases) {
        Particle *p = Particles_Spawn(at, c.kind, &velocity);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->life, c.life) << c.kind;
        EXPECT_EQ(p->wobble, c.wobble ? 1 : 0) << c.kind;
        EXPECT_EQ(p->position.y, at.y);
        EXPECT_GE(p->spin, -63);
        EXPECT_LE(p->spin, 64);
        if (c.wobble) {
            EXPECT_LT(p->velocity.x, 1024);
            EXPECT_GE(p->velocity.y, 2047);
            EXPECT_LT(p->velocity.y, 2047 + 1024);
        } else {
            EXPECT_EQ(p->velocity.x, 2 * kOne);
            EXPECT_EQ(p->velocity.y, -1);  // shifted, not divided
            EXPECT_EQ(p->velocity.z, kOne);
        }
    }
    EXPECT_EQ(Particles_gPool.count, 9);
    EXPECT_EQ(Particles_Spawn(at, 0, nullptr), nullptr);
    EXPECT_EQ(Particles_Spawn(at, 10, nullptr), nullptr);
    Particle *still = Particles_Spawn(at, 4, nullptr);
    EXPECT_EQ(still->velocity.x | still->velocity.y | still->velocity.z, 0);
    EXPECT_EQ(still->slot, 9);
}

TEST_F(Particles, AFullPoolReplacesTheFirstParticleWithTheLeastLife) {
    for (int32_t i = 0; i < kParticleSlots; ++i)
        Particles_Spawn({0, 0, 0}, 1, nullptr);
    slot(0).life = 20;  // the oldest slot, not the least life
    slot(50).life = 2;
    slot(70).life = 2;
    Particle *p = Particles_Spawn({kOne, 0, 0}, 7, nullptr);
    EXPECT_EQ(p, &slot(50));
    EXPECT_EQ(p->kind, 7);
    EXPECT_EQ(p->life, 3);
    EXPECT_EQ(p->slot, 50);
    EXPECT_EQ(Particles_gPool.count, kParticleSlots);
    EXPECT_EQ(Particles_Spawn({0, 0, 0}, 7, nullptr), &slot(70));
}

TEST_F(Particles, UpdatesRunEveryFourthTickMoveAgeAndCompact) {
    const Vec3 v = {32 * 100, 0, 0};
    Particle *drift = Particles_Spawn({0, 0, 0}, 1, nullptr);
    const Vec3 driftVelocity = drift->velocity;
    drift->spin = 10;
    Particles_Spawn({0, 0, 0}, 7, &v);  // 3 updates
    Particles_Spawn({0, 0, 0}, 9, &v);  // 4 updates
    slot(2).spin = -5;
    // Two frames within the same four ticks see the particles unmoved.
    tick(3);
    EXPECT_EQ(slot(1).position.x, 0);
    tick(1);
    EXPECT_EQ(slot(1).position.x, 100);
    EXPECT_EQ(slot(1).life, 2);
    EXPECT_EQ(Particles_gPool.phase, 2);
    Fix16 s, c;
    fixsincos1024(2, &s, &c);
    EXPECT_EQ(slot(0).position.x, driftVelocity.x + fixmul(0x0CCC, c));
    EXPECT_EQ(slot(0).position.z, driftVelocity.z + fixmul(0x0CCC, s));
    EXPECT_EQ(slot(0).position.y, driftVelocity.y);
    EXPECT_EQ(slot(0).spin, 9);
    EXPECT_EQ(slot(2).spin, -4);
    tick(4);
    tick(4);
    // The grass bit died after three updates: the last particle took its slot.
    EXPECT_EQ(Particles_gPool.count, 2);
    EXPECT_EQ(slot(1).kind, 9);
    EXPECT_EQ(slot(1).life, 1);
    EXPECT_EQ(slot(1).spin, -3);  // stops at the edge of -3..3
    tick(4);
    EXPECT_EQ(Particles_gPool.count, 1);
    EXPECT_EQ(slot(0).kind, 1);
    EXPECT_EQ(slot(0).spin, 6);
    // A reset empties the pool and restarts the clock.
    Particles_Reset();
    EXPECT_EQ(Particles_gPool.count, 0);
    EXPECT_EQ(Particles_gPool.lastUpdate, Sim_gTick);
}

TEST_F(Particles, SpritesAreTurnedSquaresScaledByDepthAndView) {
    Particle *p = Particles_Spawn({0, 0, 10 * kOne}, 2, nullptr);
    p->angle = 0;
    Particles_Draw(&RaceView_gView);
    std::vector<RenderNode *> nodes = sorted();
    ASSERT_EQ(nodes.size(), 1u);
    const auto &n = *reinterpret_cast<RenderScreenQuadNode *>(nodes[0]);
    EXPECT_EQ(n.node.op, 5);
    EXPECT_EQ(n.texture, Particles_Texture(2, 0));
    EXPECT_EQ(n.alpha, 128);
    EXPECT_EQ(n.red, 255 - 32);
    EXPECT_EQ(n.green, 175);
    EXPECT_FLOAT_EQ(n.oow, 0.1f);
    // Size 16 at depth 10 with scale 10.0: half-size 16; angle 0 puts the
    // corners straight below, left, above and right of the centre.
    const int32_t x = 320, y = 240;
    const int32_t expected[4][2] = {{x, y + 16}, {x - 16, y}, {x, y - 16}, {x + 16, y}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(n.xy[k][0], expected[k][0]) << k;
        EXPECT_EQ(n.xy[k][1], expected[k][1]) << k;
    }
    // The smallest view halves the sprite once more than 7.5 does; a y
    // shift (split screen) halves its height.
    Risk_Clear();
    RaceView_gBuffer.used = 0;
    Particles_SetScale(2, 0, 1);
    Particles_Draw(&RaceView_gView);
    const auto &m = *reinterpret_cast<RenderScreenQuadNode *>(sorted()[0]);
    EXPECT_EQ(m.xy[1][0], x - 8);
    EXPECT_EQ(m.xy[0][1], y + 4);
}

TEST_F(Particles, NearParticlesDrawAsIfAtOneUnitAndFarOnesNotAtAll) {
    Particle *near = Particles_Spawn({0, 0, kOne / 4}, 9, nullptr);
    Particle *far = Particles_Spawn({0, 0, 60 * kOne}, 9, nullptr);  // beyond 50.0: not projected
    Particle *ahead = Particles_Spawn({0, 0, 2 * kOne}, 9, nullptr);
    far->projected.z = -7;
    Particles_Draw(&RaceView_gView);
    EXPECT_EQ(far->projected.z, -7);
    EXPECT_EQ(near->projected.z, kOne);
    EXPECT_FLOAT_EQ(near->projected.vertex.oow, 1.0f);
    // The sort's window starts 1.5 ahead of the eye for particles, so of the
    // two near ones only the one at 2.0 is kept.
    std::vector<RenderNode *> nodes = sorted();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_FLOAT_EQ(reinterpret_cast<RenderScreenQuadNode *>(nodes[0])->oow, 0.5f);
    EXPECT_EQ(ahead->projected.z, 2 * kOne);
}

TEST_F(Particles, GroundSpritesStandOnTheirPoint) {
    Particle *p = Particles_Spawn({0, 0, 10 * kOne}, 6, nullptr);
    p->angle = 0;
    Particles_Draw(&RaceView_gView);
    const auto &n = *reinterpret_cast<RenderScreenQuadNode *>(sorted()[0]);
    // Size 32, depth taken twice: half-size 16, the centre raised by it.
    EXPECT_EQ(n.xy[0][1], 240);
    EXPECT_EQ(n.xy[2][1], 240 - 32);
    EXPECT_EQ(n.alpha, 144);
}

TEST_F(Particles, SprayStreaksKeepAMinimumLength) {
    Particle *across = Particles_Spawn({0, 0, 10 * kOne}, 4, nullptr);
    Particle *along = Particles_Spawn({0, 0, 20 * kOne}, 5, nullptr);
    Particles_Draw(&RaceView_gView);
    std::vector<RenderNode *> nodes = sorted();
    ASSERT_EQ(nodes.size(), 2u);
    for (RenderNode *node : nodes) {
        const auto &q = *reinterpret_cast<RenderQuadNode *>(node);
        EXPECT_EQ(q.node.op, 11);
        EXPECT_EQ(q.cull, 2);
        EXPECT_EQ(q.shade, 0xE2FFFFFFu);
        const bool isAcross = q.v[0]->z == 10 * kOne;
        const Particle &p = isAcross ? *across : *along;
        EXPECT_EQ(q.texture, Particles_Texture(p.kind, 0));
        // Head +, tail +, tail -, head -: a still particle's tail sits 0.5
        // before its head.
        if (isAcross) {
            EXPECT_EQ(q.v[0]->x, 0);
            EXPECT_EQ(q.v[1]->x, -kOne / 2);
            EXPECT_EQ(q.v[2]->x, -kOne / 2);
            EXPECT_EQ(q.v[0]->y, 19660);
            EXPECT_EQ(q.v[2]->y, -19660);
            EXPECT_EQ(q.v[3]->y, -19660);
        } else {
            EXPECT_EQ(q.v[1]->y, -kOne / 2);
            EXPECT_EQ(q.v[0]->x, kOne / 2);
            EXPECT_EQ(q.v[2]->x, -kOne / 2);
        }
    }
    // A moving streak is as long as its direction says, four units.
    Risk_Clear();
    RaceView_gBuffer.used = 0;
    across->velocity = {kOne, 0, 0};
    Particles_Draw(&RaceView_gView);
    for (RenderNode *node : sorted()) {
        const auto &q = *reinterpret_cast<RenderQuadNode *>(node);
        if (q.v[0]->z == 10 * kOne) {
            EXPECT_NEAR(q.v[1]->x, -4 * kOne, kOne / 20);
        }
    }
}

TEST_F(Particles, SpritesAreEmittedNearestFirst) {
    const Fix16 depths[] = {20 * kOne, 5 * kOne, 30 * kOne, 5 * kOne, 12 * kOne};
    for (Fix16 z : depths)
        Particles_Spawn({0, 0, z}, 7, nullptr);
    Particles_Draw(&RaceView_gView);
    // Emission order is allocation order in the render buffer.
    std::vector<std::pair<uint8_t *, Fix16>> emitted;
    for (RenderNode *n : sorted()) {
        const auto *q = reinterpret_cast<RenderScreenQuadNode *>(n);
        emitted.push_back({reinterpret_cast<uint8_t *>(n), static_cast<Fix16>(std::lround(65536.0f / q->oow))});
    }
    ASSERT_EQ(emitted.size(), 5u);
    std::sort(emitted.begin(), emitted.end());
    const Fix16 order[] = {5 * kOne, 5 * kOne, 12 * kOne, 20 * kOne, 30 * kOne};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(emitted[i].second, order[i], 2) << i;
}

TEST_F(Particles, EveryFamilyLoadsItsFramesFromTheRaceArt) {
    Texture_gRaceArt = shapefixture::file(writers::raceTextureEntries());
    Particles_LoadTextures();
    struct Case {
        int32_t kind, frames;
    } cases[] = {{1, 8}, {4, 8}, {6, 8}, {7, 3}, {8, 3}, {9, 3}};
    for (const Case &c : cases)
        for (int32_t f = 0; f < 8; ++f)
            EXPECT_EQ(Particles_Texture(c.kind, f)->texture != nullptr, f < c.frames) << c.kind << " " << f;
    rec.clear();
    GameSetup_gData.optionBits = 0x80;
    Particles_LoadTextures();
    const std::vector<std::vector<uint8_t>> mooo = rec.downloads();
    ASSERT_EQ(mooo.size(), 33u);
    for (const std::vector<uint8_t> &d : mooo)
        EXPECT_EQ(d, mooo[0]);
    rec.clear();
    GameSetup_gData.optionBits = 0;
    GameSetup_gData.track = 8;
    Particles_LoadTextures();
    EXPECT_NE(rec.downloads()[0], mooo[0]);
    EXPECT_NE(Particles_Texture(4, 7)->texture, nullptr);  // "ms07"
}

}  // namespace
