// Object faces: the far quad and the distance cut, the five cut handlers
// with their textures, the face order, the batch table and its limit.
#include "displayfixture.h"
#include "shapefixture.h"
#include "tools/writers/texturewriter.h"

namespace {

constexpr Fix16 kOne = kFixOne;

class ObjectFaces : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        Risk_Init();
        Texture_gRaceArt = shapefixture::file(writers::raceTextureEntries());
        Texture_LoadTrack();
        ObjDraw_Reset();
        face(0, 100 * kOne);
    }
    void TearDown() override {
        Texture_FreeSwapPages();
        Texture_gRaceArt = nullptr;
        RaceDisplay::TearDown();
    }
    // A 16 x 8 face at depth z in camera space: F0 top left, F1 top right,
    // F2 bottom right, F3 bottom left.
    ObjFace face(int32_t kind, Fix16 z, int32_t variation = 0) {
        const Fix16 xy[4][2] = {{0, 0}, {16 * kOne, 0}, {16 * kOne, 8 * kOne}, {0, 8 * kOne}};
        for (int k = 0; k < 4; ++k) {
            corners[k] = ProjVertex{};
            corners[k].x = xy[k][0];
            corners[k].y = xy[k][1];
            corners[k].z = z;
            corners[k].depthShift = 1;
            Proj_ScreenPoint(corners[k]);
        }
        return {kind, 0x1234, variation, {&corners[0], &corners[1], &corners[2], &corners[3]}};
    }
    static std::vector<RenderQuadNode *> batch(int32_t i) {
        std::vector<RenderQuadNode *> nodes;
        const ObjBatch b = ObjDraw_Batch(i);
        for (RenderNode *n = b.head; n; n = n->next) {
            nodes.push_back(reinterpret_cast<RenderQuadNode *>(n));
            if (n == b.tail)
                break;
        }
        return nodes;
    }
    // A node's corners as (x, y) in whole units.
    static std::vector<std::pair<int32_t, int32_t>> shape(const RenderQuadNode *n) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (ProjVertex *v : n->v)
            out.push_back({v->x / kOne, v->y / kOne});
        return out;
    }
    ProjVertex corners[4];
};

using Corners = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(ObjectFaces, FacesBeyondTheCutDepthAreOneQuadOfTheFarTexture) {
    for (int32_t kind : {0, 4, 5, 9}) {
        ObjDraw_Reset();
        const ObjFace f = face(kind, 0x6E0001);
        ObjDraw_Object(1, &f);
        const std::vector<RenderQuadNode *> nodes = batch(0);
        ASSERT_EQ(nodes.size(), 1u);
        const RenderQuadNode &n = *nodes[0];
        EXPECT_EQ(n.node.op, 8);
        EXPECT_EQ(n.cull, 1);
        EXPECT_EQ(n.shade, 0x1234u);
        EXPECT_EQ(n.texture, Texture_LineRecord(kind < 5 ? 0 : 1)) << kind;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(n.v[k], &corners[k]);
    }
}

