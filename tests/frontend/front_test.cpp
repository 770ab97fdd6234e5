// The settings record and "config.dat", the defaults, and the race hand-off
// from settings to racers and tagged race parameters (read back through the
// race's own parser).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/core.h"
#include "frontend/frontend.h"
#include "race/race.h"
#include "tools/testsupport/testsupport.h"

namespace {

// The size in bytes that config.dat must have: saves are checked against it, and a file one byte
// shorter or longer is refused.
constexpr int32_t kSettingsSize = 684;

// Gives each test its own folder and an install text pointing to it, so that config.dat is written
// and read there. The settings themselves are the global Front_gSettings, which nothing here
// resets: a test calls Front_DefaultSettings() or sets what it needs.
class Settings : public ::testing::Test {
protected:
    // Runs once per suite, not per test. HandOff inherits it, so the memory is set up again when
    // that suite starts.
    static void SetUpTestSuite() { initmemory(1000, 10485760); }
    void SetUp() override { useInstallText("english", "local"); }
    void TearDown() override {
        InstallText_Free();
        // The knockout test points this global at its own table; it is cleared here so that later
        // tests do not start in a knockout.
        Stattool_gKnockout = nullptr;
    }
    // install.win with the language, the start flag, and the records and
    // settings folders (the settings read the best lap from the records).
    void useInstallText(const std::string &language, const std::string &start) {
        std::string text = "00=" + language + "\n01=" + start + "\n";
        // Blank filler lines, so that the records folder lands at index kInstallRecordsFolder
        // counted from 0, with the settings folder right after it.
        for (int i = 2; i < kInstallRecordsFolder; ++i)
            text += "00=\n";
        text += "24=" + dir.path() + "/\n25=" + dir.path() + "/\n";
        InstallText_Parse(text.data(), static_cast<int32_t>(text.size()));
    }
    std::string configPath() const { return dir.file("config.dat"); }
    testsupport::TempDir dir;
};

TEST_F(Settings, TheDefaults) {
    Front_DefaultSettings();
    const FeSettings &s = Front_gSettings;
    EXPECT_EQ(s.physicsMode, 1);
    EXPECT_EQ(s.raceOptionB, 1);
    EXPECT_EQ(s.keepRecords, 1);
    EXPECT_EQ(s.p1Gearbox, 1);
    EXPECT_EQ(s.p2Gearbox, 1);
    EXPECT_EQ(s.opponentCar, 12);
    EXPECT_EQ(s.opponentField, 2);
    EXPECT_EQ(s.trafficOff, 1);
    // 127, the loudest the sound library takes.
    EXPECT_EQ(s.musicVolume, 127);
    EXPECT_EQ(s.raceMusicVolume, 127);
    EXPECT_EQ(s.effectsVolume, 127);
    EXPECT_EQ(s.displayLevel, 2);
    EXPECT_EQ(s.forceFeedbackGain, 100);
    EXPECT_EQ(s.musicOn, 1);
    EXPECT_EQ(s.netCarChoice, 8);
    EXPECT_EQ(s.linkPort, 3);
    EXPECT_EQ(s.units, 0);
    EXPECT_EQ(s.p1CarColour[0], 60);
    EXPECT_EQ(s.p2CarColour[14], 87);
    EXPECT_EQ(s.p1Tune132, 1);
    EXPECT_EQ(s.p1Tune130, 0);
    EXPECT_EQ(s.p2Tune134, 1);
    EXPECT_EQ(s.p2Tune133, 1);
    EXPECT_EQ(s.calMid1[1][5], 104);
    EXPECT_EQ(s.calMid2[0][0], 152);
    EXPECT_EQ(s.calHigh[0][3], 255);
    EXPECT_STREQ(s.p1Name, "1");  // no text table yet: text 673 reads empty
    EXPECT_STREQ(s.p2Name, "2");
    // A binding packs its parts by byte: the lowest is the kind, 4 for a key, the next the scan
    // code, and the top one the character shown. So 0x5A002C04 is a key with scan code 0x2C that
    // shows 'Z' (0x5A).
    EXPECT_EQ(s.soloBindings[0], 0x4B04u);  // Left, no character
    EXPECT_EQ(s.soloBindings[6], 0x20003904u);  // space
    EXPECT_EQ(s.splitBindings[4][0], 0x5104u);  // PageDown
    EXPECT_EQ(s.splitBindings[4][1], 0x5A002C04u);  // 'Z'
}

TEST_F(Settings, DefaultKeysShowTheCharactersOfTheLanguage) {
    const struct {
        const char *language;
        // The character expected in the top byte of four bindings. They differ by language because
        // keyboards do: German swaps Y and Z, French has Q and W where English has A and Z.
        char slot8, slot9, splitSlot6, splitSlot9;
    } cases[] = {{"english", 'A', 'Z', 'W', 'A'}, {"german", 'A', 'Y', 'W', 'A'}, {"french", 'Q', 'W', 'Z', 'Q'}};
    for (const auto &c : cases) {
        // The install text has to be in place before the defaults are made, since they take the
        // language from it.
        useInstallText(c.language, "local");
        Front_DefaultSettings();
        const FeSettings &s = Front_gSettings;
        EXPECT_EQ(static_cast<char>(s.soloBindings[8] >> 24), c.slot8) << c.language;
        EXPECT_EQ(static_cast<char>(s.soloBindings[9] >> 24), c.slot9) << c.language;
        EXPECT_EQ(static_cast<char>(s.splitBindings[6][1] >> 24), c.splitSlot6) << c.language;
        EXPECT_EQ(static_cast<char>(s.splitBindings[9][1] >> 24), c.splitSlot9) << c.language;
        // The units follow the language too: 0 for English, 1 for the other two.
        EXPECT_EQ(s.units, std::string(c.language) == "english" ? 0 : 1);
    }
}

TEST_F(Settings, ConfigDatRoundTrip) {
    Front_DefaultSettings();
    Front_gSettings.trackSlot = 5;
    Front_gSettings.p1Car = 9;
    Front_gSettings.gameMode = 1;
    std::strcpy(Front_gSettings.p1Name, "Maren");
    Front_gSettings.soloBindings[3] = 0x12345604;
    // The volumes in use live in the sound code, and saving collects them from there. Three
    // different values make a mix-up between them visible.
    Sfx_gMusicVolume = 44;
    Sfx_gRaceMusicVolume = 55;
    Sfx_gEffectsVolume = 66;
    Front_SaveConfig();
    ASSERT_EQ(testsupport::readFile(configPath()).size(), static_cast<size_t>(kSettingsSize));
    // Copied after the save, so the copy includes the volumes that saving took over from the sound
    // code.
    const FeSettings saved = Front_gSettings;

    // Overwrites the record and silences the sound code, so the values found below can only have
    // come from the file.
    Front_DefaultSettings();
    Sfx_gMusicVolume = Sfx_gRaceMusicVolume = Sfx_gEffectsVolume = 0;
    // 0 means that the file was accepted; 1 means that the defaults were used in its place.
    EXPECT_EQ(Front_LoadConfig(), 0);
    EXPECT_EQ(Front_gResetDisplay, 0);
    const FeSettings &s = Front_gSettings;
    EXPECT_EQ(s.trackSlot, 5);
    EXPECT_EQ(s.p1Car, 9);
    EXPECT_STREQ(s.p1Name, "Maren");
    EXPECT_EQ(s.soloBindings[3], 0x12345604u);
    EXPECT_EQ(s.gameMode, 0);  // the start-up fields are set again
    EXPECT_EQ(Sfx_gRaceMusicVolume, 55);
    EXPECT_EQ(Sfx_gEffectsVolume, 66);
    EXPECT_EQ(Sfx_gSavedEffectsVolume, 66);
    // The expected record is the saved one with the fields that loading sets anew: the game mode
    // goes to 0, while the seed and the joystick fields are taken from the result. The comparison
    // of raw bytes then covers all the remaining fields, including those not checked by name.
    FeSettings expected = saved;
    expected.gameMode = 0;
    expected.raceSeed = s.raceSeed;
    expected.joyButtons[0] = s.joyButtons[0], expected.joyButtons[1] = s.joyButtons[1];
    expected.joyAxes[0] = s.joyAxes[0], expected.joyAxes[1] = s.joyAxes[1];
    EXPECT_EQ(std::memcmp(&expected, &s, sizeof s), 0);
}

TEST_F(Settings, AFailedSaveKeepsThePreviousFileAndSaysSo) {
    Front_DefaultSettings();
    Front_gSettings.trackSlot = 3;
    Front_SaveConfig();
    // Kept as the reference: after the failed save the file must still match it byte for byte,
    // with track slot 3 and not 6.
    const std::string before = testsupport::readFile(configPath());
    ASSERT_EQ(before.size(), static_cast<size_t>(kSettingsSize));
    // The new settings are written under another name first; a folder of
    // that name makes the write fail.
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("config.new")));
    Front_gSettings.trackSlot = 6;
    // The save reports its failure on the error stream, so that is captured around the call.
    testing::internal::CaptureStderr();
    Front_SaveConfig();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not be saved"), std::string::npos) << said;
    EXPECT_EQ(testsupport::readFile(configPath()), before);
    // While the folder stands, the next save would fail in the same way.
    std::filesystem::remove(dir.file("config.new"));
    // Written whole and renamed over the old file, nothing left beside it.
    Front_SaveConfig();
    const std::string after = testsupport::readFile(configPath());
    ASSERT_EQ(after.size(), static_cast<size_t>(kSettingsSize));
    // The track slot is stored at offset 0x10, so 6 there shows that the new settings replaced the
    // old file.
    EXPECT_EQ(uint8_t(after[0x10]), 6);
    EXPECT_FALSE(testsupport::fileExists(dir.file("config.new")));
}

