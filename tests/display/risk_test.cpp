// Depth sort: bucket keys and their range, push-front order, the side cull,
// collecting far to near, and the text integer reader.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"

namespace {

constexpr Fix16 kOne = 0x10000;

class DepthSort : public ::testing::Test {
protected:
    void SetUp() override {
        releasememory();
        ASSERT_GT(initmemory(64, 1 << 20), 0);
        Risk_Init();
        Risk_Clear();
    }
    void TearDown() override { Risk_Free(); }

    // A quad node whose four vertices sit at depth z (camera x given).
    RenderQuadNode *quadAt(Fix16 z, Fix16 x = 0, int16_t shift = 0) {
        ProjVertex *v = &vertices_[used_];
        for (int k = 0; k < 4; ++k)
            v[k] = ProjVertex{x, 0, z, shift, 0, {}};
        used_ += 4;
        RenderQuadNode *n = &nodes_[nodeCount_++];
        *n = RenderQuadNode{};
        n->node.op = 8;
        for (int k = 0; k < 4; ++k)
            n->v[k] = &v[k];
        return n;
    }
    static ProjVertex *const (&corners(RenderQuadNode *n))[4] { return n->v; }

    static std::vector<RenderNode *> collected() {
        std::vector<RenderNode *> out;
        for (RenderNode *n = Risk_Collect().head; n; n = n->next)
            out.push_back(n);
        return out;
    }

