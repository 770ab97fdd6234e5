// Weather: the track and mode rows as set up, random coordinates, zone and
// time densities, the zone swing, the drop box, streaks across frames and
// camera cuts, drops on the screen, the switch and the amount.
#include "displayfixture.h"

namespace {

constexpr Fix16 kOne = kFixOne;

int32_t gCamera = 2;
int32_t gSounds = 0;

class Weather : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        Sim_gTick = 1000;
        GameSetup_gData.randomSeed = 11;
        Fx_SeedRandom();
        gCamera = 2;
        gSounds = 0;
        RaceView_gBuilders.effectiveMode = [](int32_t) { return gCamera; };
        Weather_gPlaySound = [](int32_t patch) { gSounds += patch == -1; };
        resetViewAlongZ();
        setup(0);
    }
    void TearDown() override {
        Weather_gPlaySound = nullptr;
        BWorld_gSliceCount = 0;
        Sim_gTick = 0;
        RaceDisplay::TearDown();
    }
    static void setup(int32_t track) {
        GameSetup_gData.track = track;
        Weather_Setup();
    }
    static WeatherPlayer &player() { return Weather_gState.players[0]; }
    // Every drop far behind the eye, where none is drawn or respawned.
    static void clearAhead() {
        for (WeatherDrop &d : player().drops)
            d = {{0, 0, -10 * kOne}, -1, -1, 0, 0};
    }
    static RenderList draw() {
        RaceView_gBuffer.used = 0;
        return Weather_Draw(&RaceView_gView);
    }
    static std::vector<RenderScreenQuadNode *> nodes(RenderList list) {
        std::vector<RenderScreenQuadNode *> out;
        for (RenderNode *n = list.head; n; n = n->next)
            out.push_back(reinterpret_cast<RenderScreenQuadNode *>(n));
        return out;
    }
};

TEST_F(Weather, SetUpTakesTheTracksModeAndPlacesTheDrops) {
    const WeatherState &w = Weather_gState;
    EXPECT_EQ(w.mode, 1);
    EXPECT_EQ(w.dropCount, 400);
    EXPECT_EQ(w.screenDropCount, 20);
    EXPECT_EQ(w.fall, 78643);  // 1.2 a move
    EXPECT_EQ(w.windX, 0);
    EXPECT_EQ(w.windZ, -19660);  // 0.3 from the south
    EXPECT_EQ(Weather_gDrawOn, 1);
    EXPECT_EQ(player().lastMove, 1000);
    // Random coordinates may fall up to a span below their range.
    for (const WeatherDrop &d : player().drops) {
        EXPECT_GE(d.position.x, -75 * kOne);
        EXPECT_LT(d.position.x, 25 * kOne);
        EXPECT_GE(d.position.y, -25 * kOne);
        EXPECT_LT(d.position.y, 15 * kOne);
        EXPECT_EQ(d.prevX, -1);
    }
    const int32_t drops[] = {800, 320, 800};
    for (int32_t track : {7, 2, 8}) {
        setup(track);
        EXPECT_EQ(w.dropCount, drops[track == 7 ? 0 : track == 2 ? 1 : 2]) << track;
    }
    setup(1);
    EXPECT_EQ(w.mode, 0);
    EXPECT_TRUE(draw().head == nullptr);
}

TEST_F(Weather, RandomCoordinatesTakeTheLowBitsAsTheirTopHalf) {
    struct Case {
        uint32_t r;
        Fix16 value;
    } cases[] = {
        {0x00010000u, -25 * kOne},  // low 16 bits 0
        {0x00000001u, -25 * kOne + kOne},  // 65536 mod 50.0
        {0x00000032u, -25 * kOne},  // exactly the span
        {0x0000FFFFu, -25 * kOne - kOne},  // 0xFFFF0000 is negative: below the range
    };
    for (const Case &c : cases)
        EXPECT_EQ(Weather_RandomCoordinate(-25 * kOne, 50 * kOne, c.r), c.value) << c.r;
}

