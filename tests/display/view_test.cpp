// View set-ups, the light word, vertex lighting and the car part drawer.
#include <array>

#include "displayfixture.h"

namespace {

// Fills small records by hand, calls the view functions and reads back the global state they
// leave: the projection, the grey and shade word, lit vertices and the nodes in a render bucket.
// One variable answers the camera mode query, so a test picks a camera by assigning it. The light
// word and car lighting are globals too, and are set before vertices are lit or a part is drawn.
constexpr Fix16 kOne = 0x10000;
const Mat3 kIdentity = {{{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}}};

int32_t cameraMode = kCameraModeNone;
int32_t fakeMode(int32_t) { return cameraMode; }

class Views : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        // The variable outlives a test, so a mode such as 5 left by one test would otherwise reach
        // the next.
        cameraMode = kCameraModeNone;
        RaceView_gBuilders.effectiveMode = fakeMode;
    }
    static RaceViewRec viewOf(int32_t kind, int32_t player, int32_t offsetX = 0, int32_t offsetY = 0) {
        RaceViewRec v{};
        v.kind = kind;
        v.player = player;
        v.offsetX = offsetX;
        v.offsetY = offsetY;
        return v;
    }
    static std::array<float, 6> state() {
        const ProjectionState &p = Proj_gState;
        return {p.centreX, p.centreY, p.left, p.top, p.right, p.bottom};
    }
};

using Six = std::array<float, 6>;

TEST_F(Views, TheViewSetUpsPlaceCentreAndClipBounds) {
    View_SetupViewport90(viewOf(kViewMain, 0));
    EXPECT_EQ(state(), (Six{320, 240, 0, 0, 640, 480}));
    View_SetupViewport90(viewOf(kViewMirror, 0, 10, 5));
    // The mirror is 150 by 70 with its centre in the middle: 496 + 75 = 571 and 45 + 35 = 80.
    EXPECT_EQ(state(), (Six{571, 80, 496, 45, 646, 115}));
    EXPECT_LT(Proj_gState.scaleX, 0.0f);
    // The cockpit camera raises the picture by an twelfth of its height.
    cameraMode = 0;
    View_SetupViewport90(viewOf(kViewMain, 0));
    EXPECT_EQ(state(), (Six{320, 200, 0, -40, 640, 440}));
    // The wider field knows neither the mirror nor the cockpit.
    View_SetupViewport120(viewOf(kViewMirror, 0));
    EXPECT_EQ(state(), (Six{320, 240, 0, 0, 640, 480}));
    EXPECT_GT(Proj_gState.scaleX, 0.0f);
    // The trackside camera keeps the projection it set itself.
    cameraMode = 5;
    Proj_gState.centreX = 1234.0f;
    View_SetupViewport90(viewOf(kViewMain, 0));
    EXPECT_EQ(Proj_gState.centreX, 1234.0f);
}

TEST_F(Views, ASplitScreenViewShowsTheMiddleOfAFullHeightPicture) {
    GameSetup_gData.commMode = 1;
    Render_SetupFrame();
    Render_ApplyScreenShift();
    View_SetupViewport90(viewOf(kViewMain, 1));
    // The centre is the middle of the player's own 240 lines, 240 + 120 = 360 here and 120 for
    // player 0, while the bounds run 480 lines down from the top of that half.
    EXPECT_EQ(state(), (Six{320, 360, 0, 240, 640, 720}));
    View_SetupViewport90(viewOf(kViewMain, 0));
    EXPECT_EQ(state(), (Six{320, 120, 0, 0, 640, 480}));
}

