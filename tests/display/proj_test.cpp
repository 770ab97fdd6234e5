// Projection: the reciprocal, known points of a 90-degree view, outcodes,
// and the clippers' output against the recording rasteriser.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/display.h"
#include "tools/testsupport/rastrecorder.h"

namespace {

// Fix16 holds 16 fraction bits, so this is 1.0 and kOne + 1 is the next representable value,
// 1/65536 more.
constexpr Fix16 kOne = 0x10000;

// The projection state is global, so each test starts by rebuilding the same view: 640 by 480 at
// the origin, 90 degrees wide, unmirrored. Tests may therefore change the viewport or the clip
// bounds without restoring them.
class Projection : public ::testing::Test {
protected:
    void SetUp() override {
        Proj_BuildRecipTable();
        View_SetViewport(0, 0, 640, 480, 90, 0, 0, 0);
    }
    // Sends one point through View_Project with an identity rotation and no translation, so the
    // arguments are camera coordinates already and the result depends only on the viewport state.
    static ProjVertex project(Fix16 x, Fix16 y, Fix16 z) {
        const Mat3 identity = {{{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}}};
        const Vec3 v = {x, y, z};
        ProjVertex out{};
        View_Project(identity, {0, 0, 0}, 1, &v, &out);
        return out;
    }
};

TEST_F(Projection, TheReciprocalReachesFullFloatPrecision) {
    // Both inputs are powers of two, whose reciprocals a float holds exactly, so equality is
    // demanded here; the values below are only held to a tolerance.
    EXPECT_EQ(Proj_Reciprocal(131072.0f), 1.0f / 131072.0f);
    EXPECT_EQ(Proj_Reciprocal(1.0f), 1.0f);
    for (float z : {3.0f, 7.0f, 255.0f, 65537.0f, 1.0e6f, 123456789.0f, 2147483520.0f, -5.0f, -131073.0f}) {
        const float r = Proj_Reciprocal(z);
        // r * z is 1 plus the relative error, which makes one bound fit every magnitude and both
        // signs. 2.5e-7 is about two float epsilons of 1.19e-7.
        EXPECT_NEAR(r * z, 1.0f, 2.5e-7f) << z;
    }
}

TEST_F(Projection, KnownPointsOfANinetyDegreeView) {
    // The field of 90 degrees has half-angles 45 and 36: 320 pixels per unit
    // of x/z, 240 / tan 36 degrees per unit of y/z.
    EXPECT_NEAR(Proj_gState.scaleX, 320.0f, 1e-3f);
    // The sign is negative because camera y grows upwards and screen y downwards.
    EXPECT_NEAR(Proj_gState.scaleY, -330.3314f, 1e-3f);
    const ProjVertex centre = project(0, 0, 2 * kOne);
    EXPECT_EQ(centre.vertex.x, 320.0f);
    EXPECT_EQ(centre.vertex.y, 240.0f);
    EXPECT_EQ(centre.vertex.oow, 0.5f);
    EXPECT_EQ(centre.vertex.outcode, 0);
    EXPECT_EQ(centre.behind, 0);
    EXPECT_EQ(centre.z, 2 * kOne);
    // x is 320 + 320 * 1/2 = 480 and y is 240 - 330.3314 * 1/2 = 74.8343.
    const ProjVertex right = project(kOne, kOne, 2 * kOne);
    EXPECT_NEAR(right.vertex.x, 480.0f, 1e-3f);
    EXPECT_NEAR(right.vertex.y, 74.8343f, 1e-3f);

    struct Case {
        Fix16 x, y, z;
        uint8_t outcode;
    };
    // At z 2 an x of -3 lands at 320 - 480 = -160, left of the screen. The points beyond the near
    // limit expect kOutNear alone, even (-5, 9, -0.5): no side bits are reported for them.
    const Case cases[] = {
        {-3 * kOne, 0, 2 * kOne, kOutLeft},
        {3 * kOne, 0, 2 * kOne, kOutRight},
        {0, 3 * kOne, 2 * kOne, kOutTop},
        {0, -3 * kOne, 2 * kOne, kOutBottom},
        {-3 * kOne, 3 * kOne, 2 * kOne, kOutLeft | kOutTop},
        {0, 0, kOne, kOutNear},  // 1/w exactly at the near limit
        {0, 0, kOne + 1, 0},
        {0, 0, 0, kOutNear},  // z 0 is taken as 1/65536
        {0, 0, -2 * kOne, kOutNear},  // behind the eye
        {-5 * kOne, 9 * kOne, -kOne / 2, kOutNear},
    };
    for (const Case &c : cases) {
        const ProjVertex p = project(c.x, c.y, c.z);
        EXPECT_EQ(p.vertex.outcode, c.outcode) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(p.behind, c.outcode & kOutNear);
    }
    // The sign of 1/w survives for points behind the eye; the near-plane test further down submits
    // such a vertex with a negative oow.
    EXPECT_EQ(project(0, 0, -2 * kOne).vertex.oow, -0.5f);
}

TEST_F(Projection, PackedVerticesAreInUnitsOf256th) {
    const Mat3 identity = {{{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}}};
    // x is 256 / 256 = 1.0. z is 384 / 256 = 1.5, and the translation of 0.5 makes it 2.0, so the
    // point lands at 320 + 320 / 2 = 480.
    const PackedVertex v = {256, 0, 384};
    ProjVertex out{};
    View_ProjectPacked(identity, {0, 0, kOne / 2}, 1, &v, &out);
    EXPECT_EQ(out.x, kOne);
    EXPECT_EQ(out.z, 2 * kOne);
    EXPECT_NEAR(out.vertex.x, 480.0f, 1e-3f);
}

TEST_F(Projection, TheMirrorAndTheWiderFieldChangeTheScales) {
    // The last argument mirrors the view. Negating the horizontal scale puts x = 1 at z = 2 on the
    // other side of the centre, 320 - 160 = 160.
    View_SetViewport(0, 0, 640, 480, 90, 0, 0, 1);
    EXPECT_NEAR(Proj_gState.scaleX, -320.0f, 1e-3f);
    EXPECT_NEAR(project(kOne, 0, 2 * kOne).vertex.x, 160.0f, 1e-3f);
    View_SetViewport(0, 0, 640, 480, 120, 0, 0, 0);
    EXPECT_NEAR(Proj_gState.scaleX, 184.7521f, 1e-3f);  // 320 / tan 60 degrees
    EXPECT_NEAR(Proj_gState.scaleY, -216.0970f, 1e-3f);  // 240 / tan 48 degrees
    // Here half the width, 100 / 2 = 50, serves both scales, although half the height is 25. The
    // centre is the rectangle's middle: 10 + 50 and 20 + 25.
    Proj_SetProjection(10, 20, 0, 0, 100, 50, 0);
    EXPECT_EQ(Proj_gState.scaleX, 50.0f);
    EXPECT_EQ(Proj_gState.scaleY, -50.0f);
    EXPECT_EQ(Proj_gState.centreX, 60.0f);
    EXPECT_EQ(Proj_gState.centreY, 45.0f);
}

TEST_F(Projection, DepthValuesOfParticles) {
    float depth = 0, oow = 0;
    Proj_DepthValues(2 * kOne, &depth, &oow);
    EXPECT_EQ(oow, 0.5f);
    EXPECT_EQ(depth, 1.0f / 499.0f);
    // Depth 0 has to give a large finite value, not a division by zero. View_Project treats z 0
    // differently, as 1/65536.
    Proj_DepthValues(0, &depth, &oow);
    EXPECT_FLOAT_EQ(oow, 1e8f);
}

// ---- clippers ----

class Clipping : public Projection {
protected:
    void SetUp() override {
        Projection::SetUp();
        rec.clear();
    }
    // Builds a vertex in screen space, bypassing the projection. The outcode is computed from the
    // finished position because the clippers take it from the vertex. The texture coordinates run
    // from 0 to 1 across the screen, so their value at a cut is easy to predict.
    static Hw3dVertex at(float x, float y, uint8_t blue = 0, float oow = 0.5f) {
        Hw3dVertex v = {x, y, 0.0f, oow, blue, blue, blue, 200, 0, x / 640.0f, y / 480.0f};
        v.outcode = Proj_Outcode(x, y, oow);
        return v;
    }
    // The triangles drawn as (x, y) triples.
    std::vector<std::vector<float>> drawn() {
        std::vector<std::vector<float>> out;
        // The recorded vertices carry the rasteriser's snap bias; taking it off gives back the
        // submitted coordinates, which can then be compared exactly.
        for (const auto &t : rec.triangles()) {
            std::vector<float> xy;
            for (const RastVertex &v : t) {
                xy.push_back(v.x - kRastSnapBias);
                xy.push_back(v.y - kRastSnapBias);
            }
            out.push_back(xy);
        }
        return out;
    }
    testsupport::RastRecorder rec;
};

using Triangles = std::vector<std::vector<float>>;

TEST_F(Clipping, InsideIsDrawnWholeAndBeyondOnePlaneIsDropped) {
    const Hw3dVertex a = at(10, 10), b = at(100, 10), c = at(10, 100);
    Clip_SubmitTriangle(&a, &b, &c);
    EXPECT_EQ(drawn(), (Triangles{{10, 10, 100, 10, 10, 100}}));
    rec.clear();
    // All three points have x below 0 and so share the left outcode bit, which is enough to drop
    // the triangle, and the quad made from the same points, without cutting an edge.
    const Hw3dVertex l0 = at(-10, 10), l1 = at(-100, 300), l2 = at(-1, 479);
    Clip_SubmitTriangle(&l0, &l1, &l2);
    Clip_SubmitQuadShaded(&l0, &l1, &l2, &l0);
    // Outside the corner without sharing a plane: clipped to nothing.
    const Hw3dVertex k0 = at(-10, 5), k1 = at(5, -10), k2 = at(-10, -10);
    // The outcodes are left, top and both, with no bit common to all three, so the early rejection
    // cannot apply. The edge k0-k1 meets x = 0 at y = -5, still above the screen, and nothing
    // remains.
    Clip_SubmitTriangle(&k0, &k1, &k2);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Clipping, AClippedTriangleIsDrawnAsAFanFromItsFirstVertex) {
    // Edge a-b reaches x = 640 after 0.4 of its length, where blue is 40. Edge b-c reaches it
    // after 0.6, at y = 160 with blue 100 + 0.6 * 100 = 160.
    const Hw3dVertex a = at(600, 100, 0), b = at(700, 100, 100), c = at(600, 200, 200);
    Clip_SubmitTriangle(&a, &b, &c);
    // Output polygon a, (640, 100), (640, 160), c: the fan runs from the
    // last pair down to the first.
    EXPECT_EQ(drawn(), (Triangles{{600, 100, 640, 160, 600, 200}, {600, 100, 640, 100, 640, 160}}));
    const auto t = rec.triangles();
    ASSERT_EQ(t.size(), 2u);
    // The textured clipper carries the blue byte as a grey level and the
    // first vertex's alpha; texture coordinates stay on the surface.
    EXPECT_EQ(t[1][1].b, 40.0f);
    EXPECT_EQ(t[1][1].r, 40.0f);
    EXPECT_EQ(t[0][1].g, 160.0f);
    EXPECT_EQ(t[0][1].a, 200.0f);
    EXPECT_NEAR(t[1][1].tmu[0].sow, 1.0f * 0.5f * 255.0f, 1e-3f);
}

TEST_F(Clipping, AQuadIsClippedHalfByHalf) {
    // The first half lies inside; the second crosses the right edge.
    const Hw3dVertex a = at(500, 100), b = at(600, 100), c = at(600, 200), d = at(700, 300);
    // The halves are a, b, c and a, c, d. Cutting the corner d off the second leaves four points,
    // a fan of two triangles, so three are drawn in all.
    Clip_SubmitQuad(&a, &b, &c, &d);
    const Triangles t = drawn();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], (std::vector<float>{500, 100, 600, 100, 600, 200}));
    for (size_t i = 1; i < t.size(); ++i)
        for (size_t k = 0; k < 6; k += 2)
            EXPECT_LE(t[i][k], 640.0f);
    rec.clear();
    const Hw3dVertex e = at(10, 10), f = at(20, 10), g = at(20, 20), h = at(10, 20);
    Clip_SubmitQuad(&e, &f, &g, &h);
    EXPECT_EQ(drawn(), (Triangles{{10, 10, 20, 10, 20, 20}, {10, 10, 20, 20, 10, 20}}));
}