TEST_F(Weather, TheZoneFadesInAndOutAtItsEnds) {
    setup(8);  // 201..321 with ramps of 20 slices
    struct Case {
        int32_t slice, n;
    } cases[] = {{200, 0}, {201, 0}, {211, 400}, {221, 800}, {300, 800}, {311, 400}, {321, 0}, {322, 0}, {-1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(Weather_ZoneDensity(c.slice), c.n) << c.slice;
    // A zone that wraps past slice 0 includes both sides, not its end slice;
    // one that does not wrap includes its end.
    BWorld_gSliceCount = 2000;
    WeatherState &w = Weather_gState;
    w.zoneStart = 1900;
    w.zoneEnd = 100;
    w.ramp = 0;
    for (const Case &c : {Case{1950, 800}, Case{50, 800}, Case{99, 800}, Case{100, 0}, Case{1000, 0}, Case{1899, 0}})
        EXPECT_EQ(Weather_ZoneDensity(c.slice), c.n) << c.slice;
    w.zoneStart = 100;
    w.zoneEnd = 200;
    EXPECT_EQ(Weather_ZoneDensity(200), 800);
    w.zoneStart = w.zoneEnd = 300;
    EXPECT_EQ(Weather_ZoneDensity(5), 800);  // a zone of no length covers the track
}

TEST_F(Weather, TheTimeCycleFadesOutStaysAwayAndComesBack) {
    setup(4);  // 15 s full, out by 30 s, away until 40 s, back by 50 s
    const int32_t start = Sim_gTick;
    struct Case {
        int32_t t, n;
    } cases[] = {{0, 100},  {959, 100}, {960, 100}, {1440, 50}, {1919, 0},
                 {1920, 0}, {2559, 0},  {2560, 0},  {2880, 50}, {3199, 100}};
    for (const Case &c : cases) {
        Sim_gTick = start + c.t;
        EXPECT_EQ(Weather_TimeDensity(100), c.n) << c.t;
    }
    Sim_gTick = start + 3200;
    EXPECT_EQ(Weather_TimeDensity(100), 100);
    EXPECT_EQ(Weather_gState.cycleStart, start + 3200);
    Sim_gTick = start + 3200 + 1440;
    EXPECT_EQ(Weather_TimeDensity(100), 50);
    setup(8);  // no cycle
    Sim_gTick += 2000;
    EXPECT_EQ(Weather_TimeDensity(77), 77);
}

TEST_F(Weather, ModeThreeSwingsItsZoneOnOddTicks) {
    setup(2);
    Sim_gTick = 1001;
    Weather_SwingZone();
    const int32_t swung = static_cast<int32_t>(int64_t{200} * fixsin(4 * 1001) / 65536);
    EXPECT_EQ(Weather_gState.zoneOffset, swung);
    EXPECT_NE(swung, 0);
    Sim_gTick = 2000;
    Weather_SwingZone();
    EXPECT_EQ(Weather_gState.zoneOffset, swung);
}

TEST_F(Weather, TheSwitchFlipsOnlyOnATrackWithWeather) {
    EXPECT_EQ(Weather_Toggle(5), 0);
    clearAhead();
    player().drops[0].position = {0, 0, 10 * kOne};
    Weather_gAmount[0] = 40;
    EXPECT_TRUE(draw().head == nullptr);
    EXPECT_EQ(Weather_gAmount[0], 0);
    EXPECT_EQ(Weather_Toggle(5), 1);
    EXPECT_FALSE(draw().head == nullptr);
    setup(5);
    EXPECT_EQ(Weather_Toggle(5), 5);
    EXPECT_EQ(Weather_Toggle(-2), -2);
}

TEST_F(Weather, StreaksRunFromTheAveragedLastPointAndACutForgetsIt) {
    clearAhead();
    WeatherDrop &d = player().drops[0];
    d.position = {2 * kOne, 0, 10 * kOne};
    player().drops[1].position = {0, 0, 8 * kOne};
    player().drops[1].hidden = 1;  // a hidden drop is not drawn or counted
    std::vector<RenderScreenQuadNode *> n = nodes(draw());
    ASSERT_EQ(n.size(), 1u);
    const RenderScreenQuadNode &first = *n[0];
    EXPECT_EQ(first.node.op, 6);
    EXPECT_EQ(first.alpha, 126);
    EXPECT_EQ(first.blue, 126);
    const int32_t x = first.xy[3][0], y = first.xy[3][1];
    EXPECT_EQ(first.xy[0][0], x);  // no last point yet: the streak starts at the drop
    EXPECT_EQ(first.xy[2][0], x + 2);
    EXPECT_EQ(first.xy[2][1], y);
    EXPECT_GT(x, 320);
    EXPECT_EQ(Weather_gAmount[0], 399 * 100 / 400);
    // The drop falls 2.0 by the next frame: the streak starts halfway.
    d.position.y -= 2 * kOne;
    n = nodes(draw());
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0]->xy[0][1], (y + n[0]->xy[3][1]) / 2);
    EXPECT_GT(n[0]->xy[3][1], y);
    // A new camera view does not draw a streak across the cut.
    gCamera = 5;
    d.position.y -= 2 * kOne;
    n = nodes(draw());
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0]->xy[0][1], n[0]->xy[3][1]);
    // Only the main view has weather.
    RaceView_gView.kind = kViewMirror;
    EXPECT_TRUE(draw().head == nullptr);
}

