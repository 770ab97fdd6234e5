// Replays: the run-length code of the channels, the frames as stored, a
// recording saved as "replay.rpy" and played back, the full buffer, damaged
// files, the viewer panel, the automatic camera and the replay speeds of the
// race loop.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "racefixture.h"
#include "tools/testsupport/testsupport.h"

namespace {

using racetest::FakeClock;
using racetest::RaceTest;
using Channel = std::array<uint8_t, kReplayChannelTicks>;
using Bytes = std::vector<uint8_t>;

Bytes readBytes(const std::string &path) {
    const std::string text = testsupport::readFile(path);
    return Bytes(text.begin(), text.end());
}

// The length that Replay_PackChannel returns covers the whole record, including the leading byte
// that holds the same number.
Bytes packed(const Channel &c) {
    uint8_t out[kReplayRecordMax + 1] = {};
    const int32_t n = Replay_PackChannel(c.data(), out);
    return Bytes(out, out + n);
}

Channel channelOf(const Bytes &head, uint8_t rest) {
    Channel c;
    c.fill(rest);
    for (size_t i = 0; i < head.size(); ++i)
        c[i] = head[i];
    return c;
}

// A record starts with its own length, that byte included. A run is written as 255, count, value,
// and other bytes stand for themselves. For 1 1 2 2 2 and then 27 zeros this gives two literals
// and two runs, 1 + 2 + 3 + 3 = 9 bytes. With no runs at all a channel takes 33 bytes.
TEST(ReplayChannels, RunsOfThreeOrMoreAndEvery255PackAsRunsTheRestLiterally) {
    Channel distinct;
    for (int i = 0; i < kReplayChannelTicks; ++i)
        distinct[i] = uint8_t(i);
    Bytes runFree = {33};
    for (uint8_t b : distinct)
        runFree.push_back(b);
    Channel pairs;
    // Runs of two stay literal, since a run code of three bytes would make them longer.
    for (int i = 0; i < kReplayChannelTicks; ++i)
        pairs[i] = uint8_t(i / 2);
    const struct {
        Channel channel;
        Bytes record;
    } cases[] = {
        {channelOf({}, 9), {4, 255, 32, 9}},
        {distinct, runFree},
        {channelOf({1, 1, 2, 2, 2}, 0), {9, 1, 1, 255, 3, 2, 255, 27, 0}},
        {pairs,
         [] {
             Bytes b = {33};
             for (int i = 0; i < 32; ++i)
                 b.push_back(uint8_t(i / 2));
             return b;
         }()},
        // A 255 never stands as a literal, so it reads back as itself.
        {channelOf({255, 7, 255, 255, 7}, 7), {11, 255, 1, 255, 7, 255, 2, 255, 255, 28, 7}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(packed(c.channel), c.record);
        Channel back{};
        EXPECT_EQ(Replay_UnpackChannel(c.record.data(), int32_t(c.record.size()), back.data()), 32);
        EXPECT_EQ(back, c.channel);
    }
}

TEST(ReplayChannels, ARecordThatDoesNotDecodeToThirtyTwoBytesInsideItsLengthIsRefused) {
    const std::vector<Bytes> damaged = {
        {0},  // no length
        {4, 255, 32},  // a run cut short by its length
        {4, 255, 0, 1},  // a run of nothing
        {4, 255, 40, 1},  // a run past the channel's end
        {7, 255, 30, 1, 2, 3, 4},  // 34 bytes
        {4, 255, 31, 1},  // 31 bytes
    };
    for (const Bytes &record : damaged) {
        uint8_t out[kReplayChannelTicks];
        EXPECT_EQ(Replay_UnpackChannel(record.data(), int32_t(record.size()), out), -1) << int(record[0]);
    }
    // Here the record itself is sound, but the caller says that only 3 of its 4 bytes exist. The
    // length byte must therefore be checked against the buffer as well.
    const Bytes whole = {4, 255, 32, 1};
    uint8_t out[kReplayChannelTicks];
    EXPECT_EQ(Replay_UnpackChannel(whole.data(), 3, out), -1) << "the record runs past the bytes there are";
}

// The steering is divided by 4 towards zero and stored with 64 added: -127 becomes -31, is stored
// as 33 and plays back as -124. So -3 and 3 both come back as 0. Pedals lose their low three bits,
// 255 giving 31 and then 248, and the flags are kept whole.
TEST(ReplayFrames, SteerIsKeptInStepsOfFourAndPedalsInStepsOfEight) {
    const struct {
        InputFrame frame;
        std::array<uint8_t, 4> stored;
        InputFrame played;
    } cases[] = {
        {{-3, 7, 0, 0}, {64, 0, 0, 0}, {0, 0, 0, 0}},
        {{3, 8, 15, 0x41}, {64, 1, 1, 0x41}, {0, 8, 8, 0x41}},
        {{127, 255, 255, 255}, {95, 31, 31, 255}, {124, 248, 248, 255}},
        {{-127, 0, 0, 0}, {33, 0, 0, 0}, {-124, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        std::array<uint8_t, 4> stored{};
        Replay_StoreFrame(c.frame, stored.data());
        EXPECT_EQ(stored, c.stored);
        const InputFrame back = Replay_RestoreFrame(stored.data());
        EXPECT_EQ(back.steer, c.played.steer);
        EXPECT_EQ(back.throttle, c.played.throttle);
        EXPECT_EQ(back.brake, c.played.brake);
        EXPECT_EQ(back.flags, c.played.flags);
    }
}

// A race set-up that passes the checks, a working folder for "replay.rpy"
// and frames put through the queues as the race consumes them.
class ReplayRace : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // The replay is read and written under a bare file name, so the working folder has to be
        // the temporary one before anything is saved or loaded.
        cwd_.emplace(dir_.path());
        GameSetup_gData.laps = 3;
        GameSetup_gData.carCount = GameSetup_gData.playerCount = 1;
        GameSetup_gData.players[0].driverKind = kDriverHuman;
        GameSetup_gData.language = 1;
        SimQueue_SetLag();
        SimQueue_Reset();
        // The reset's four empty frames are consumed first.
        for (int32_t n = 0; n < 4; ++n)
            SimQueue_Consume(n);
        // The state is set before the reset because Replay_Reset acts on it: after
        // kReplayDataEnded it keeps the viewer's settings, while in kReplayPlaying it restores the
        // defaults.
        Replay_gState = kReplayRecording;
        Replay_Reset();
        frameNumber_ = 4;
    }
    void TearDown() override {
        // The working folder is given up here, while dir_ still exists.
        cwd_.reset();
        Replay_gState = kReplayRecording;
        RaceTest::TearDown();
    }
    // The frame of input tick t of the recorded race.
    static InputFrame frameAt(int t) {
        // The steering runs through -127 to 127 and the throttle wraps at a byte, tick 86 giving
        // 258 - 256 = 2. The brake changes once, at tick 40, and the flag bit is set on each fifth
        // tick, so the channels hold both runs and literals.
        return InputFrame{int8_t((t * 7) % 255 - 127), uint8_t(t * 3), uint8_t(t < 40 ? 0 : 200),
                          uint8_t(t % 5 == 0 ? 0x80 : 0)};
    }
    // One Sc32 run of a player car: the consumed frame recorded.
    void recordTick(const InputFrame &frame) {
        ASSERT_EQ(SimQueue_Put(0, frame), 1);
        // The frame numbers go on from the four that SetUp consumed, so this call takes the very
        // frame that was just put in.
        SimQueue_Consume(frameNumber_++);
        Replay_PlayerControls(0);
    }
    void record(int ticks) {
        for (int t = 0; t < ticks; ++t)
            recordTick(frameAt(t));
    }
    static int64_t fileSize() { return readBytes("replay.rpy").size(); }

    testsupport::TempDir dir_;
    std::optional<testsupport::ScopedCwd> cwd_;
    int32_t frameNumber_ = 4;
};

TEST_F(ReplayRace, ARecordedRacePlaysBackFrameForFrameFromItsFile) {
    record(100);
    Sim_gTick = 200;
    Replay_SaveAtRaceEnd();
    const Bytes file = readBytes("replay.rpy");
    ASSERT_EQ(file.size(), size_t(kReplayImageSize));
    // The word at 0x1c marks the file as a replay, although the race itself ran with game mode 0.
    // Clearing it makes the loader refuse the file.
    EXPECT_EQ(loadles32(file.data() + 0x1c), kReplayPlaying);
    EXPECT_EQ(loadles32(file.data() + 0x04), 3) << "the set-up is copied whole";
    EXPECT_EQ(loadles32(file.data() + kReplaySetupSize), 200);
    // Three whole blocks of four channel records; the last four ticks are not kept.
    size_t at = kReplaySetupSize + 4;
    // Each record begins with its length, so adding that byte steps to the next one. After 3
    // blocks of 4 channels comes a length of 0, which ends the stream.
    for (int r = 0; r < 12; ++r)
        at += file.at(at);
    EXPECT_EQ(file.at(at), 0);

    // The front end asks for the replay; this machine's local options stay.
    GameSetup_gData.laps = 9;
    // Laps and language both differ from the recorded 3 and 1, so the checks below can tell a
    // value taken from the file from one that was kept.
    GameSetup_gData.language = 4;
    GameSetup_gData.gameMode = kReplayPlaying;
    ASSERT_EQ(Replay_LoadForRace(), 1) << Replay_LastRefusal();
    EXPECT_EQ(Replay_gState, kReplayPlaying);
    EXPECT_EQ(GameSetup_gData.laps, 3);
    EXPECT_EQ(GameSetup_gData.language, 4);
    EXPECT_EQ(Replay_gWork.endTick, 200);
    Replay_Reset();
    for (int t = 0; t < 96; ++t) {
        Replay_PlayerControls(0);
        uint8_t stored[4];
        // The expected frame goes through the same rounding as the recording, because the file
        // does not hold the full steering and pedal values.
        Replay_StoreFrame(frameAt(t), stored);
        const InputFrame expected = Replay_RestoreFrame(stored);
        ASSERT_EQ(std::memcmp(&Input_gFrame, &expected, 4), 0) << "tick " << t;
    }
    EXPECT_EQ(Replay_gState, kReplayPlaying);
    // The 97th tick finds the end marker instead of a fourth block, and that changes the state.
    Replay_PlayerControls(0);
    EXPECT_EQ(Replay_gState, kReplayDataEnded);
}

// The replay hands out rounded frames, so the hashes can agree only if Replay_PlayerControls gives
// the recording race the rounded frame too. At tick 1, for example, a throttle of 3 becomes 0 in
// both.
TEST_F(ReplayRace, TheRaceAndItsReplayTakeTheSameFramesIntoTheStateHash) {
    std::vector<uint64_t> raced, replayed;
    for (int t = 0; t < 70; ++t) {
        recordTick(frameAt(t));
        raced.push_back(SimHash_State());
    }
    Replay_Save();
    GameSetup_gData.gameMode = kReplayPlaying;
    ASSERT_EQ(Replay_LoadForRace(), 1);
    Replay_Reset();
    for (int t = 0; t < 64; ++t) {
        Replay_PlayerControls(0);
        replayed.push_back(SimHash_State());
    }
    // 70 ticks hold two whole blocks of 32; the last six were not stored and have no counterpart
    // in the replay.
    raced.resize(64);
    EXPECT_EQ(raced, replayed);
    // Guards against a hash that ignores the frames, with which the comparison above would pass
    // for nothing.
    EXPECT_NE(raced[10], raced[11]);
}

TEST_F(ReplayRace, AFullBufferEndsTheRecordingWithItsEndMarkerInsideTheStream) {
    // Frames that never repeat pack to 132 bytes a block.
    int tick = 0;
    // The tick limit ends the loop if the buffer does not fill; the assertion after it then fails.
    while (Replay_gState == kReplayRecording && tick < 1000 * 32) {
        Sim_gTick = tick;
        // Each of the four channels alternates between two values even after rounding, so no run
        // forms and each record takes its full 33 bytes.
        recordTick(InputFrame{int8_t(tick % 2 ? 4 : -4), uint8_t(tick % 2 ? 8 : 16), uint8_t(tick % 2 ? 0 : 8),
                              uint8_t(tick % 2)});
        ++tick;
    }
    ASSERT_EQ(Replay_gState, kReplayBufferFull);
    const int32_t written = Replay_gWork.writePos;
    EXPECT_LT(written, kReplayStreamSize);
    EXPECT_EQ(written % 132, 0);
    EXPECT_EQ(Replay_gImage.stream[written], 0);
    // The loop counter has already moved on, so tick - 1 is the tick on which the recording
    // stopped.
    EXPECT_EQ(Replay_gWork.endTick, tick - 1);
    // While full, the end tick follows the latest completed block.
    for (int t = 0; t < 32; ++t) {
        Sim_gTick = tick + t;
        recordTick(InputFrame{});
    }
    // The 32 extra ticks complete one more block on the last of them. The end tick moves there,
    // but nothing is written to the stream.
    EXPECT_EQ(Replay_gWork.endTick, tick + 31);
    EXPECT_EQ(Replay_gWork.writePos, written);
    Replay_SaveAtRaceEnd();
    EXPECT_EQ(fileSize(), kReplayImageSize);
}

TEST_F(ReplayRace, AShortDamagedOrForeignFileIsRefusedAndTheLastGoodRaceStays) {
    record(64);
    Replay_Save();
    const Bytes good = readBytes("replay.rpy");
    const ReplayImage kept = Replay_gImage;
    // The offsets follow the file: the set-up, four bytes of end tick, then the records. Adding
    // the first record's length reaches the throttle record, whose byte 2 is a run count. A zero
    // in its length byte looks like the end marker, but after one channel of four. Setting the top
    // bit of the end tick makes it negative.
    const struct {
        const char *what;
        void (*damage)(Bytes &);
        const char *reason;
    } cases[] = {
        {"short", [](Bytes &b) { b.resize(b.size() - 1); }, "short"},
        // The throttle channel starts with a run of three zeros.
        {"a run count of 0", [](Bytes &b) { b[kReplaySetupSize + 4 + b[kReplaySetupSize + 4] + 2] = 0; }, "damaged"},
        {"a block cut short", [](Bytes &b) { b[kReplaySetupSize + 4 + b[kReplaySetupSize + 4]] = 0; },
         "inside a block"},
        {"no replay", [](Bytes &b) { b[0x1c] = 0; }, "no replay"},
        {"a track out of range", [](Bytes &b) { b[0x24] = 40; }, "track 40"},
        {"a car out of range", [](Bytes &b) { b[0x78] = 200; }, "car 200"},
        {"a negative end tick", [](Bytes &b) { b[kReplaySetupSize + 3] = 0x80; }, "ends before"},
    };
    for (const auto &c : cases) {
        Bytes file = good;
        c.damage(file);
        testsupport::writeFile("replay.rpy", file);
        GameSetup_gData.gameMode = kReplayPlaying;
        GameSetup_gData.laps = 7;
        EXPECT_EQ(Replay_LoadForRace(), 0) << c.what;
        EXPECT_NE(std::string(Replay_LastRefusal()).find(c.reason), std::string::npos)
            << c.what << ": " << Replay_LastRefusal();
        EXPECT_EQ(Replay_gState, kReplayRecording) << c.what;
        EXPECT_EQ(GameSetup_gData.laps, 7) << c.what;
        // The image in memory must be untouched byte for byte, so a file has to pass all its
        // checks before it replaces the last race.
        EXPECT_EQ(std::memcmp(&Replay_gImage, &kept, sizeof kept), 0) << c.what;
    }
}

// A missing file is not a refusal: the load returns 1 and clears the game mode, whereas a damaged
// file returns 0.
TEST_F(ReplayRace, WithNoFileTheRaceIsRacedAndRecordedInstead) {
    GameSetup_gData.gameMode = kReplayPlaying;
    EXPECT_EQ(Replay_LoadForRace(), 1);
    EXPECT_EQ(Replay_gState, kReplayRecording);
    EXPECT_EQ(GameSetup_gData.gameMode, 0);
}

TEST_F(ReplayRace, AReplayOfALinkedGameReturnsToOnePlayerAndIsNotSavedAgain) {
    Replay_gState = kReplayPlaying;
    GameSetup_gData.commMode = kCommNetwork;
    Replay_SaveAtRaceEnd();
    EXPECT_EQ(GameSetup_gData.commMode, kCommSingle);
    EXPECT_FALSE(testsupport::fileExists("replay.rpy"));
}

// The viewer panel on edges of the race command bits.
class ReplayViewerPanel : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        Replay_gState = kReplayPlaying;
        Replay_Reset();
        Replay_gCameraOps = fakeCameras();
        // The list is static, because the camera hooks are plain functions without captures, so it
        // would carry over from one test to the next.
        modes.clear();
    }
    void TearDown() override {
        Replay_gCameraOps = Replay_CameraServices();
        Replay_gState = kReplayRecording;
        RaceTest::TearDown();
    }
    static ReplayCameraOps fakeCameras() {
        // Calls are logged as one number, view * 100 + mode, and placing the trackside camera as
        // view * 100 + 99. For view 0, the entries 6 and 99 mean mode 6 followed by the placing.
        return {[](int32_t view, int32_t mode) { modes.push_back(view * 100 + mode); },
                [](int32_t, Fix16) {},
                [](int32_t view) { modes.push_back(view * 100 + 99); },
                [] {},
                [](int32_t) { return 1; },
                [](int32_t) { return wrongWay; }};
    }
    // One input frame with bit newly pressed (or none), then the panel.
    static int32_t frame(int32_t bit) {
        ++Sim_gInputTick;
        Input_gCommands[Sim_gInputTick & 31] = bit < 0 ? 0u : 1u << bit;
        // The previous tick's word is cleared so that the bit counts as newly pressed even when
        // two calls in a row use the same one.
        Input_gCommands[(Sim_gInputTick - 1) & 31] = 0;
        return Replay_ViewerControls();
    }
    static void idle(int frames) {
        for (int i = 0; i < frames; ++i)
            frame(-1);
    }
    static inline std::vector<int32_t> modes;
    static inline int32_t wrongWay = 0;
};

