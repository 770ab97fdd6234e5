// The race-history files: byte layout, the text template, creation of a
// missing or damaged file, the per-direction files and the race that enters
// a history.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/frontend/statfixture.h"
#include "tools/writers/historytemplate.h"

namespace {

using statfixture::makeCars;
using testsupport::readFile;
using testsupport::writeFile;

// Adds to StatFiles the file names, a standard finished race and a checked read of one car's
// history, which the tests combine to enter races and look at the result.
class History : public StatFiles {
protected:
    std::string historyFile(int32_t slot, int32_t reverse) const {
        char name[kStattoolNameSize];
        Prhstat_FileName(slot, name, reverse);
        return name;
    }
    // Templates go through the same naming function as histories, with the slot shifted into the
    // template sets.
    std::string templateFile(int32_t slot, int32_t reverse) const {
        char name[kStattoolNameSize];
        Prhstat_FileName(kStattoolTemplateSet + slot, name, reverse);
        return name;
    }
    // One player's finished 2-lap race in car 3 on track number 0 (slot 0).
    std::vector<carObj> finishedRace(int32_t time) {
        // For an even time the two laps add up to it: 4000 gives 2005 and 1995. The best lap is
        // the second while the top speed belongs to the first, so an entry that took both from one
        // lap would show.
        racers(1, 1);
        std::vector<carObj> cars = makeCars({{3, true, 2, time, 1, {time / 2 + 5, time / 2 - 5}, {500000, 400000}},
                                             {4, false, 2, time + 9, 2, {1, 1}}});
        cars[0].crashCount = 2;
        return cars;
    }
    // Returns one car's races for a lap count and direction, newest first. The check is an EXPECT
    // because a fatal ASSERT cannot be used in a function that returns a value.
    std::vector<PrhEntry> carHistory(int32_t slot, int32_t car, int32_t laps, int32_t reverse) {
        std::vector<PrhEntry> entries(kPrhAges);
        EXPECT_EQ(Prhstat_LoadCar(entries.data(), slot, car, laps, reverse), 1);
        return entries;
    }
};

TEST_F(History, FileNamesByDirection) {
    const struct {
        int32_t set, reverse;
        // Sets 0 to 7 name the histories and 20 to 27 the templates, with the file number one
        // above the slot: set 2 reversed is bprh03.stf. A set outside both ranges falls back to
        // the first history file but keeps its direction, as -1 reversed does.
        const char *name;
    } cases[] = {{0, 0, "prh01.stf"},   {7, 0, "prh08.stf"}, {2, 1, "bprh03.stf"},  {20, 0, "prh01.ssf"},
                 {27, 1, "bprh08.ssf"}, {8, 0, "prh01.stf"}, {-1, 1, "bprh01.stf"}, {28, 0, "prh01.stf"}};
    for (const auto &c : cases)
        EXPECT_EQ(historyFile(c.set, c.reverse), historyFolder() + "/" + c.name) << c.set;
}

TEST_F(History, AFileIsItsEntriesByteForByteAndATrailingZeroEntry) {
    PrhHistory history{};
    // Each field gets a different multiple of the index, some negative and one in the high half,
    // so that swapped fields, lost signs or a wrong byte order would show.
    for (int32_t i = 0; i < kPrhEntries; ++i)
        history.entries[i] = PrhEntry{int16_t(i), int16_t(-i), int16_t(i * 3), 0, i * 7, -i * 11, i << 16};
    // The filler is not zero, so the zero entry at the end can only come from Prhstat_Encode.
    std::vector<uint8_t> bytes(kPrhFileBytes, 0xAA);
    Prhstat_Encode(history, bytes.data());
    // Car 2, lap kind 1, age 4 starts at byte 20 x (60 + 10 + 4).
    const uint8_t *at = bytes.data() + 20 * Prhstat_EntryIndex(2, 1, 4);
    EXPECT_EQ(Prhstat_EntryIndex(2, 1, 4), 74);
    // An entry is four 16-bit fields followed by three 32-bit ones, low byte first. For entry 74
    // the third field is 74 x 3 = 222, the 32-bit field at byte 8 is 518 with low byte 6, and 74
    // << 16 puts 74 in byte 18.
    EXPECT_EQ(at[0], 74);
    EXPECT_EQ(int16_t(at[2] | at[3] << 8), -74);
    EXPECT_EQ(at[4], 222);
    EXPECT_EQ(at[8], 74 * 7 % 256);
    EXPECT_EQ(at[18], 74);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 20, bytes.end()), std::vector<uint8_t>(20, 0));
    PrhHistory back;
    Prhstat_Decode(bytes.data(), &back);
    EXPECT_EQ(std::memcmp(&back, &history, sizeof back), 0);
}