TEST_F(Clipping, TheNearPlaneMeetsAPointBehindTheEyeWhereTheEdgeReallyCrossesIt) {
    // Scale 320 exactly; camera points a (1, 0, 2) in front, b (1, 0, -2)
    // behind: the edge crosses z = 1 at (1, 0, 1), screen x 640.
    Proj_SetProjection(0, 0, 0, 0, 640, 480, 0);
    // The right bound is moved out to 1000 so that the crossing at x = 640 is produced by the near
    // plane and not by the right edge. The last argument is the largest 1/w let through.
    Proj_SetClipBounds(0, 0, 1000, 480, 1.0f);
    // b projects to 320 + 320 * 1/-2 = 160, mirrored through the centre. 1/w is linear along the
    // projected line, so it equals 1 at t = (1 - 0.5) / (-0.5 - 0.5) = -0.5, outside the segment:
    // x = 480 - 0.5 * (160 - 480) = 640.
    const Hw3dVertex a = at(480, 240, 0, 0.5f), b = at(160, 240, 0, -0.5f), c = at(480, 300, 0, 0.5f);
    ASSERT_EQ(b.outcode, kOutNear);
    Clip_SubmitTriangle(&a, &b, &c);
    bool sawCrossing = false;
    for (const auto &t : rec.triangles())
        for (const RastVertex &v : t) {
            EXPECT_GT(v.oow, 0.0f);
            EXPECT_LE(v.oow, 1.0f);
            if (v.oow == 1.0f && v.y - kRastSnapBias == 240.0f) {
                EXPECT_EQ(v.x - kRastSnapBias, 640.0f);
                sawCrossing = true;
            }
        }
    // Without this flag the test would pass if the crossing vertex were never drawn.
    EXPECT_TRUE(sawCrossing);
}

