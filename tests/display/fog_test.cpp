// Fog: the 20 tables of a kind, the cached level and colour, and the fog
// zones along the tracks that have them.
#include "displayfixture.h"

namespace {

// Runs the fog code against the recording rasteriser and checks both the cached state, read with
// Fog_GetColour(), and the calls that reached the rasteriser. The Fog fixture makes slice() the
// view's slice source, so assigning gSlice moves the view along the track. A test starts with
// Fog_Setup(), which leaves a colour and level 0 in the cache, and later calls are checked against
// that starting point.
int32_t gSlice = -1;
int32_t slice() { return gSlice; }

class Fog : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        Fx_gSources = Fx_DefaultSources();
        Fx_gSources.viewSlice = slice;
        gSlice = -1;
    }
    void TearDown() override {
        Fx_gSources = Fx_DefaultSources();
        RaceDisplay::TearDown();
    }
    // The table the rasteriser was given last, as a level; -1 for none.
    int32_t loadedLevel() const {
        // Walks the log from its newest call and turns the table pointer back into a level by
        // comparing it with Fog_Table(n). A FogTable call whose pointer matches none is passed
        // over and the search goes on to older calls.
        for (auto it = rec.calls.rbegin(); it != rec.calls.rend(); ++it)
            if (it->text == "FogTable")
                for (int32_t n = 0; n < kFogLevels; ++n)
                    if (it->table == Fog_Table(n))
                        return n;
        return -1;
    }
};

TEST_F(Fog, SetupBuildsTwentyTablesOfRisingDensityAndSelectsLevelZero) {
    Fog_Setup(2);
    std::vector<std::string> log = rec.log();
    // 23 calls: the mode, the colour, 20 tables and the final selection.
    ASSERT_EQ(log.size(), 23u);
    EXPECT_EQ(log[0], "FogMode(2)");
    EXPECT_EQ(log[1], "FogColor(4291584308)");  // 0xFFCC6134
    // Table i: 0.002 + i x 0.02 x 0.05; table 19 is not the high density.
    for (int i = 0; i < kFogLevels; ++i) {
        // Table 19 gives 0.002 + 19 x 0.001 = 0.021, so 0.022 is not reached.
        const float density = 0.002f + static_cast<float>(i) * (0.022f - 0.002f) * 0.05f;
        ASSERT_FLOAT_EQ(std::stof(log[2 + i].substr(15)), density) << log[2 + i];
    }
    EXPECT_LT(std::stof(log[21].substr(15)), 0.022f);
    EXPECT_EQ(log[22], "FogTable");
    EXPECT_EQ(loadedLevel(), 0);
    EXPECT_EQ(Fog_GetColour(), 0xFF000000u | 0xCC6134u);
}

TEST_F(Fog, KindsWithoutARowTakeTheGreyFog) {
    for (int32_t kind : {1, 3, 9, -1}) {
        Fog_Setup(kind);
        EXPECT_EQ(Fog_GetColour(), 0xFF848284u) << kind;
        EXPECT_FLOAT_EQ(std::stof(rec.log()[2].substr(15)), 0.003f) << kind;
        rec.clear();
    }
}

TEST_F(Fog, LevelsClampAndRepeatsDoNotReachTheRasteriser) {
    Fog_Setup(0);
    rec.clear();
    Fog_SelectLevel(25);
    EXPECT_EQ(loadedLevel(), 19);
    Fog_SelectLevel(-3);
    EXPECT_EQ(loadedLevel(), 0);
    // The second -3 and the colour already set add nothing to the log: it holds the calls for 25
    // (level 19) and for the first -3 (level 0).
    Fog_SelectLevel(-3);
    Fog_SetColour(Fog_GetColour());
    EXPECT_EQ(rec.count("FogTable"), 2);
    EXPECT_EQ(rec.log().size(), 2u);
    rec.clear();
    Fog_SetColourAndLevel(0xFF101010, 7);
    EXPECT_EQ(rec.log(), (std::vector<std::string>{"FogColor(4279242768)", "FogTable"}));
    EXPECT_EQ(loadedLevel(), 7);
}

struct ZoneCase {
    int32_t track, slice, mirror;
    uint32_t colour;
    int32_t level;
};

TEST_F(Fog, ZonesByTrackSliceAndView) {
    const ZoneCase cases[] = {
        {0, 560, 0, 0xFF3E3E3E, 0},  // the innermost range of track 0
        {0, 548, 0, 0xFF3D3D3D, 0},  {0, 626, 1, 0xFF181818, 19},  // [509, 627) comes before [506, 625)
        {0, 652, 0, 0xFF080808, 0},  {0, 100, 1, 0xFF000204, 19},  // the mirror always gets level 19 on track 0
        {4, 700, 0, 0xFF828490, 14}, {4, 700, 1, 0xFF828490, 14},  // track 4's mirror takes the main view's level
        {4, 585, 0, 0xFF828487, 4},  {4, 1300, 0, 0xFFA82906, 10}, {4, 1282, 1, 0xFF280906, 10},
        {4, 1055, 0, 0xFF030303, 3}, {4, 1049, 0, 0xFF1F1F1F, 0},  {4, 1389, 0, 0xFF838283, 0},
        {4, 1390, 0, 0xFF848284, 0}, {5, 1600, 0, 0xFF25282C, 0},  {5, 1524, 1, 0xFF75787C, 19},
        {5, 1800, 0, 0xFF7D8084, 0},
    };
    for (const ZoneCase &c : cases) {
        // Setup puts the cache back to level 0 and the track's own colour, so a case can't pass on
        // what the one before it left.
        Fog_Setup(c.track);
        GameSetup_gData.track = c.track;
        gSlice = c.slice;
        Render_SetFogZone(c.mirror);
        EXPECT_EQ(Fog_GetColour(), c.colour) << c.track << " " << c.slice;
        EXPECT_EQ(loadedLevel(), c.level) << c.track << " " << c.slice;
    }
}

TEST_F(Fog, TracksWithoutColourZonesKeepTheirColour) {
    const ZoneCase cases[] = {
        {7, 1400, 0, 0xFF848284, 9},  {7, 1210, 0, 0xFF848284, 1}, {7, 1800, 0, 0xFF848284, 0},
        {7, 1400, 1, 0xFF848284, 19}, {2, 1400, 0, 0xFFCC6134, 0}, {2, 1400, 1, 0xFFCC6134, 19},
    };
    for (const ZoneCase &c : cases) {
        Fog_Setup(c.track);
        GameSetup_gData.track = c.track;
        gSlice = c.slice;
        // Counted after Fog_Setup(), whose own FogColor call would otherwise fail the loop below.
        const size_t calls = rec.calls.size();
        Render_SetFogZone(c.mirror);
        for (size_t i = calls; i < rec.calls.size(); ++i)
            EXPECT_EQ(rec.calls[i].text, "FogTable");
        EXPECT_EQ(Fog_GetColour(), c.colour);
        EXPECT_EQ(loadedLevel(), c.level) << c.track << " " << c.slice;
    }
}

}  // namespace
