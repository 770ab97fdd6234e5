// The sky: horizon files real and damaged, the gradient, the ring and its
// strips, the three passes of the sky list as exact node sequences, the
// cloud dome, the covered and black skies, the clear colour and its cycling.
#include <bit>
#include <cmath>
#include <fstream>

#include "displayfixture.h"
#include "frontend/frontend.h"
#include "shapefixture.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/installwin.h"
#include "tools/writers/skywriter.h"
#include "tools/writers/texturewriter.h"

namespace {

// Builds skies from a known horizon record and compares the resulting render lists node by node
// with positions the tests project themselves. Sky::SetUp() installs the texture slots, then the
// record from testFile(), then an eye looking along +z; a test changes one of these and calls
// draw(), which returns the list. The numbers in screen(), at() and expectedOps() hold for that
// record and that eye. gCar and gSlice feed Fx_gSources, whose lambdas read them at each call.
FxCarFields gCar = {-1, 0, 0};
int32_t gSlice = -1;

// An installation text whose track folder (line 7) is the folder.
void setTrackFolder(const std::string &folder) {
    std::vector<std::string> lines(8, "-");
    lines[7] = folder;
    const std::string text = writers::installWinText(lines);
    InstallText_Parse(text.data(), static_cast<int32_t>(text.size()));
}

// Given by its bits, so no decimal rounding comes in: about 0.00999985, a hundredth of the near
// depth 0.9999847.
const float kFarSkyDepth = std::bit_cast<float>(0x3C23D666u);

// A ring of radius and depth 1000 from the eye's height up to 1024, the
// gradient from a quarter of it, the silhouettes from half to three quarters.
HorizonFile testFile() {
    HorizonFile f = Hrzsku_DefaultFile();
    f.noSky = 0;
    f.mirrorStrips = 0;
    f.ringRadius = 1000;
    f.ringAngle = 0;
    f.ringDepth = 1000;
    f.ringBase = 0;
    // 65536 / ringHeight = 64 is the factor that turns a height on the ring into a 16.16 fraction:
    // 256 becomes 16384, a quarter of 65536.
    f.ringHeight = 1024;  // q = 64
    f.gradientFraction = 256;
    f.stripTopFraction = 768;
    f.stripBaseFraction = 512;
    // Five RGB triples that the copy spreads over band1 and the four fields behind it: two band
    // colours, the sky colour 40, 80, 200, the gradient's start (black) and its end.
    const int32_t colours[15] = {30, 60, 30, 10, 20, 10, 40, 80, 200, 0, 0, 0, 80, 160, 240};
    std::memcpy(f.band1, colours, sizeof colours);
    return f;
}

class Sky : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        Fx_gSources = {[](int32_t) { return gCar; }, [](int32_t) { return gCar; }, [] { return gSlice; }};
        gCar = {-1, 0, 0};
        gSlice = -1;
        Hrzsku_gRingOff = 0;
        Hrzsku_LoadSky();  // no sky file here: no clouds
        for (int32_t i = 0; i < kHorizonStripSlots; ++i) {
            headers[i] = ShapeHeader{};
            // The first four slots are twice as tall as the rest, so their silhouettes reach the
            // full strip top, 768, and the others stop halfway, at 640.
            headers[i].height = static_cast<uint16_t>(i < 4 ? 32 : 16);
            slots[i] = {&headers[i], {0, 1, 2, 3}, &texture, 1};
        }
        Hrzsku_SetTextures(slots);
        use(testFile());
        resetViewAlongZ();
        rec.clear();
    }
    void TearDown() override {
        Horizon_Free();
        Fx_gSources = Fx_DefaultSources();
        // Tests point this at a local vector, so the pointer must not be carried into the next
        // test.
        BWorld_gSlices = nullptr;
        BWorld_gSliceCount = 0;
        RaceDisplay::TearDown();
    }
    void use(const HorizonFile &f) {
        Hrzsku_SetFile(f);
        Horizon_Init();
    }
    RenderList draw(int32_t kind) {
        // Rewinds the render buffer, so the nodes of one draw() may be overwritten by the next;
        // read or copy them before drawing again.
        RaceView_gBuffer.used = 0;
        RaceView_gView.kind = kind;
        return Horizon_Draw(&RaceView_gView);
    }
    static std::vector<RenderNode *> nodesOf(RenderList list) {
        std::vector<RenderNode *> nodes;
        for (RenderNode *n = list.head; n; n = n->next)
            nodes.push_back(n);
        return nodes;
    }
    // Where a camera-space point of the ring lands on the screen.
    static std::array<int32_t, 2> screen(const Vec3 &p) {
        ProjVertex v{};
        v.x = p.x;
        v.y = p.y;
        // Depth 1000 is the ringDepth of testFile() and replaces p.z: ring points beside the eye,
        // such as point 4 with z 0, are drawn at that one depth too.
        v.z = 1000;
        Proj_ScreenPoint(v);
        return {static_cast<int32_t>(std::lround(v.vertex.x)), static_cast<int32_t>(std::lround(v.vertex.y))};
    }
    // Point k of the ring raised to a height. With ringBase 0 and ringHeight 1024 the fraction in
    // 1024ths is the height itself, so 256 is a quarter of the way up.
    static Vec3 at(int32_t k, int32_t fraction1024) {
        const Vec3 b = Hrzsku_RingBottom()[k];
        return {b.x, fraction1024, b.z};
    }
    static std::array<int32_t, 2> xy(const int32_t (&p)[2]) { return {p[0], p[1]}; }
    Hw3dTexture texture{};  // never drawn here
    ShapeHeader headers[kHorizonStripSlots];
    TextureRecord slots[kHorizonStripSlots];
};