TEST_F(Weather, DropsReachingTheEyeBecomeScreenDropsThatFade) {
    clearAhead();
    WeatherDrop &d = player().drops[0];
    d.position = {0, 0, 2 * kOne};
    std::vector<RenderScreenQuadNode *> n = nodes(draw());
    EXPECT_EQ(gSounds, 1);
    EXPECT_EQ(d.position.y, 15 * kOne);  // respawned at the top of the box
    ASSERT_EQ(n.size(), 1u);
    const ScreenDrop &s = player().screen[0];
    EXPECT_GT(s.timer, 12);
    EXPECT_LE(s.timer, 16);
    EXPECT_GE(s.size, 32);
    EXPECT_LT(s.size, 64);
    const RenderScreenQuadNode &q = *n[0];
    EXPECT_EQ(q.node.op, 6);
    EXPECT_EQ(q.alpha, s.timer * 128 / 16);
    // The corners lie a quarter turn apart around the drop's point.
    const int32_t d0x = q.xy[0][0] - s.x, d0y = q.xy[0][1] - s.y;
    const int32_t d2x = q.xy[2][0] - s.x, d2y = q.xy[2][1] - s.y;
    EXPECT_NEAR(d0x, -d2x, 1);
    EXPECT_NEAR(d0y, -d2y, 1);
    // The screen drop fades with each move of the drops.
    const int32_t timer = s.timer;
    clearAhead();
    Sim_gTick += 2;
    draw();
    EXPECT_EQ(s.timer, timer - 1);
    // Not while paused.
    Sim_gPaused = 1;
    player().drops[0].position = {0, 0, 2 * kOne};
    Sim_gTick += 1;
    draw();
    EXPECT_EQ(gSounds, 1);
    Sim_gPaused = 0;
}

TEST_F(Weather, DropsMoveWithWindAndFallAndWrapAroundTheBox) {
    // In the dry part of the cycle nothing is drawn, but the drops move.
    Sim_gTick = Weather_gState.cycleStart + 5000;
    player().lastMove = Sim_gTick - 1;
    clearAhead();
    WeatherDrop &d = player().drops[0];
    WeatherDrop &out = player().drops[1];
    out.position = {26 * kOne, 0, 0};
    out.prevValid = 1;
    WeatherDrop &high = player().drops[2];
    high.position = {0, 17 * kOne, 0};
    EXPECT_TRUE(draw().head == nullptr);
    EXPECT_EQ(d.position.y, 0);  // moved at most every second tick
    Sim_gTick += 1;
    draw();
    EXPECT_EQ(d.position.y, -78643);
    EXPECT_EQ(d.position.z, -10 * kOne - 19660);
    // Past the side to the opposite edge (a random z below the box may move
    // it on once more, to a random x), above the top to the bottom.
    EXPECT_GE(out.position.x, -75 * kOne);
    EXPECT_LT(out.position.x, 25 * kOne);
    EXPECT_EQ(out.prevValid, 0);
    EXPECT_EQ(high.position.y, -5 * kOne);
    EXPECT_EQ(out.hidden, 0);
    EXPECT_EQ(Weather_gAmount[0], 0);
}

}  // namespace
