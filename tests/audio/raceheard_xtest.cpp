// The race heard through SDL's disk driver: the race ticks (Sim_Tick) play
// the countdown's spoken clips at their ticks, and the player's engine,
// driven by a car speeding up, moves its spectral peak up. The race's clock
// is paced by what the device has written, so the ticks land where they
// would in real time.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "race/race.h"
#include "tests/audio/soundlibrary.h"
#include "tools/writers/racesounds.h"
#include "tools/writers/speech.h"

namespace {

constexpr Fix16 kOne = 0x10000;
constexpr int kRate = 22050;
constexpr double kFramesPerTick = kRate / 64.0;

class RaceHeard : public SoundLibrary {
protected:
    void SetUp() override {
        SoundLibrary::SetUp();
        initmemory(1000, 10485760);
        setup_ = GameSetup_gData;
        GameSetup_gData = {};
        GameSetup_gData.laps = 3;
        GameSetup_gData.gameMode = 1;
        Audio_gSurround = 0;
        Audio_gStereo = 1;
        Audio_gEffectsOn = 1;
        Sfx_gEffectsVolume = 127;
        Sim_gSchedule32 = Schedule_Create("Sc32", 4);
        Sim_gSchedule64 = Schedule_Create("Sc64", 4);
        specs_.redline = 8000;
        car_.active = 1;
        car_.specs = &specs_;
        car_.driverRecord = &GameSetup_gData.players[0];
        car_.trackPos.slice = -1;
        car_.orientation = Mat3{{{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}}};
    }
    void TearDown() override {
        Cars_gObjects = {};
        Cars_gPlayerCars = {};
        Schedule_Free(Sim_gSchedule32);
        Schedule_Free(Sim_gSchedule64);
        Sim_gSchedule32 = Sim_gSchedule64 = nullptr;
        SoundLibrary::TearDown();
        GameSetup_gData = setup_;
    }
    void bank(int32_t gameSlot, const writers::Bank &b) {
        Sfx_gBankHandles[gameSlot] = openimage(writers::bankBytes(b).image);
    }
    // Frames the device has written.
    int64_t written() const {
        std::error_code e;
        const auto size = std::filesystem::file_size(file_, e);
        return e ? 0 : static_cast<int64_t>(size / 4);
    }
    // One race tick once the device has played up to it (bounded wait).
    void tick() {
        const int64_t due = start_ + static_cast<int64_t>(++ticks_ * kFramesPerTick);
        for (int32_t i = 0; i < 5000 && written() < due; ++i)
            threadsleep(1);
        Sim_Tick();
    }
    std::vector<int16_t> mono() const {
        const std::string raw = testsupport::readFile(file_);
        std::vector<int16_t> out(raw.size() / 4);
        for (size_t i = 0; i < out.size(); ++i) {
            auto at = [&](size_t k) {
                return static_cast<int16_t>(static_cast<uint8_t>(raw[k]) | (static_cast<uint8_t>(raw[k + 1]) << 8));
            };
            out[i] = static_cast<int16_t>((at(4 * i) + at(4 * i + 2)) / 2);
        }
        return out;
    }
    GameSetupData setup_;
    carSpecs specs_{};
    carObj car_{};
    std::string file_;
    int64_t start_ = 0;
    int32_t ticks_ = 0;
};

// The strongest frequency of a window, 20..400 Hz in 2 Hz steps (Goertzel).
double peakHz(const std::vector<int16_t> &s, size_t from, size_t n) {
    double best = 0, bestHz = 0;
    for (double hz = 20; hz <= 400; hz += 2) {
        const double w = 2 * std::cos(2 * M_PI * hz / kRate);
        double a = 0, b = 0;
        for (size_t i = from; i < from + n && i < s.size(); ++i) {
            const double c = s[i] + w * a - b;
            b = a;
            a = c;
        }
        const double power = a * a + b * b - w * a * b;
        if (power > best) {
            best = power;
            bestHz = hz;
        }
    }
    return bestHz;
}

// The first frame from `from` on louder than the threshold, or -1.
int64_t onset(const std::vector<int16_t> &s, int64_t from, int64_t to, int threshold) {
    for (int64_t i = std::max<int64_t>(from, 0); i < to && i < static_cast<int64_t>(s.size()); ++i)
        if (std::abs(s[static_cast<size_t>(i)]) > threshold)
            return i;
    return -1;
}

TEST_F(RaceHeard, CountdownAtItsTicksThenTheEngineRisesWithSpeed) {
    file_ = dir_->file("race.raw");
    start("disk", 0x808, file_, "4");
    bank(kSfxEngineBank, writers::demoEngineBank(40));
    bank(kSfxOpponentBank, writers::demoOpponentBank(50));
    bank(kSfxGeneralBank, writers::demoGeneralBank());
    bank(kSfxCountdownBank, writers::demoCountdownBank(0));
    for (int32_t i = 0; i < 2000 && written() < kRate / 4; ++i)
        threadsleep(1);
    // The countdown: no car heard yet.
    Sim_gTick = 300;
    Sim_gStarted = 0;
    Sim_gCountdownStep = 0;
    Sfx_ResetRace();
    CarSnd_Reset();
    start_ = written();
    std::vector<int64_t> cueAt;
    while (Sim_gTick < 520) {
        const uint8_t before = Sim_gCountdownStep;
        tick();
        if (Sim_gCountdownStep != before)
            cueAt.push_back(written());
    }
    ASSERT_EQ(cueAt.size(), 4u);
    EXPECT_EQ(Sim_gStarted, 1);
    // The engine: the car speeds up over four seconds at full throttle.
    Cars_gObjects.cars[0] = &car_;
    Cars_gObjects.count = 1;
    Cars_gPlayerCars.cars[0] = &car_;
    Cars_gPlayerCars.count = 1;
    CarSnd_Reset();
    car_.throttle = 255;
    const int64_t engineFrom = written();
    for (int32_t t = 0; t < 256; ++t) {
        car_.engineSpeed = 800 + t * 7000 / 256;
        car_.signedSpeed = t * kOne / 6;
        tick();
    }
    const int64_t engineTo = written();
    stop();

    const std::vector<int16_t> heardSound = mono();
    ASSERT_GE(static_cast<int64_t>(heardSound.size()), engineTo);
    for (size_t i = 0; i < cueAt.size(); ++i) {
        const int64_t at = cueAt[i];
        EXPECT_EQ(onset(heardSound, at - kRate / 8, at, 300), -1) << "quiet before clip " << i;
        const int64_t heardAt = onset(heardSound, at, at + kRate / 3, 300);
        ASSERT_GE(heardAt, 0) << "clip " << i << " is heard at its tick";
    }
    const size_t window = 8192;
    const double early = peakHz(heardSound, static_cast<size_t>(engineFrom) + kRate / 2, window);
    const double late = peakHz(heardSound, static_cast<size_t>(engineTo) - window - kRate / 8, window);
    EXPECT_GT(late, early * 1.5) << "the engine's peak moves up: " << early << " Hz to " << late << " Hz";
}

}  // namespace
