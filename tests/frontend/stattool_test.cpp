// The records file and the tournament record byte for byte, the rebuild of
// a damaged records file, the stable index sort, times and speeds in every
// language, and the results copy's corrections.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/frontend/statfixture.h"
#include "tools/writers/recordtemplate.h"
#include "tools/writers/texttable.h"

namespace {

using statfixture::makeCars;
using testsupport::readFile;
using testsupport::writeFile;

// The last two cases probe what a careless sort gets wrong. Keys 4, 2, 4, 2, 1 give 4, 1, 3, 0, 2:
// the single 1 first, then both 2s by rising index, then both 4s. INT_MAX beside INT_MIN catches a
// comparison made by subtraction, which would overflow.
TEST(StatIndex, SortsAscendingKeepingTiesInOrderAndLeavesTheKeys) {
    initmemory(1000, 10485760);
    const struct {
        std::vector<int32_t> keys;
        std::vector<int32_t> order;
    } cases[] = {
        {{5}, {0}},
        {{3, 1, 2}, {1, 2, 0}},
        {{7, 7, 7, 7}, {0, 1, 2, 3}},
        {{4, 2, 4, 2, 1}, {4, 1, 3, 0, 2}},
        {{INT_MAX, INT_MIN, 0, -1}, {1, 3, 2, 0}},
    };
    for (const auto &c : cases) {
        // The index starts as -1 throughout, so a slot the sort leaves unwritten cannot pass for
        // index 0.
        std::vector<int32_t> keys = c.keys, index(keys.size(), -1);
        Stattool_nCreateIndex(int32_t(keys.size()), keys.data(), index.data());
        EXPECT_EQ(index, c.order);
        EXPECT_EQ(keys, c.keys);
        // The narrowed copy is made for every case but used only when all the keys fit 16 bits.
        // The INT_MAX case would lose its order in the cut, so it runs through the 32-bit sort
        // alone.
        std::vector<int16_t> shortKeys(keys.begin(), keys.end());
        if (std::all_of(keys.begin(), keys.end(), [](int32_t k) { return k >= INT16_MIN && k <= INT16_MAX; })) {
            std::vector<int32_t> shortIndex(keys.size(), -1);
            Stattool_CreateIndex(int32_t(shortKeys.size()), shortKeys.data(), shortIndex.data());
            EXPECT_EQ(shortIndex, c.order);
        }
    }
}

// Both arrays hold 51 entries, so the call stays within bounds up to the count check. The death
// test runs it in a child process and matches the message written there.
TEST(StatIndex, MoreThanFiftyKeysIsAFatalError) {
    int32_t keys[51] = {}, index[51] = {};
    EXPECT_DEATH(Stattool_nCreateIndex(51, keys, index), "not suitable for N > 50");
}

// A second has 64 ticks, and hundredths are cut, not rounded. 64 * 61 + 32 is 61.5 seconds, hence
// 1:01.50; 3 ticks are 4.6875 hundredths and show as 04; 64 * 60 - 1 leaves 63 ticks over 59
// seconds, 98.4 hundredths, so it shows 98 and does not roll over to the next minute.
TEST(StatTexts, TimesInEachLanguagesForm) {
    const struct {
        int32_t ticks;
        int32_t language;
        const char *text;
    } cases[] = {
        {0, kLanguageEnglish, "0:00.00"},
        {1, kLanguageEnglish, "0:00.01"},  // 1.5625 hundredths, cut
        {3, kLanguageGerman, "0:00.04"},
        {64 * 61 + 32, kLanguageEnglish, "1:01.50"},
        {64 * 61 + 32, kLanguageGerman, "1:01.50"},
        {64 * 61 + 32, kLanguageFrench, "1'01\"50"},
        {64 * 61 + 32, kLanguageSpanish, "1'01\"50"},
        {64 * 61 + 32, kLanguageItalian, "1'01\"50"},
        {64 * 61 + 32, kLanguageSwedish, "1.01,50"},
        {64 * 60 * 150 + 64 * 9, kLanguageEnglish, "150:09.00"},  // minutes have no limit
        {64 * 60 - 1, kLanguageEnglish, "0:59.98"},
    };
    for (const auto &c : cases) {
        // The formatter takes only ticks and a buffer; the language reaches it through the global
        // settings, so it must be set before each call.
        Front_gSettings.language = uint8_t(c.language);
        char text[kStattoolTimeSize];
        Stattool_FormatTime(c.ticks, text);
        EXPECT_STREQ(text, c.text) << c.ticks << " ticks, language " << c.language;
    }
    Front_gSettings.language = 0;
}

// One km/h is 18204 speed units and one mph is 29297; units 1 selects kilometres and 0 miles. The
// text is padded on the left to five characters: 18204 * 7 / 2 gives " 3.50", while 100.00 needs
// six and takes them.
TEST(StatTexts, SpeedsInKilometresOrMilesPerHour) {
    const struct {
        int32_t speed;
        uint8_t units;
        const char *text;
    } cases[] = {{18204 * 100, 1, "100.00"}, {29297 * 60, 0, "60.00"}, {0, 1, " 0.00"}, {18204 * 7 / 2, 1, " 3.50"}};
    for (const auto &c : cases) {
        Front_gSettings.units = c.units;
        char text[kStattoolTimeSize];
        Stattool_FormatSpeed(c.speed, text);
        EXPECT_STREQ(text, c.text) << c.speed;
    }
}

TEST(StatTexts, BestLapIsTheEarliestOfEqualLapsAndTopSpeedTheLatest) {
    initmemory(1000, 10485760);
    // The lap count bounds the search. The car has five laps recorded, and the fifth is both the
    // quickest (100 ticks) and the fastest (200 km/h), so it would win both searches if it were
    // counted.
    GameSetup_gData.laps = 4;
    Front_gSettings.language = 0;
    Front_gSettings.units = 1;
    std::vector<carObj> cars = makeCars(
        {{0, true, 2, 0, 1, {300, 250, 250, 260, 100}, {18204 * 80, 18204 * 90, 18204 * 90, 18204 * 70, 18204 * 200}}});
    char text[kStattoolTimeSize];
    // Lap 5 does not belong to a 4-lap race.
    EXPECT_EQ(Stattool_BestLap(cars.data(), 0, text), 1);
    // Laps 1 and 2, counted from 0, tie at 250 ticks, which is 3.90625 seconds, cut to 3.90. The
    // same two laps tie on top speed at 90, where the later one is returned.
    EXPECT_STREQ(text, "0:03.90");
    EXPECT_EQ(Stattool_TopSpeed(cars.data(), 0, text), 2);
    EXPECT_STREQ(text, "90.00");
}

// A records table with every field and name length in use.
StatTrackRecords sampleRecords() {
    // Zeroed first, because the tests compare the table with memcmp and snprintf leaves the bytes
    // behind a short name's terminator untouched.
    StatTrackRecords records{};
    for (int32_t i = 0; i < RecordEntryCount; ++i) {
        RecordEntry &e = records.entries[i];
        std::snprintf(e.name, sizeof e.name, "N%d", i);
        // Starting at -3 puts negative, zero and positive car ids in the table, so a decoder that
        // loses the sign of the 16-bit field is caught. The time of entry 0 is negative for the
        // same reason.
        e.car = int16_t(i - 3);
        e.time = i * 1000 - 7;
        e.flag = i % 3;
    }
    // Nine letters and the terminator take up all ten bytes of the name, right up to the car field
    // at offset 10.
    std::memcpy(records.entries[5].name, "ABCDEFGHI", 10);
    return records;
}

TEST_F(StatFiles, ARecordsFileIsItsEntriesByteForByte) {
    uint8_t bytes[RecordsFileSize];
    const StatTrackRecords records = sampleRecords();
    Stattool_EncodeRecords(records, bytes);
    // Entry 2 at byte 40: name, car at 10, time at 12, flag at 16.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes + 40)), "N2");
    // Entry 2 has car 2 - 3 = -1, which is FF FF in two's complement. Its time is 2 * 1000 - 7 =
    // 1993, stored low byte first, and its flag is 2 % 3 = 2.
    EXPECT_EQ(bytes[50], 0xFF);  // car -1
    EXPECT_EQ(bytes[51], 0xFF);
    EXPECT_EQ(bytes[52] | bytes[53] << 8, 1993);
    EXPECT_EQ(bytes[56], 2);
    // Left uninitialised on purpose of the check: the decoder, not a zeroed start, has to supply
    // the bytes compared below.
    StatTrackRecords back;
    Stattool_DecodeRecords(bytes, &back);
    EXPECT_EQ(std::memcmp(&back, &records, sizeof back), 0);
    ASSERT_EQ(Stattool_SaveRecords(3, records), 1);
    EXPECT_EQ(readFile(recordsFile(3)), std::string(reinterpret_cast<char *>(bytes), RecordsFileSize));
    StatTrackRecords loaded;
    Stattool_LoadRecords(3, &loaded);
    EXPECT_EQ(std::memcmp(&loaded, &records, sizeof loaded), 0);
    // The best lap is the time of entry 0, 0 * 1000 - 7, and comes back with its sign.
    EXPECT_EQ(Stattool_BestLapTime(3), -7);
}

TEST_F(StatFiles, ANameFillingItsFieldIsCutAtTheFieldsEnd) {
    uint8_t bytes[RecordsFileSize];
    // No byte is a terminator, so the decoder has to place one itself: nine characters are kept of
    // the ten-byte field. Entry 30 is checked because a slip in the entry size would add up by
    // then.
    std::memset(bytes, 'x', sizeof bytes);
    StatTrackRecords records;
    Stattool_DecodeRecords(bytes, &records);
    EXPECT_EQ(std::string(records.entries[30].name), "xxxxxxxxx");
}

TEST_F(StatFiles, AMissingOrWrongSizedRecordsFileIsRebuiltFromItsTemplate) {
    char templateName[kStattoolNameSize];
    // The template for a slot is found under the same naming function, with the slot number
    // shifted by kStattoolTemplateSet; slot 1 therefore needs template + 1.
    Stattool_RecordFileName(kStattoolTemplateSet + 1, templateName);
    ASSERT_TRUE(writers::writeRecordTemplate(templateName, "oz", {"Best", 4, 3000, 1}, {{{{"Ann", 2, 7000, 0}}}}));
    // Size 0 stands for no file at all; 619 and 621 are one byte either side of the right size.
    // Each pass spoils the file again, since the load before it left a good one behind.
    for (const size_t size : {size_t(0), size_t(619), size_t(621), size_t(1)}) {
        if (size)
            writeFile(recordsFile(1), std::string(size, '\x7f'));
        else
            std::filesystem::remove(recordsFile(1));
        StatTrackRecords records;
        Stattool_LoadRecords(1, &records);
        EXPECT_STREQ(records.entries[0].name, "Best") << size;
        EXPECT_EQ(records.entries[0].time, 3000);
        EXPECT_EQ(records.entries[1].car, 2);
        EXPECT_EQ(records.entries[1].time, 7000);
        // The template names a best lap and one further record, so the entries after those two
        // come out empty, with time 0.
        EXPECT_EQ(records.entries[2].time, 0);
        // Loading also writes the rebuilt table to disk, so the next load finds a file of the
        // right size.
        EXPECT_EQ(readFile(recordsFile(1)).size(), size_t(RecordsFileSize));
    }
}

TEST_F(StatFiles, AFailedWriteKeepsThePreviousRecords) {
    const StatTrackRecords records = sampleRecords();
    ASSERT_EQ(Stattool_SaveRecords(0, records), 1);
    const std::string before = readFile(recordsFile(0));
    // The temporary file cannot be made: a folder stands in its place.
    std::filesystem::create_directory(dir.path() + "/oval~.stf");
    // The refused table is all zeros and so differs from the sample; had any of it reached the
    // real file, the comparison below would fail.
    EXPECT_EQ(Stattool_SaveRecords(0, StatTrackRecords{}), 0);
    EXPECT_EQ(readFile(recordsFile(0)), before);
}

// A text table holding the car, driver and mode texts the names use, and
// a text just before the car names that a bad car id must never reach.
void useNameTexts() {
    // Car names start at text 96, so car 3 is text 99 and car 14 is text 110. Text 112 is the name
    // for ids beyond the table, and 27, 30 and 31 are the mode texts for record flags 1, 0 and 2.
    writers::TextSource source;
    for (const auto &[id, text] : std::vector<std::pair<int32_t, const char *>>{{95, "Wrong"},
                                                                                {96, "Car0"},
                                                                                {99, "Car3"},
                                                                                {110, "Car14"},
                                                                                {111, "Car15"},
                                                                                {112, "Other"},
                                                                                {675, "Nobody"},
                                                                                {27, "M1"},
                                                                                {30, "M0"},
                                                                                {31, "M2"}}) {
        writers::TextSourceEntry entry;
        entry.id = id;
        entry.texts[0] = text;
        source.entries.push_back(entry);
    }
    const std::vector<uint8_t> image = writers::textTableImage(source, 0);
    Text_Use(image.data(), int32_t(image.size()));
}

TEST_F(StatFiles, CarDriverAndRecordNamesStayInsideTheirTables) {
    useNameTexts();
    const std::string special = Stattool_gSpecialCarName;
    const struct {
        int32_t id;
        std::string car, record;
    } cases[] = {{-1, "", ""},           {-32768, "", ""},       {0, "Car0", "Car0"},
                 {14, "Car14", "Car14"}, {15, "Other", "Car15"}, {16, "Other", "Other"},
                 {18, "Other", special}, {36, "Other", special}, {32767, "Other", "Other"}};
    // The two lookups end at different ids: car 15 is "Other" as a car name but still has its own
    // text in a record. Ids 18 and 36 give the special car's name in records only, while negative
    // ids give an empty string in both.
    for (const auto &c : cases) {
        EXPECT_EQ(Stattool_CarName(c.id), c.car) << c.id;
        EXPECT_EQ(Stattool_RecordCarName(c.id), c.record) << c.id;
    }
    // The special car keeps its own name in a linked knockout only.
    GameSetup_gData.commMode = kCommSerial;
    GameSetup_gData.raceKind = 2;
    EXPECT_EQ(Stattool_CarName(36), special);
    carObj car{};
    // A car without a driver record gets the fallback name, the same one as a driver number
    // outside 0 to 10.
    EXPECT_STREQ(Stattool_DriverName(car), "Nobody");
    car.driverRecord = &GameSetup_gData.players[0];
    const struct {
        int32_t driver;
        const char *name;
    } drivers[] = {{0, Stattool_gDriverNames[0]}, {10, Stattool_gDriverNames[10]}, {-1, "Nobody"}, {11, "Nobody"}};
    for (const auto &d : drivers) {
        // The car points at the race set-up's entry, so changing the number there is enough to
        // change the name looked up.
        GameSetup_gData.players[0].driverNumber = d.driver;
        EXPECT_STREQ(Stattool_DriverName(car), d.name) << d.driver;
    }
}

TEST_F(StatFiles, RecordLinesShowNameCarTimeAndMode) {
    useNameTexts();
    StatTrackRecords records{};
    records.entries[0] = RecordEntry{"Best", 3, 3000, 1};
    records.entries[Stattool_GroupBase(1)] = RecordEntry{"Ann\n", -1, 6400, 0};
    records.entries[Stattool_GroupBase(2)] = RecordEntry{"Cy", 36, 64, 2};
    ASSERT_EQ(Stattool_SaveRecords(4, records), 1);
    char line[kStattoolLineSize];
    // Fields are joined by five spaces. 3000 ticks are 46.875 seconds, cut to 46.87, and flag 1
    // picks the text M1.
    EXPECT_EQ(Stattool_BestLapLine(4, line), 1);
    EXPECT_STREQ(line, "Best     Car3     0:46.87     M1");
    // A trailing line feed of a name is cut; a bad car id has no name.
    EXPECT_EQ(Stattool_TopRecordLine(4, 4, line), 1);
    EXPECT_STREQ(line, "Ann          1:40.00     M0");
    EXPECT_EQ(Stattool_TopRecordLine(4, 3, line), 1);
    EXPECT_STREQ(line, ("Cy     " + std::string(Stattool_gSpecialCarName) + "     0:01.00     M2").c_str());
    // An empty group: the line is still made, and says so.
    EXPECT_EQ(Stattool_TopRecordLine(4, 2, line), 0);
    EXPECT_STREQ(line, "     Car0     0:00.00     M0");
}

TEST_F(StatFiles, ATournamentRecordIsItsFieldsByteForByte) {
    // Language and name are set before the tournament starts, so that the settings held inside its
    // record have something other than zero to show.
    Front_gSettings.language = 4;
    Front_gSettings.p1Name[0] = 'Q';
    Stattool_InitTournament();
    ASSERT_EQ(Stattool_gCurTournament, &Stattool_gTournament);
    Stattool_StartTournament();
    StatTournament &t = Stattool_gTournament;
    for (int16_t i = 0; i < 8; ++i)
        t.points[i] = int16_t(i * 40 - 100);
    t.trackBits = 0x91;
    t.tracksDone = 3;
    uint8_t bytes[kStatTournamentBytes];
    Stattool_EncodeTournament(t, bytes);
    // The record opens with its own size, 712, and the settings follow from byte 4. Points are
    // 16-bit values from byte 688: the first is 0 * 40 - 100 = -100, and the eighth, at 688 + 7 *
    // 2 = 702, is 7 * 40 - 100 = 180.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 712);
    EXPECT_EQ(bytes[4 + offsetof(FeSettings, language)], 4);
    EXPECT_EQ(int16_t(bytes[688] | bytes[689] << 8), -100);
    EXPECT_EQ(bytes[702] | bytes[703] << 8, 180);
    EXPECT_EQ(bytes[704], 3);
    EXPECT_EQ(bytes[708], 0x91);
    StatTournament back;
    ASSERT_EQ(Stattool_DecodeTournament(bytes, kStatTournamentBytes, &back), 1);
    EXPECT_EQ(std::memcmp(&back, &t, sizeof back), 0);
    EXPECT_EQ(Stattool_DecodeTournament(bytes, kStatTournamentBytes - 1, &back), 0);
    // 712 is 0x02C8, so this low byte makes the field read 711. The length passed is right, which
    // shows that the field is checked separately from it.
    bytes[0] = 0xC7;  // a wrong size field
    EXPECT_EQ(Stattool_DecodeTournament(bytes, kStatTournamentBytes, &back), 0);
    Stattool_ClearTournament();
    EXPECT_EQ(Stattool_gCurTournament, nullptr);
    EXPECT_EQ(Stattool_TournamentTracksDone(), 0);
}

TEST_F(StatFiles, TheResultsCopyPutsOneMachinesOpponentsOutWhenAHumanQuit) {
    racers(1, 3);
    std::vector<carObj> block =
        makeCars({{0, true, 1, 500, 4, {}}, {1, false, 2, 400, 1}, {2, false, 2, 410, 2}, {3, false, 0, 420, 3}});
    // Lap indexes count from 0, so a 2-lap race ends at index 1; both 2 and 7 must be brought down
    // to that.
    block[1].lapIndex = 2;  // finished a 2-lap race
    block[2].lapIndex = 7;
    Trvx_gPassStats = block.data();
    std::vector<carObj> cars(4);
    // Car 0 is the human and is out with status 1. That status passes to the opponents whether
    // they had finished (2) or were still racing (0).
    EXPECT_EQ(Stattool_CopyResults(cars.data(), 4), 1);
    EXPECT_EQ(cars[0].finishState, 1);
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_EQ(cars[i].finishState, 1) << i;
    EXPECT_EQ(cars[1].lapIndex, 1);
    EXPECT_EQ(cars[2].lapIndex, 1);
    EXPECT_EQ(block[1].finishState, 2);  // the block itself is left alone
}

TEST_F(StatFiles, ALinkedKnockoutPlacesTheSpecialCarAndTheUnfinishedLast) {
    racers(2, 2);
    GameSetup_gData.commMode = kCommNetwork;
    GameSetup_gData.raceKind = 2;
    std::vector<carObj> block = makeCars(
        {{kStattoolSpecialCar, true, 2, 100, 1}, {4, true, 2, 900, 2}, {5, false, 0, -800, 3}, {6, false, 2, 700, 4}});
    Trvx_gPassStats = block.data();
    std::vector<carObj> cars(4);
    Stattool_CopyResults(cars.data(), 4);
    // The special car had finished, with the best time and position 1, yet its status is replaced
    // and 100000 is added to its time, which puts it behind every ordinary finisher.
    EXPECT_EQ(cars[0].finishState, kStatusSpecialLast);
    // Keys: 100100, 900, 800 + 100000 + 2 x 3660, 700.
    EXPECT_EQ(cars[3].racePosition, 1);
    EXPECT_EQ(cars[1].racePosition, 2);
    EXPECT_EQ(cars[0].racePosition, 3);
    EXPECT_EQ(cars[2].racePosition, 4);
    // The unfinished car's time is stored as -800 and counts by its size. The total, 108120, is
    // above the special car's 100100, so it is placed behind it.
    EXPECT_EQ(Stattool_RaceTime(cars[2]), 800 + 100000 + 2 * 3660);
}

TEST_F(StatFiles, AKnockoutEndedInSplitScreenGivesThePlayersTheirNamesBack) {
    Front_gSettings.gameMode = 1;
    GameSetup_gData.commMode = kCommSplitScreen;
    std::strcpy(Front_gSettings.racerNames[0], "Old");
    Stattool_ResetKnockout();
    ASSERT_NE(Stattool_gKnockout, nullptr);
    EXPECT_EQ(Stattool_gKnockout[8], 1);
    // Cleared by hand, so that the 1 read afterwards can only have been set by ending the
    // knockout.
    Stattool_gKnockoutFresh = 0;
    Stattool_EndKnockout();
    EXPECT_EQ(Stattool_gKnockout, nullptr);
    EXPECT_EQ(Stattool_gKnockoutFresh, 1);
    // The default names (text 673 is empty here) into race names 0 and 1.
    EXPECT_STREQ(Front_gSettings.racerNames[0], Front_gSettings.p1Name);
    EXPECT_STREQ(Front_gSettings.racerNames[1], "2");
}

}  // namespace
