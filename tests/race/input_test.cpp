// Control sampling: frames from the bindings, the command-mask slot that
// sampling writes and the tests read, auto-repeat and the gear helpers.
#include "racefixture.h"

namespace {

using racetest::RaceTest;

constexpr ControlBinding key(uint8_t scan) { return static_cast<ControlBinding>(scan) << 8 | kControlKey; }

// Publishes one mask as the sampler would for the next input tick, and
// moves the tests onto it.
void nextMask(uint32_t mask) {
    uint32_t tick = Input_gTick + 1;
    Input_gCommands[tick & 31] = mask;
    Input_gTick = tick;
    Sim_gInputTick = tick;
}

class Input : public RaceTest {};

TEST_F(Input, SamplingFillsTheFramesFromTheirBindings) {
    // Player 1: left, right, throttle, brake, flag bindings 4 (bit 7) and 11 (bit 0).
    Input_gBindings[0] = key(0x4B);
    Input_gBindings[1] = key(0x4D);
    Input_gBindings[2] = key(0x48);
    Input_gBindings[4] = key(0x30);
    Input_gBindings[11] = key(0x2E);
    // Player 2 on the split screen: its brake.
    Input_gBindings[kInputPlayerBindings + 3] = key(0x1F);
    GameSetup_gData.commMode = kCommSplitScreen;
    for (uint8_t scan : {0x4B, 0x48, 0x30, 0x2E, 0x1F})
        Keys_gDown[scan] = 1;
    Input_Sample();
    EXPECT_EQ(Input_gFrames[0].steer, -127);  // (0 - 255) / 2, toward zero
    EXPECT_EQ(Input_gFrames[0].throttle, 255);
    EXPECT_EQ(Input_gFrames[0].brake, 0);
    EXPECT_EQ(Input_gFrames[0].flags, 0x81);
    EXPECT_EQ(Input_gFrames[1].brake, 255);
    EXPECT_EQ(Input_gFrames[1].steer, 0);
    Keys_gDown[0x4D] = 1;
    Input_Sample();
    EXPECT_EQ(Input_gFrames[0].steer, 0);
}

TEST_F(Input, TheMaskSampledForATickIsTheOneTheTestsReadOnIt) {
    Input_gBindings[kInputFirstCommand + 6] = key(0x01);
    Sim_gInputTick = Input_gTick;  // the race loop starts on the current tick
    Keys_gDown[0x01] = 1;
    Input_Sample();
    // The loop goes on to the tick the sampler has just published.
    ASSERT_EQ(Input_gTick.load(), Sim_gInputTick + 1);
    ++Sim_gInputTick;
    EXPECT_EQ(Input_Button(6, 0), 1);
    EXPECT_EQ(Input_Button(6, 1), 1);  // newly pressed
    Input_Sample();
    ++Sim_gInputTick;
    EXPECT_EQ(Input_Button(6, 0), 1);
    EXPECT_EQ(Input_Button(6, 1), 0);  // held since the tick before
    Keys_gDown[0x01] = 0;
    Input_Sample();
    ++Sim_gInputTick;
    EXPECT_EQ(Input_Button(6, 0), 0);
    // The auxiliary ring shares the slots.
    Input_gBindings[kInputFirstAux] = key(0x02);
    Keys_gDown[0x02] = 1;
    Input_Sample();
    ++Sim_gInputTick;
    EXPECT_EQ(Input_AuxButton(0, 1), 1);
    EXPECT_EQ(Input_Button(0, 0), 0);
}

TEST_F(Input, RepeatFiresAtThePressThenEvery14thCallAndAtOnceForAnotherButton) {
    constexpr uint32_t kUp = 1u << 1, kDown = 1u << 2;
    nextMask(0);
    std::vector<int32_t> fired;
    for (int32_t call = 1; call <= 30; ++call) {
        nextMask(kUp);
        if (Input_Repeat(1, 12))
            fired.push_back(call);
    }
    EXPECT_EQ(fired, (std::vector<int32_t>{1, 15, 29}));
    // Another button joining changes the mask: up fires again at once.
    nextMask(kUp | kDown);
    EXPECT_EQ(Input_Repeat(1, 12), 1);
    nextMask(kUp | kDown);
    EXPECT_EQ(Input_Repeat(1, 12), 0);
    nextMask(0);
    EXPECT_EQ(Input_Repeat(1, 12), 0);
}

TEST_F(Input, GearUpHeldOverSeveralFramesShiftsOnce) {
    SimQueue_SetLag();
    SimQueue_Reset();
    for (int32_t n = 0; n < 4; ++n)
        SimQueue_Consume(n);
    // Frames 4.. as the queue hands them out: gear up held for four, then
    // released, then pressed again.
    const uint8_t held[] = {kFrameGearUp, kFrameGearUp, kFrameGearUp, kFrameGearUp, 0, kFrameGearUp};
    int32_t automatic = 0, manual = 2;
    std::vector<int32_t> gears;
    for (int32_t n = 0; n < 6; ++n) {
        ASSERT_EQ(SimQueue_Put(0, InputFrame{0, 0, 0, held[n]}), 1);
        SimQueue_Consume(4 + n);
        Input_FetchFrame(0);
        automatic = Input_GearSelect(automatic);
        manual = Input_GearStep(manual, 6);
        gears.push_back(manual);
    }
    EXPECT_EQ(gears, (std::vector<int32_t>{3, 3, 3, 3, 3, 4}));
    EXPECT_EQ(automatic, 2);
    // The other flag bits act while held.
    ASSERT_EQ(SimQueue_Put(0, InputFrame{0, 0, 0, 0x80}), 1);
    SimQueue_Consume(10);
    Input_FetchFrame(0);
    ASSERT_EQ(SimQueue_Put(0, InputFrame{0, 0, 0, 0x80}), 1);
    SimQueue_Consume(11);
    Input_FetchFrame(0);
    EXPECT_EQ(Input_gFrame.flags, 0x80);
}

TEST_F(Input, GearHelpers) {
    const struct {
        uint8_t flags;
        int32_t gear, selected, stepped;
    } cases[] = {
        {kFrameGearUp, 0, 1, 1},
        {kFrameGearUp, 1, 2, 2},
        {kFrameGearUp, 2, 2, 3},
        {kFrameGearUp, 5, 5, 5},
        {kFrameGearDown, 1, 0, 0},
        {kFrameGearDown, 0, 0, 0},
        {kFrameGearDown, 2, 1, 1},
        {kFrameGearDown, 4, 1, 3},
        {0, 2, 2, 2},
        {kFrameGearUp | kFrameGearDown, 1, 2, 2},
    };
    for (const auto &c : cases) {
        Input_gFrame = {0, 0, 0, c.flags};
        EXPECT_EQ(Input_GearSelect(c.gear), c.selected) << int(c.flags) << " " << c.gear;
        EXPECT_EQ(Input_GearStep(c.gear, 6), c.stepped) << int(c.flags) << " " << c.gear;
    }
}

}  // namespace