TEST_F(Views, TheLightWordAveragesItsFourLevels) {
    struct Case {
        uint32_t word;
        int32_t grey;
        uint32_t shade;
    };
    // Four 3-bit levels start at bits 4, 7, 10 and 13; the low four bits pass through. Grey is 50
    // plus 24 for each step of the average, rounded down: levels 1, 2, 3, 4 give 10 / 4 = 2 and so
    // 50 + 48 = 98. Multiplying by 0x2490, which has just those four start bits set, writes the
    // average into each field.
    const Case cases[] = {
        {0x0000, 50, 0x0000},
        {0xFFF5, 218, 0x5 | 7 * 0x2490},
        {(1u << 4) | (2u << 7) | (3u << 10) | (4u << 13) | 0xA, 98, 0xA | 2 * 0x2490},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(View_SetLightWord(c.word), c.grey) << std::hex << c.word;
        EXPECT_EQ(View_gGrey, c.grey);
        EXPECT_EQ(View_gShadeWord, c.shade) << std::hex << c.word;
    }
}

TEST_F(Views, VertexLightingFromTheNormals) {
    View_SetLightWord(0);  // grey 50
    View_SetCarLighting(1, 0x80000000);  // shine alpha 128
    const Vec3 normals[] = {{0, 0, 0}, {0, kOne, 0}, {0, 0, kOne}, {0, -kOne, 0}};
    const PackedVertex vertices[4] = {};
    ProjVertex out[4] = {};
    // Grey follows the normal's height y as 50 * (1 + y) / 2: 50 pointing up, 25 level, 0 pointing
    // down. A zero normal keeps the full grey, with s and t at 0.
    View_LightVertices(kIdentity, {kOne, 0, 0}, 4, normals, vertices, out, 0);
    struct Expect {
        uint8_t grey;
        float s, t;
    };
    // Alpha min(128, (50 + 128) / 2) = 89 everywhere; s from the eye
    // direction (1, 0, 0) as the table normalisation gives it, and the
    // normal's x 0 (a quarter turn).
    Vec3 eye = {kOne, 0, 0};
    // The expected s goes through the same fixed-point steps, so their rounding is in it too; an
    // arc cosine of exactly 0 would give 256 / 128 = 2.
    Fix_Normalize(eye);
    Fix_ClampUnit(eye);
    const float s = static_cast<float>(fixacos(eye.x) + 256) / 128.0f;
    const Expect expect[] = {{50, 0.0f, 0.0f}, {50, s, 1.0f}, {25, s, 0.0f}, {0, s, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        const Hw3dVertex &v = out[i].vertex;
        EXPECT_EQ(v.alpha, 89) << i;
        EXPECT_EQ(v.red, expect[i].grey) << i;
        EXPECT_EQ(v.green, expect[i].grey) << i;
        EXPECT_EQ(v.blue, expect[i].grey) << i;
        EXPECT_EQ(v.s, expect[i].s) << i;
        EXPECT_EQ(v.t, expect[i].t) << i;
    }
    // The second lighting kind takes the normal's height itself as t.
    const Vec3 half = {0, kOne / 4, 0};
    View_LightVertices(kIdentity, {kOne, 0, 0}, 1, &half, vertices, out, 1);
    EXPECT_EQ(out[0].vertex.t, 0.25f);
    View_LightVertices(kIdentity, {kOne, 0, 0}, 1, &half, vertices, out, 0);
    EXPECT_EQ(out[0].vertex.t, 0.0f);
}

// A part of four vertices in front of the eye: a reversed two-sided quad, a
// triangle, and a triangle naming a vertex the part does not have.
struct PartFixture {
    // Packed coordinates count 256 to the unit: x 256 is 1.0 and z 1024 is depth 4.0.
    PackedVertex vertices[4] = {{-256, -256, 1024}, {256, -256, 1024}, {256, 256, 1024}, {-256, 256, 1024}};
    Vec3 normals[4] = {{0, kOne, 0}, {0, kOne, 0}, {0, kOne, 0}, {0, kOne, 0}};
    // The two numbers after the flags are added to the caller's texture base: with base 10 the
    // quad uses record 10 + 1 + 4 = 15, the first triangle 10 + 0 + 2 = 12.
    CarGeoPoly polys[3] = {
        {kCarPolyQuad | kCarPolyReversed | kCarPolyTwoSided, 1, 4, {0, 1, 2, 3}, {}},
        {kCarPolyTriangle, 0, 2, {3, 1, 0, 0}, {}},
        {kCarPolyTriangle, 0, 2, {0, 1, 9, 0}, {}},
    };
    CarGeoPart part{};
    // The part points into this object's own arrays, so the fixture has to outlive its use, and a
    // copy would still point at the original.
    PartFixture() {
        part.vertexCount = 4;
        part.polyCount = 3;
        part.vertices = vertices;
        part.polys = polys;
        part.normals = normals;
        part.light = 1;
    }
};

TextureRecord carRecords[16];
TextureRecord shadowRecord;
const TextureRecord *carRecord(int32_t i) { return i >= 0 && i < 16 ? &carRecords[i] : nullptr; }
const TextureRecord *shadow() { return &shadowRecord; }

TEST_F(Views, APartBecomesABucketOfNodes) {
    static const ShapeHeader shape{};
    for (TextureRecord &r : carRecords)
        r = {&shape, {0, 1, 2, 3}, nullptr, 0};
    carRecords[10 + 2].shape = nullptr;  // no shape: the shadow record stands in
    RaceView_gBuilders.carTexture = carRecord;
    RaceView_gBuilders.shadowTexture = shadow;
    View_SetLightWord(0xFFF0);
    View_SetCarLighting(0, 0);
    PartFixture f;
    RenderList bucket = {};
    View_DrawPart(f.part, kIdentity, kIdentity, {0, 0, 0}, {0, 0, 0}, bucket, 10);
    // Three polygons give two nodes, as the one naming vertex 9 is dropped. The assertion also
    // guards the casts below, since the op tells which node type is there.
    ASSERT_EQ(opsOf(bucket), (std::vector<int32_t>{8, 12}));
    auto &quad = *reinterpret_cast<RenderQuadNode *>(bucket.head);
    auto &tri = *reinterpret_cast<RenderTriangleNode *>(bucket.tail);
    EXPECT_EQ(bucket.tail->next, nullptr);
    // Reversal keeps the first corner (0, 3, 2, 1), so this is vertex 0 and pointer differences
    // from it are vertex indexes.
    ProjVertex *base = quad.v[0];
    EXPECT_EQ(quad.v[1] - base, 3);
    EXPECT_EQ(quad.v[2] - base, 2);
    EXPECT_EQ(quad.v[3] - base, 1);
    EXPECT_EQ(quad.cull, kRenderTwoSided);
    EXPECT_EQ(quad.texture, &carRecords[10 + 4 + 1]);
    EXPECT_EQ(quad.shade, 7u * 0x2490);
    EXPECT_EQ(tri.v[0] - base, 3);
    EXPECT_EQ(tri.v[2] - base, 0);
    EXPECT_EQ(tri.cull, kRenderCullBack);
    EXPECT_EQ(tri.texture, &shadowRecord);
    EXPECT_NEAR(base[1].vertex.x, 320.0f + 320.0f / 4, 1e-2f);  // x 1.0 at depth 4.0

    // Lit: the shine operations, with the lighting's colour in the vertices.
    View_SetCarLighting(1, 0x80000000);
    View_DrawPart(f.part, kIdentity, kIdentity, {0, 0, 0}, {0, 0, 0}, bucket, 10);
    ASSERT_EQ(opsOf(bucket), (std::vector<int32_t>{32, 31}));
    EXPECT_EQ(reinterpret_cast<RenderQuadNode *>(bucket.head)->v[0]->vertex.red, 218);
    View_SetCarLighting(0, 0);
}

TEST_F(Views, APartThatDoesNotFitLeavesAnEmptyBucket) {
    void *p = nullptr;
    RaceView_AllocNode(&p, RaceView_gBuffer.limit - 100);
    PartFixture f;
    // The head starts as a non-null pointer that is no node, so the null found afterwards was
    // written by the draw.
    RenderList bucket = {reinterpret_cast<RenderNode *>(&f), nullptr};
    View_DrawPart(f.part, kIdentity, kIdentity, {0, 0, 0}, {0, 0, 0}, bucket, 0);
    EXPECT_EQ(bucket.head, nullptr);
    EXPECT_LE(RaceView_gBuffer.used, RaceView_gBuffer.size);
}

}  // namespace