// The order the passes must keep: gradient quads, cloud cells, band quads, silhouettes, between
// two state nodes. For 8 strips without clouds that is 26 nodes: gradient at 1 to 8, band at 9 to
// 16, silhouettes at 17 to 24. The tests index their nodes by these positions.
std::vector<int32_t> expectedOps(int32_t strips, int32_t cloudCells) {
    std::vector<int32_t> ops = {27};
    ops.insert(ops.end(), size_t(strips), 7);
    ops.insert(ops.end(), size_t(cloudCells), 11);
    ops.insert(ops.end(), size_t(strips), 7);
    ops.insert(ops.end(), size_t(strips), 3);
    ops.push_back(27);
    return ops;
}

TEST_F(Sky, TheDemoHorizonTextGivesItsFields) {
    for (int track : {0, 1}) {
        const writers::HorizonFields fields = writers::demoHorizon(track);
        const std::string text = writers::horizonText(fields);
        HorizonFile f;
        ASSERT_EQ(Hrzsku_ParseText(text.data(), static_cast<int32_t>(text.size()), &f), 1);
        EXPECT_EQ(0, std::memcmp(&f, fields.data(), sizeof f)) << track;
    }
}

TEST_F(Sky, DamagedTextGivesTheDefaultSky) {
    std::string full;
    for (int i = 1; i <= 27; ++i)
        full += std::to_string(i == 9 ? 100 : i) + " ";
    const HorizonFile fallback = Hrzsku_DefaultFile();
    const std::string cases[] = {
        "",
        full.substr(0, full.rfind("27")),  // 26 numbers
        full.substr(0, full.rfind("27")) + "/27",  // the last one inside an open comment
        "1 2 3 4 5 6 7 8 0 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27",  // ring height 0
        "1 2 3 4 5 6 7 8 65537 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27",
    };
    for (const std::string &text : cases) {
        // Left uninitialised: the comparison holds only if a failed parse writes the whole default
        // record into f.
        HorizonFile f;
        EXPECT_EQ(Hrzsku_ParseText(text.data(), static_cast<int32_t>(text.size()), &f), 0) << text;
        EXPECT_EQ(0, std::memcmp(&f, &fallback, sizeof f)) << text;
    }
    HorizonFile f;
    EXPECT_EQ(Hrzsku_ParseText(nullptr, 0, &f), 0);
    // The reader stops at the end it is given, not at a terminator.
    const std::string longer = full + "99";
    ASSERT_EQ(Hrzsku_ParseText(longer.data(), static_cast<int32_t>(full.size()), &f), 1);
    EXPECT_EQ(f.gradientEnd[2], 27);
    EXPECT_EQ(f.ringHeight, 100);
}