TEST_F(Settings, AMissingWrongSizedOrOutOfRangeFileGivesTheDefaults) {
    Front_DefaultSettings();
    // The file is the record's bytes as they lie in memory, so a good file can be made without a
    // save, and the offsets below are offsets into the record.
    std::string good(reinterpret_cast<const char *>(&Front_gSettings), sizeof Front_gSettings);
    // Works on a copy, so each case differs from the good file in a single byte.
    auto withByte = [&good](size_t offset, char value) {
        std::string bytes = good;
        bytes[offset] = value;
        return bytes;
    };
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"683 bytes", good.substr(0, 683)},
        {"685 bytes", good + "x"},
        {"p1Car 15", withByte(0x1F, 15)},
        {"a colour of 89", withByte(0x21 + 3, 89)},
        {"language 6", withByte(0x5B, 6)},
        {"opponentField 3", withByte(0x56, 3)},
        {"an unterminated p1Name",
         [&good] {
             std::string b = good;
             // Nine letters fill the name's field and leave no room for the closing zero.
             std::memset(&b[0x1AC], 'x', 9);
             return b;
         }()},
        {"a linked racer's tuning index 3", withByte(0x1FA + 16 * 5 + 2 * 4, 3)},
    };
    for (const auto &c : cases) {
        testsupport::writeFile(configPath(), c.bytes);
        // A value that is not the default, so that 0 after the load proves that the whole record
        // was replaced and not just the bad field.
        Front_gSettings.trackSlot = 3;
        EXPECT_EQ(Front_LoadConfig(), 1) << c.what;
        EXPECT_EQ(Front_gResetDisplay, 1) << c.what;
        EXPECT_EQ(Front_gSettings.trackSlot, 0) << c.what;
        // A refused file is also deleted, which is why the load after the loop finds no file at
        // all.
        EXPECT_FALSE(testsupport::fileExists(configPath())) << c.what;
    }
    EXPECT_EQ(Front_LoadConfig(), 1);  // no file at all
    // The defaults' volumes reach the sound code and so the next save.
    Sfx_gMusicVolume = Sfx_gRaceMusicVolume = Sfx_gEffectsVolume = 0;
    EXPECT_EQ(Front_LoadConfig(), 1);
    Front_SaveConfig();
    const std::string saved = testsupport::readFile(configPath());
    ASSERT_EQ(saved.size(), static_cast<size_t>(kSettingsSize));
    // The three volumes lie side by side from offset 0x5C. The sound code was set to 0 before the
    // load, so 127 in the file shows that the defaults went to the sound code and back out through
    // the save.
    EXPECT_EQ(saved.substr(0x5C, 3), std::string(3, char(127)));
    // The unchanged bytes are accepted, so the refusals above were due to the altered bytes and
    // lengths, not to the way the test writes the file.
    testsupport::writeFile(configPath(), good);
    EXPECT_EQ(Front_LoadConfig(), 0);
}

