// tarvex-race: game main's race path on the fake clock, its hashes, its
// options and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/testsupport/testsupport.h"

namespace {

using testsupport::ProgramResult;
using testsupport::runProgram;

// One data set for the suite, written by the data builder.
class RaceRunner : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        data = new testsupport::TempDir;
        ASSERT_TRUE(testsupport::copyDemoData(TARVEX_DATABUILD, data->path()));
    }
    static void TearDownTestSuite() {
        delete data;
        data = nullptr;
    }
    static ProgramResult race(std::vector<std::string> args) {
        std::vector<std::string> argv = {TARVEX_RACE, "--data", data->path()};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, data->path(), {}, 110);  // a 3-lap race is long under the thread sanitizer
    }
    static std::vector<std::string> linesStarting(const std::string &text, const std::string &prefix) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    static inline testsupport::TempDir *data;
};

TEST_F(RaceRunner, PrintsTheHashAtTheTicksAskedForAndTheTimes) {
    ProgramResult run = race({"--ticks", "600", "--hash-every", "200", "--seed", "9"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> hashes = linesStarting(run.out, "hash ");
    ASSERT_EQ(hashes.size(), 4u) << run.out;
    EXPECT_EQ(hashes[0].substr(0, 9), "hash 200 ");
    EXPECT_EQ(hashes[2].substr(0, 9), "hash 600 ");
    EXPECT_EQ(hashes[3].size(), std::string("hash 601 0123456789abcdef").size());
    // The race stops at tick 600; the tick of the frame under way runs too.
    EXPECT_EQ(hashes[3].substr(0, 9), "hash 601 ");
    ASSERT_EQ(linesStarting(run.out, "simulated ").size(), 1u);
    EXPECT_EQ(linesStarting(run.out, "simulated 9.391 wall ").size(), 1u) << run.out;
}

TEST_F(RaceRunner, TheSameRaceGivesTheSameHashesAndAnotherSeedOthers) {
    const std::vector<std::string> args = {"--ticks", "700", "--hash-every", "100", "--seed", "21"};
    ProgramResult first = race(args), second = race(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(linesStarting(first.out, "hash "), linesStarting(second.out, "hash "));
    ProgramResult other = race({"--ticks", "700", "--hash-every", "100", "--seed", "22"});
    std::vector<std::string> a = linesStarting(first.out, "hash "), b = linesStarting(other.out, "hash ");
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NE(a[i], b[i]);
}

TEST_F(RaceRunner, ScriptedControlFramesDriveTheRace) {
    const std::string script = data->file("drive.txt");
    std::string text = "# steer throttle brake flags\n";
    for (int i = 0; i < 8; ++i)
        text += std::to_string(i * 10 - 40) + " 255 0 0\n";
    testsupport::writeFile(script, text);
    const std::vector<std::string> args = {"--ticks", "40", "--hash-every", "4", "--driver", "script", script};
    ProgramResult scripted = race(args), again = race(args);
    ProgramResult still = race({"--ticks", "40", "--hash-every", "4"});
    ASSERT_EQ(scripted.exitCode, 0) << scripted.err;
    std::vector<std::string> s = linesStarting(scripted.out, "hash "), t = linesStarting(still.out, "hash ");
    EXPECT_EQ(s, linesStarting(again.out, "hash "));
    ASSERT_EQ(s.size(), t.size());
    ASSERT_GE(s.size(), 4u);
    // Tick 4 runs on the reset's empty frames; by tick 12 the frame the
    // script gave is the one consumed.
    EXPECT_EQ(s[0], t[0]);
    EXPECT_NE(s[2], t[2]);
}

TEST_F(RaceRunner, TwoPlayersAndOpponentsRaceAndEveryCarHasItsResult) {
    ProgramResult run = race({"--players", "2", "--opponents", "6", "--ticks", "64"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(linesStarting(run.out, "hash ").size(), 1u);
    const std::vector<std::string> results = linesStarting(run.out, "car ");
    ASSERT_EQ(results.size(), 8u) << run.out;
    // Creation order; the first car stands at the back of the grid, last
    // in the race and first in the road order.
    EXPECT_EQ(results[0].substr(0, 11), "car 0 lyra ") << results[0];
    EXPECT_NE(results[0].find(" place 8 laps 0 "), std::string::npos) << results[0];
    EXPECT_NE(results[0].find(" order 1"), std::string::npos) << results[0];
    EXPECT_NE(results[7].find(" place 1 laps 0 "), std::string::npos) << results[7];
}

// The place of each car line is its race position, the one the HUD shows:
// every place of the field held once, by the car the standings put there,
// also in a reversed race, whose road order starts with a track object.
TEST_F(RaceRunner, EachCarsPlaceIsItsRacePositionForwardsAndReversed) {
    for (const char *reverse : {"0", "1"}) {
        ProgramResult run =
            race({"--reverse", reverse, "--opponents", "7", "--driver", "ai", "--ticks", "2400", "--draw", "0"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> cars = linesStarting(run.out, "car "),
                                       results = linesStarting(run.out, "result ");
        ASSERT_EQ(cars.size(), 8u) << run.out;
        ASSERT_EQ(results.size(), 8u) << run.out;
        std::vector<int> carAt(9, -1);
        for (const std::string &line : cars) {
            int object = -1, place = 0;
            char tag[8] = {};
            ASSERT_EQ(std::sscanf(line.c_str(), "car %d %7s place %d", &object, tag, &place), 3) << line;
            ASSERT_TRUE(place >= 1 && place <= 8) << "reverse " << reverse << ": " << line;
            EXPECT_EQ(carAt[size_t(place)], -1) << "reverse " << reverse << ": place " << place << " twice";
            carAt[size_t(place)] = object;
        }
        for (const std::string &line : results) {
            int position = 0, object = -1;
            ASSERT_EQ(std::sscanf(line.c_str(), "result %d %d", &position, &object), 2) << line;
            ASSERT_TRUE(position >= 1 && position <= 8) << line;
            EXPECT_EQ(carAt[size_t(position)], object) << "reverse " << reverse << ": " << line;
        }
    }
}

// The racing-line driver laps the demo track from the start without a
// crash, at a plausible pace, in one driving model (0: model B, 2: model
// A); its frames, kept as a script and driven again, give the same lap and
// hashes.
void lapsAndDrivesItsScriptAgain(const char *physics) {
    const std::string script = RaceRunner::data->file(std::string("line") + physics + ".txt");
    const std::vector<std::string> args = {"--physics", physics, "--car",        "1",  "--laps", "1",
                                           "--ticks",   "6600",  "--hash-every", "640"};
    std::vector<std::string> line = args, scripted = args;
    line.insert(line.end(), {"--driver", "line", "--script-out", script});
    scripted.insert(scripted.end(), {"--driver", "script", script});
    ProgramResult driven = RaceRunner::race(line);
    ASSERT_EQ(driven.exitCode, 0) << driven.err;
    const std::vector<std::string> laps = RaceRunner::linesStarting(driven.out, "lap 0 ");
    ASSERT_EQ(laps.size(), 1u) << physics << "\n" << driven.out;
    int car = -1, lap = 0, ticks = 0;
    char tag[8] = {};
    ASSERT_EQ(std::sscanf(laps[0].c_str(), "lap %d %7s %d %d", &car, tag, &lap, &ticks), 4) << laps[0];
    EXPECT_EQ(lap, 1);
    EXPECT_GT(ticks, 45 * 64) << physics;  // the demo track's lap from a standing start
    EXPECT_LT(ticks, 100 * 64) << physics;
    const std::vector<std::string> results = RaceRunner::linesStarting(driven.out, "car 0 ");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].find(" crashes 0 "), std::string::npos) << physics << ": " << results[0];
    const std::vector<std::string> hashes = RaceRunner::linesStarting(driven.out, "hash ");
    EXPECT_GE(hashes.size(), 8u);
    ProgramResult again = RaceRunner::race(scripted);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(RaceRunner::linesStarting(again.out, "lap 0 "), laps) << physics;
    EXPECT_EQ(RaceRunner::linesStarting(again.out, "hash "), hashes) << physics;
}

TEST_F(RaceRunner, TheLineDriverLapsInModelBAndItsScriptDrivesTheSameLap) { lapsAndDrivesItsScriptAgain("0"); }
TEST_F(RaceRunner, TheLineDriverLapsInModelAAndItsScriptDrivesTheSameLap) { lapsAndDrivesItsScriptAgain("2"); }

// Ten seconds of a full field: the same hashes twice; the player, given no
// controls, still on the grid, the computer drivers off after the start.
TEST_F(RaceRunner, AFullFieldStartsTheSameTwiceAndTheComputerDriversDriveOff) {
    const std::vector<std::string> args = {"--opponents", "7", "--ticks", "640", "--hash-every", "64"};
    ProgramResult first = race(args), second = race(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(linesStarting(first.out, "hash ").size(), 11u);
    EXPECT_EQ(linesStarting(first.out, "hash "), linesStarting(second.out, "hash "));
    const std::vector<std::string> results = linesStarting(first.out, "car ");
    ASSERT_EQ(results.size(), 8u) << first.out;
    for (int g = 0; g < 8; ++g) {
        int object = -1, place = -1, laps = -1, slice = -1;
        char tag[8] = {};
        ASSERT_EQ(std::sscanf(results[size_t(g)].c_str(), "car %d %7s place %d laps %d slice %d", &object, tag, &place,
                              &laps, &slice),
                  5)
            << results[size_t(g)];
        EXPECT_EQ(object, g);
        EXPECT_EQ(laps, 0);
        // A body at a slice's centre may be found on the slice before.
        if (g == 0)
            EXPECT_TRUE(slice == 2 || slice == 1) << results[size_t(g)];
        else
            EXPECT_GT(slice, 5 * g + 2) << results[size_t(g)];
    }
}

TEST_F(RaceRunner, ATrackWithoutFilesHasNoRoadForTheCars) {
    // The demo data has no track 4: traffic and the other options of a
    // race there come as far as the cars, which cannot be placed.
    ProgramResult run =
        race({"--track", "4", "--traffic", "1", "--opponents", "1", "--physics", "2", "--laps", "5", "--ticks", "64"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("track 4 has no slices to place the cars on"), std::string::npos) << run.err;
}

TEST_F(RaceRunner, WhatCannotRunEndsWithOneAndSaysWhy) {
    const struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"--replay-in", "x.rpy"}, "cannot read the replay"},
        {{"--opponents", "3"}, "the settings give 0, 1 or a full field of 7"},
        {{"--track", "1"}, "track 1 is on no track slot"},
        {{"--seed", "70000"}, "--seed: 70000 is not a number in 0..65535"},
        {{"--frobnicate", "1"}, "unknown option --frobnicate"},
        {{"--driver", "script", "missing.txt"}, "cannot read the script missing.txt"},
        {{"--max-ticks", "100"}, "the race did not end within 100 ticks"},
    };
    for (const auto &c : cases) {
        ProgramResult run = race(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    testsupport::TempDir empty;
    ProgramResult run = runProgram({TARVEX_RACE, "--data", empty.path(), "--ticks", "10"}, empty.path(), {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no install.win in"), std::string::npos) << run.err;
}

// The computer drives the player's car too: the race ends by itself with
// every racer finished, and runs the same again.
TEST_F(RaceRunner, AnAllComputerRaceFinishesAndRunsTheSameTwice) {
    const std::vector<std::string> args = {"--driver", "ai",           "--opponents", "7",      "--laps",
                                           "2",        "--hash-every", "64",          "--draw", "0"};
    ProgramResult first = race(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::vector<std::string> cars = linesStarting(first.out, "car ");
    ASSERT_EQ(cars.size(), 8u) << first.out;
    for (const std::string &car : cars)
        EXPECT_NE(car.find(" laps 2 "), std::string::npos) << car;
    const std::vector<std::string> results = linesStarting(first.out, "result ");
    ASSERT_EQ(results.size(), 8u) << first.out;
    for (const std::string &result : results) {
        int position = 0, object = -1, raceTicks = 0, best = 0;
        ASSERT_EQ(std::sscanf(result.c_str(), "result %d %d %d %d", &position, &object, &raceTicks, &best), 4);
        EXPECT_GT(raceTicks, 2 * 3000) << result;
    }
    ProgramResult second = race(args);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::vector<std::string> hashes = linesStarting(first.out, "hash ");
    EXPECT_GT(hashes.size(), 100u);
    EXPECT_EQ(linesStarting(second.out, "hash "), hashes);
    EXPECT_EQ(linesStarting(second.out, "result "), results);
}

// The frames drawn take no part in the race: without them it is the same.
TEST_F(RaceRunner, ARaceDrawnAndUndrawnIsTheSameRace) {
    const std::vector<std::string> args = {"--driver", "line", "--opponents",  "7",
                                           "--ticks",  "1400", "--hash-every", "64"};
    std::vector<std::string> undrawn = args;
    undrawn.insert(undrawn.end(), {"--draw", "0"});
    ProgramResult drawn = race(args), bare = race(undrawn);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    const std::vector<std::string> hashes = linesStarting(drawn.out, "hash ");
    EXPECT_GE(hashes.size(), 21u);
    EXPECT_EQ(linesStarting(bare.out, "hash "), hashes);
}

// A race whose last input block is whole (its last tick 1279 after the
// stop at 1278): its replay holds every input frame the race took, so the
// two print the same lines all the way.
const std::vector<std::string> kRecordedRace = {"--ticks", "1278", "--hash-every", "64", "--seed", "5"};

std::string scriptOfVariedControls(testsupport::TempDir &dir) {
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += std::to_string((i * 37) % 255 - 127) + " " + std::to_string((i * 11) % 256) + " " +
                std::to_string(i % 7 == 0 ? 200 : 0) + " " + std::to_string((i / 9) % 2 ? 0x80 : 0x02) + "\n";
    const std::string path = dir.file("varied.txt");
    testsupport::writeFile(path, text);
    return path;
}

TEST_F(RaceRunner, ARaceAndItsReplayPrintTheSameHashLinesWhateverTheViewSettings) {
    const std::string script = scriptOfVariedControls(*data), replay = data->file("race.rpy");
    std::vector<std::string> raceArgs = kRecordedRace;
    raceArgs.insert(raceArgs.end(),
                    {"--driver", "script", script, "--detail", "0", "--view-size", "0", "--replay-out", replay});
    ProgramResult raced = race(raceArgs);
    ASSERT_EQ(raced.exitCode, 0) << raced.err;
    const std::string file = testsupport::readFile(replay);
    ASSERT_EQ(file.size(), 124340u);
    EXPECT_EQ(file[0x1c], 2) << "the replay game mode";

    // Another detail level and view size, and the race's own options given
    // otherwise: the file's set-up decides the race.
    ProgramResult replayed =
        race({"--replay-in", replay, "--hash-every", "64", "--seed", "77", "--detail", "2", "--view-size", "2"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    const std::vector<std::string> hashes = linesStarting(raced.out, "hash ");
    ASSERT_EQ(hashes.size(), 20u) << raced.out;
    EXPECT_EQ(hashes.back().substr(0, 10), "hash 1279 ");
    EXPECT_EQ(linesStarting(replayed.out, "hash "), hashes);

    // The controls are in the hashes: the same race without them differs.
    std::vector<std::string> stillArgs = kRecordedRace;
    ProgramResult still = race(stillArgs);
    EXPECT_NE(linesStarting(still.out, "hash ")[5], hashes[5]);
}

TEST_F(RaceRunner, ComputerDriversRaceTheSameInTheRaceAndItsReplay) {
    const std::string replay = data->file("field.rpy");
    std::vector<std::string> raceArgs = kRecordedRace;
    raceArgs.insert(raceArgs.end(), {"--driver", "line", "--opponents", "7", "--replay-out", replay});
    ProgramResult raced = race(raceArgs);
    ASSERT_EQ(raced.exitCode, 0) << raced.err;
    ProgramResult replayed = race({"--replay-in", replay, "--hash-every", "64"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(linesStarting(replayed.out, "hash "), linesStarting(raced.out, "hash "));
    EXPECT_EQ(linesStarting(replayed.out, "result "), linesStarting(raced.out, "result "));
}

// A whole race: the player on the racing line and seven computer drivers,
// three laps. Every racer has its place once, in order, with a race time;
// the laps each closed are reported; the race ends by itself 320 ticks
// after the player's finish.
// One physics model a test, no frames drawn: each race is long under the
// sanitizers.
void fullFieldRacesToTheStandings(const char *physics) {
    {
        ProgramResult run = RaceRunner::race(
            {"--driver", "line", "--opponents", "7", "--laps", "3", "--physics", physics, "--draw", "0"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> results = RaceRunner::linesStarting(run.out, "result ");
        ASSERT_EQ(results.size(), 8u) << run.out;
        std::set<int> objects;
        for (size_t i = 0; i < results.size(); ++i) {
            int position = 0, object = -1, raceTicks = 0, best = 0;
            ASSERT_EQ(std::sscanf(results[i].c_str(), "result %d %d %d %d", &position, &object, &raceTicks, &best), 4);
            EXPECT_EQ(position, int(i) + 1);
            objects.insert(object);
            EXPECT_GT(raceTicks, 3 * 3000) << results[i];  // three laps of over 3000 ticks each
            EXPECT_GT(best, 3000) << results[i];
        }
        EXPECT_EQ(objects.size(), 8u);
        // Each computer driver finished all three laps, also those that went
        // on rails far from the player.
        for (int object = 1; object < 8; ++object)
            EXPECT_EQ(RaceRunner::linesStarting(run.out, "lap " + std::to_string(object) + " ").size(), 3u) << object;
    }
}
TEST_F(RaceRunner, AFullFieldRacesThreeLapsToTheStandingsInModelB) { fullFieldRacesToTheStandings("0"); }
TEST_F(RaceRunner, AFullFieldRacesThreeLapsToTheStandingsInModelA) { fullFieldRacesToTheStandings("1"); }
TEST_F(RaceRunner, AFullFieldRacesThreeLapsToTheStandingsInModelAWithTheSecondSet) {
    fullFieldRacesToTheStandings("2");
}

// The second demo track, where traffic is allowed: a race of the player
// (driven by the computer), one opponent and the four traffic cars the
// settings give. The traffic comes onto the road 50..60 slices from the
// player, drives, is parked when it falls out of range and released again;
// both racers finish; the race runs the same again. One physics model a
// test, no frames drawn: each race is long under the sanitizers.
void trafficSharesTheSecondTrack(const char *physics, bool twice) {
    const std::vector<std::string> args = {"--track",  "2",  "--traffic",    "1", "--opponents", "1",
                                           "--driver", "ai", "--laps",       "3", "--physics",   physics,
                                           "--draw",   "0",  "--hash-every", "64"};
    ProgramResult run = RaceRunner::race(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> traffic = RaceRunner::linesStarting(run.out, "traffic ");
    ASSERT_EQ(traffic.size(), 4u) << run.out;
    for (const std::string &line : traffic) {
        int object = 0, releases = 0, parks = 0, slices = 0, gap = 0;
        char tag[8] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "traffic %d %7s releases %d parks %d slices %d spawn-gap %d", &object, tag,
                              &releases, &parks, &slices, &gap),
                  6)
            << line;
        EXPECT_GE(releases, 2) << line;
        EXPECT_GE(parks, 1) << line;
        EXPECT_GT(slices, 200) << line;  // a good part of a lap of 800 slices
        EXPECT_GE(gap, 49) << line;
        EXPECT_LE(gap, 61) << line;
    }
    for (int object : {0, 1})
        EXPECT_EQ(RaceRunner::linesStarting(run.out, "lap " + std::to_string(object) + " ").size(), 3u) << object;
    EXPECT_EQ(RaceRunner::linesStarting(run.out, "result ").size(), 2u) << run.out;
    if (!twice)
        return;
    ProgramResult again = RaceRunner::race(args);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_GT(RaceRunner::linesStarting(run.out, "hash ").size(), 200u);
    EXPECT_EQ(RaceRunner::linesStarting(again.out, "hash "), RaceRunner::linesStarting(run.out, "hash "));
    EXPECT_EQ(RaceRunner::linesStarting(again.out, "traffic "), traffic);
}
TEST_F(RaceRunner, TrafficSharesTheSecondTrackInModelB) { trafficSharesTheSecondTrack("0", false); }
TEST_F(RaceRunner, TrafficSharesTheSecondTrackInModelAAndRunsTheSameTwice) { trafficSharesTheSecondTrack("1", true); }
TEST_F(RaceRunner, TrafficSharesTheSecondTrackInModelAWithTheSecondSet) { trafficSharesTheSecondTrack("2", false); }

// A full field of computer drivers races three laps of a demo track, on the
// speed files of its direction, and every car finishes before the race ends.
void fullFieldFinishes(const char *track, const char *reverse, const char *physics) {
    ProgramResult run = RaceRunner::race({"--track", track, "--reverse", reverse, "--physics", physics, "--driver",
                                          "ai", "--opponents", "7", "--laps", "3", "--draw", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(RaceRunner::linesStarting(run.out, "result ").size(), 8u) << run.out;
    for (int object = 0; object < 8; ++object)
        EXPECT_EQ(RaceRunner::linesStarting(run.out, "lap " + std::to_string(object) + " ").size(), 3u) << object;
}
TEST_F(RaceRunner, AFullFieldFinishesTheFirstTrackReversedInModelA) { fullFieldFinishes("0", "1", "1"); }
TEST_F(RaceRunner, AFullFieldFinishesTheSecondTrackInModelB) { fullFieldFinishes("2", "0", "0"); }
TEST_F(RaceRunner, AFullFieldFinishesTheSecondTrackInModelA) { fullFieldFinishes("2", "0", "1"); }
TEST_F(RaceRunner, AFullFieldFinishesTheSecondTrackReversedInModelB) { fullFieldFinishes("2", "1", "0"); }

TEST_F(RaceRunner, ADamagedReplayIsRefusedWithItsReason) {
    const std::string replay = data->file("damaged.rpy");
    ProgramResult raced = race({"--ticks", "100", "--replay-out", replay});
    ASSERT_EQ(raced.exitCode, 0) << raced.err;
    std::string file = testsupport::readFile(replay);
    file.resize(file.size() / 2);
    testsupport::writeFile(replay, file);
    ProgramResult replayed = race({"--replay-in", replay});
    EXPECT_EQ(replayed.exitCode, 1);
    EXPECT_NE(replayed.err.find("the replay was refused: the replay file is short"), std::string::npos) << replayed.err;
    EXPECT_TRUE(linesStarting(replayed.out, "hash ").empty());
}

// The newest change of any source the game is built from.
std::filesystem::file_time_type newestSource() {
    namespace fs = std::filesystem;
    auto newest = fs::file_time_type::min();
    for (const char *folder : {"platform", "core", "race", "display", "audio", "frontend", "net", "tools"})
        for (const auto &entry : fs::recursive_directory_iterator(fs::path(TARVEX_SOURCE_DIR) / folder))
            if (entry.is_regular_file())
                newest = std::max(newest, entry.last_write_time());
    return newest;
}

// The same race run by the other build of the test script (the normal
// build for the sanitizer build and the other way round), when that build
// is there and newer than every source.
TEST_F(RaceRunner, TheOtherBuildRacesTheSameRace) {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto built = fs::last_write_time(TARVEX_RACE_OTHER_BUILD, error);
    if (error)
        GTEST_SKIP() << "no other build at " << TARVEX_RACE_OTHER_BUILD;
    if (built < newestSource())
        GTEST_SKIP() << "the other build is older than the sources";
    const std::string script = scriptOfVariedControls(*data);
    std::vector<std::string> args = kRecordedRace;
    args.insert(args.end(), {"--driver", "script", script});
    ProgramResult here = race(args);
    std::vector<std::string> argv = {TARVEX_RACE_OTHER_BUILD, "--data", data->path()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramResult there = runProgram(argv, data->path(), {}, 90);
    ASSERT_EQ(here.exitCode, 0) << here.err;
    ASSERT_EQ(there.exitCode, 0) << there.err;
    EXPECT_EQ(linesStarting(there.out, "hash "), linesStarting(here.out, "hash "));
    EXPECT_EQ(linesStarting(here.out, "hash ").size(), 20u);
}

TEST(RaceRunnerDefaults, WritesItsOwnDemoDataWhenGivenNone) {
    testsupport::TempDir cwd;
    ProgramResult run = runProgram({TARVEX_RACE, "--ticks", "8"}, cwd.path(), {}, 90);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("hash 9 ", 0), 0u) << run.out;
}

}  // namespace