TEST_F(Sky, TheGradientRunsAroundTheRingAndBack) {
    const HorizonSky &s = Hrzsku_gSky;
    const uint8_t entry1[3] = {10, 20, 30}, entry7[3] = {70, 140, 210};
    // The gradient rises from black in eighths of the end colour 80, 160, 240, so entry 1 is 10,
    // 20, 30 and entry 7 is 70, 140, 210. Entry 8 starts the way back, where entry k equals entry
    // 15 - k, and entry 16 repeats entry 0 so that the ring closes without a colour step.
    EXPECT_EQ(0, std::memcmp(s.gradient[1], entry1, 3));
    EXPECT_EQ(0, std::memcmp(s.gradient[14], entry1, 3));
    EXPECT_EQ(0, std::memcmp(s.gradient[7], entry7, 3));
    EXPECT_EQ(0, std::memcmp(s.gradient[8], entry7, 3));
    EXPECT_EQ(0, std::memcmp(s.gradient[16], s.gradient[0], 3));
    // The derived values: fractions of the ring height, the clear colour
    // from the sky colour, opaque.
    EXPECT_EQ(s.gradientFraction, 256 * 64);
    EXPECT_EQ(s.stripTopFraction, 768 * 64);
    // Byte order is blue, green, red, alpha, so the sky colour 40, 80, 200 appears reversed.
    const uint8_t clear[4] = {200, 80, 40, 255};
    EXPECT_EQ(0, std::memcmp(s.clear, clear, 4));
    HorizonFile f = testFile();
    f.ringAngle = 90;
    Hrzsku_SetFile(f);
    // A full turn is 65536 angle units, so 90 degrees is 16384.
    EXPECT_EQ(Hrzsku_gSky.ringAngle, 16384);
}

TEST_F(Sky, TheRingClosesAfterSixteenStripsAndStripsTakeTheirSlots) {
    const Vec3 *b = Hrzsku_RingBottom(), *t = Hrzsku_RingTop();
    EXPECT_EQ(b[0].x, 0);
    EXPECT_EQ(b[0].z, 1000);
    EXPECT_EQ(b[4].x, 1000);
    EXPECT_EQ(b[8].z, -1000);
    EXPECT_EQ(b[2].x, 707);  // 1000 x sin 45 degrees, rounded
    // The points run on for a second turn, so strip 15 can use point 16 as its end without
    // wrapping the index.
    for (int32_t k = 0; k < 16; ++k) {
        EXPECT_EQ(b[k + 16].x, b[k].x);
        EXPECT_EQ(b[k + 16].z, b[k].z);
        EXPECT_EQ(t[k].y, b[k].y + 1024);
    }
    // The silhouettes of the short textures end lower: f12 + h (f11 - f12) / hmax.
    EXPECT_EQ(Hrzsku_StripFraction(0), 512 * 64 + 256 * 64);
    // Slot 5 has height 16 where the tallest has 32: 512 + 16 x 256 / 32 = 640, then scaled by 64.
    EXPECT_EQ(Hrzsku_StripFraction(5), 512 * 64 + 128 * 64);
    for (int32_t i = 0; i < kHorizonStrips; ++i) {
        EXPECT_EQ(Hrzsku_StripTexture(i), &slots[i % 8]);
        EXPECT_EQ(Hrzsku_StripMirrored(i), 0);
    }
    HorizonFile f = testFile();
    f.mirrorStrips = 1;
    use(f);
    // With mirroring the second half counts the slots backwards, strip 8 taking slot 7 and strip
    // 15 slot 0, so the same art meets at both joins.
    for (int32_t i = 8; i < kHorizonStrips; ++i) {
        EXPECT_EQ(Hrzsku_StripTexture(i), &slots[15 - i]) << i;
        EXPECT_EQ(Hrzsku_StripMirrored(i), 1);
    }
    EXPECT_EQ(Hrzsku_StripTexture(3), &slots[3]);
}

