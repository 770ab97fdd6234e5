// The race sounds' rules that need no sound device: pans, hit and scrape
// patches, slot banks, bank names, output formats, music picks, the
// Doppler pitch, the engine smoothing and loudness, the wrong-way warning
// and the music level.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "audio/audio.h"
#include "frontend/frontend.h"
#include "race/race.h"

namespace {

// Saves the race setup and the front end's settings whole before a test and puts them back after
// it, because the rules under test read them as globals. Every test starts in stereo without
// surround and with no remembered hit, since a hit patch can depend on the one before it. Other
// globals, such as the random position, are set by the tests that need them.
class Sfx : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GameSetup_gData;
        settings_ = Front_gSettings;
        Audio_gSurround = 0;
        Audio_gStereo = 1;
        Sfx_gLastHitPatch = -1;
    }
    void TearDown() override {
        GameSetup_gData = saved_;
        Front_gSettings = settings_;
        Audio_gSurround = 0;
    }
    GameSetupData saved_;
    FeSettings settings_;
};

TEST_F(Sfx, SurroundPanPlacesFrontAndBehindOnlyWithSurroundOutput) {
    EXPECT_EQ(Sfx_SurroundPan(100, 1), 100);
    EXPECT_EQ(Sfx_SurroundPan(100, -1), 100);
    Audio_gSurround = 1;
    // In front the position is pan * 256 - 0x3FFE, so pan 64 gives 16384 - 16382 = 2. Behind, the
    // pan is mirrored first: 255 - 64 = 191 gives 48896 - 16382 = 32514. A front of 0 already
    // counts as behind. The last row reaches 48898, which wraps to 48898 - 65536 = -16638.
    const struct {
        int32_t pan, front, position;
    } cases[] = {
        {64, 1, 64 * 256 - 0x3FFE},
        {64, 0, (255 - 64) * 256 - 0x3FFE},
        {0, 1, -0x3FFE},
        // Far behind wraps as a signed 16-bit position.
        {0, -1, static_cast<int16_t>(255 * 256 - 0x3FFE)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sfx_SurroundPan(c.pan, c.front), c.position) << c.pan << " " << c.front;
}

TEST_F(Sfx, HitPatchFollowsTheSurfaceTableAndStrength) {
    GameSetup_gData.track = 0;
    // Neighbouring values of u pin the edges of the ranges: with a = 1 and b = 0, 16 gives 29 and
    // 17 gives 32; with a = 3, 25 gives 30 and 26 gives 34.
    const struct {
        int32_t u, a, b, patch;
    } fixed[] = {
        {50, 7, 3, 2},   {50, 2, 0, 31}, {50, 1, 10, 30}, {50, 1, 11, 29}, {50, 1, 5, 29},
        {111, 1, 4, 33}, {81, 1, 0, 33}, {23, 1, 3, 34},  {17, 1, 0, 32},  {16, 1, 0, 29},
        {91, 3, 3, 33},  {71, 3, 3, 32}, {51, 3, 3, 37},  {26, 3, 3, 34},  {25, 3, 3, 30},
    };
    for (const auto &c : fixed) {
        // Forgets the previous row's patch, or the rule against repeats could replace the expected
        // one.
        Sfx_gLastHitPatch = -1;
        EXPECT_EQ(Sfx_HitPatch(c.u, c.a, c.b), c.patch) << c.u << " " << c.a << " " << c.b;
    }
    // These two inputs choose among several patches, so the calls are repeated and only membership
    // is checked. The remembered patch carries over from call to call here.
    for (int i = 0; i < 20; ++i) {
        const int32_t p = Sfx_HitPatch(50, 1, 4);
        EXPECT_TRUE(p == 32 || p == 30) << p;
        const int32_t glass = Sfx_HitPatch(50, 1, 12);
        EXPECT_TRUE(glass == 35 || glass == 34 || glass == 32 || glass == 37) << glass;
    }
    // Track 8 turns hits on these kinds into patch 4.
    GameSetup_gData.track = 8;
    EXPECT_EQ(Sfx_HitPatch(50, 1, 10), 4);
    EXPECT_EQ(Sfx_HitPatch(50, 3, 3), 34);
}

// Each row's last patch is the one its input would normally give, so the call has to pick another
// from the allowed set: u = 30 normally gives 34 and must now give 37 or 30. Patch 33 is the
// exception and may follow itself.
TEST_F(Sfx, HitPatchDoesNotRepeatTheLastHit) {
    GameSetup_gData.track = 0;
    const struct {
        int32_t u, a, b, last;
        std::set<int32_t> allowed;
    } cases[] = {
        {95, 3, 3, 33, {33}},     {30, 3, 3, 34, {37, 30}}, {10, 3, 3, 30, {34}},
        {75, 3, 3, 32, {34, 37}}, {55, 3, 3, 37, {34, 30}}, {17, 1, 0, 32, {34, 29}},
        {23, 1, 0, 34, {32, 29}}, {10, 1, 0, 29, {32, 34}}, {81, 1, 0, 33, {33}},
    };
    for (const auto &c : cases) {
        for (int i = 0; i < 8; ++i) {
            // Set again on every try, because the call overwrites it with the patch it returns.
            Sfx_gLastHitPatch = c.last;
            const int32_t p = Sfx_HitPatch(c.u, c.a, c.b);
            EXPECT_TRUE(c.allowed.count(p)) << "last " << c.last << " gave " << p;
            EXPECT_EQ(Sfx_gLastHitPatch, p);
        }
    }
    Sfx_gLastHitPatch = 30;
    EXPECT_EQ(Sfx_HitPatch(10, 7, 0), 2);
    EXPECT_EQ(Sfx_gLastHitPatch, 30) << "patch 2 is not remembered";
}

TEST_F(Sfx, ScrapePatchAndSlotBank) {
    const struct {
        int32_t a, b, patch;
    } scrapes[] = {{2, 0, 42}, {2, 8, 43}, {2, 3, 41}, {1, 0, 40}, {1, 3, 40}, {1, 8, 40}, {1, 4, 44}, {3, 0, 44}};
    for (const auto &c : scrapes)
        EXPECT_EQ(Sfx_ScrapePatch(c.a, c.b), c.patch) << c.a << " " << c.b;
    // Every bank gets a distinct handle, so the returned handle tells which index was used: 105
    // means bank 5.
    for (int32_t i = 0; i < kSfxBankSlots; ++i)
        Sfx_gBankHandles[i] = 100 + i;
    // For some slots the patch decides the bank too: slot 19 takes bank 2 for patch 10 but bank 1
    // for patch 1.
    const struct {
        int32_t slot, patch, game;
    } banks[] = {
        {14, 0, 5}, {18, 2, 5}, {23, 10, 5}, {4, 0, 1},   {20, 2, 0}, {19, 10, 2},
        {19, 1, 1}, {12, 3, 0}, {13, 3, 1},  {20, 31, 2}, {5, 1, 2},  {0, 1, 0},
    };
    for (const auto &c : banks)
        EXPECT_EQ(Sfx_SlotBank(c.slot, c.patch), 100 + c.game) << c.slot << " " << c.patch;
}

TEST_F(Sfx, BankNamesOfCarsLanguagesAndSpecialVehicles) {
    char name[16];
    Sfx_EngineBankName(0, 0, name);
    EXPECT_STREQ(name, "eng1");
    Sfx_EngineBankName(0, 1, name);
    EXPECT_STREQ(name, "seng1");
    // Special vehicles have named engine banks instead of numbered ones, and the out-of-range car
    // 1000 gets the same bank as car 41.
    const struct {
        int32_t car;
        const char *engine;
    } special[] = {{43, "engtrk"}, {41, "engbus"}, {29, "engpol"}, {33, "engvan"}, {16, "engtfc"}, {1000, "engbus"}};
    for (const auto &c : special) {
        Sfx_EngineBankName(c.car, 0, name);
        EXPECT_STREQ(name, c.engine) << c.car;
    }
    Sfx_OpponentBankName(2, name);
    EXPECT_STREQ(name, "oeng3");
    Sfx_VoiceBankName(0, 1, name);
    EXPECT_STREQ(name, "voc1g");
    Sfx_VoiceBankName(0, 5, name);
    EXPECT_STREQ(name, "voc1") << "Swedish without a letter";
    Sfx_VoiceBankName(15, 0, name);
    EXPECT_STREQ(name, "") << "only cars below 15 have a voice";
    Sfx_VoiceBankName(-3, 0, name);
    EXPECT_STREQ(name, "");
}

// Values outside the known ranges give format 0 and an empty name, not an error code.
TEST_F(Sfx, OutputFormatsAndMusicNames) {
    EXPECT_EQ(Audio_OutputFormat(0, 0), 0x808);
    EXPECT_EQ(Audio_OutputFormat(0, 1), 0x804);
    EXPECT_EQ(Audio_OutputFormat(1, 0), 0x802);
    EXPECT_EQ(Audio_OutputFormat(1, 1), 0x801);
    EXPECT_EQ(Audio_OutputFormat(2, 0), 0);
    EXPECT_STREQ(Audio_MusicName(0), "pionrock");
    EXPECT_STREQ(Audio_MusicName(17), "hollytec");
    EXPECT_STREQ(Audio_MusicName(20), "");
}

TEST_F(Sfx, PickMusicTrackTakesTheChoiceTableOrSuccessiveRandomBytes) {
    Front_gSettings.musicOn = 1;
    Front_gSettings.musicPick = 5;
    EXPECT_EQ(Audio_PickMusicTrack(3), 3) << "interactive music keeps the track";
    Front_gSettings.musicOn = 0;
    EXPECT_EQ(Audio_PickMusicTrack(3), 13);
    // A choice n from 1 takes entry n - 1 of the table below: 1 gives 9, and 5 gave 13 above.
    // Choice 0 keeps the track passed in.
    Front_gSettings.musicPick = 1;
    EXPECT_EQ(Audio_PickMusicTrack(3), 9);
    Front_gSettings.musicPick = 0;
    EXPECT_EQ(Audio_PickMusicTrack(3), 3);
    Front_gSettings.musicPick = 17;
    static constexpr int32_t kTable[16] = {9, 0, 11, 2, 13, 4, 14, 5, 12, 3, 15, 6, 16, 7, 17, 8};
    Sfx_gRandomPos = 40;
    // Choice 17 uses one random byte per call, modulo 16, as the table index. Four calls read
    // positions 40 to 43 and leave the position at 44.
    for (int32_t race = 0; race < 4; ++race) {
        const int32_t expected = kTable[Sfx_gRandomBytes[40 + race] % 16];
        EXPECT_EQ(Audio_PickMusicTrack(3), expected) << race;
    }
    EXPECT_EQ(Sfx_gRandomPos, 44);
}

TEST_F(Sfx, ToggleEffectsSavesAndRestoresTheVolume) {
    // The switch must start as on, so that the first toggle stores 90 and mutes, and the second
    // brings 90 back.
    Sfx_gEffectsToggledOn = 1;
    Sfx_gEffectsVolume = 90;
    Sfx_ToggleEffects();
    EXPECT_EQ(Sfx_gEffectsVolume, 0);
    Sfx_ToggleEffects();
    EXPECT_EQ(Sfx_gEffectsVolume, 90);
}

// The expected distances fit the largest component plus a quarter of the others, with no square
// root: 8 and 4 give 8 + 1 = 9, where the exact length is about 8.94.
TEST(CarSndRules, CheapDistanceAndDirection) {
    constexpr Fix16 kOne = 0x10000;
    EXPECT_EQ(CarSnd_Distance(4 * kOne, 0, 0), 4 * kOne);
    EXPECT_EQ(CarSnd_Distance(-4 * kOne, 0, 8 * kOne), 9 * kOne);
    EXPECT_EQ(CarSnd_Distance(0, 8 * kOne, 4 * kOne), 9 * kOne);
    CarSndListener l{{0, 0, 0}, {kOne, 0, 0}, {0, 0, kOne}};
    // Starting at 1 shows that both outputs are written even at zero distance, where there is no
    // direction to normalise.
    Fix16 side = 1, forward = 1;
    EXPECT_EQ(CarSnd_RelativeDirection(l, {0, 0, 0}, &side, &forward), 0);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(forward, 0);
    EXPECT_EQ(CarSnd_RelativeDirection(l, {-10 * kOne, 0, 0}, &side, &forward), 10 * kOne);
    EXPECT_EQ(side, -kOne);
    EXPECT_EQ(forward, 0);
}

// The values fit 278 / (278 + speed): 278 gives one half and -139 gives two. At -278 the divisor
// would be zero, so from there down the pitch is 0.
TEST(CarSndRules, DopplerPitchHalvesMovingAwayAndNeverDividesByZero) {
    constexpr Fix16 kOne = 0x10000;
    EXPECT_EQ(CarSnd_DopplerPitch(0), kOne);
    EXPECT_EQ(CarSnd_DopplerPitch(278 * kOne), kOne / 2);
    EXPECT_GT(CarSnd_DopplerPitch(-139 * kOne), kOne) << "approaching raises the pitch";
    EXPECT_EQ(CarSnd_DopplerPitch(-278 * kOne), 0);
    EXPECT_EQ(CarSnd_DopplerPitch(-400 * kOne), 0);
}

// Whole-number division makes the steps stop short of the target: 199 towards 200 adds 1 / 2 = 0,
// and 7 towards 0 takes off 7 / 8 = 0. From 175 the fall is 175 / 8 = 21, giving 154.
TEST(CarSndRules, EngineSmoothingRisesByHalvesAndFallsByEighths) {
    const struct {
        int32_t from, to, next;
    } steps[] = {{0, 200, 100}, {100, 200, 150}, {199, 200, 199}, {200, 0, 175}, {175, 0, 154}, {7, 0, 7}, {8, 0, 7}};
    for (const auto &s : steps)
        EXPECT_EQ(CarSnd_Smooth(s.from, s.to), s.next) << s.from << " -> " << s.to;
}

TEST(CarSndRules, LoudnessCurveIsConcaveThroughItsPoints) {
    const struct {
        int32_t p, t;
    } points[] = {{0, 0}, {8, 24}, {16, 41}, {32, 65}, {64, 94}, {96, 112}, {127, 127}, {128, 127}};
    for (const auto &pt : points)
        EXPECT_EQ(CarSnd_Loudness(pt.p), pt.t) << pt.p;
    for (int32_t p = 1; p <= 128; ++p)
        EXPECT_GE(CarSnd_Loudness(p), CarSnd_Loudness(p - 1)) << p;
    // A concave curve lies on or above the midpoint of its neighbours; the extra 1 allows for
    // rounding to whole levels.
    for (int32_t p = 2; p < 127; ++p)
        EXPECT_LE(CarSnd_Loudness(p - 1) + CarSnd_Loudness(p + 1), 2 * CarSnd_Loudness(p) + 1) << p;
}

TEST(CarSndRules, WrongWayWarningSoundsAt64_96And128Only) {
    // Holds the counter values returned by the steps that warned, so a warning at any other count
    // would show up as an extra member.
    std::set<int32_t> warned;
    int32_t counter = 0;
    for (int32_t i = 0; i < 200; ++i) {
        bool warn = false;
        counter = CarSnd_WrongWayStep(counter, true, &warn);
        if (warn)
            warned.insert(counter);
    }
    EXPECT_EQ(warned, (std::set<int32_t>{64, 96, 128}));
    // Starts as true to show that a step in the right direction clears the flag as well as the
    // counter.
    bool warn = true;
    EXPECT_EQ(CarSnd_WrongWayStep(100, false, &warn), 0);
    EXPECT_FALSE(warn);
}

// With v = 0 the level follows the share of laps done: of 8 laps, lap 1 gives 0, lap 2 gives 50
// and lap 6 gives 100. With v = 5 a good place lifts it: on lap 0, place 3 gives 50 and place 4
// gives 0.
TEST(CarSndRules, MusicLevelByLapPlaceAndOpponents) {
    const struct {
        int32_t n, laps, place, v, level;
    } cases[] = {
        {0, 4, 1, 0, 0},   {0, 2, 1, 0, 50},  {3, 4, 4, 0, 100}, {6, 8, 4, 0, 100}, {1, 8, 4, 0, 0},
        {2, 8, 4, 0, 50},  {2, 8, 1, 5, 100}, {2, 8, 3, 5, 100}, {0, 8, 3, 5, 50},  {0, 8, 4, 5, 0},
        {0, 2, 1, 1, 50},  {1, 4, 1, 1, 50},  {2, 4, 1, 1, 100}, {5, 8, 1, 1, 100}, {1, 2, 2, 1, 50},
        {3, 4, 2, 1, 100}, {3, 8, 2, 1, 0},   {5, 8, 2, 1, 50},  {7, 8, 2, 1, 100},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CarSnd_MusicLevel(c.n, c.laps, c.place, c.v), c.level)
            << "lap " << c.n << " of " << c.laps << " place " << c.place << " v " << c.v;
}

}  // namespace
