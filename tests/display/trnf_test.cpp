// Transform hierarchy: the node pool's blocks, children and parts, the walk
// with callbacks and visibility windows, the buckets, the shadow quad.
#include "displayfixture.h"

namespace {

constexpr Fix16 kOne = 0x10000;

const PackedVertex kTriangle[3] = {{0, 0, 256}, {256, 0, 256}, {0, 256, 256}};

// A part of one triangle at the origin.
struct TestPart {
    CarGeoPoly poly = {kCarPolyTriangle, 0, 0, {0, 1, 2, 0}, {'b', 'o', 'd', 'y'}};
    CarGeoPart part{};
    // part.polys points at this object's own poly, so a TestPart has to stay where it was built
    // and outlive the draws that use it.
    explicit TestPart(Vec3 origin = {0, 0, 0}) {
        part.vertexCount = 3;
        part.polyCount = 1;
        part.origin = origin;
        part.vertices = kTriangle;
        part.polys = &poly;
    }
};

// The limits go into the window in the order yaw low, yaw high, pitch low, pitch high. The tests
// pass 1, 0, 1, 0 for a part that its window must not hide.
CarPartEntry entryOf(uint8_t light, uint16_t bucket, int32_t yawLow, int32_t yawHigh, int32_t pitchLow,
                     int32_t pitchHigh) {
    return {light, 0, bucket, {yawLow, yawHigh, pitchLow, pitchHigh}};
}

class Hierarchy : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        Trnf_FreeAll();
        Trnf_ClearBuckets();
        Trnf_gWalk = {};
        view_ = {};
        Fix_MatIdentity(view_.eye.orientation);
        Fix_MatIdentity(view_.eye.inverse);
        view_.eye.position = {0, 0, -20 * kOne};
        // With an identity orientation the translation is the eye's position negated, so a point's
        // depth is its world z plus 20.
        view_.eye.translation = {0, 0, 20 * kOne};
    }
    void TearDown() override {
        Trnf_FreeAll();
        RaceDisplay::TearDown();
    }
    RaceViewRec view_;
};

// A block holds ten nodes side by side, and the eleventh lands outside the first block.
// Trnf_FreeAll drops the blocks, so node pointers taken before it must not be used again.
TEST_F(Hierarchy, TheEleventhNodeOpensASecondBlockAndFreeingStartsAfresh) {
    std::vector<TrnfNode *> nodes;
    for (int i = 0; i < 10; ++i)
        nodes.push_back(Trnf_NewNode(kTrnfLeaf));
    EXPECT_EQ(Trnf_BlockCount(), 1);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(nodes[i], nodes[0] + i);
    TrnfNode *eleventh = Trnf_NewNode(kTrnfGroup);
    EXPECT_EQ(Trnf_BlockCount(), 2);
    EXPECT_TRUE(eleventh < nodes[0] || eleventh > nodes[9]);
    Trnf_FreeAll();
    EXPECT_EQ(Trnf_BlockCount(), 0);
    Trnf_NewNode(kTrnfLeaf);
    EXPECT_EQ(Trnf_BlockCount(), 1);
}

// A full node refuses without changing its count: the sixth child gives null and the twelfth part
// gives 0, so callers have to check the result.
TEST_F(Hierarchy, NodesStartClearAndHoldAtMostFiveChildrenAndElevenParts) {
    TrnfNode *root = Trnf_NewNode(kTrnfGroup);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->local[1][1], kOne);
    EXPECT_EQ(root->world[0][1], 0);
    int car = 0;
    for (int i = 0; i < kTrnfMaxChildren; ++i) {
        TrnfNode *child = Trnf_AddLeaf(root, nullptr, &car);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->parent, root);
        EXPECT_EQ(child->callbackArg1, child);
        EXPECT_EQ(child->callbackArg2, &car);
    }
    EXPECT_EQ(Trnf_AddGroup(root, nullptr, &car), nullptr);
    EXPECT_EQ(root->childCount, kTrnfMaxChildren);

    // The last part attached decides the leaf's position.
    TrnfNode *leaf = root->children[0];
    TestPart p12({kOne, 0, 0}), p13({2 * kOne, 3 * kOne, 0});
    EXPECT_EQ(Trnf_AttachPart(leaf, &p12.part, entryOf(1, 5, 1, 0, 1, 0)), 1);
    EXPECT_EQ(Trnf_AttachPart(leaf, &p13.part, entryOf(2, 1, 3, 4, 5, 6)), 1);
    EXPECT_EQ(leaf->localPos.y, 3 * kOne);
    // Attaching writes the entry's light, bucket and window into the part itself, so a part
    // attached again takes the values of the newer entry.
    EXPECT_EQ(p13.part.light, 2);
    EXPECT_EQ(p13.part.bucket, 1);
    EXPECT_EQ(p13.part.window[3], 6);
    for (int i = 2; i < kTrnfMaxParts; ++i)
        Trnf_AttachPart(leaf, &p12.part, entryOf(1, 5, 1, 0, 1, 0));
    EXPECT_EQ(Trnf_AttachPart(leaf, &p12.part, entryOf(1, 5, 1, 0, 1, 0)), 0);
    EXPECT_EQ(leaf->partCount, kTrnfMaxParts);
}

