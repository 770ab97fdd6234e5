// The race sounds on a started sound library (SDL's dummy driver): effect
// volumes and pans, slot updates and restarts, bank loading into the game's
// slots, and the cars heard: the player's engine layers following engine
// speed and throttle, the nearest car's engine fading with distance; a drop's
// rain sound through the hook the game connects.
#include <gtest/gtest.h>

#include <vector>

#include "audio/trackamb.h"
#include "audio/voice.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "race/race.h"
#include "tests/audio/soundlibrary.h"
#include "tools/writers/racesounds.h"
#include "tools/writers/speech.h"

namespace {

constexpr Fix16 kOne = 0x10000;

class RaceSound : public SoundLibrary {
protected:
    void SetUp() override {
        SoundLibrary::SetUp();
        initmemory(1000, 10485760);  // the banks' blocks
        setup_ = GameSetup_gData;
        settings_ = Front_gSettings;
        GameSetup_gData = {};
        Audio_gSurround = 0;
        Audio_gStereo = 1;
        Audio_gEffectsOn = 1;
        Sfx_gEffectsVolume = 127;
        for (int32_t i = 0; i < kSfxBankSlots; ++i)
            Sfx_gBankHandles[i] = i;
        for (SfxSlot &s : Sfx_gSlots)
            s = {-1, -1};
    }
    void TearDown() override {
        Camera_gViews[0] = {};
        Cars_gObjects = {};
        Cars_gPlayerCars = {};
        Audio_FreeBankBlocks();
        SoundLibrary::TearDown();
        GameSetup_gData = setup_;
        Front_gSettings = settings_;
        Audio_gStereo = 1;
    }
    // Opens the bank as the game's slot.
    void bank(int32_t gameSlot, const writers::Bank &b) {
        Sfx_gBankHandles[gameSlot] = openimage(writers::bankBytes(b).image);
    }
    // A copy of the voice's record, taken under the library's lock (the
    // voice service changes it on its own thread).
    static SndVoice voice(int32_t handle) {
        locksound();
        const SndVoice v = sndvoice(handle & 31);
        unlocksound();
        return v;
    }
    static int32_t volumeOf(int32_t handle) { return voice(handle).volume >> 16; }
    GameSetupData setup_;
    FeSettings settings_;
};

TEST_F(RaceSound, EffectsAreHalvedExceptSpeechAndPansFollowOutputAndMirroring) {
    start("dummy");
    bank(kSfxGeneralBank, writers::demoGeneralBank());
    bank(kSfxCountdownBank, writers::demoCountdownBank(0));
    Sfx_gEffectsVolume = 100;
    const int32_t effect = Sfx_Play(Sfx_gBankHandles[kSfxGeneralBank], 30, 20, 127, 64);
    ASSERT_GE(effect, 0);
    EXPECT_EQ(volumeOf(effect), 127 * 100 / 127 / 2);
    EXPECT_EQ(voice(effect).pan, 20);
    const int32_t count = Sfx_Play(Sfx_gBankHandles[kSfxCountdownBank], 0, 64, 127, 64);
    ASSERT_GE(count, 0);
    EXPECT_EQ(volumeOf(count), 100) << "the countdown is not halved";

    GameSetup_gData.mirrored = 1;
    const struct { int32_t pan, heard; } mirrored[] = {{20, 107}, {200, 0}, {-50, 127}};
    for (const auto &c : mirrored) {
        const int32_t v = Sfx_Play(Sfx_gBankHandles[kSfxGeneralBank], 31, c.pan, 127, 64);
        ASSERT_GE(v, 0);
        EXPECT_EQ(voice(v).pan, c.heard) << "pan " << c.pan << " is reversed, then clamped";
        stopvoice(v);
    }
    Audio_gStereo = 0;
    const int32_t mono = Sfx_Play(Sfx_gBankHandles[kSfxGeneralBank], 32, 3, 127, 64);
    ASSERT_GE(mono, 0);
    EXPECT_EQ(voice(mono).pan, 64) << "mono output plays every pan at the centre";
    Audio_gEffectsOn = 0;
    EXPECT_LT(Sfx_Play(Sfx_gBankHandles[kSfxGeneralBank], 30, 64, 127, 64), 0) << "effects off play nothing";
}

TEST_F(RaceSound, SlotUpdatesItsPatchInPlaceAndRestartsForAnother) {
    start("dummy");
    bank(kSfxGeneralBank, writers::demoGeneralBank());
    bank(kSfxOpponentBank, writers::demoOpponentBank(50));
    Sfx_PlaySlot(6, 40, 64, 100, 64);
    const int32_t first = Sfx_gSlots[6].voice;
    ASSERT_GE(first, 0);
    EXPECT_EQ(Sfx_gSlots[6].patch, 40);
    Sfx_PlaySlot(6, 40, 90, 80, 30);
    EXPECT_EQ(Sfx_gSlots[6].voice, first) << "the same patch is updated";
    EXPECT_EQ(volumeOf(first), 80 * 127 / 127 / 2);
    EXPECT_EQ(voice(first).bend, 90);
    EXPECT_EQ(voice(first).pan, 30);
    Sfx_PlaySlot(6, 41, 64, 100, 64);
    EXPECT_NE(Sfx_gSlots[6].voice, first);
    EXPECT_EQ(voicedone(first), 1) << "the old patch's voice is stopped";
    // Patch 0 comes from the opponents' bank whatever the slot.
    Sfx_PlaySlot(4, 0, 64, 100, 64);
    ASSERT_GE(Sfx_gSlots[4].voice, 0);
    EXPECT_EQ(voice(Sfx_gSlots[4].voice).bank, Sfx_gBankHandles[kSfxOpponentBank]);
    // One-shot slots start a new voice every time.
    Sfx_PlaySlot(20, 30, 64, 100, 64);
    const int32_t hit = Sfx_gSlots[20].voice;
    Sfx_PlaySlot(20, 30, 64, 100, 64);
    EXPECT_NE(Sfx_gSlots[20].voice, hit);
    EXPECT_EQ(voicedone(hit), 0) << "a one-shot plays on";
    Sfx_Stop(6);
    EXPECT_EQ(Sfx_gSlots[6].voice, -1);
}

// A drop reaching the screen sounds through the hook the game connects: one
// of the rain bank's four drop patches, at a random volume of 90..119 (halved
// as an effect); nothing while effects are off.
TEST_F(RaceSound, DropsOnTheScreenPlayARainPatchThroughTheGamesHook) {
    start("dummy");
    bank(kSfxWeatherBank, writers::demoRainBank());
    const RaceViewBuilders builders = RaceView_gBuilders;
    Trvx_ConnectRaceView();
    ASSERT_NE(Weather_gPlaySound, nullptr);
    auto weatherVoices = [] {
        std::vector<SndVoice> found;
        for (int32_t i = 0; i < kSndVoices; ++i) {
            const SndVoice v = voice(i);
            if (v.state == kVoicePlaying && v.bank == Sfx_gBankHandles[kSfxWeatherBank])
                found.push_back(v);
        }
        return found;
    };
    Audio_gEffectsOn = 0;
    Weather_gPlaySound(-1);
    EXPECT_TRUE(weatherVoices().empty()) << "effects off play nothing";
    Audio_gEffectsOn = 1;
    Weather_gPlaySound(-1);
    const std::vector<SndVoice> drops = weatherVoices();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_LT(drops[0].patch, 4);
    EXPECT_GE(drops[0].volume >> 16, 90 / 2);
    EXPECT_LE(drops[0].volume >> 16, 119 / 2);
    Weather_gPlaySound = nullptr;
    RaceView_gBuilders = builders;
}

TEST_F(RaceSound, BanksLoadIntoTheGameSlotsFromTheSoundFolder) {
    start("dummy");
    ASSERT_TRUE(writers::writeBank("Gen.bnk", writers::demoGeneralBank()));
    Audio_LoadBank("Gen", kSfxGeneralBank);
    ASSERT_GE(Sfx_gBankHandles[kSfxGeneralBank], 0);
    EXPECT_NE(Sfx_gBankBlocks[kSfxGeneralBank], nullptr);
    EXPECT_GE(Sfx_Play(Sfx_gBankHandles[kSfxGeneralBank], 5, 64, 127, 64), 0);
    Audio_LoadBank("missing", kSfxAmbienceBank);
    EXPECT_LT(Sfx_gBankHandles[kSfxAmbienceBank], 0);
    EXPECT_LT(Sfx_Play(Sfx_gBankHandles[kSfxAmbienceBank], 0, 64, 127, 64), 0) << "plays fail quietly";
    closebank(-1);
    Audio_FreeBankBlocks();
    EXPECT_EQ(Sfx_gBankBlocks[kSfxGeneralBank], nullptr);
}

// Two cars on a straight: the player's (object 0) and another.
class CarsHeard : public RaceSound {
protected:
    void SetUp() override {
        RaceSound::SetUp();
        specs_.redline = 8000;
        for (int32_t i = 0; i < 2; ++i) {
            carObj &c = cars_[i];
            c.objectNumber = i;
            c.active = 1;
            c.specs = &specs_;
            c.driverRecord = &GameSetup_gData.players[i];
            c.trackPos.slice = -1;
            c.orientation = Mat3{{{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}}};
            Cars_gObjects.cars[i] = &c;
        }
        Cars_gObjects.count = 2;
        Cars_gPlayerCars.cars[0] = &cars_[0];
        Cars_gPlayerCars.count = 1;
        GameSetup_gData.laps = 3;
        GameSetup_gData.gameMode = 1;  // no race cues
    }
    void race(int32_t ticks) {
        for (int32_t i = 0; i < ticks; ++i) {
            Sim_gTick += 2;
            CarSnd_Update();
        }
    }
    // The library with the engine banks, at the race's start.
    void startRace() {
        start("dummy");
        bank(kSfxEngineBank, writers::demoEngineBank(40));
        bank(kSfxOpponentBank, writers::demoOpponentBank(50));
        bank(kSfxGeneralBank, writers::demoGeneralBank());
        Sim_gTick = 512;
        Sfx_ResetRace();
        CarSnd_Reset();
    }
    carSpecs specs_{};
    carObj cars_[2]{};
};

TEST_F(CarsHeard, PlayerEngineCrossFadesFromLowToHighLayerWithEngineSpeed) {
    startRace();
    ASSERT_GE(Sfx_gSlots[0].voice, 0);
    ASSERT_GE(Sfx_gSlots[2].voice, 0);
    ASSERT_GE(Sfx_gSlots[10].voice, 0);
    cars_[1].position = {1000 * kOne, 0, 0};  // out of hearing
    carObj &me = cars_[0];
    me.throttle = 255;
    me.engineSpeed = 1000;
    race(40);
    const int32_t lowA = volumeOf(Sfx_gSlots[0].voice), lowB = volumeOf(Sfx_gSlots[2].voice);
    EXPECT_GT(lowB, lowA) << "at low engine speed the low layer leads";
    EXPECT_EQ(voice(Sfx_gSlots[0].voice).bend, 100) << "the throttle bends layers A and B";
    me.engineSpeed = 7800;
    me.signedSpeed = 50 * kOne;
    race(40);
    const int32_t highA = volumeOf(Sfx_gSlots[0].voice), highB = volumeOf(Sfx_gSlots[2].voice);
    EXPECT_GT(highA, highB) << "at high engine speed the high layer leads";
    EXPECT_GT(volumeOf(Sfx_gSlots[10].voice), 0) << "layer C follows the road speed";
    me.throttle = 0;
    race(2);
    EXPECT_LT(volumeOf(Sfx_gSlots[0].voice), highA) << "off the throttle the engine is quieter";
    EXPECT_EQ(Sfx_gSlots[4].voice, -1) << "no other car within 75.0";
}

TEST_F(CarsHeard, NearestCarIsHeardInSlot4AndFadesWithDistance) {
    startRace();
    carObj &other = cars_[1];
    other.engineSpeed = 5000;
    other.position = {10 * kOne, 0, 0};
    race(10);
    ASSERT_GE(Sfx_gSlots[4].voice, 0);
    EXPECT_EQ(CarSnd_gViews[0].voices[1].car, 1);
    const int32_t near = volumeOf(Sfx_gSlots[4].voice);
    EXPECT_GT(voice(Sfx_gSlots[4].voice).pan, 64) << "a car on the right is heard on the right";
    other.position = {40 * kOne, 0, 0};
    race(10);
    ASSERT_GE(Sfx_gSlots[4].voice, 0);
    EXPECT_LT(volumeOf(Sfx_gSlots[4].voice), near);
    other.position = {80 * kOne, 0, 0};
    race(10);
    EXPECT_EQ(CarSnd_gViews[0].voices[1].car, -1) << "75.0 or more is out of hearing";
    EXPECT_EQ(Sfx_gSlots[4].voice, -1);
}

}  // namespace