TEST_F(Sky, TheRingIsDrawnInThreePassesOverTheVisibleStrips) {
    // Ring points are 22.5 degrees apart: strip 3 still has point 3 at z 383, beyond the quarter
    // radius of 250, while strip 4 starts at z 0 and runs behind the eye.
    const std::vector<RenderNode *> nodes = nodesOf(draw(kViewMain));
    // Looking along +z, strips 0..3 and 12..15 reach a quarter radius ahead.
    ASSERT_EQ(opsOf({nodes.front(), nodes.back()}), expectedOps(8, 0));
    auto *first = reinterpret_cast<RenderStateNode *>(nodes.front());
    auto *last = reinterpret_cast<RenderStateNode *>(nodes.back());
    EXPECT_EQ(first->a, 10);
    EXPECT_EQ(first->b, 0);
    EXPECT_EQ(last->b, 2);
    const int32_t visible[8] = {0, 1, 2, 3, 12, 13, 14, 15};
    const HorizonSky &s = Hrzsku_gSky;
    for (int32_t j = 0; j < 8; ++j) {
        const int32_t i = visible[j];
        const auto &g = *reinterpret_cast<RenderShadedQuadNode *>(nodes[size_t(1 + j)]);
        EXPECT_EQ(xy(g.xy[0]), screen(at(i, 256))) << i;
        EXPECT_EQ(xy(g.xy[1]), screen(at(i, 1024)));
        EXPECT_EQ(xy(g.xy[2]), screen(at(i + 1, 1024)));
        EXPECT_EQ(xy(g.xy[3]), screen(at(i + 1, 256)));
        EXPECT_EQ(0, std::memcmp(&g.colours[0][1], s.gradient[i], 3));
        EXPECT_EQ(g.colours[1][3], 200);  // the sky colour at the top
        EXPECT_EQ(0, std::memcmp(&g.colours[3][1], s.gradient[i + 1], 3));
        EXPECT_EQ(g.colours[0][0], 255);
        EXPECT_FLOAT_EQ(g.oow, 0.9999847f);

        // The band's top edge is the gradient's foot, 256, and its own foot is the ring's bottom.
        // The top corners take the first band colour, red 30, and the bottom corners the second,
        // red 10.
        const auto &band = *reinterpret_cast<RenderShadedQuadNode *>(nodes[size_t(9 + j)]);
        EXPECT_EQ(xy(band.xy[0]), screen(at(i, 256)));
        EXPECT_EQ(xy(band.xy[1]), screen(at(i + 1, 256)));
        EXPECT_EQ(xy(band.xy[2]), screen(at(i + 1, 0)));
        EXPECT_EQ(xy(band.xy[3]), screen(at(i, 0)));
        EXPECT_EQ(band.colours[0][1], 30);
        EXPECT_EQ(band.colours[3][1], 10);
        // Track 0 draws every pass at the near sky depth.
        EXPECT_FLOAT_EQ(band.oow, 0.9999847f);

        const auto &sil = *reinterpret_cast<RenderScreenQuadNode *>(nodes[size_t(17 + j)]);
        const int32_t top = 512 + (i % 8 < 4 ? 256 : 128);
        EXPECT_EQ(xy(sil.xy[0]), screen(at(i, top)));
        EXPECT_EQ(xy(sil.xy[3]), screen(at(i, 512)));
        EXPECT_EQ(xy(sil.xy[2]), screen(at(i + 1, 512)));
        EXPECT_EQ(sil.texture, &slots[i % 8]);
        EXPECT_EQ(sil.alpha & sil.red & sil.green & sil.blue, 255);
    }
    // V overshoots the next point by 3 %, closing the gaps between strips.
    const auto &sil0 = *reinterpret_cast<RenderScreenQuadNode *>(nodes[17]);
    const Vec3 t0 = at(0, 768), t1 = at(1, 768);
    // 67502 / 65536 is 1.03. Point 1 is at x 383, so the corner goes to 383 x 67502 >> 16 = 394,
    // past the start of the next strip.
    const Vec3 v = {t0.x + static_cast<Fix16>((int64_t{t1.x} - t0.x) * 67502 >> 16), 768,
                    t0.z + static_cast<Fix16>((int64_t{t1.z} - t0.z) * 67502 >> 16)};
    EXPECT_EQ(xy(sil0.xy[1]), screen(v));
    EXPECT_GT(sil0.xy[1][0], screen(t1)[0]);
}