TEST_F(History, TheTemplateFillsEntriesInFieldOrderAndStopsAtWhatIsNotANumber) {
    const std::string text = "1 2 3 4 5 6\r\n  -7 8\t9 10 11 12\n13 14 x 16 17 18\n19 20 21 22 23 24\n";
    PrhHistory history;
    Prhstat_ReadTemplate(text.data(), int32_t(text.size()), &history);
    // The text has six numbers for each entry. The fourth field is not among them and stays zero,
    // so the fourth number goes to the field after it. Line ends, tabs and repeated spaces all
    // just separate numbers.
    const PrhEntry first{1, 2, 3, 0, 4, 5, 6}, second{-7, 8, 9, 0, 10, 11, 12};
    EXPECT_EQ(std::memcmp(&history.entries[0], &first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(&history.entries[1], &second, sizeof second), 0);
    // The third entry's fields up to the stop stay zero, as do the rest.
    EXPECT_EQ(history.entries[2].car, 0);
    // The fourth line is well formed, yet reading does not resume after the stop.
    EXPECT_EQ(history.entries[3].car, 0);
    // The text ends where its size says, even without a terminator.
    const std::string cut = "1 2 3 4 5 67";
    // Eleven of the twelve characters cut the last number from 67 to 6.
    Prhstat_ReadTemplate(cut.data(), 11, &history);
    EXPECT_EQ(history.entries[0].topSpeed, 6);
}

TEST_F(History, AMissingFileIsCreatedFromItsTemplateAndTheFirstRaceGoesIn) {
    // The template's lines are the entries in file order: car 3's newest
    // 2-lap race is line 90.
    std::vector<writers::HistoryTemplateEntry> lines(size_t(Prhstat_EntryIndex(3, 0, 0)));
    // Ninety blank lines come before this one, which gives it index 90: 30 entries for each of
    // cars 0 to 2.
    lines.push_back({3, 2, 1, 2000, 4100, 300000});
    ASSERT_TRUE(writers::writeHistoryTemplate(templateFile(0, 0), lines));
    std::vector<carObj> cars = finishedRace(4000);
    // This one call both creates the file from the template and enters the race.
    EXPECT_EQ(Prhstat_AddRace(cars.data()), 1);
    EXPECT_EQ(readFile(historyFile(0, 0)).size(), size_t(kPrhFileBytes));
    std::vector<PrhEntry> entries = carHistory(0, 3, 2, 0);
    // This race first, the template's race one older.
    EXPECT_EQ(entries[0].car, 3);
    EXPECT_EQ(entries[0].laps, 2);
    EXPECT_EQ(entries[0].counter, 2);
    // The smaller of the laps 2005 and 1995.
    EXPECT_EQ(entries[0].bestLap, 1995);
    EXPECT_EQ(entries[0].raceTime, 4000);
    EXPECT_EQ(entries[0].topSpeed, 500000);
    EXPECT_EQ(entries[1].raceTime, 4100);
    EXPECT_EQ(entries[2].bestLap, 0);
}

TEST_F(History, TheOldestOfTenRacesDropsOutAndOtherLapKindsStay) {
    // Eleven races with times 4001 to 4011 overfill the ten ages by one: 4011 ends at age 0, 4002
    // at age 9, and 4001 is gone.
    for (int32_t race = 1; race <= 11; ++race) {
        std::vector<carObj> cars = finishedRace(4000 + race);
        ASSERT_EQ(Prhstat_AddRace(cars.data()), 1);
    }
    // finishedRace builds its cars the same way as before, so this setting alone files the next
    // race under 4 laps.
    GameSetup_gData.laps = 4;
    std::vector<carObj> longer = finishedRace(9000);
    ASSERT_EQ(Prhstat_AddRace(longer.data()), 1);
    std::vector<PrhEntry> entries = carHistory(0, 3, 2, 0);
    for (int32_t age = 0; age < kPrhAges; ++age)
        EXPECT_EQ(entries[size_t(age)].raceTime, 4011 - age) << age;
    EXPECT_EQ(carHistory(0, 3, 4, 0)[0].raceTime, 9000);
    EXPECT_EQ(carHistory(0, 3, 8, 0)[0].bestLap, 0);
}

TEST_F(History, AReversedRaceKeepsItsOwnFile) {
    GameSetup_gData.reversed = 1;
    GameSetup_gData.track = 3;  // slot 4
    std::vector<carObj> cars = finishedRace(5000);
    ASSERT_EQ(Prhstat_AddRace(cars.data()), 1);
    EXPECT_EQ(carHistory(4, 3, 2, 1)[0].raceTime, 5000);
    // The forward direction of the same slot still loads successfully, but with an empty entry.
    EXPECT_EQ(carHistory(4, 3, 2, 0)[0].bestLap, 0);
    EXPECT_TRUE(std::filesystem::exists(historyFolder() + "/bprh05.stf"));
}

TEST_F(History, AWrongSizedFileIsCreatedAgain) {
    // One byte short is enough for the file to be replaced, whatever it contains.
    writeFile(historyFile(0, 0), std::string(kPrhFileBytes - 1, '\x55'));
    std::vector<carObj> cars = finishedRace(4444);
    ASSERT_EQ(Prhstat_AddRace(cars.data()), 1);
    EXPECT_EQ(readFile(historyFile(0, 0)).size(), size_t(kPrhFileBytes));
    std::vector<PrhEntry> entries = carHistory(0, 3, 2, 0);
    EXPECT_EQ(entries[0].raceTime, 4444);
    // Had the old bytes been kept, this older entry would read 0x5555 instead of zero.
    EXPECT_EQ(entries[1].car, 0);
}

TEST_F(History, RacesThatAreNotKept) {
    const struct {
        const char *why;
        void (*change)(std::vector<carObj> &cars);
    } cases[] = {
        {"not finished", [](std::vector<carObj> &cars) { cars[0].finishState = 1; }},
        {"a bonus car not unlocked", [](std::vector<carObj> &) { GameSetup_gData.players[0].car = 12; }},
        {"the second driving mode", [](std::vector<carObj> &) { GameSetup_gData.simLevel = 1; }},
        {"race kind 3", [](std::vector<carObj> &) { Front_gSettings.raceType = 3; }},
        {"a hidden option", [](std::vector<carObj> &) { Front_gSettings.p2HiddenOption = 1; }},
        {"no history kept", [](std::vector<carObj> &) { Front_gSettings.keepRecords = 0; }},
    };
    for (const auto &c : cases) {
        // The cases change global settings, so the fixture is set up again for each one; otherwise
        // a case could be refused because of the change before it.
        SetUp();
        std::vector<carObj> cars = finishedRace(4000);
        c.change(cars);
        EXPECT_EQ(Prhstat_AddRace(cars.data()), 0) << c.why;
        // A refused race does not even create the missing file, unlike a race that is kept.
        EXPECT_FALSE(std::filesystem::exists(historyFile(0, 0))) << c.why;
    }
}

TEST_F(History, AHistoryOfACarOutsideTheTableIsEmpty) {
    // The entries start as nines, so the zeros below show that the load clears them, from the
    // newest age to the oldest, and still reports 1.
    std::vector<PrhEntry> entries(kPrhAges, PrhEntry{9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(Prhstat_LoadCar(entries.data(), 0, 15, 2, 0), 1);
    EXPECT_EQ(entries[0].car, 0);
    EXPECT_EQ(entries[9].bestLap, 0);
}

}  // namespace
