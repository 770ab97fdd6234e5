// What the car tests share: a track loaded by the track world (the demo
// track or a small ring), the demo car archive in memory, the two
// schedules, and a set-up of human and computer racers.
#pragma once

#include "trackfixture.h"

#include "display/display.h"
#include "tools/writers/carwriter.h"
#include "tools/writers/demotracks.h"

#include <cstring>
#include <vector>

namespace carfixture {

using trackfixture::Files;

inline const writers::TrackFiles &demoFiles() {
    static const writers::TrackFiles files = writers::buildTrack(writers::lakesideParkTrack());
    return files;
}

inline Fix16 fix(double v) { return static_cast<Fix16>(std::lround(v * 65536.0)); }
inline double metres(Fix16 v) { return v / 65536.0; }

// The half-extents the tests give their bodies: a car 1.8 wide, 1.2 high
// and 4.4 long.
inline const Vec3 kCarSize{fix(0.9), fix(0.6), fix(2.2)};

class CarTest : public trackfixture::TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        R3DCar_Init();  // the last test's models went with its memory
        Sim_gTick = 0;
        Sim_gStarted = 0;
        Sim_gSchedule32 = Schedule_Create("Sc32", kScheduleEntries);
        Sim_gSchedule64 = Schedule_Create("Sc64", kScheduleEntries);
        setArchive(writers::writeBigf(writers::carArchiveMembers()));
        Cars_LoadSimTune();
        GameSetup_gData.simLevel = 1;
    }
    void TearDown() override {
        Cars_Free();
        Cars_FreeArchive();
        Schedule_Free(Sim_gSchedule32);
        Schedule_Free(Sim_gSchedule64);
        Sim_gSchedule32 = Sim_gSchedule64 = nullptr;
        Sim_gTick = Sim_gStarted = 0;
        TrackTest::TearDown();
    }

    // The archive as the race load leaves it.
    static void setArchive(const std::vector<uint8_t> &bytes) {
        Cars_FreeArchive();
        auto *block = static_cast<uint8_t *>(galloc(static_cast<int32_t>(bytes.size())));
        std::memcpy(block, bytes.data(), bytes.size());
        Cars_gArchive = {block, static_cast<int32_t>(bytes.size())};
    }

    void loadDemo() {
        GameSetup_gData.track = writers::lakesideParkTrack().number;
        const writers::TrackFiles &f = demoFiles();
        BWorld_gDisplay.loadTexture = [](ShapeHeader *, TextureRecord *) {};
        load(Files{f.col, f.trk, f.dis, f.chunks, {}});
    }

    // Racers in set-up order: 'h' a human, 'c' a computer opponent, 't'
    // traffic; rows of the tag table; grid places in set-up order.
    void setUpRacers(const char *kinds, std::vector<int32_t> rows) {
        GameSetupData &s = GameSetup_gData;
        s.carCount = static_cast<int32_t>(std::strlen(kinds));
        s.playerCount = s.opponentCount = 0;
        for (int32_t i = 0; i < s.carCount; ++i) {
            GameSetupPlayer &p = s.players[i];
            p = GameSetupPlayer{};
            p.car = rows[size_t(i)];
            p.driverKind = kinds[i] == 'h' ? kDriverHuman : kinds[i] == 'c' ? kDriverComputer : 4;
            p.gearbox = 1;
            p.colour = 3 * i;
            std::fill(std::begin(p.tuning), std::end(p.tuning), kFixOne);
            p.tuning[3] = 0;
            s.startOrder[i] = i;
            s.playerCount += kinds[i] == 'h';
            s.opponentCount += kinds[i] == 'c';
        }
    }

    // Creates the cars, gives them a body of kCarSize and puts them back on
    // the grid, as a race start does once the models are loaded.
    void createCars() {
        Cars_Create();
        for (int32_t i = 0; i < Cars_gObjects.count; ++i)
            Cars_gObjects.cars[i]->halfExtents = kCarSize;
        Cars_ResetAll();
    }

    carObj *car(int32_t i) const { return Cars_gObjects.cars[i]; }

    // One simulation tick of the schedules, as Sim_Tick runs them.
    static void tick() {
        Collide_ResetList();
        if (Sim_gTick % 2 == 0)
            Schedule_Run(Sim_gSchedule32);
        Schedule_Run(Sim_gSchedule64);
        ++Sim_gTick;
        BWorld_EndFalls();
    }

    // The body's ground contact and integration of one 1/32-second step.
    static void fall(carObj *body) {
        Newton_GroundContact(body);
        Newton_Integrate(body);
        Newton_Integrate(body);
        Sim_gTick += 2;
    }
};

}  // namespace carfixture