TEST_F(Sky, StripsWithoutArtShowNoSilhouette) {
    slots[1].texture = nullptr;
    Hrzsku_SetTextures(slots);
    Hrzsku_BuildRing();
    std::vector<int32_t> ops = expectedOps(8, 0);
    // The node before the closing 27 is a silhouette; as all eight have op 3, it doesn't matter
    // which of them is erased.
    ops.erase(ops.end() - 2);  // strips 1 and 9 share the slot; 9 is not in view
    EXPECT_EQ(opsOf(draw(kViewMain)), ops);
    Hrzsku_SetTextures(nullptr);
    Hrzsku_BuildRing();
    std::vector<int32_t> bare(ops.begin(), ops.begin() + 17);
    bare.push_back(27);
    EXPECT_EQ(opsOf(draw(kViewMain)), bare);
}

TEST_F(Sky, OtherTracksDrawBandAndSilhouettesFarAndMirroredStripsTurnRound) {
    GameSetup_gData.track = 3;
    HorizonFile f = testFile();
    f.mirrorStrips = 1;
    use(f);
    const std::vector<RenderNode *> nodes = nodesOf(draw(kViewMain));
    ASSERT_EQ(nodes.size(), expectedOps(8, 0).size());
    // Strip 12 is the fifth visible strip, so its nodes are at 1 + 4, 9 + 4 and 17 + 4. Mirrored,
    // its corner list starts at the top of point 12 and not at the foot, and the colours must
    // follow the corners: corner 3 is now the foot at point 12.
    const auto &g12 = *reinterpret_cast<RenderShadedQuadNode *>(nodes[5]);  // strip 12
    EXPECT_EQ(xy(g12.xy[0]), screen(at(12, 1024)));
    EXPECT_EQ(xy(g12.xy[1]), screen(at(13, 1024)));
    EXPECT_EQ(xy(g12.xy[2]), screen(at(13, 256)));
    EXPECT_EQ(xy(g12.xy[3]), screen(at(12, 256)));
    EXPECT_EQ(0, std::memcmp(&g12.colours[3][1], Hrzsku_gSky.gradient[12], 3));
    EXPECT_FLOAT_EQ(g12.oow, 0.9999847f);
    EXPECT_FLOAT_EQ(reinterpret_cast<RenderShadedQuadNode *>(nodes[9])->oow, kFarSkyDepth);
    // Corners 1 and 2 lie at point 12, where a plain strip has its far end, which turns the
    // texture left to right. 15 - 12 gives slot 3, one of the tall ones, hence the top at 768.
    const auto &s12 = *reinterpret_cast<RenderScreenQuadNode *>(nodes[21]);
    EXPECT_EQ(s12.texture, &slots[3]);
    EXPECT_EQ(xy(s12.xy[1]), screen(at(12, 512 + 256)));  // T
    EXPECT_EQ(xy(s12.xy[2]), screen(at(12, 512)));
    EXPECT_EQ(xy(s12.xy[3]), screen(at(13, 512)));
    EXPECT_FLOAT_EQ(s12.oow, kFarSkyDepth);
}

TEST_F(Sky, BlackCoveredAndSuppressedSkies) {
    // No sky: one black quad over the main view, and a transparent black clear.
    HorizonFile f = testFile();
    f.noSky = 1;
    use(f);
    const uint8_t clear[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(Hrzsku_gSky.clear, clear, 4));
    std::vector<RenderNode *> nodes = nodesOf(draw(kViewMain));
    ASSERT_EQ(opsOf({nodes.front(), nodes.back()}), (std::vector<int32_t>{27, 7, 27}));
    auto &black = *reinterpret_cast<RenderShadedQuadNode *>(nodes[1]);
    EXPECT_EQ(xy(black.xy[0]), (std::array<int32_t, 2>{0, 0}));
    EXPECT_EQ(xy(black.xy[2]), (std::array<int32_t, 2>{640, 480}));
    EXPECT_EQ(black.colours[2][0], 255);
    EXPECT_EQ(black.colours[2][1] | black.colours[2][2] | black.colours[2][3], 0);

    // The mirror under a covered stretch behind the car: the fog's colour
    // over the mirror inset.
    use(testFile());
    std::vector<TrackSlice> ring(20);
    // Slice 2 is the one flagged slice, eight behind the 10 in gCar. The vector must stay alive
    // until the draws are done, since the track is read through the raw pointer set below.
    ring[2].sideFlags = 0x20;
    BWorld_gSlices = ring.data();
    BWorld_gSliceCount = 20;
    gCar = {10, 0, 1};
    Fog_Setup(0);
    nodes = nodesOf(draw(kViewMirror));
    ASSERT_EQ(opsOf({nodes.front(), nodes.back()}), (std::vector<int32_t>{27, 7, 27}));
    auto &cover = *reinterpret_cast<RenderShadedQuadNode *>(nodes[1]);
    EXPECT_EQ(xy(cover.xy[0]), (std::array<int32_t, 2>{486, 40}));
    EXPECT_EQ(xy(cover.xy[2]), (std::array<int32_t, 2>{636, 110}));
    EXPECT_EQ(cover.colours[0][3], 0x04);  // 0xFF000204
    // The main view is not covered by it; with the ring toggled off it has
    // only its two depth-test nodes.
    Hrzsku_ToggleRing();
    EXPECT_EQ(opsOf(draw(kViewMain)), (std::vector<int32_t>{27, 27}));
    Hrzsku_ToggleRing();
    EXPECT_EQ(opsOf(draw(kViewMain)).size(), expectedOps(8, 0).size());
}