// A part is hidden when yaw and pitch both lie strictly between their limits. Yaw 100 against -100
// to 100 is on the edge, so the part is drawn although pitch 0 is well inside. Nothing lies
// between limits 1 and 0, and kTrnfAlwaysVisible as the low yaw turns the test off.
TEST_F(Hierarchy, VisibilityWindowsHidePartsOnlyStrictlyInside) {
    struct Case {
        CarPartEntry entry;
        int32_t yaw, pitch, flaggedOnly;
        bool drawn;
    } cases[] = {
        {entryOf(1, 3, kTrnfAlwaysVisible, 100, -100, 100), 0, 0, 0, true},
        {entryOf(1, 3, 1, 0, 1, 0), 0, 0, 0, true},  // low not below high: never hides
        {entryOf(1, 3, -100, 100, -100, 100), 0, 0, 0, false},
        {entryOf(1, 3, -100, 100, -100, 100), 100, 0, 0, true},  // on the edge
        {entryOf(1, 3, -100, 100, -100, 100), 0, -100, 0, true},
        {entryOf(0, 3, 1, 0, 1, 0), 0, 0, 1, false},  // flagged-only skips unlit parts
        {entryOf(1, 3, 1, 0, 1, 0), 0, 0, 1, true},
    };
    for (const Case &c : cases) {
        Trnf_FreeAll();
        Trnf_ClearBuckets();
        RaceView_gBuffer.used = 0;
        TrnfNode *leaf = Trnf_NewNode(kTrnfLeaf);
        TestPart p;
        Trnf_AttachPart(leaf, &p.part, c.entry);
        Trnf_gWalk = {c.yaw, c.pitch, c.flaggedOnly};
        Trnf_Draw(leaf, view_, 0);
        EXPECT_EQ(Trnf_gBuckets[3].head != nullptr, c.drawn) << c.yaw << "," << c.pitch << "," << c.flaggedOnly;
    }
    // A part without vertices is never drawn.
    Trnf_ClearBuckets();
    TrnfNode *leaf = Trnf_NewNode(kTrnfLeaf);
    TestPart empty;
    // The walk values of the last case still hold, flagged-only with a lit part and an open
    // window, so the missing vertices alone keep this part out.
    empty.part.vertexCount = 0;
    Trnf_AttachPart(leaf, &empty.part, entryOf(1, 3, 1, 0, 1, 0));
    Trnf_Draw(leaf, view_, 0);
    EXPECT_EQ(Trnf_gBuckets[3].head, nullptr);
}

Mat3 quarterTurnY() {
    Mat3 m;
    rotatey(m, 16384);
    return m;
}

std::vector<void *> calledWith;
void recordCall(void *node, void *car) {
    calledWith.push_back(node);
    calledWith.push_back(car);
    // A callback animates its own node before the walk composes it.
    static_cast<TrnfNode *>(node)->animOffset = {0, kOne, 0};
}