// Bit 3 moves a row up, bit 4 a row down, and bit 5 chooses. Split screen lacks setting 3, so its
// fourth choice is 1 again where the single view gets back to 0.
TEST_F(ReplayViewerPanel, TheSpeedCyclesThroughFourSettingsOrThreeInSplitScreen) {
    for (int32_t comm : {kCommSingle, kCommSplitScreen}) {
        GameSetup_gData.commMode = comm;
        Replay_gViewer.speed = 0;
        Replay_gViewer.row = 0;
        frame(4);  // the speed row
        std::vector<int32_t> speeds;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(frame(5), 1);
            speeds.push_back(Replay_gViewer.speed);
            idle(8);  // the panel waits after a choice
        }
        EXPECT_EQ(speeds, (comm == kCommSingle ? std::vector<int32_t>{1, 2, 3, 0} : std::vector<int32_t>{1, 2, 0, 1}));
    }
}

TEST_F(ReplayViewerPanel, RowsHoldLeaveAndTheManualCameras) {
    frame(3);  // already the first row
    EXPECT_EQ(Replay_gViewer.row, 0);
    EXPECT_EQ(frame(5), 1);
    EXPECT_EQ(Replay_gViewer.hold, 1);
    EXPECT_EQ(frame(5), 0) << "a choice waits 8 frames";
    idle(8);
    // Five steps down from row 0 stop at row 3, as the rows do not wrap.
    for (int i = 0; i < 5; ++i)
        frame(4);
    EXPECT_EQ(Replay_gViewer.row, 3);
    frame(5);  // the next manual camera, applied on the next frame
    EXPECT_TRUE(modes.empty());
    frame(-1);
    EXPECT_EQ(Replay_gViewer.manualIndex, 1);
    EXPECT_EQ(modes, std::vector<int32_t>{4});
    EXPECT_EQ(Replay_gCameras[0].automatic, 0);
    idle(8);
    frame(3);
    frame(5);
    // Row 2 leaves the replay, and the delay it sets is 24 frames instead of the 8 after other
    // choices.
    EXPECT_EQ(Replay_gViewer.leave, 1);
    EXPECT_EQ(Replay_gViewer.inputDelay, 24);
}