namespace {

TEST_F(CarsHeard, HornBlastsOnAndOffForItsRepeatsThenTheRequestEnds) {
    startRace();
    cars_[1].position = {10 * kOne, 0, 0};
    race(1);
    ASSERT_EQ(CarSnd_gViews[0].voices[1].car, 1);
    CarSnd_RequestSpecial(1, 2, 3, 2);
    EXPECT_EQ(CarSnd_gSpecial.car, 1);
    CarSnd_RequestSpecial(1, 5, 5, 5);
    EXPECT_EQ(CarSnd_gSpecial.repeats, 2) << "one request at a time";
    std::vector<int32_t> sounding;
    for (int32_t i = 0; i < 9; ++i) {
        race(1);
        sounding.push_back(Sfx_gSlots[19].voice >= 0 ? 1 : 0);
    }
    EXPECT_EQ(sounding, (std::vector<int32_t>{1, 1, 0, 0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(CarSnd_gSpecial.car, 0);
    CarSnd_RequestSpecial(0, 1, 1, 1);
    EXPECT_EQ(CarSnd_gSpecial.car, 0) << "the player's own car blows no requested horn";
    EXPECT_EQ(CarSnd_HornPitch(26), 100);
    EXPECT_EQ(CarSnd_HornPitch(1000), 64) << "car numbers beyond the table";
}

TEST_F(CarsHeard, StretchLoopStartsOnItsStretchAndStopsWhenLeft) {
    startRace();
    bank(kSfxAmbienceBank, writers::demoAmbienceBank(2));
    cars_[1].position = {1000 * kOne, 0, 0};
    GameSetup_gData.track = 2;
    cars_[0].trackPos.slice = 700;
    race(4);
    EXPECT_EQ(Sfx_gSlots[18].voice, -1);
    cars_[0].trackPos.slice = 900;
    race(1);
    ASSERT_GE(Sfx_gSlots[18].voice, 0);
    EXPECT_EQ(Sfx_gSlots[18].patch, 0);
    EXPECT_EQ(TrackAmb_gPlayers[0].loop, 1);
    race(50);
    EXPECT_GE(Sfx_gSlots[18].voice, 0) << "the loop drifts on along the stretch";
    cars_[0].trackPos.slice = 1200;
    race(1);
    EXPECT_EQ(Sfx_gSlots[18].voice, -1);
    EXPECT_EQ(TrackAmb_gPlayers[0].loop, 0);
}

TEST_F(CarsHeard, RainOnTheCarFollowsTheWeatherOnItsTracks) {
    startRace();
    bank(kSfxWeatherBank, writers::demoRainBank());
    cars_[1].position = {1000 * kOne, 0, 0};
    GameSetup_gData.track = 3;
    Weather_gAmount[0] = 0;
    race(2);
    EXPECT_EQ(TrackAmb_gPlayers[0].rainVoice, -1);
    Weather_gAmount[0] = 50;
    race(1);
    const int32_t rain = TrackAmb_gPlayers[0].rainVoice;
    ASSERT_GE(rain, 0);
    race(1);
    EXPECT_EQ(volumeOf(rain), 127 * 50 / 100);
    Sfx_ToggleEffects();
    race(1);
    EXPECT_EQ(volumeOf(rain), 0) << "effects toggled off silence the rain";
    Sfx_ToggleEffects();
    Weather_gAmount[0] = 0;
    race(1);
    EXPECT_EQ(TrackAmb_gPlayers[0].rainVoice, -1);
    EXPECT_EQ(TrackAmb_gPlayers[0].loop, 0);
}

}  // namespace

namespace {

// How many voices play the patch of the game's bank slot.
int32_t voicesPlaying(int32_t gameSlot, int32_t patch) {
    int32_t n = 0;
    locksound();
    for (int32_t i = 0; i < kSndVoices; ++i) {
        const SndVoice &v = sndvoice(i);
        n += v.state == kVoicePlaying && v.bank == Sfx_gBankHandles[gameSlot] && v.patch == patch ? 1 : 0;
    }
    unlocksound();
    return n;
}

// The car's effect records of its status step are its sound requests: a
// hit plays once, a scrape loops in its slot until its end record.
TEST_F(CarsHeard, TheCarsEffectRecordsPlayItsHitsAndLoopItsScrapesUntilTheyEnd) {
    startRace();
    cars_[1].position = {1000 * kOne, 0, 0};
    carObj &me = cars_[0];
    auto records = [&me](std::initializer_list<std::array<int32_t, 6>> list) {
        me.effectCount = 0;
        for (const auto &r : list)
            std::copy(r.begin(), r.end(), me.effects[me.effectCount++]);
    };
    records({{1, -1, 1, 0, 20 * kOne, 0}, {4, 8, 1, 0, 10 * kOne, 0}});
    race(1);
    EXPECT_EQ(Sfx_gSlots[20].patch, 33) << "a hard hit on the road";
    ASSERT_GE(Sfx_gSlots[8].voice, 0);
    EXPECT_EQ(Sfx_gSlots[8].patch, 40) << "the body scraping the road";
    records({});
    race(3);
    EXPECT_GE(Sfx_gSlots[8].voice, 0) << "a scrape sounds on until it ends";
    records({{5, 8, 1, 0, 0, 0}});
    race(1);
    EXPECT_EQ(Sfx_gSlots[8].voice, -1);
    me.effectCount = 99;  // never read past the records
    race(1);
}

// Rough ground bumps under the wheels every H-th update, quicker with
// speed; not while the wheels are off the ground.
TEST_F(CarsHeard, RoughGroundBumpsOnlyWithTheWheelsOnIt) {
    startRace();
    cars_[1].position = {1000 * kOne, 0, 0};
    carObj &me = cars_[0];
    me.signedSpeed = 60 * kOne;  // 2 x speed capped at 127: H = 8 - 7 = 1, at least 3
    me.surfaceKind = 4;
    me.clearance = kOne;
    int32_t heard = 0;
    for (int32_t i = 0; i < 6; ++i) {
        race(1);
        heard += voicesPlaying(kSfxGeneralBank, 29);
    }
    EXPECT_EQ(heard, 0) << "the wheels are off the ground";
    me.clearance = 0;
    std::vector<int32_t> bumps;
    for (int32_t i = 0; i < 6; ++i) {
        race(1);
        bumps.push_back(voicesPlaying(kSfxGeneralBank, 29));
    }
    EXPECT_GE(std::count_if(bumps.begin(), bumps.end(), [](int32_t n) { return n > 0; }), 2) << "every third update";
}

// The wrong-way count runs only on the ground, out of a crash and before
// the finish; a car flagged not heard is never one of the nearest.
TEST_F(CarsHeard, TheWrongWayCountWaitsForTheGroundAndTheUnheardCarIsNotHeard) {
    GameSetup_gData.commMode = 0;
    static TrackSlice slices[1]{};
    slices[0].forward[2] = 127;
    BWorld_gSlices = slices;
    BWorld_gSliceCount = 1;
    startRace();
    carObj &me = cars_[0];
    me.trackPos.slice = 0;
    me.velocity = {0, 0, -10 * kOne};
    struct Case {
        uint16_t airborne;
        int32_t smoke, finish, counted;
    } cases[] = {{0, 0, 0, 1}, {3, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, kStateFinished, 0}};
    for (const Case &c : cases) {
        me.wrongWayCount = 0;
        me.airborneCount = c.airborne;
        me.smokeFlag = c.smoke;
        me.finishState = c.finish;
        race(5);
        EXPECT_EQ(me.wrongWayCount, c.counted ? 5 : 0) << c.airborne << " " << c.smoke << " " << c.finish;
    }
    BWorld_gSlices = nullptr;
    BWorld_gSliceCount = 0;
    cars_[1].position = {10 * kOne, 0, 0};
    cars_[1].soundFlags = kCarSoundNotHeard;
    Sim_gTick += 16;
    race(1);
    EXPECT_EQ(CarSnd_gViews[0].voices[1].car, -1);
}

}  // namespace

namespace {

// The view hears the car its camera follows (a replay shot, a finished
// split-screen player's partner), from the camera's eye; the wrong-way count
// the steering assist reads stays the player car's whatever the view hears.
TEST_F(CarsHeard, TheViewHearsTheCameraCarWhileTheWrongWayCountStaysThePlayers) {
    static TrackSlice slices[1]{};
    slices[0].forward[2] = 127;
    BWorld_gSlices = slices;
    BWorld_gSliceCount = 1;
    startRace();
    for (carObj &c : cars_) {
        c.trackPos.slice = 0;
        c.velocity = {0, 0, -10 * kOne};  // both against the track
    }
    cars_[1].position = {10 * kOne, 0, 0};
    CameraView &camera = Camera_gViews[0];
    camera.targetCar = camera.watchedCar = &cars_[1];
    camera.position = {10 * kOne, 0, -3 * kOne};
    camera.orientation = cars_[1].orientation;
    race(5);
    const CarSndView &view = CarSnd_gViews[0];
    EXPECT_EQ(view.car, 1);
    EXPECT_EQ(view.voices[0].car, 1);
    EXPECT_EQ(view.voices[1].car, 0) << "the player's car is now another car heard";
    EXPECT_EQ(view.voices[1].squaredDistance, 100) << "measured from the camera's eye (10.0 + 3.0 / 4 away)";
    EXPECT_LT(voice(Sfx_gSlots[4].voice).pan, 64) << "the player's car is left of the camera";
    EXPECT_EQ(cars_[0].wrongWayCount, 5);
    EXPECT_EQ(cars_[1].wrongWayCount, 0) << "a followed car that no player drives keeps no count";
    camera.targetCar = camera.watchedCar = &cars_[0];
    camera.position = {0, 0, -3 * kOne};
    race(1);
    EXPECT_EQ(view.car, 0);
    EXPECT_EQ(view.voices[1].car, 1) << "following another car rescans at once";
    EXPECT_EQ(cars_[0].wrongWayCount, 6);
    BWorld_gSlices = nullptr;
    BWorld_gSliceCount = 0;
}

// In a linked race each machine hears its own player's car, but counts the
// wrong way for every player car alike: the steering assist of a car driven
// on another machine reads the same count there and here.
TEST_F(CarsHeard, ALinkedRaceCountsTheWrongWayOfTheOtherMachinesPlayerToo) {
    static TrackSlice slices[1]{};
    slices[0].forward[2] = 127;
    BWorld_gSlices = slices;
    BWorld_gSliceCount = 1;
    GameSetup_gData.commMode = kCommNetwork;
    GameSetup_gData.localPlayer = 1;
    Cars_gPlayerCars.cars[1] = &cars_[1];
    Cars_gPlayerCars.count = 2;
    startRace();
    for (carObj &c : cars_) {
        c.trackPos.slice = 0;
        c.velocity = {0, 0, -10 * kOne};
    }
    race(5);
    EXPECT_EQ(CarSnd_gViews[0].car, 1) << "the local player's car is heard";
    EXPECT_EQ(cars_[0].wrongWayCount, 5);
    EXPECT_EQ(cars_[1].wrongWayCount, 5);
    BWorld_gSlices = nullptr;
    BWorld_gSliceCount = 0;
}

// A police car with its siren on sounds it all the time in slot 19 until it
// is switched off or blocked; the player's own siren plays in slot 12.
TEST_F(CarsHeard, APoliceSirenSoundsWhileItIsOnAndTheOwnSirenInItsSlot) {
    startRace();
    bank(kSfxOpponentBank, writers::demoOpponentBank(50));
    carObj &police = cars_[1];
    police.position = {10 * kOne, 0, 0};
    police.soundFlags = kCarSoundPolice;
    police.sirenOn = 1;
    std::vector<int32_t> sounding;
    for (int32_t i = 0; i < 6; ++i) {
        race(1);
        sounding.push_back(Sfx_gSlots[19].voice >= 0 ? 1 : 0);
    }
    EXPECT_EQ(sounding, std::vector<int32_t>(6, 1)) << "no blasts and gaps: the siren runs on";
    police.sirenBlock[1] = 1;
    race(1);
    EXPECT_EQ(Sfx_gSlots[19].voice, -1) << "a blocked siren is silent";
    police.sirenBlock[1] = 0;
    police.sirenOn = 0;
    race(1);
    EXPECT_EQ(Sfx_gSlots[19].voice, -1);
    carObj &me = cars_[0];
    me.sirenOn = 1;
    race(1);
    ASSERT_GE(Sfx_gSlots[12].voice, 0);
    EXPECT_EQ(Sfx_gSlots[12].patch, 2);
    EXPECT_EQ(voice(Sfx_gSlots[12].voice).bank, Sfx_gBankHandles[kSfxEngineBank]);
    me.sirenOn = 0;
    race(1);
    EXPECT_EQ(Sfx_gSlots[12].voice, -1);
}

// The finishing cue and the music go by the race position (the standings),
// not by the order of the cars along the road.
TEST_F(CarsHeard, TheWinnersCueFollowsTheRacePositionNotTheRoadOrder) {
    struct Case {
        int32_t position, roadOrder;
        bool cue;
    };
    for (const Case c : {Case{1, 0, true}, Case{2, 1, false}}) {
        startRace();
        bank(kSfxVoiceBank, writers::demoRaceSpeechBank(0));
        GameSetup_gData.gameMode = 0;
        GameSetup_gData.opponentCount = 1;
        cars_[1].position = {1000 * kOne, 0, 0};
        carObj &me = cars_[0];
        me.racePosition = c.position;
        me.racePlace = c.roadOrder;
        me.laps = 0;
        race(1);
        me.laps = GameSetup_gData.laps;
        race(1);
        // The winner's cue is patch 0 or 1 of the car-voice bank; any other
        // lap cue is a speech patch from 2 up.
        const CarSndCue &cue = CarSnd_gCues[0];
        bool winnersCue = false;
        if (cue.playing && cue.voice >= 0) {
            const SndVoice v = voice(cue.voice);
            winnersCue = v.bank == Sfx_gBankHandles[kSfxVoiceBank] && v.patch < 2;
        }
        EXPECT_EQ(winnersCue, c.cue) << "race position " << c.position << ", road order " << c.roadOrder;
        stop();
    }
}

}  // namespace
