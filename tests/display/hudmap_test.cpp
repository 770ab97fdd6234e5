// The track map: its points, the outline turned around the watched car,
// the start line and the racers' markers.
#include <cmath>

#include "hudfixture.h"

namespace {

using hudfixture::Box;
using hudfixture::car;
using hudfixture::HudTest;
using hudfixture::race;

constexpr double kPi = 3.14159265358979323846;

class HudMap : public HudTest {
protected:
    void TearDown() override {
        BWorld_gSlices = nullptr;
        BWorld_gSliceCount = 0;
        HudTest::TearDown();
    }
    // A circle of n slices 4.0 apart driven clockwise seen from above (to
    // the right), slice 0 at the origin heading along +z.
    void circle(int n) {
        slices.assign(size_t(n), TrackSlice{});
        const double radius = n * 4.0 / (2 * kPi);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPi * i / n;
            TrackSlice &s = slices[size_t(i)];
            s.x = int32_t(std::lround((radius - radius * std::cos(a)) * 65536));
            s.z = int32_t(std::lround(radius * std::sin(a) * 65536));
            s.forward[0] = int8_t(std::lround(127 * std::sin(a)));
            s.forward[2] = int8_t(std::lround(127 * std::cos(a)));
            s.right[0] = int8_t(std::lround(127 * std::cos(a)));
            s.right[2] = int8_t(std::lround(-127 * std::sin(a)));
        }
        use();
    }
    // A straight along +z.
    void straight(int n) {
        slices.assign(size_t(n), TrackSlice{});
        for (int i = 0; i < n; ++i) {
            slices[size_t(i)].z = 4 * i * kFixOne;
            slices[size_t(i)].forward[2] = 127;
            slices[size_t(i)].right[0] = 127;
        }
        use();
    }
    void use() {
        BWorld_gSlices = slices.data();
        BWorld_gSliceCount = int32_t(slices.size());
        Hud_InitMap();
    }
    // The watched car at a slice, with its wrong-way counter.
    void watchAt(int slice, int32_t wrongWay = 0) {
        race.cars = {car("ME", 1, 3, kHudKindPlayer)};
        HudCarFields &c = race.cars[0];
        c.x = slices[size_t(slice)].x;
        c.z = slices[size_t(slice)].z;
        c.slice = slice;
        c.wrongWay = wrongWay;
        race.watched[0] = 0;
    }
    // Where map point i stands in the window (copy 0 of its segment).
    static std::pair<int, int> point(int i) {
        const RenderLineNode &n = Hud_gMapLines[kHudMapCopies * i];
        return {n.x0 - kHudMapCentreX, n.y0 - kHudMapCentreY};
    }
    std::vector<TrackSlice> slices;
};

TEST_F(HudMap, TheRoadAheadPointsUpAndTheMapFollowsMirrorReverseAndWrongWay) {
    circle(512);  // map point i is slice 4 i; 8 map units a pixel
    auto points = [&](int32_t reversed, int32_t mirrored, int32_t wrongWay) {
        GameSetup_gData.reversed = reversed;
        GameSetup_gData.mirrored = mirrored;
        watchAt(0, wrongWay);
        EXPECT_EQ(count(Hud_BuildMapLines(0)), kHudMapLines);
        std::vector<std::pair<int, int>> p;
        for (int i = 0; i < kHudMapPoints; ++i)
            p.push_back(point(i));
        return p;
    };
    const auto normal = points(0, 0, 0);
    // The road 32 slices ahead (map point 8) straight up, the bend 64
    // slices on to the right; the car itself at the centre.
    EXPECT_LE(std::abs(normal[8].first), 1);
    EXPECT_LE(normal[8].second, -14);
    EXPECT_GE(normal[16].first, 4);
    EXPECT_EQ(normal[0], (std::pair<int, int>{0, 0}));
    EXPECT_EQ(points(0, 0, 147), normal);
    struct Case {
        const char *what;
        int32_t reversed, mirrored, wrongWay;
        int sx, sy;  // how each point's place turns over
        int slack;  // rounding of a turned sine and cosine
    } cases[] = {
        {"mirrored", 0, 1, 0, -1, 1, 0},
        {"reverse", 1, 0, 0, -1, -1, 0},
        {"reverse mirrored", 1, 1, 0, 1, -1, 0},
        {"wrong way", 0, 0, 148, -1, -1, 1},
    };
    for (const Case &c : cases) {
        const auto turned = points(c.reversed, c.mirrored, c.wrongWay);
        for (int i = 0; i < kHudMapPoints; ++i) {
            EXPECT_NEAR(turned[size_t(i)].first, c.sx * normal[size_t(i)].first, c.slack) << c.what << " " << i;
            EXPECT_NEAR(turned[size_t(i)].second, c.sy * normal[size_t(i)].second, c.slack) << c.what << " " << i;
        }
    }
}