TEST_F(ReplayViewerPanel, ARestartAfterTheEndKeepsTheSpeedAndTheChosenCamera) {
    Replay_gViewer.speed = 3;
    Replay_gViewer.manualIndex = Replay_gViewer.pendingCamera = 2;
    // The reset is done in the ended state, which is what keeps the choices. The second reset
    // below runs while playing and drops them.
    Replay_gState = kReplayDataEnded;
    Replay_Reset();
    EXPECT_EQ(Replay_gViewer.speed, 3);
    EXPECT_EQ(Replay_gViewer.cameraChanged, 1);
    Replay_gState = kReplayPlaying;
    frame(-1);
    EXPECT_EQ(modes, (std::vector<int32_t>{6, 99})) << "the trackside camera is placed";
    Replay_Reset();
    EXPECT_EQ(Replay_gViewer.speed, kReplayNormalSpeed);
    EXPECT_EQ(Replay_gViewer.manualIndex, 0);
}

// The clock counts from kStartTick, and a shot ends when its length is exceeded, not reached: 320
// changes nothing and 321 does. At 321 + 641 the index has already moved to 2, but mode 7 is not
// set until Replay_SetViewCamera is called.
TEST_F(ReplayViewerPanel, TheAutomaticCameraChangesShotsAndFollowsAWrongWayCarFromClose) {
    auto stepAt = [](int32_t clock) {
        Sim_gTick = kStartTick + clock;
        Replay_CameraStep(0);
    };
    wrongWay = 0;
    stepAt(320);
    EXPECT_TRUE(modes.empty()) << "a short shot lasts 320 ticks";
    stepAt(321);
    EXPECT_EQ(modes, (std::vector<int32_t>{6, 99}));
    EXPECT_EQ(Replay_gCameras[0].shotStart, 321);
    modes.clear();
    stepAt(321 + 640);
    EXPECT_TRUE(modes.empty()) << "a trackside shot lasts 640 ticks";
    stepAt(321 + 641);
    EXPECT_TRUE(modes.empty()) << "then it holds until its camera moves on";
    EXPECT_EQ(Replay_gCameras[0].shotHold, 1);
    EXPECT_EQ(Replay_gCameras[0].shotIndex, 2);
    // The camera moving on starts the next shot.
    Replay_SetViewCamera(0);
    EXPECT_EQ(modes, std::vector<int32_t>{7});
    modes.clear();
    wrongWay = 5;
    Replay_gCameras[0].shotIndex = 0;
    Replay_gCameras[0].shotStart = 0;
    stepAt(400);
    EXPECT_EQ(modes, std::vector<int32_t>{2});
    EXPECT_EQ(Replay_gShots[4], 2);
    wrongWay = 0;
    // A car going the wrong way makes the camera step write mode 2 into the shared shot table, so
    // the trackside entries are put back for later tests.
    Replay_gShots[1] = Replay_gShots[4] = 6;
}