TEST_F(Settings, LanguageAndRemoteStartComeFromTheExactInstallLines) {
    const struct {
        const char *language, *start;
        int32_t expectedLanguage, remote;
    } cases[] = {{"swedish", "remote", 5, 1}, {"English", "remote ", 2, 0}, {"german", "Remote", 1, 0}};
    for (const auto &c : cases) {
        useInstallText(c.language, c.start);
        Front_DefaultSettings();
        // Saved into the file as a fallback. A language the install text does not match keeps this
        // 2, as "English" does, while "swedish" and "german" replace it with 5 and 1.
        Front_gSettings.language = 2;
        Front_SaveConfig();
        Front_LoadConfig();
        EXPECT_EQ(Front_gSettings.language, c.expectedLanguage) << c.language;
        EXPECT_EQ(Front_gSettings.remoteMode, c.remote) << c.start;
    }
}

TEST(AnyBindingSet, IsSetByAnyBindingOfTheSoloSetThatIsNotAKey) {
    // The record is global and may hold another test's bindings, so it starts from zero here.
    Front_gSettings = {};
    for (ControlBinding &b : Front_gSettings.soloBindings)
        b = 0x4B04;
    EXPECT_EQ(Controls_AnyBindingSet(), 0);
    Front_gSettings.splitBindings[2][1] = 0x01;  // the split-screen sets do not count
    EXPECT_EQ(Controls_AnyBindingSet(), 0);
    // The kind sits in the lowest byte, so 0x1201, 0x1202 and 0x1203 are bindings other than keys.
    // One such slot among keys is enough.
    for (ControlBinding kind : {1u, 2u, 3u}) {
        Front_gSettings.soloBindings[7] = 0x1200 | kind;
        EXPECT_EQ(Controls_AnyBindingSet(), 1) << kind;
    }
}

