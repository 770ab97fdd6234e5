// The race parameter stream into the set-up record: every tag at its byte
// offset, the odd entries, the range checks and the race generator.
#include <cstring>

#include "racefixture.h"

namespace {

using racetest::RaceTest;
using racetest::streamOf;

int32_t wordAt(int32_t offset) {
    int32_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t *>(&GameSetup_gData) + offset, sizeof value);
    return value;
}

// The record as the race load leaves it for a legal race of one car.
std::vector<int32_t> oneCar(std::vector<int32_t> more) {
    std::vector<int32_t> words = {13, 1, 16, 1, 123, 0, 3, 124, 0, 4};
    words.insert(words.end(), more.begin(), more.end());
    words.push_back(0);
    return words;
}

class GameSetup : public RaceTest {};

TEST_F(GameSetup, EveryRecordTagLandsOnItsByteOffset) {
    // Each value lies in its field's range, so that the record is taken.
    const struct {
        int32_t tag, offset, value;
    } table[] = {
        {2, 0x00, 1},   {3, 0x04, 77},  {4, 0x08, 77},  {5, 0x0c, 77},  {6, 0x10, 4},   {8, 0x14, 1},
        {9, 0x18, 77},  {10, 0x24, 8},  {11, 0x28, 77}, {12, 0x2c, 77}, {13, 0x68, 10}, {15, 0x4f8, 4},
        {16, 0x6c, 3},  {17, 0x70, 77}, {18, 0x74, 77}, {19, 0x3c, 5},  {20, 0x20, 77}, {21, 0x48, 2},
        {22, 0x4c, 77}, {23, 0x50, 77}, {24, 0x54, 2},  {25, 0x58, 77}, {26, 0x5c, 77}, {27, 0x60, 77},
        {28, 0x64, 77}, {29, 0x44, 77}, {30, 0x40, 77}, {31, 0x30, 77}, {32, 0x34, 77}, {33, 0x38, 77},
    };
    for (const auto &row : table) {
        GameSetup_gData = {};
        GameSetup_gData.carCount = 12;
        GameSetup_gData.playerCount = 8;
        ASSERT_EQ(GameSetup_Apply(streamOf({row.tag, row.value, 0})), 1) << row.tag << " " << GameSetup_LastRefusal();
        EXPECT_EQ(wordAt(row.offset), row.value) << "tag " << row.tag;
    }
}

TEST_F(GameSetup, StreamCasesParseToTheRecord) {
    // A per-player entry of player 3 goes to +0x78 + 192 + the tag's offset.
    ASSERT_EQ(GameSetup_Apply(streamOf({13, 4, 123, 3, 17, 126, 3, 40, 135, 3, 9, 124, 3, 4, 0})), 1);
    EXPECT_EQ(wordAt(0x78 + 192 + 0x00), 17);
    EXPECT_EQ(wordAt(0x78 + 192 + 0x0c), 40);
    EXPECT_EQ(wordAt(0x78 + 192 + 0x30), 9);
    EXPECT_EQ(wordAt(0x78 + 192 + 0x04), 4);

    // Tag 34 with 40 values keeps 32 and parsing goes on after all 40.
    std::vector<int32_t> words = {34, 40};
    for (int32_t i = 0; i < 40; ++i)
        words.push_back(100 + i);
    words.insert(words.end(), {3, 5, 0});
    ASSERT_EQ(GameSetup_Apply(streamOf(words)), 1);
    EXPECT_EQ(GameSetup_gData.startOrder[0], 100);
    EXPECT_EQ(GameSetup_gData.startOrder[31], 131);
    EXPECT_EQ(GameSetup_gData.movableObjects, 0);  // the word after the list is not overwritten
    EXPECT_EQ(GameSetup_gData.laps, 5);

    // Tags 7 and 14 and unknown ones are skipped with their payloads, a
    // per-player tag beyond the table with three words.
    ASSERT_EQ(GameSetup_Apply(streamOf({7, 1, 14, 0, 1, 99, 200, 5, 6, 3, 9, 0})), 1);
    EXPECT_EQ(GameSetup_gData.laps, 9);

    // A nonzero race kind forces the series option whatever tag 4 said.
    ASSERT_EQ(GameSetup_Apply(streamOf({4, 0, 2, 2, 0})), 1);
    EXPECT_EQ(GameSetup_gData.seriesOption, 1);
    EXPECT_EQ(GameSetup_gData.raceKind, 2);

    // A player outside 0..15 is ignored; bindings go to their numbers.
    const GameSetupData before = GameSetup_gData;
    ASSERT_EQ(GameSetup_Apply(streamOf({123, 16, 5, 123, -1, 5, 35 + 3, 0x2E04, 0})), 1);
    EXPECT_EQ(std::memcmp(&before, &GameSetup_gData, sizeof before), 0);
    EXPECT_EQ(Input_gBindings[3], 0x2E04u);
}