class ReplayLoop : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        GameSetup_gData.gameMode = kReplayPlaying;
        Replay_gState = kReplayPlaying;
        Replay_Reset();
        Sim_gSchedule32 = Schedule_Create("Sc32", kScheduleEntries);
        Sim_gSchedule64 = Schedule_Create("Sc64", kScheduleEntries);
        // This entry on the 64 schedule counts the simulated ticks; loop ticks that move just the
        // camera do not reach it.
        Schedule_Insert(
            Sim_gSchedule64, [](void *, ScheduleEntry *) { ++ticks; }, nullptr, 25);
        ticks = 0;
        Sim_StartClock();
        Sim_RaceStart();
        SimQueue_Reset();
    }
    void TearDown() override {
        Schedule_Free(Sim_gSchedule32);
        Schedule_Free(Sim_gSchedule64);
        Sim_gSchedule32 = Sim_gSchedule64 = nullptr;
        Replay_gState = kReplayRecording;
        RaceTest::TearDown();
    }
    static inline int32_t ticks = 0;
};

// The loop runs 65 ticks, 0 to 64. Speed 0 simulates each fourth, 0, 4 and so on to 64, which
// makes 17; speed 1 each second, 33; speed 2 all 65; and speed 3 two a loop tick, 130.
TEST_F(ReplayLoop, AtQuarterSpeedThreeOfFourTicksOnlyMoveTheCamera) {
    // Loop ticks 0..64 at each speed: how many of them ran the simulation.
    const struct { int32_t speed, simulated; } cases[] = {{0, 17}, {1, 33}, {2, 65}, {3, 130}};
    for (const auto &c : cases) {
        // Started afresh for each speed, since the tick counts checked below have to begin at 0.
        Sim_RaceStart();
        SimQueue_Reset();
        Replay_gViewer.speed = c.speed;
        ticks = 0;
        FakeClock::idle = [] {
            FakeClock::fourTimerTicks();
            if (Sim_gTicksRun >= 64)
                Sim_gQuit = 1;
        };
        Sim_RaceLoop();
        EXPECT_EQ(Sim_gTicksRun, 65) << c.speed;
        EXPECT_EQ(ticks, c.simulated) << c.speed;
        EXPECT_EQ(Sim_gTick, c.simulated) << c.speed;
    }
}

}  // namespace
