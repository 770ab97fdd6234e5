// The bookkeeping after a race: the top-ten and best-lap checks with the
// name prompt (typed by a scripted player) and their speech cues, knockout
// elimination and tournament points, and three races of tarvex-race run
// through points, elimination and the race history.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "tests/frontend/menufixture.h"
#include "tests/frontend/statfixture.h"

namespace {

using statfixture::makeCars;
using statfixture::Racer;

// A group of ten entries of the given times (0 empty), named A, B, ...
void fillGroup(StatTrackRecords &records, int32_t lapKind, const std::vector<int32_t> &times) {
    // Entry 0 holds the best lap and the groups of ten follow it: kind 0 starts at entry 1 and
    // kind 2 at entry 21.
    RecordEntry *group = &records.entries[Stattool_GroupBase(lapKind)];
    // Pass at most ten times, or the next group is overwritten. With fewer, the remaining entries
    // keep what they held.
    for (size_t j = 0; j < times.size(); ++j)
        group[j] = RecordEntry{{char('A' + j)}, int16_t(j), times[j], 0};
}

std::vector<int32_t> groupTimes(const StatTrackRecords &records, int32_t lapKind) {
    // Returns all ten times, with 0 for the empty entries, so a comparison also shows that nothing
    // extra was entered.
    std::vector<int32_t> times;
    for (int32_t j = 0; j < kRecordGroupSize; ++j)
        times.push_back(records.entries[Stattool_GroupBase(lapKind) + j].time);
    return times;
}

// The checks with the name prompt on screen: a scripted player types the
// names.
class RecordChecks : public ScriptedFrontEnd {
protected:
    // Records go to this test's own temporary folder, so each test starts without any, while the
    // screens and texts come from the shared demo data. The fonts and the background are loaded
    // here because the checks open the name prompt themselves.
    void SetUp() override {
        ScriptedFrontEnd::SetUp();
        const std::string data = frontfixture::dataFolder() + "/";
        statfixture::useStatFolders(folder.path(), data + "fedata/pc/screens/", data);
        Fe_LoadFonts();
        Mouse_PrepareMenu(nullptr);
        Menu_gBackground = loadshapes((data + "fedata/pc/screens/main.qfs").c_str(), 0);
        statfixture::resetRace();
        Front_gSettings.language = 0;
        Dialog_InitTimeout();
    }
    // Runs the check while the player types each name and Enter.
    template <typename Check>
    int32_t withNames(const std::vector<std::string> &names, Check check) {
        for (const std::string &name : names) {
            // The prompt can open with a remembered name. The backspaces remove it first, as the
            // typed letters would otherwise be added to it.
            std::vector<int32_t> keys(9, kKeyBackspace);
            keys.insert(keys.end(), name.begin(), name.end());
            keys.push_back(kKeyEnter);
            script.typed(keys);
        }
        // The check does not return until its prompts are answered, so all keys are queued before
        // it runs. The names must be in the order in which the check asks for them. A check that
        // asks for fewer names leaves steps unplayed and fails at done().
        script.start();
        const int32_t result = check();
        EXPECT_TRUE(script.done()) << script.played() << " steps played";
        script.clear();
        return result;
    }
    // Reads the records back through the library, so the tests see what was stored and not a copy
    // they hold in memory.
    StatTrackRecords load(int32_t slot = 0) {
        StatTrackRecords records;
        Stattool_LoadRecords(slot, &records);
        return records;
    }
    testsupport::TempDir folder;
};

TEST_F(RecordChecks, AnEqualTenthTimeQualifiesAndSortsAfterTheOlderEntries) {
    StatTrackRecords records{};
    fillGroup(records, 0, std::vector<int32_t>(10, 6000));
    ASSERT_EQ(Stattool_SaveRecords(0, records), 1);
    statfixture::racers(1, 1);
    // The opponent's 5000 would beat every entry, yet the table must still hold ten times of 6000
    // afterwards: only the player's car is entered.
    std::vector<carObj> cars = makeCars({{2, true, 2, 6000, 1}, {3, false, 2, 5000, 2}});
    int32_t places[2] = {};
    EXPECT_EQ(withNames({"Zed"}, [&] { return Statchk_TopTen(cars.data(), 2, places); }), 1);
    EXPECT_EQ(places[0], 10);
    EXPECT_STREQ(Feaudio_gClip.name, "c06");
    const StatTrackRecords after = load();
    EXPECT_EQ(groupTimes(after, 0), std::vector<int32_t>(10, 6000));
    const RecordEntry *group = &after.entries[1];
    for (int32_t j = 0; j < 9; ++j)
        EXPECT_EQ(group[j].name[0], 'A' + j) << j;
    EXPECT_STREQ(group[9].name, "Zed");
    EXPECT_EQ(group[9].car, 2);
    // The one-player name is remembered for the next prompt and the race.
    EXPECT_STREQ(Front_gSettings.p1Name, "Zed");
    EXPECT_STREQ(Front_gSettings.racerNames[0], "Zed");
}

TEST_F(RecordChecks, AThreeLapRaceFillsTheThirdGroupFromTheTopWithTwoPlayers) {
    // Three laps select lap kind 2, whose group starts at entry 21.
    GameSetup_gData.laps = 3;
    Front_gSettings.gameMode = 1;
    statfixture::racers(2, 1);
    // Car 1 is faster with 8000, so its player types "Bee" first and car 0's player types "Ann"
    // second. The opponent's time of 100 would lead the table but gets place 0, which means not
    // entered.
    std::vector<carObj> cars = makeCars({{1, true, 2, 9000, 2}, {2, true, 2, 8000, 1}, {3, false, 2, 100, 3}});
    int32_t places[3] = {};
    EXPECT_EQ(withNames({"Bee", "Ann"}, [&] { return Statchk_TopTen(cars.data(), 3, places); }), 1);
    // The faster player is asked first and stays first.
    EXPECT_EQ(places[1], 1);
    EXPECT_EQ(places[0], 2);
    EXPECT_EQ(places[2], 0);
    const StatTrackRecords after = load();
    EXPECT_EQ(groupTimes(after, 2), (std::vector<int32_t>{8000, 9000, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(after.entries[21].name, "Bee");
    EXPECT_STREQ(after.entries[22].name, "Ann");
    // The other groups must stay as they were; a three-lap time in group 0 would be compared with
    // races of another length.
    EXPECT_EQ(groupTimes(after, 0), std::vector<int32_t>(10, 0));
    EXPECT_STREQ(Front_gSettings.p2Name, "Bee");
    EXPECT_STREQ(Front_gSettings.p1Name, "Ann");
}

TEST_F(RecordChecks, ANewBestLapAsksTheNameUnlessTheRaceJustEnteredTheTopTen) {
    statfixture::racers(1, 0);
    // The race time of 7000 is the sum of the laps 3600 and 3400. The second lap is the best, and
    // laps count from 0, so the check reports lap 1.
    std::vector<carObj> cars = makeCars({{4, true, 2, 7000, 1, {3600, 3400}}});
    int32_t car = -1, lap = -1;
    ASSERT_EQ(Statchk_CheckBestLap(cars.data(), 1, &car, &lap), 1);
    EXPECT_EQ(car, 0);
    EXPECT_EQ(lap, 1);
    // The top ten is still empty here, so no entry matches this race and the name has to be asked.
    EXPECT_EQ(withNames({"Lap"}, [&] { return Statchk_SaveBestLap(cars.data(), car, lap, 0); }), 1);
    EXPECT_STREQ(Feaudio_gClip.name, "c09");
    StatTrackRecords after = load();
    EXPECT_STREQ(after.entries[0].name, "Lap");
    EXPECT_EQ(after.entries[0].time, 3400);
    EXPECT_EQ(after.entries[0].car, 4);
    // A slower lap sets nothing; an equal one does.
    cars[0].lapTimes[1] = 3401;
    // The stored record is 3400. A lap of 3401 is refused, while an equal 3400 counts as a new
    // record.
    EXPECT_EQ(Statchk_CheckBestLap(cars.data(), 1, &car, &lap), 0);
    cars[0].lapTimes[1] = 3400;
    EXPECT_EQ(Statchk_CheckBestLap(cars.data(), 1, &car, &lap), 1);
    // The same race in the top ten: its race name, no prompt.
    fillGroup(after, 0, {7000});
    ASSERT_EQ(Stattool_SaveRecords(0, after), 1);
    std::strcpy(Front_gSettings.racerNames[0], "Kept");
    // The top ten now holds a time of 7000, the race time of this car, so the name comes from
    // racerNames. No script runs here, as no prompt may open.
    EXPECT_EQ(Statchk_SaveBestLap(cars.data(), 0, 1, 0), 1);
    EXPECT_STREQ(load().entries[0].name, "Kept");
}

// No test on this fixture gets as far as a name prompt, so it needs the record files but no
// scripted player.
class Bookkeeping : public StatFiles {};

TEST_F(Bookkeeping, TheBestLapOfTwoPlayersOnOneMachine) {
    Front_gSettings.gameMode = 1;
    racers(2, 0);
    // Status 2 is a finished car and 1 an unfinished one, whose laps do not count even when
    // faster: with 2000 unfinished against 3000 finished, the 3000 wins. When both finish with
    // equal laps the later car is taken. With no record stored, any counted lap is good enough.
    const struct {
        int32_t status0, status1;
        int32_t lap0, lap1;
        int32_t car;  // -1 none
    } cases[] = {
        {2, 2, 3000, 3100, 0}, {2, 2, 3100, 3000, 1}, {2, 2, 3000, 3000, 1},
        {1, 2, 2000, 3000, 1}, {2, 1, 3000, 2000, 0}, {1, 1, 2000, 2000, -1},
    };
    for (const auto &c : cases) {
        // The second lap is 5000 for both cars, slower than every first lap in the table, so the
        // lap found is always 0.
        std::vector<carObj> cars =
            makeCars({{0, true, c.status0, 9000, 1, {c.lap0, 5000}}, {1, true, c.status1, 9100, 2, {c.lap1, 5000}}});
        int32_t car = -1, lap = -1;
        const int32_t found = Statchk_CheckBestLap(cars.data(), 2, &car, &lap);
        EXPECT_EQ(found, c.car >= 0 ? 1 : 0) << c.lap0 << " " << c.lap1;
        if (c.car >= 0) {
            EXPECT_EQ(car, c.car) << c.lap0 << " " << c.lap1;
            EXPECT_EQ(lap, 0);
        }
    }
}

TEST_F(Bookkeeping, NoRecordAfterATypedCodeOrWithAHiddenOption) {
    racers(1, 0);
    // With no records stored, these times would enter both tables, so a 0 below can only come from
    // the code or the option.
    std::vector<carObj> cars = makeCars({{0, true, 2, 7000, 1, {3500, 3500}}});
    int32_t car = -1, lap = -1, places[1] = {};
    Fe_gCodeAccepted = 1;
    EXPECT_EQ(Statchk_CheckBestLap(cars.data(), 1, &car, &lap), 0);
    EXPECT_EQ(Statchk_TopTen(cars.data(), 1, places), 0);
    // Cleared before the option is set, so that each of the two is shown to block records by
    // itself.
    Fe_gCodeAccepted = 0;
    Front_gSettings.p1HiddenOption = 1;
    EXPECT_EQ(Statchk_CheckBestLap(cars.data(), 1, &car, &lap), 0);
    // Saving refuses by itself too, even when the caller has not asked the check first, and it
    // leaves no records file behind.
    EXPECT_EQ(Statchk_SaveBestLap(cars.data(), 0, 0, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(recordsFile(0)));
}

// Still-in flags after one knockout race of one player and opponents.
std::vector<int16_t> knockoutAfter(const std::vector<int16_t> &before, const std::vector<Racer> &racers) {
    // The global points at this local array only during the call. It is set back to null before
    // the array goes out of scope, and the flags are returned as a copy.
    int16_t flags[kKnockoutRacers];
    std::copy(before.begin(), before.end(), flags);
    Stattool_gKnockout = flags;
    std::vector<carObj> cars = makeCars(racers);
    Statchk_Knockout(cars.data());
    Stattool_gKnockout = nullptr;
    return std::vector<int16_t>(flags, flags + kKnockoutRacers);
}

TEST_F(Bookkeeping, TheLastCarLeavesTheKnockout) {
    racers(1, 3);
    // Flag 0 is the player and flags 1 to 8 are the opponents. The cars of a race fill the
    // opponent flags that are still set, in order, so a car's index equals its flag only while
    // nobody before it is out.
    const std::vector<int16_t> allIn(9, 1);
    // Opponent 2 last: the second still-in opponent slot.
    EXPECT_EQ(knockoutAfter(allIn, {{0, true, 2, 900, 1},
                                    {1, false, 2, 910, 2},
                                    {2, false, 2, 990, 4},
                                    {3, false, 2, 920, 3}}),
              (std::vector<int16_t>{1, 1, 0, 1, 1, 1, 1, 1, 1}));
    // With slot 1 already out, opponent 2 is slot 3.
    EXPECT_EQ(knockoutAfter({1, 0, 1, 1, 1, 1, 1, 1, 1}, {{0, true, 2, 900, 1},
                                                          {1, false, 2, 910, 2},
                                                          {2, false, 2, 990, 4},
                                                          {3, false, 2, 920, 3}}),
              (std::vector<int16_t>{1, 0, 1, 0, 1, 1, 1, 1, 1}));
    // The player last.
    EXPECT_EQ(knockoutAfter(allIn, {{0, true, 2, 999, 4},
                                    {1, false, 2, 910, 2},
                                    {2, false, 2, 990, 3},
                                    {3, false, 2, 920, 1}}),
              (std::vector<int16_t>{0, 1, 1, 1, 1, 1, 1, 1, 1}));
    // The special car last: the car before it goes.
    EXPECT_EQ(knockoutAfter(allIn, {{0, true, 2, 900, 1},
                                    {1, false, 2, 910, 3},
                                    {kStattoolSpecialCar, false, 2, 990, 4},
                                    {3, false, 2, 920, 2}}),
              (std::vector<int16_t>{1, 0, 1, 1, 1, 1, 1, 1, 1}));
    // A quit race ends the knockout for everyone in it.
    EXPECT_EQ(knockoutAfter(allIn, {{0, true, 1, 900, 4},
                                    {1, false, 1, 910, 1},
                                    {2, false, 1, 990, 2},
                                    {3, false, 1, 920, 3}}),
              (std::vector<int16_t>{0, 0, 0, 0, 1, 1, 1, 1, 1}));
}

TEST_F(Bookkeeping, AnUnfinishedPlayerEarnsNoPointsAndTheOthersMoveUp) {
    racers(2, 2);
    Stattool_InitTournament();
    Stattool_StartTournament();
    GameSetup_gData.track = 2;  // slot 1
    // Car 0 has position 1 but did not finish, so it gets 0 and the others are ranked without it:
    // car 2 takes 30, car 1 takes 25 and car 3 takes 20.
    std::vector<carObj> cars =
        makeCars({{0, true, 1, 500, 1}, {1, true, 2, 950, 3}, {2, false, 2, 900, 2}, {3, false, 2, 990, 4}});
    Statchk_TournamentPoints(cars.data());
    // A reference, so the checks after the second race read the updated totals.
    const StatTournament &t = Stattool_gTournament;
    EXPECT_EQ(std::vector<int16_t>(t.points, t.points + 8), (std::vector<int16_t>{0, 25, 30, 20, 0, 0, 0, 0}));
    EXPECT_EQ(t.trackBits, 0x02);
    EXPECT_EQ(t.tracksDone, 1);
    GameSetup_gData.track = 3;  // slot 4
    Statchk_TournamentPoints(cars.data());
    // The same cars finish again on another track, and car 2 adds a second 30 to its first.
    EXPECT_EQ(t.points[2], 60);
    EXPECT_EQ(t.trackBits, 0x0A);
    EXPECT_EQ(Stattool_TournamentTracksDone(), 2);
}

// Three races of tarvex-race's demo field, one player driven by the racing
// line, as the race leaves its cars for the results screens.
class RaceBookkeeping : public StatFiles {
public:
    // Running the races is slow, so they run once for the suite and only their printed output is
    // kept. Fixed seeds give three different races, each with the player and seven opponents over
    // two laps.
    static void SetUpTestSuite() {
        StatFiles::SetUpTestSuite();
        data = new testsupport::TempDir;
        ASSERT_TRUE(testsupport::copyDemoData(TARVEX_DATABUILD, data->path()));
        for (int32_t seed : {5, 6, 7}) {
            testsupport::ProgramResult run =
                testsupport::runProgram({TARVEX_RACE, "--data", data->path(), "--driver", "line", "--opponents", "7",
                                         "--laps", "2", "--seed", std::to_string(seed), "--draw", "0"},
                                        data->path(), {}, 110);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            races.push_back(run.out);
        }
    }
    // The statics outlive the suite. Emptying them lets a repeated run start again with no races
    // instead of adding to the old ones.
    static void TearDownTestSuite() {
        delete data;
        data = nullptr;
        races.clear();
    }

protected:
    // The race's 8 cars: car id = object number, object 0 the player.
    static std::vector<carObj> carsOf(const std::string &out) {
        // Cars not mentioned in the output keep status, time and place 0, which the test then
        // rejects as unfinished.
        std::vector<Racer> racers(8, Racer{0, false, 0, 0, 0, std::vector<int32_t>(2), {}});
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string kind, tag;
            words >> kind;
            int32_t a = 0, b = 0, c = 0, d = 0;
            // A result line gives place, car and time, plus a fourth number that must be there but
            // is not used. Car numbers are checked before they index the vector, and lines of
            // other kinds are skipped.
            if (kind == "result" && words >> a >> b >> c >> d && b >= 0 && b < 8) {
                racers[size_t(b)].position = a;
                racers[size_t(b)].time = c;
            } else if (kind == "lap" && words >> a >> tag >> b >> c && a >= 0 && a < 8 && b >= 1 && b <= 2) {
                // Laps are printed from 1 and stored from 0, so lap 2 goes to index 1.
                racers[size_t(a)].laps[size_t(b - 1)] = c;
            } else if (kind == "car" && words >> a && a >= 0 && a < 8) {
                // The finish value is found by its name, so other fields on the line may come in
                // any order.
                std::string field;
                while (words >> field)
                    if (field == "finish")
                        words >> racers[size_t(a)].status;
            }
        }
        for (size_t i = 0; i < racers.size(); ++i) {
            racers[i].carId = int32_t(i);
            racers[i].human = i == 0;
        }
        return makeCars(racers);
    }
    static inline testsupport::TempDir *data;
    static inline std::vector<std::string> races;
};

TEST_F(RaceBookkeeping, PointsEliminationAndHistoryOverThreeRaces) {
    // A failed assertion in the suite's set-up does not stop the tests from running, so a missing
    // race is caught here.
    ASSERT_EQ(races.size(), 3u);
    racers(1, 7);
    Stattool_InitTournament();
    Stattool_StartTournament();
    Stattool_ResetKnockout();
    std::vector<int16_t> points(8, 0);
    // Mirrors how the knockout maps cars to flags. If car 5 comes last in the first race, flag 5
    // is cleared and erased here, so car 5 of the next race stands for flag 6.
    std::vector<int32_t> stillIn = {1, 2, 3, 4, 5, 6, 7, 8};  // opponent slots in order
    std::vector<int32_t> historyTimes;
    for (const std::string &race : races) {
        std::vector<carObj> cars = carsOf(race);
        // Every car finished, each place held once.
        std::map<int32_t, int32_t> byPlace;
        for (int32_t i = 0; i < 8; ++i) {
            ASSERT_EQ(cars[size_t(i)].finishState, kStateFinished) << race;
            byPlace[cars[size_t(i)].racePosition] = i;
        }
        // The map is keyed by place, so two cars sharing a place would leave fewer than eight
        // entries.
        ASSERT_EQ(byPlace.size(), 8u);
        // Points by place: the times order the cars as the race placed them.
        for (const auto &[place, car] : byPlace)
            points[size_t(car)] = int16_t(points[size_t(car)] + kStatchkPoints[place - 1]);
        Statchk_TournamentPoints(cars.data());
        // Elimination: the last car, an opponent unless the player came last,
        // takes its still-in slot with it.
        const int32_t last = byPlace.rbegin()->second;
        // Worked out before the knockout runs, from the list as it stood when the race began. Car
        // 0 is the player and has flag 0; opponents count from 1, hence the minus one.
        int32_t outSlot = last == 0 ? 0 : stillIn[size_t(last - 1)];
        if (last != 0)
            stillIn.erase(stillIn.begin() + (last - 1));
        Statchk_Knockout(cars.data());
        EXPECT_EQ(Stattool_gKnockout[outSlot], 0) << "slot " << outSlot;
        ASSERT_EQ(Prhstat_AddRace(cars.data()), 1);
        // The history lists the newest race at age 0, so each time is put in front. The player's
        // lapStart is the value its raceTime must equal.
        historyTimes.insert(historyTimes.begin(), cars[0].lapStart);
    }
    EXPECT_EQ(std::vector<int16_t>(Stattool_gTournament.points, Stattool_gTournament.points + 8), points);
    EXPECT_EQ(Stattool_gTournament.tracksDone, 1);  // one track, three times
    int32_t out = 0;
    for (int32_t slot = 0; slot < kKnockoutRacers; ++slot)
        out += Stattool_gKnockout[slot] == 0 ? 1 : 0;
    // One racer goes out per race. The total also shows that no flag was cleared beyond those
    // checked in the loop.
    EXPECT_EQ(out, 3);
    std::vector<PrhEntry> entries(kPrhAges);
    ASSERT_EQ(Prhstat_LoadCar(entries.data(), 0, 0, 2, 0), 1);
    for (size_t age = 0; age < 3; ++age) {
        EXPECT_EQ(entries[age].raceTime, historyTimes[age]) << age;
        EXPECT_GT(entries[age].bestLap, 0);
        EXPECT_EQ(entries[age].laps, 2);
    }
    // Only three races were added, so the entry at age 3 must still be empty.
    EXPECT_EQ(entries[3].bestLap, 0);
}

}  // namespace