TEST_F(GameSetup, AStreamOfTagZeroChangesNothingAndTheBlockIsFreed) {
    GameSetup_gData.laps = 6;
    GameSetup_gData.gameMode = 2;
    FeDataStream *stream = MinFront_NewDataStream();
    EXPECT_EQ(blocksize(stream), 4);
    EXPECT_EQ(stream[0], 0);
    ASSERT_EQ(GameSetup_Apply(stream), 1);
    EXPECT_EQ(GameSetup_gData.laps, 6);
    EXPECT_EQ(GameSetup_gData.gameMode, 2);
    EXPECT_EQ(findblockdata(stream), nullptr);
}

TEST_F(GameSetup, AStreamWithoutItsEndTagIsReadOnlyToTheEndOfItsBlock) {
    // A count, a binding and a per-player entry cut off by the block's end.
    for (const std::vector<int32_t> &words :
         {std::vector<int32_t>{3, 4, 34, 1000, 1}, {3, 4, 35}, {3, 4, 123, 0}, {3, 4, 34}}) {
        GameSetup_gData = {};
        ASSERT_EQ(GameSetup_Apply(streamOf(words)), 1);
        EXPECT_EQ(GameSetup_gData.laps, 4);
    }
    EXPECT_EQ(GameSetup_gData.startOrder[0], 0);
}

TEST_F(GameSetup, RecordsThatIndexTablesOutOfRangeAreRefusedAndTheOldOneKept) {
    const struct {
        std::vector<int32_t> words;
        const char *reason;
    } cases[] = {
        {oneCar({6, 5}), "commMode 5"},
        {{13, 13, 0}, "13 cars"},
        {oneCar({16, 2}), "2 players with 1 cars"},
        {oneCar({8, 1}), "local player 1"},
        {oneCar({10, 9}), "track 9"},
        {oneCar({19, 6}), "language 6"},
        {oneCar({21, 3}), "view size 3"},
        {oneCar({24, -1}), "draw distance -1"},
        {oneCar({15, 16}), "16 movable track objects"},
        {oneCar({123, 0, 56}), "racer 0: car 56"},
        {oneCar({126, 0, 89}), "racer 0: colour 89"},
        {oneCar({124, 0, 2, 135, 0, 11}), "racer 0: computer driver 11"},
        {{13, 9, 124, 8, 1, 0}, "racer 8: a human racer"},
    };
    for (const auto &c : cases) {
        GameSetup_gData = {};
        GameSetup_gData.laps = 3;
        EXPECT_EQ(GameSetup_Apply(streamOf(c.words)), 0) << c.reason;
        EXPECT_NE(std::strstr(GameSetup_LastRefusal(), c.reason), nullptr)
            << c.reason << " / " << GameSetup_LastRefusal();
        EXPECT_EQ(GameSetup_gData.laps, 3);
        EXPECT_EQ(GameSetup_gData.carCount, 0);
    }
    EXPECT_EQ(GameSetup_Apply(streamOf(oneCar({}))), 1);
    EXPECT_STREQ(GameSetup_LastRefusal(), "");
}

TEST_F(GameSetup, DisplayNamesComeFromTheTypedNameTheDriverOrTheCar) {
    std::strcpy(Front_gSettings.racerNames[0], "Alexandr");
    ASSERT_EQ(GameSetup_Apply(streamOf(
                  {13, 3, 16, 1, 123, 0, 1, 124, 0, 1, 123, 1, 2, 124, 1, 2, 135, 1, 5, 123, 2, 20, 124, 2, 4, 0})),
              1);
    EXPECT_STREQ(GameSetup_gData.players[0].displayName, "Alexandr");
    EXPECT_EQ(std::string(GameSetup_gData.players[1].displayName), std::string(Stattool_gDriverNames[5]).substr(0, 8));
    EXPECT_STREQ(GameSetup_gData.players[2].displayName, Cars_gTagTable[20]);
}

TEST_F(GameSetup, TheRaceGeneratorDrawsFromItsSeed) {
    const struct {
        int32_t seed;
        GameSetupRandom seeded;
        int32_t draws[4];
    } cases[] = {
        {12, {21701, 218309, 13}, {19969, 62989, 32425, 28309}},
        {7, {15829, 409045, 7}, {45267, 54725, 55395, 60085}},
        {40000, {63169, 1909847745, 40001}, {17153, 40769, 2945, 34753}},
    };
    for (const auto &c : cases) {
        GameSetup_SeedRandom(c.seed);
        EXPECT_EQ(GameSetup_gRandom.value, c.seeded.value) << c.seed;
        EXPECT_EQ(GameSetup_gRandom.lastProduct, c.seeded.lastProduct) << c.seed;
        EXPECT_EQ(GameSetup_gRandom.multiplier, c.seeded.multiplier) << c.seed;
        for (int32_t draw : c.draws)
            EXPECT_EQ(GameSetup_Random(), draw) << c.seed;
    }
}

}  // namespace