TEST_F(Sky, TrackFourTunnelsTurnTheSkyBlack) {
    GameSetup_gData.track = 4;
    std::vector<TrackSlice> ring(1500);
    // Each slice points along +z, so the sign of m[2][2] tells whether the eye looks along the
    // track or back. It matters near the ends: 1050 is black looking forward and not back, 1400
    // looking back and not forward.
    for (TrackSlice &s : ring)
        s.forward[2] = 127;
    BWorld_gSlices = ring.data();
    BWorld_gSliceCount = 1500;
    struct Case {
        int32_t slice;
        int32_t lookForward;
        int32_t black;
    } cases[] = {{1200, 1, 1}, {1050, 1, 1}, {1050, -1, 0}, {1400, -1, 1}, {1400, 1, 0}, {900, 1, 0}};
    for (const Case &c : cases) {
        gSlice = c.slice;
        RaceView_gView.eye.orientation.m[2][2] = c.lookForward * kFixOne;
        EXPECT_EQ(Hrzsku_InTunnel(RaceView_gView), c.black) << c.slice << " " << c.lookForward;
    }
}

TEST_F(Sky, TheCloudDomeFromTheSkyFileIsDrawnBetweenGradientAndBand) {
    testsupport::TempDir dir;
    {
        const writers::Bytes bytes = writers::writeShapeFile(writers::skyTextureEntries({0, 7}));
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Hrzsku_LoadSky() looks for it.
        std::ofstream(dir.file("sky.fsh"), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    setTrackFolder(dir.path() + "/");
    HorizonFile f = testFile();
    f.domeBase = 100;
    f.domeHeight = 50;
    Hrzsku_SetFile(f);
    Hrzsku_LoadSky();
    ASSERT_EQ(Hrzsku_HasClouds(), 1);
    const Vec3f *dome = Hrzsku_Dome();
    // A row has 13 points 150 apart: x runs from -1000 to 800, and point 6 is at -1000 + 900 =
    // -100.
    const Vec3f &centre = dome[6 * kHorizonDomeSide + 6];  // x and z 0? the grid starts at -1000
    EXPECT_FLOAT_EQ(dome[0].x, -1000.0f);
    EXPECT_FLOAT_EQ(dome[12].x, 800.0f);
    EXPECT_FLOAT_EQ(centre.x, -100.0f);
    EXPECT_NEAR(centre.y, 100.0f + 50.0f * std::cos(2 * M_PI * std::sqrt(2.0 * 100 * 100) / 4000), 1e-3);
    // Ahead of the eye (z > 0 from row 7 on) lie 6 x 12 cells.
    std::vector<RenderNode *> nodes = nodesOf(draw(kViewMain));
    EXPECT_EQ(opsOf({nodes.front(), nodes.back()}), expectedOps(8, 72));
    // The first cloud node, after the opening node and 8 gradient quads. It belongs to the row
    // that straddles the eye, from z -100 to 50; rows 6 to 11 of 12 cells each make the 72.
    const auto &cell = *reinterpret_cast<RenderQuadNode *>(nodes[9]);
    EXPECT_EQ(cell.cull, 2);
    EXPECT_EQ(cell.shade, 0xFFFFFFFFu);
    ASSERT_NE(cell.texture, nullptr);
    EXPECT_NE(cell.texture->shape, nullptr);
    EXPECT_EQ(cell.v[0]->z, static_cast<Fix16>(-100.0f * 65536.0f));  // row 6
    EXPECT_EQ(cell.v[3]->z, static_cast<Fix16>(50.0f * 65536.0f));  // row 7
    // The mirror has no clouds; track 7 draws them blended at half alpha.
    EXPECT_EQ(opsOf(draw(kViewMirror)), expectedOps(8, 0));
    GameSetup_gData.track = 7;
    // The sky is loaded again after the change of track, and the draw that follows uses op 10 in
    // place of 11.
    Hrzsku_LoadSky();
    nodes = nodesOf(draw(kViewMain));
    EXPECT_EQ(nodes[9]->op, 10);
    EXPECT_EQ(reinterpret_cast<RenderQuadNode *>(nodes[9])->shade, 0x7FFFFFFFu);
    InstallText_Free();
}

TEST_F(Sky, TheClearColourAndItsCycling) {
    Render_SetClearColour();
    hw3dclear();
    EXPECT_EQ(rec.calls.back().text.rfind("BufferClear(4280832200,", 0), 0u) << rec.calls.back().text;  // 0xFF2850C8
    // Cycling needs the option, a track other than 0 and 8, and a new tick.
    GameSetup_gData.optionBits = 0x200;
    Sim_gTick = 700;
    // Takes tick 700 as already seen, so the cycle call right after it has no new tick to act on.
    Hrzsku_SyncCycle();
    Hrzsku_CycleColour();
    GameSetup_gData.track = 0;
    Sim_gTick = 701;
    Hrzsku_CycleColour();
    EXPECT_EQ(Hrzsku_gSky.file.sky[2], 200);
    // The tick is still 701: the call refused for track 0 did not use it up, so the next one takes
    // the step.
    GameSetup_gData.track = 2;
    int32_t h, s, v, r, g, b;
    Color_RgbToHsv(40, 80, 200, &h, &s, &v);
    // One step adds 4 to the hue, which wraps in 8 bits: 254 would become 2.
    Color_HsvToRgb((h + 4) & 255, s, v, &r, &g, &b);
    Hrzsku_CycleColour();
    EXPECT_EQ(Hrzsku_gSky.file.sky[0], r);
    EXPECT_EQ(Hrzsku_gSky.file.sky[1], g);
    EXPECT_EQ(Hrzsku_gSky.file.sky[2], b);
    EXPECT_EQ(Hrzsku_gSky.clear[0], b);
    EXPECT_EQ(Hrzsku_gSky.clear[2], r);
    hw3dclear();
    const uint32_t argb = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    EXPECT_EQ(rec.calls.back().text.rfind("BufferClear(" + std::to_string(argb) + ",", 0), 0u);
    Hrzsku_CycleColour();  // the same tick: no second step
    EXPECT_EQ(Hrzsku_gSky.file.sky[0], r);
    GameSetup_gData.optionBits = 0;
    Sim_gTick = 702;
    Hrzsku_CycleColour();
    EXPECT_EQ(Hrzsku_gSky.file.sky[0], r);
    // The SetUp() functions don't assign the tick, so it is put back here for the next test.
    Sim_gTick = 0;
}

TEST_F(Sky, TheRaceLoadReadsTheTracksFilesAndFallsBackWithoutThem) {
    testsupport::TempDir dir;
    ASSERT_TRUE(writers::writeDemoSkies(dir.path()));
    setTrackFolder(dir.path() + "/gamedata/tracks/");
    Hrzsku_Load();
    const writers::HorizonFields demo = writers::demoHorizon(0);
    EXPECT_EQ(0, std::memcmp(&Hrzsku_gSky.file, demo.data(), sizeof(HorizonFile)));
    EXPECT_EQ(Hrzsku_HasClouds(), 1);
    // The second load starts from the demo sky of track 0, so the checks show that old fields and
    // clouds are replaced and don't linger.
    GameSetup_gData.track = 6;  // no horizon file and no cloud layer for it
    Hrzsku_Load();
    const HorizonFile fallback = Hrzsku_DefaultFile();
    EXPECT_EQ(0, std::memcmp(&Hrzsku_gSky.file, &fallback, sizeof fallback));
    EXPECT_EQ(Hrzsku_HasClouds(), 0);
    InstallText_Free();
}

}  // namespace