TEST_F(Clipping, TheShadedClipperInterpolatesEveryColourByte) {
    Hw3dVertex a = at(-100, 100), b = at(100, 100), c = at(100, 200), d = at(-100, 200);
    // Edge a-b crosses x = 0 at its midpoint. Each channel has a different pair of ends, so a
    // swapped or skipped channel would show: red 50, green 150, blue 100, alpha 127.5.
    a.red = 0;
    a.green = 100;
    a.blue = 200;
    a.alpha = 0;
    b.red = 100;
    b.green = 200;
    b.blue = 0;
    b.alpha = 255;
    Clip_SubmitQuadShaded(&a, &b, &c, &d);
    const auto t = rec.triangles();
    ASSERT_FALSE(t.empty());
    bool sawCrossing = false;
    for (const auto &tri : t)
        for (const RastVertex &v : tri)
            if (v.x - kRastSnapBias == 0.0f && v.y - kRastSnapBias == 100.0f) {
                EXPECT_EQ(v.r, 50.0f);
                EXPECT_EQ(v.g, 150.0f);
                EXPECT_EQ(v.b, 100.0f);
                EXPECT_EQ(v.a, 127.0f);  // 127.5 truncated
                sawCrossing = true;
            }
    EXPECT_TRUE(sawCrossing);
}

}  // namespace