// ---- the race hand-off ----

class HandOff : public Settings {
protected:
    // Adds the default settings and fixes the starting points of the driver numbers and the random
    // draws, so the results repeat. Clearing the set-up record means that what a test reads there
    // was put in by its own fill().
    void SetUp() override {
        Settings::SetUp();
        Front_DefaultSettings();
        Front_gDriverOffset = 0;
        Sfx_gRandomPos = 0;
        GameSetup_gData = {};
    }
    // The list as written, then applied to the set-up record.
    std::vector<int32_t> fill() {
        FeDataStream *stream = Front_FillDataStream(MinFront_NewDataStream());
        // blocksize() is in bytes, so it is divided by 4 to get words. The copy takes the whole
        // block, including anything behind the closing 0 tag.
        std::vector<int32_t> words(stream, stream + blocksize(stream) / 4);
        EXPECT_EQ(GameSetup_Apply(stream), 1) << GameSetup_LastRefusal();
        return words;
    }
    // Walks the list tag by tag, stepping over the values, so a value that happens to equal a tag
    // is not taken for one. The closing 0 is included in the result.
    static std::vector<int32_t> tagsOf(const std::vector<int32_t> &words) {
        std::vector<int32_t> tags;
        for (size_t i = 0; i < words.size();) {
            int32_t tag = words[i];
            tags.push_back(tag);
            if (tag == 0)
                break;
            // Tags from 123 up carry two values, the others one, except 34, which carries a count
            // and then that many values. With a count of 7 it takes 2 + 7 = 9 words.
            i += tag >= 123 ? 3 : tag == 34 ? 2 + static_cast<size_t>(words[i + 1]) : 2;
        }
        return tags;
    }
};

