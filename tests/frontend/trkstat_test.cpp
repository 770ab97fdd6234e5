// The track screens and the race-history graph: the track and lap choices,
// the information page's length text and language pictures, clearing a
// track's records from the records page, and the graph's range and drawing.
#include <cstring>
#include <string>
#include <vector>

#include "tests/frontend/menufixture.h"

namespace {

class TrackScreens : public ScriptedFrontEnd {};

TEST(TrackChoices, TracksWrapWithinSevenOrEightAndLapsStepTwoFourEight) {
    FeSettings &s = Front_gSettings;
    s.bonusTracks = 0;
    EXPECT_EQ(Trkstat_TrackCount(), 7);
    EXPECT_EQ(Trkstat_StepTrack(6, 1), 0);
    EXPECT_EQ(Trkstat_StepTrack(0, -1), 6);
    s.bonusTracks = 1;
    EXPECT_EQ(Trkstat_TrackCount(), 8);
    EXPECT_EQ(Trkstat_StepTrack(6, 1), 7);
    EXPECT_EQ(Trkstat_StepTrack(0, -1), 7);
    struct Case {
        int32_t laps, right, left;
        uint8_t choice;
    } const cases[] = {{2, 4, 8, 2}, {4, 8, 2, 0}, {8, 2, 4, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.laps);
        EXPECT_EQ(Trkstat_StepLaps(c.laps, 1), c.right);
        EXPECT_EQ(Trkstat_StepLaps(c.laps, -1), c.left);
        EXPECT_EQ(Trkstat_LapChoice(c.laps), c.choice);
    }
}

TEST_F(TrackScreens, TheLengthFollowsTheUnitsAndSwedishWritesADecimalComma) {
    FeSettings &s = Front_gSettings;
    char text[64];
    struct Case {
        int32_t language, units, slot;
        std::string expected;
    } const cases[] = {
        {kLanguageEnglish, 1, 0, "5.1 " + std::string(Text_Get(160))},
        {kLanguageEnglish, 0, 4, "5.0 " + std::string(Text_Get(161))},
        {kLanguageSwedish, 1, 7, "7,3 " + std::string(Text_Get(160))},
    };
    for (const Case &c : cases) {
        s.language = uint8_t(c.language);
        s.units = uint8_t(c.units);
        Trkstat_LengthText(c.slot, text, sizeof text);
        EXPECT_EQ(text, c.expected);
    }
    // A track without a picture of its own language shows another one.
    EXPECT_STREQ(Trkstat_LanguageShape(6, kLanguageSwedish), "engl");
    EXPECT_STREQ(Trkstat_LanguageShape(2, kLanguageItalian), "ital");
    EXPECT_STREQ(Trkstat_LanguageShape(5, kLanguageSpanish), "itly");
    EXPECT_STREQ(Trkstat_LanguageShape(0, kLanguageSwedish), "swed");
}

TEST_F(TrackScreens, ClearingATracksRecordsLeavesEmptyEntriesAndTheChoiceIsKept) {
    FeSettings &s = Front_gSettings;
    s.trackSlot = 2;
    s.lapCount = 4;
    // A record of the slot to clear.
    StatTrackRecords table{};
    Stattool_LoadRecords(2, &table);
    std::strcpy(table.entries[0].name, "Ada");
    table.entries[0].time = 5000;
    ASSERT_EQ(Stattool_SaveRecords(2, table), 1);
    Menu_gTrackRecords.selection = 0;
    // Laps stepped to 8, then Clear records, yes, then Back.
    script.keys({kKeyDown, kKeyRight, kKeyDown, kKeyEnter}).key('y').keys({kKeyUp, kKeyUp, kKeyUp, kKeyEnter});
    script.start();
    Menu_Run(&Menu_gTrackRecords);
    EXPECT_TRUE(script.done()) << script.played();
    StatTrackRecords cleared;
    std::memset(static_cast<void *>(&cleared), 0xFF, sizeof cleared);
    Stattool_LoadRecords(2, &cleared);
    const std::vector<uint8_t> zeros(sizeof cleared, 0);
    EXPECT_EQ(std::memcmp(&cleared, zeros.data(), sizeof cleared), 0);
    EXPECT_EQ(s.trackSlot, 2);
    EXPECT_EQ(s.lapCount, 8);
    EXPECT_EQ(s.lapChoice, 1);
}

TEST_F(TrackScreens, TheGraphsRangeIsRoundedByKindAndNeverEmpty) {
    Front_gSettings.units = 1;
    constexpr int32_t kmh = 18204;
    struct Case {
        const char *what;
        int32_t kind;
        std::vector<int32_t> values;
        int32_t low, high;
    } const cases[] = {
        {"one race's counter", 0, {5}, 5, 6},
        {"counters 3 apart", 0, {7, 4}, 4, 9},
        {"counters 12 apart", 0, {2, 14}, 2, 22},
        {"counters 20 apart stay", 0, {0, 20}, 0, 20},
        {"equal lap times", 1, {3968, 3968}, 3968, 4032},
        {"times in whole seconds outward", 1, {4000, 4100}, 3968, 4288},
        {"a 7-second span", 2, {64 * 60, 64 * 67}, 64 * 60, 64 * 70},
        {"a 25-second span", 2, {64 * 60, 64 * 85}, 64 * 60, 64 * 90},
        {"one speed", 3, {100 * kmh + 5}, 100 * kmh, 101 * kmh},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int32_t low = -1, high = -1;
        Prhstat_GraphRange(c.kind, c.values.data(), int32_t(c.values.size()), &low, &high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        EXPECT_GT(high, low);
    }
}

TEST_F(TrackScreens, TheGraphPlotsTheRacesOldestLeftAndReturnsZeroWithoutARace) {
    PrhEntry entries[10] = {};
    EXPECT_EQ(Prhstat_DrawGraph(nullptr, entries, 1), 0);
    // The latest best lap 70 s, the one before 60 s: 60 s lies on the axis
    // at the left, 70 s at the top of the range (60..70 s).
    entries[0].bestLap = 64 * 70;
    entries[1].bestLap = 64 * 60;
    selectwindow(FeScreen_gCanvas);
    fillclip(0);
    EXPECT_EQ(Prhstat_DrawGraph(nullptr, entries, 1), 1);
    const uint16_t yellow = uint16_t(rgbtopixel(0xFFFF50));
    const uint16_t grey = uint16_t(rgbtopixel(0xAAAAAA));
    // The line from (243, 432) to (285, 144) passes x 263 or 264 at y 288.
    EXPECT_TRUE(pixel(FeScreen_gCanvas, 263, 288) == yellow || pixel(FeScreen_gCanvas, 264, 288) == yellow);
    // The first vertical grid line and the axes.
    EXPECT_EQ(pixel(FeScreen_gCanvas, 285, 400), grey);
    EXPECT_EQ(pixel(FeScreen_gCanvas, 243, 434), yellow);
    EXPECT_EQ(pixel(FeScreen_gCanvas, 242, 200), yellow);
    // Nothing plotted right of the latest race.
    EXPECT_NE(pixel(FeScreen_gCanvas, 300, 144), yellow);
}

}  // namespace