TEST_F(ObjectFaces, NearerFacesAreCutByTheirKind) {
    struct Case {
        int32_t kind;
        std::vector<Corners> nodes;
        std::vector<int32_t> textures;  // line textures of the pieces
    } cases[] = {
        {0, {{{5, 0}, {11, 0}, {11, 8}, {5, 8}}}, {2}},
        {1, {{{5, 4}, {11, 4}, {11, 8}, {5, 8}}}, {2}},
        {2, {{{0, 0}, {5, 0}, {5, 8}, {0, 8}}, {{11, 0}, {16, 0}, {16, 8}, {11, 8}}}, {2, 4}},
        {3, {{{0, 0}, {5, 0}, {5, 8}, {0, 8}}, {{11, 4}, {16, 4}, {16, 8}, {11, 8}}}, {2, 4}},
        {4, {{{0, 4}, {5, 4}, {5, 8}, {0, 8}}, {{11, 0}, {16, 0}, {16, 8}, {11, 8}}}, {2, 4}},
        // The second variant with texture row 1: r = 2 | 1.
        {7, {{{0, 0}, {5, 0}, {5, 8}, {0, 8}}, {{11, 0}, {16, 0}, {16, 8}, {11, 8}}}, {5, 7}},
    };
    for (const Case &c : cases) {
        ObjDraw_Reset();
        RaceView_gBuffer.used = 0;
        // Exactly 110.0 is cut.
        const ObjFace f = face(c.kind, 0x6E0000, c.kind == 7 ? 2 : 0);
        ObjDraw_Object(1, &f);
        const std::vector<RenderQuadNode *> nodes = batch(0);
        ASSERT_EQ(nodes.size(), c.nodes.size()) << c.kind;
        for (size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(shape(nodes[i]), c.nodes[i]) << c.kind << " piece " << i;
            EXPECT_EQ(nodes[i]->texture, Texture_LineRecord(c.textures[i])) << c.kind << " piece " << i;
            EXPECT_EQ(nodes[i]->shade, 0x1234u);
            for (ProjVertex *v : nodes[i]->v) {
                EXPECT_EQ(v->depthShift, 1);  // F0's
                EXPECT_EQ(v->z, 0x6E0000);
                ProjVertex check = *v;
                Proj_ScreenPoint(check);
                EXPECT_EQ(check.vertex.x, v->vertex.x);
            }
        }
    }
    // Kinds 2 to 4 keep the face's own corners where a piece reaches them.
    ObjDraw_Reset();
    const ObjFace f = face(2, 50 * kOne);
    ObjDraw_Object(1, &f);
    EXPECT_EQ(batch(0)[0]->v[0], &corners[0]);
    EXPECT_EQ(batch(0)[1]->v[2], &corners[2]);
}

TEST_F(ObjectFaces, TheLastFaceComesFirstAndTheEleventhObjectIsLeftOut) {
    ObjFace faces[2] = {face(0, 200 * kOne), face(0, 200 * kOne)};
    ProjVertex other[4];
    for (int k = 0; k < 4; ++k)
        other[k] = corners[k];
    for (int k = 0; k < 4; ++k)
        faces[1].corners[k] = &other[k];
    ObjDraw_Object(2, faces);
    const std::vector<RenderQuadNode *> nodes = batch(0);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->v[0], &other[0]);
    EXPECT_EQ(nodes[1]->v[0], &corners[0]);
    EXPECT_EQ(ObjDraw_Batch(0).tail->next, nullptr);
    for (int i = 1; i < 11; ++i)
        ObjDraw_Object(1, &faces[0]);
    EXPECT_EQ(ObjDraw_BatchCount(), kObjDrawBatches);
    // The flush puts the 11 nodes of the ten batches into the sort.
    Risk_Clear();
    ObjDraw_Flush();
    EXPECT_EQ(ObjDraw_BatchCount(), 0);
    int32_t sorted = 0;
    for (RenderNode *n = Risk_Collect().head; n; n = n->next)
        ++sorted;
    EXPECT_EQ(sorted, 11);
}

TEST_F(ObjectFaces, AFullBufferStopsTheObject) {
    const ObjFace f = face(2, 50 * kOne);
    RaceView_gBuffer.used = (RaceView_gBuffer.limit + 8) & ~7;
    ObjDraw_Object(1, &f);
    EXPECT_EQ(ObjDraw_BatchCount(), 0);
    // Room for the four new points and one node: the first piece is kept,
    // the rest of the object dropped.
    const int32_t room = 4 * int32_t(sizeof(ProjVertex)) + int32_t(sizeof(RenderQuadNode));
    RaceView_gBuffer.used = (RaceView_gBuffer.limit - room) & ~7;  // nodes stay 8-byte aligned
    const ObjFace two[2] = {face(0, 50 * kOne), face(2, 50 * kOne)};
    ObjDraw_Object(2, two);
    ASSERT_EQ(ObjDraw_BatchCount(), 1);
    const std::vector<RenderQuadNode *> nodes = batch(0);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(shape(nodes[0]), (Corners{{0, 0}, {5, 0}, {5, 8}, {0, 8}}));
}

}  // namespace