TEST_F(HandOff, OnePlayerWithAnOpponentAndTraffic) {
    FeSettings &s = Front_gSettings;
    s.trackSlot = 2;  // track 4, traffic list 19, 22, 25, 30, 31
    s.lapCount = 3;
    s.opponentField = 1;
    s.opponentCar = 13;  // drawn from class 1
    s.trafficOff = 0;
    s.p1Car = 7;
    s.p1Tune130 = 2;
    s.p1Tune133 = 0;
    // Shifts the opponents' driver numbers: opponent 0 becomes driver 4, and its colour is 35 + 5
    // % 7 = 40.
    Front_gDriverOffset = 4;
    std::strcpy(s.p1Name, "Juno");
    s.raceSeed = 321;
    std::vector<int32_t> words = fill();

    const GameSetupData &g = GameSetup_gData;
    EXPECT_EQ(g.track, 4);
    EXPECT_EQ(g.laps, 3);
    EXPECT_EQ(g.randomSeed, 321);
    EXPECT_EQ(g.commMode, 0);
    EXPECT_EQ(g.playerCount, 1);
    EXPECT_EQ(g.opponentCount, 1);
    // One player, one opponent and four traffic cars.
    EXPECT_EQ(g.carCount, 6);
    EXPECT_EQ(g.movableObjects, 3);
    EXPECT_EQ(g.startOrder[12], 12);

    const GameSetupPlayer &human = g.players[0];
    EXPECT_EQ(human.car, 7);
    EXPECT_EQ(human.driverKind, 1);
    EXPECT_EQ(human.colour, s.p1CarColour[7]);
    // The settings hold an index for each tuning value and the race gets the value behind it, so
    // index 0 does not mean a value of 0.
    EXPECT_EQ(human.tuning[0], 0x20000);  // tag 130 by index 2
    EXPECT_EQ(human.tuning[3], 0x3333);  // tag 133 by index 0
    EXPECT_STREQ(human.displayName, "Juno");

    const GameSetupPlayer &opponent = g.players[1];
    EXPECT_EQ(opponent.car, 9);  // class 1, opponent 0
    EXPECT_EQ(opponent.driverKind, 2);
    EXPECT_EQ(opponent.driverNumber, 4);
    EXPECT_EQ(opponent.colour, 35 + (4 + 1) % 7);

    std::set<int32_t> cars;
    // Cars are placed in the order player, opponents, traffic, so traffic starts at 2 here.
    for (int32_t n = 2; n < 6; ++n) {
        const GameSetupPlayer &traffic = g.players[n];
        EXPECT_EQ(traffic.driverKind, 4);
        EXPECT_NE(std::string("19 22 25 30 31").find(std::to_string(traffic.car)), std::string::npos);
        EXPECT_LE(traffic.colour, 23);
        cars.insert(traffic.car);
    }
    // A set drops duplicates, so four entries mean four different cars.
    EXPECT_EQ(cars.size(), 4u);  // each entry of the list is drawn once

    EXPECT_EQ(Input_gBindings[0], s.soloBindings[0]);
    EXPECT_EQ(Input_gBindings[3], s.soloBindings[3]);
    EXPECT_EQ(Input_gBindings[47], s.soloBindings[4]);  // tag 82
    EXPECT_EQ(Input_gBindings[5], 0x5704u);  // tag 40: F11 puts the car back on the road
    const std::vector<int32_t> tags = tagsOf(words);
    EXPECT_EQ(tags.front(), 7);
    // The last entry is the closing 0, so the last real tag is the one before it.
    EXPECT_EQ(tags[tags.size() - 2], 20);  // the option flags come last
}

TEST_F(HandOff, AFullFieldIsSevenOpponentsAndNoTraffic) {
    Front_gSettings.trackSlot = 2;
    // Traffic is asked for, yet none may appear: the eight places are the player and seven
    // opponents.
    Front_gSettings.trafficOff = 0;
    fill();
    EXPECT_EQ(GameSetup_gData.opponentCount, 7);
    EXPECT_EQ(GameSetup_gData.carCount, 8);
    EXPECT_EQ(GameSetup_gData.opponentCar, 12);
    for (int32_t n = 1; n < 8; ++n) {
        EXPECT_EQ(GameSetup_gData.players[n].driverKind, 2);
        // With a driver offset of 0 the numbers run from 0, one behind the car's own index because
        // the player has place 0.
        EXPECT_EQ(GameSetup_gData.players[n].driverNumber, n - 1);
    }
}

TEST_F(HandOff, TwoPlayersOnOneScreen) {
    FeSettings &s = Front_gSettings;
    s.gameMode = 1;
    s.opponentField = 1;  // two players on one screen race alone then
    s.p2Car = 4;
    s.trackSlot = 3;
    s.trafficOff = 0;
    std::strcpy(s.p2Name, "Tove");
    s.mirrorTrack = 1;
    fill();
    const GameSetupData &g = GameSetup_gData;
    EXPECT_EQ(g.commMode, 1);
    EXPECT_EQ(g.playerCount, 2);
    EXPECT_EQ(g.opponentCount, 0);
    // Two players and four traffic cars; the opponent asked for above is dropped.
    EXPECT_EQ(g.carCount, 2 + 4);
    EXPECT_EQ(g.players[1].car, 4);
    EXPECT_EQ(g.players[1].driverKind, 1);
    EXPECT_STREQ(g.players[1].displayName, "Tove");
    // Each player's set from its column; steering exchanged on the mirrored track.
    EXPECT_EQ(Input_gBindings[0], s.splitBindings[1][0]);
    // On the mirrored track actions 0 and 1 take each other's row. The second player's actions
    // start at 12, so 12 also takes row 1, while 14 is action 2 and keeps its own row.
    EXPECT_EQ(Input_gBindings[1], s.splitBindings[0][0]);
    EXPECT_EQ(Input_gBindings[12], s.splitBindings[1][1]);
    EXPECT_EQ(Input_gBindings[14], s.splitBindings[2][1]);
    EXPECT_EQ(Input_gBindings[49], s.splitBindings[4][1]);  // tag 84
    EXPECT_EQ(Input_gBindings[17], 0x5804u);  // tag 52: F12
}