TEST_F(HudMap, TheOutlineIsFourOffsetCopiesThenTheStartLine) {
    circle(512);
    watchAt(40);
    const RenderList lines = Hud_BuildMapLines(0);
    std::vector<const RenderLineNode *> order;
    for (RenderNode *n = lines.head; n; n = n->next)
        order.push_back(reinterpret_cast<const RenderLineNode *>(n));
    ASSERT_EQ(order.size(), size_t(kHudMapLines));
    const int offsets[4][2] = {{0, 0}, {1, 0}, {0, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kHudMapPoints; ++i) {
            const RenderLineNode &n = *order[size_t(k * kHudMapPoints + i)];
            const RenderLineNode &base = Hud_gMapLines[kHudMapCopies * i];
            const RenderLineNode &next = Hud_gMapLines[kHudMapCopies * ((i + 1) % kHudMapPoints)];
            ASSERT_EQ(&n, &Hud_gMapLines[kHudMapCopies * i + k]);
            EXPECT_EQ(n.x0, base.x0 + offsets[k][0]);
            EXPECT_EQ(n.y0, base.y0 + offsets[k][1]);
            EXPECT_EQ(n.x1, next.x0 + offsets[k][0]);
            EXPECT_EQ(n.y1, next.y0 + offsets[k][1]);
            EXPECT_EQ(n.red, 224);
        }
    // The start line crosses point 0 along the slice's side vector.
    const RenderLineNode &start = *order.back();
    EXPECT_EQ(start.green, 224);
    EXPECT_EQ(start.red, 64);
    EXPECT_EQ(start.node.next, nullptr);
    const RenderLineNode &p0 = Hud_gMapLines[0];
    EXPECT_NEAR((start.x0 + start.x1) / 2.0, p0.x0, 1.0);
    EXPECT_NEAR((start.y0 + start.y1) / 2.0, p0.y0, 1.0);
    // Seven map units each side: the side byte 127 divided by 16.
    EXPECT_NEAR(std::hypot(start.x1 - start.x0, start.y1 - start.y0), 14.0, 1.5);
}

TEST_F(HudMap, ATrackOfFewerThan128SlicesRepeatsSlices) {
    circle(48);
    for (int i = 0; i < kHudMapPoints; ++i) {
        const TrackSlice &s = slices[size_t(48 * i / 128)];
        EXPECT_EQ(Hud_gMapPoints[i][0], s.x >> 19) << i;
        EXPECT_EQ(Hud_gMapPoints[i][1], s.z >> 19) << i;
    }
    EXPECT_EQ(Hud_gMapPoints[0][0], Hud_gMapPoints[1][0]);
    EXPECT_EQ(Hud_gMapPoints[0][1], Hud_gMapPoints[1][1]);
    // No track at all: the map stands at the origin.
    BWorld_gSlices = nullptr;
    BWorld_gSliceCount = 0;
    Hud_InitMap();
    EXPECT_EQ(Hud_gMapPoints[127][0], 0);
}

TEST_F(HudMap, MarkersStandWhereTheCarsAreWithTheWatchedCarAtTheCentre) {
    loadDemoArt();
    straight(64);
    watchAt(0);
    EXPECT_EQ(Hud_MapHeading(race.cars[0]), 256);
    // Ahead (+z 160 units: 20 pixels up) and to the right (+x 80: 10 to the right).
    HudCarFields ahead = car("AHEAD", 2, 20);
    ahead.z = race.cars[0].z + 160 * kFixOne;
    ahead.x = race.cars[0].x;
    HudCarFields right = car("RIGHT", 3, 40, kHudKindPlayer);
    right.x = race.cars[0].x + 80 * kFixOne;
    right.z = race.cars[0].z;
    race.cars.push_back(ahead);
    race.cars.push_back(right);
    Hud_BeginMapRing();
    const std::vector<Box> b = drawn(Hud_BuildMapMarkers(0));
    ASSERT_EQ(b.size(), 3u);
    auto colour = [](int32_t index) {
        const uint32_t c = Hud_gCarColours[index];
        return std::tuple<float, float, float>{float(c >> 16 & 255), float(c >> 8 & 255), float(c & 255)};
    };
    EXPECT_EQ(b[0].x, 49.0f);
    EXPECT_EQ(b[0].y, 44.0f);
    EXPECT_EQ(b[0].width, 6.0f);  // not a player's car
    EXPECT_EQ((std::tuple{b[0].red, b[0].green, b[0].blue}), colour(20));
    EXPECT_EQ(b[1].x, 59.0f);
    EXPECT_EQ(b[1].y, 64.0f);
    EXPECT_EQ(b[1].width, 9.0f);
    EXPECT_EQ((std::tuple{b[1].red, b[1].green, b[1].blue}), colour(40));
    // Last, the watched car at the centre.
    EXPECT_EQ(b[2].x, 49.0f);
    EXPECT_EQ(b[2].y, 64.0f);
    EXPECT_EQ(b[2].width, 9.0f);
    EXPECT_EQ((std::tuple{b[2].red, b[2].green, b[2].blue}), colour(3));
}

TEST_F(HudMap, TheMapViewJoinsClipBackgroundClipLinesAndMarkersWhenItsSwitchIsOn) {
    loadDemoArt();
    const int32_t background = count(Hud_Panel(kHudPanelMap));
    const std::vector<int32_t> backgroundOps = opsOf(Hud_Panel(kHudPanelMap));
    const auto backgroundLines = std::count(backgroundOps.begin(), backgroundOps.end(), 18);
    circle(256);
    watchAt(10);
    EXPECT_EQ(DashHud_BuildMap(0).head, nullptr);
    DashHud_gState.mapOn[0] = 1;
    const std::vector<int32_t> ops = opsOf(DashHud_BuildMap(0));
    ASSERT_EQ(ops.size(), size_t(1 + background + 1 + kHudMapLines + 1));
    EXPECT_EQ(ops.front(), 24);
    EXPECT_EQ(ops[size_t(background + 1)], 24);
    EXPECT_EQ(ops[size_t(background + 2)], 18);
    EXPECT_EQ(ops.back(), 30);
    // The clips: the window, then inside its frame.
    const RenderList map = DashHud_BuildMap(0);
    const auto &outer = *reinterpret_cast<const RenderClipNode *>(map.head);
    EXPECT_EQ(outer.mode, 0);
    EXPECT_EQ(outer.x1, 108);
    EXPECT_EQ(outer.y1, 135);
    // The race frame draws it at the window's place: one screen (532, 318).
    RaceView_gBuilders.buildMap = DashHud_BuildMap;
    RaceView_gBuilders.mapOn = DashHud_MapOn;
    rec.clear();
    RaceView_DrawView(kViewMap, 0, 0, 0, 0);
    std::vector<testsupport::RastCall> lines;
    std::copy_if(rec.calls.begin(), rec.calls.end(), std::back_inserter(lines),
                 [](const testsupport::RastCall &c) { return c.text == "DrawLine"; });
    ASSERT_EQ(lines.size(), size_t(backgroundLines + kHudMapLines));
    const testsupport::RastCall &first = lines[size_t(backgroundLines)];
    EXPECT_EQ(first.vertices[0].x - kRastSnapBias, float(532 + Hud_gMapLines[0].x0));
    EXPECT_EQ(first.vertices[1].y - kRastSnapBias, float(318 + Hud_gMapLines[0].y1));
    // No watched car: the background alone.
    race.watched[0] = kHudNoCar;
    EXPECT_EQ(opsOf(DashHud_BuildMap(0)).size(), size_t(background + 2));
}

}  // namespace