// The root's world transform is set by hand and the walk starts from it. The leaf sits at its
// part's origin plus the callback's offset, (1, 0, 0) + (0, 1, 0), turned by the root and added to
// (10, 0, 0), which gives (10, 1, -1). If the callback ran after composing, y would still be 0.
TEST_F(Hierarchy, TheWalkComposesChildrenUnderTheirParentAfterTheirCallbacks) {
    int car = 0;
    TrnfNode *root = Trnf_NewNode(kTrnfGroup);
    root->world = quarterTurnY();
    root->worldPos = {10 * kOne, 0, 0};
    TrnfNode *leaf = Trnf_AddLeaf(root, recordCall, &car);
    TestPart p({kOne, 0, 0});
    Trnf_AttachPart(leaf, &p.part, entryOf(1, 7, 1, 0, 1, 0));
    calledWith.clear();
    Trnf_Draw(root, view_, 0);
    EXPECT_EQ(calledWith, (std::vector<void *>{leaf, &car}));
    // (1, 1, 0) turned a quarter about Y is (0, 1, -1), from the parent's (10, 0, 0).
    Mat3 turn = quarterTurnY();
    Vec3 offset;
    mulvecmat3({kOne, kOne, 0}, turn, offset);
    EXPECT_EQ(leaf->worldPos.x, 10 * kOne + offset.x);
    EXPECT_EQ(leaf->worldPos.y, kOne);
    EXPECT_EQ(leaf->worldPos.z, offset.z);
    EXPECT_EQ(leaf->world[0][2], turn[0][2]);
    EXPECT_NE(Trnf_gBuckets[7].head, nullptr);

    // The buckets join in order 0 to 31 after what the list held.
    RenderNode a{nullptr, 28}, b{nullptr, 28};
    Trnf_ClearBuckets();
    // Bucket 31 is filled before bucket 0, so the joined order comes from the bucket numbers and
    // not from the order of filling.
    Trnf_gBuckets[31] = RaceView_SingleList(&a);
    Trnf_gBuckets[0] = RaceView_SingleList(&b);
    RenderNode start{nullptr, 23};
    const RenderList joined = Trnf_JoinBuckets(RaceView_SingleList(&start));
    EXPECT_EQ(joined.head, &start);
    EXPECT_EQ(start.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(joined.tail, &a);
}

const TextureRecord shadowRecord = {nullptr, {0, 1, 2, 3}, nullptr, 0};

// The corners arrive as two rows: far left, far right, near left, near right. Taking them as 0, 1,
// 3, 2 walks round the outline, where 0, 1, 2, 3 would cross over itself. The lift of 0x2000 is an
// eighth of a unit.
TEST_F(Hierarchy, TheShadowQuadTakesItsCornersInZOrderUnderTheLift) {
    RaceView_gBuilders.shadowTexture = [] { return &shadowRecord; };
    const Vec3 corners[4] = {{-kOne, 0, kOne}, {kOne, 0, kOne}, {-kOne, 0, -kOne}, {kOne, 0, -kOne}};
    RenderQuadNode *n = Trnf_ShadowQuad(corners, view_);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->node.op, 10);
    EXPECT_EQ(n->node.next, nullptr);
    EXPECT_EQ(n->cull, 1);
    EXPECT_EQ(n->texture, &shadowRecord);
    EXPECT_EQ(n->shade, 0x8FFFFFFFu);
    const int order[4] = {0, 1, 3, 2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(n->v[k]->x, corners[order[k]].x);
        EXPECT_EQ(n->v[k]->y, 0x2000);
        EXPECT_EQ(n->v[k]->z, corners[order[k]].z + 20 * kOne);
        EXPECT_EQ(n->v[k]->behind, 0);
    }
    EXPECT_LT(n->v[0]->vertex.x, n->v[1]->vertex.x);

    // Behind the eye a point is marked; a full buffer gives no node.
    ProjVertex behind;
    const Vec3 back = {0, 0, -30 * kOne};
    Trnf_ProjectPoints(view_.eye.inverse, view_.eye.translation, 1, &back, &behind);
    EXPECT_EQ(behind.behind, 1);
    EXPECT_EQ(behind.vertex.outcode, kOutNear);
    // With used at its limit both calls return null. Setting it back to 0 hands out the same
    // memory again, so n must not be read after that.
    RaceView_gBuffer.used = RaceView_gBuffer.limit;
    EXPECT_EQ(Trnf_ShadowQuad(corners, view_), nullptr);
    EXPECT_EQ(Trnf_PaletteNode(3), nullptr);
    RaceView_gBuffer.used = 0;
    RenderNode *palette = Trnf_PaletteNode(300);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->op, 26);
    // The palette number is cut to its low byte, so 300 becomes 44.
    EXPECT_EQ(reinterpret_cast<RenderPaletteNode *>(palette)->palette, 300 & 0xFF);
}

}  // namespace