TEST_F(HandOff, AKnockoutAfterItsFirstStageStartsTheRacersStillIn) {
    // Indexed by racer, with 1 for those still in. It is static because the global still points at
    // it after the test body ends, until TearDown clears it.
    static int16_t stillIn[9] = {1, 1, 1, 0, 1, 1, 1, 1, 0};
    FeSettings &s = Front_gSettings;
    s.raceType = 2;
    Stattool_gKnockout = stillIn;
    fill();  // the first stage
    s.trackSlot = 1;
    GameSetup_gData.playerCount = 1;
    // The place each racer took in the stage before, indexed by racer; the two who are out have 9.
    const uint8_t places[9] = {2, 1, 4, 9, 3, 5, 6, 7, 9};
    std::copy(std::begin(places), std::end(places), Front_gKnockoutPlaces);
    std::vector<int32_t> words = fill();
    auto at = std::find(words.begin(), words.end(), 34);
    ASSERT_NE(at, words.end());
    // After the tag and the count come the starting positions of the seven racers left, in racer
    // order with those out skipped. Each is 7 minus the place: racer 0 came second and gets 5,
    // racer 1 won and gets 6, and racer 7 came seventh and gets 0.
    EXPECT_EQ(std::vector<int32_t>(at, at + 9), (std::vector<int32_t>{34, 7, 5, 6, 3, 4, 2, 1, 0}));
    // Racers 3 and 8 are out: six opponents of the eight.
    EXPECT_EQ(GameSetup_gData.opponentCount, 6);
    EXPECT_EQ(GameSetup_gData.laps, 2);
}

TEST_F(HandOff, OptionFlagsOnlyInSingleRacesOfOneMachine) {
    Front_gSettings.p1HiddenOption = 1;
    fill();
    EXPECT_EQ(GameSetup_gData.optionBits, 0x10u);
    EXPECT_EQ(GameSetup_gData.seriesOption, 1);  // the hidden option sets tag 4 as well
    // The hidden option stays on, so the flags can only have gone because of the race type.
    Front_gSettings.raceType = 1;
    fill();
    EXPECT_EQ(GameSetup_gData.optionBits, 0u);
    EXPECT_EQ(GameSetup_gData.laps, 4);
}

TEST(SteeringNarrowing, MovesTheStartThresholdTowardTheFullOne) {
    const struct {
        int32_t range;
        // The narrowed value lies (4 - range) quarters of the way from lo to hi. For range 1, 0x20
        // and 0xE0 are 0xC0 apart and three quarters of that is 0x90, which gives 0xB0. It works
        // downwards too: 0xE0 with range 2 drops by 0x60 to 0x80. Ranges 0 and 4 leave lo alone.
        uint32_t lo, hi, narrowed;
    } cases[] = {
        {2, 0x20, 0xE0, 0x80}, {2, 0xE0, 0x20, 0x80}, {1, 0x20, 0xE0, 0xB0},
        {3, 0x20, 0xE0, 0x50}, {0, 0x20, 0xE0, 0x20}, {4, 0x20, 0xE0, 0x20},
    };
    for (const auto &c : cases) {
        Front_gSettings.steerRange = static_cast<uint8_t>(c.range);
        // Kind 1 in the lowest byte, the start threshold above it, then the full one. The 0x30 on
        // top is there to show that it survives.
        ControlBinding binding = 0x30000001u | c.hi << 16 | c.lo << 8;
        // Only the second byte may change: with range 2, 0x30E02001 becomes 0x30E08001.
        EXPECT_EQ(Front_NarrowSteering(binding), (binding & ~0xFF00u) | c.narrowed << 8) << c.range << " " << c.lo;
    }
    Front_gSettings.steerRange = 2;
    // The thresholds' bytes are the same as in the first case, but with kind 4 the second byte is
    // a scan code, and moving it would bind another key.
    EXPECT_EQ(Front_NarrowSteering(0x00E02004u), 0x00E02004u);  // a key binding stays
}

}  // namespace