    ProjVertex vertices_[64 * 4];
    RenderQuadNode nodes_[64];
    int used_ = 0, nodeCount_ = 0;
};

TEST_F(DepthSort, KeysFallIntoHalfUnitBucketsAndOutOfRangeIsDropped) {
    struct Case {
        Fix16 z, base;
        int32_t inserted;
    } cases[] = {
        {0, 10 * kOne, 1},  // key exactly 0: bucket 0
        {-1, 10 * kOne, 0},  // below 0
        {620 * kOne - 1, 10 * kOne, 1},  // the last bucket
        {620 * kOne, 10 * kOne, 0},  // bucket 1240
        {0, 0, 1},  // base 0: key z + 10.0
        {-10 * kOne, 0, 1},
    };
    for (const Case &c : cases) {
        Risk_Clear();
        RenderQuadNode *n = quadAt(c.z);
        EXPECT_EQ(Risk_InsertList(corners(n), c.base, &n->node, &n->node, 0), c.inserted) << c.z << " " << c.base;
        EXPECT_EQ(collected().size(), size_t(c.inserted));
    }
    // With base 10.0 the bucket is z / 0.5, and the depth shift scales z.
    EXPECT_EQ(Risk_BucketOf(5 * kOne - 10 * kOne), 10);
    Risk_Clear();
    RenderQuadNode *near = quadAt(5 * kOne), *shifted = quadAt(3 * kOne, 0, 1), *far = quadAt(5 * kOne + kOne / 2);
    for (RenderQuadNode *n : {near, shifted, far})
        Risk_InsertNode(corners(n), 10 * kOne, &n->node);
    // Buckets 10, 12 and 11, collected farthest first.
    EXPECT_EQ(collected(), (std::vector<RenderNode *>{&shifted->node, &far->node, &near->node}));
}

TEST_F(DepthSort, EqualKeysDrawInReverseOrderOfInsertionAndListsGoAsAUnit) {
    RenderQuadNode *a = quadAt(20 * kOne), *b = quadAt(20 * kOne), *c = quadAt(40 * kOne);
    // A prepared list c -> d inserted at a's depth.
    RenderQuadNode *d = quadAt(0);
    c->node.next = &d->node;
    Risk_InsertNode(corners(a), 10 * kOne, &a->node);
    Risk_InsertNode(corners(b), 10 * kOne, &b->node);
    EXPECT_EQ(Risk_InsertList(corners(a), 10 * kOne, &c->node, &d->node, 0), 1);
    const std::vector<RenderNode *> order = collected();
    EXPECT_EQ(order, (std::vector<RenderNode *>{&c->node, &d->node, &b->node, &a->node}));
    // Collecting keeps the buckets; clearing empties them.
    EXPECT_EQ(collected(), order);
    Risk_Clear();
    EXPECT_TRUE(collected().empty());
    // Pushes outside the buckets are dropped.
    Risk_PushBucket(kRiskBuckets, &a->node);
    Risk_PushBucket(-1, &a->node);
    EXPECT_TRUE(collected().empty());
}

TEST_F(DepthSort, TheSideCullDropsOnlyWhatLiesWhollyOutsideTheCone) {
    RenderQuadNode *outside = quadAt(10 * kOne, 11 * kOne);
    RenderQuadNode *oneIn = quadAt(10 * kOne, -11 * kOne);
    oneIn->v[2]->x = 9 * kOne;
    EXPECT_EQ(Risk_InsertNode(corners(outside), 10 * kOne, &outside->node), 0);
    EXPECT_EQ(Risk_InsertList(corners(outside), 10 * kOne, &outside->node, &outside->node, 1), 0);
    EXPECT_EQ(Risk_InsertNode(corners(oneIn), 10 * kOne, &oneIn->node), 1);
    EXPECT_EQ(Risk_InsertList(corners(outside), 10 * kOne, &outside->node, &outside->node, 0), 1);

    // A chain: each node by its own depth, the culled and the far dropped.
    Risk_Clear();
    RenderQuadNode *first = quadAt(30 * kOne), *culled = quadAt(10 * kOne, 20 * kOne), *tooFar = quadAt(700 * kOne),
                   *last = quadAt(50 * kOne);
    first->node.next = &culled->node;
    culled->node.next = &tooFar->node;
    tooFar->node.next = &last->node;
    last->node.next = nullptr;
    Risk_Insert(&first->node, nullptr, 10 * kOne, 1);
    EXPECT_EQ(collected(), (std::vector<RenderNode *>{&last->node, &first->node}));
}

TEST_F(DepthSort, GroundNearnessTakesTheLargerDifferenceAndAQuarterOfTheSmaller) {
    const Vec3 a = {0, 100 * kOne, 0}, b = {3 * kOne, -50 * kOne, -4 * kOne};
    EXPECT_EQ(Risk_Near2D(a, b, 5 * kOne), 1);  // 4 + 3/4
    EXPECT_EQ(Risk_Near2D(a, b, 4 * kOne + 3 * kOne / 4), 0);
    const Vec3 far = {INT32_MAX, 0, INT32_MIN};
    EXPECT_EQ(Risk_Near2D({INT32_MIN, 0, INT32_MAX}, far, INT32_MAX), 0);
}

TEST(RiskReadInt, ReadsNumbersPastTextsAndCommentsAndStopsAtTheEnd) {
    struct Case {
        std::string text;
        std::vector<int32_t> values;  // read in turn
        size_t restAt;  // where the cursor is left
    } cases[] = {
        {"/12/34", {34}, 6},
        {"  -7x", {-7}, 4},
        {"1 2\n3", {1, 2, 3}, 5},
        {"no number", {0}, 9},
        {"/12", {0}, 3},  // a comment running to the end
        {"99999999999 -99999999999", {INT32_MAX, INT32_MIN}, 24},
        {"+-5 5-3", {0, 5}, 7},
        {"", {0}, 0},
        {std::string(300, '7'), {INT32_MAX}, 300},
    };
    for (const Case &c : cases) {
        const char *cursor = c.text.data();
        const char *end = c.text.data() + c.text.size();
        for (int32_t want : c.values)
            EXPECT_EQ(Risk_ReadInt(&cursor, end), want) << c.text;
        EXPECT_EQ(size_t(cursor - c.text.data()), c.restAt) << c.text;
    }
}

}  // namespace
