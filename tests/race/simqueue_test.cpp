// The per-player input queues: lag limits by link kind, frame counting, the
// host's repeated frames, link loss, and the queue with the real sampling
// thread filling it while the main thread consumes.
#include <algorithm>

#include "../core/waituntil.h"
#include "net/net.h"
#include "racefixture.h"

namespace {

using racetest::RaceTest;

InputFrame frameOf(int8_t steer, uint8_t flags = 0) { return InputFrame{steer, 0, 0, flags}; }

class Queue : public RaceTest {
protected:
    void TearDown() override {
        Packet_gLinkLost = 0;
        Packet_gLinkLossReported = 0;
        Packet_gNetworked = 0;
        RaceTest::TearDown();
    }
    void start(int32_t commMode, int32_t localPlayer = 0, int32_t players = 1) {
        GameSetup_gData.commMode = commMode;
        GameSetup_gData.localPlayer = localPlayer;
        GameSetup_gData.playerCount = players;
        SimQueue_SetLag();
        SimQueue_Reset();
    }
    static int32_t putUntilRefused(int32_t player) {
        int32_t stored = 0;
        while (stored < 200 && SimQueue_Put(player, frameOf(static_cast<int8_t>(stored))))
            ++stored;
        return stored;
    }
};

TEST_F(Queue, LagLimitsByLinkKind) {
    const struct {
        int32_t commMode, localPlayer;
        int32_t a, b, leadLimit;
    } cases[] = {
        {kCommSerial, 0, 24, 8, 0},    {kCommModem, 0, 4, 4, 0},    {kCommNetwork, 0, 16, 8, 2},
        {kCommNetwork, 3, 32, 16, 16}, {kCommSingle, 0, 32, 4, 16}, {kCommSplitScreen, 0, 32, 4, 16},
    };
    SimQueue_gLagA = 0;
    SimQueue_gNetLeadLimit = 0;
    for (const auto &c : cases) {
        GameSetup_gData.commMode = c.commMode;
        GameSetup_gData.localPlayer = c.localPlayer;
        SimQueue_SetLag();
        // One machine's games keep A and the lead limit of the last link.
        EXPECT_EQ(SimQueue_gLagA.load(), c.a) << c.commMode;
        EXPECT_EQ(SimQueue_gLagB.load(), c.b) << c.commMode;
        EXPECT_EQ(SimQueue_gNetLeadLimit.load(), c.leadLimit) << c.commMode;
    }
}

TEST_F(Queue, AOnePlayerQueueTakesFramesUntilItIsBAheadOfTheReads) {
    start(kCommSingle);
    EXPECT_EQ(putUntilRefused(0), 0);  // the reset's four frames fill it
    SimQueue_Consume(0);
    SimQueue_Consume(1);
    EXPECT_EQ(putUntilRefused(0), 2);
    EXPECT_EQ(SimQueue_gWriteCount[0].load(), 6u);
    EXPECT_EQ(Sim_gFramesQueued.load(), 5);
}

TEST_F(Queue, SplitScreenCountsAFrameOnceBothPlayersHaveIt) {
    start(kCommSplitScreen, 0, 2);
    for (int32_t n = 0; n < 4; ++n)
        SimQueue_Consume(n);
    ASSERT_EQ(SimQueue_Put(0, frameOf(1)), 1);
    EXPECT_EQ(Sim_gFramesQueued.load(), 3);
    ASSERT_EQ(SimQueue_Put(1, frameOf(2)), 1);
    EXPECT_EQ(Sim_gFramesQueued.load(), 4);
    SimQueue_Consume(4);
    InputFrame one, two;
    SimQueue_GetFrame(0, &one);
    SimQueue_GetFrame(1, &two);
    EXPECT_EQ(one.steer, 1);
    EXPECT_EQ(two.steer, 2);
}

TEST_F(Queue, ASerialRaceCountsTheSmallerWriteCountLessOne) {
    start(kCommSerial, 0, 2);
    for (int32_t n = 0; n < 4; ++n)
        SimQueue_Consume(n);
    ASSERT_EQ(SimQueue_Put(0, frameOf(1)), 1);
    ASSERT_EQ(SimQueue_Put(0, frameOf(2)), 1);
    EXPECT_EQ(Sim_gFramesQueued.load(), 3);  // min(6, 4) - 1
    ASSERT_EQ(SimQueue_Put(1, frameOf(3)), 1);
    EXPECT_EQ(Sim_gFramesQueued.load(), 4);
    // The local player runs at most A = 24 ahead of the reads.
    EXPECT_EQ(putUntilRefused(0), 22);
    SimQueue_NoteRemoteLead(9);
    SimQueue_Consume(4);
    EXPECT_EQ(SimQueue_IsFull(0), 1);  // a remote lead above 8 is forgotten and refuses once
    EXPECT_EQ(SimQueue_gRemoteLead.load(), 0);
    EXPECT_EQ(SimQueue_IsFull(1), 0);  // only the local player can be full
}

TEST_F(Queue, TheHostRepeatsAMissingClientFrameWithoutItsEdgeBits) {
    Packet_gNetworked = 1;
    start(kCommNetwork, 0, 3);
    for (int32_t n = 0; n < 4; ++n)
        SimQueue_Consume(n);
    SimQueue_PutRemote(1, frameOf(11, 0x80 | kFrameEdgeBits));
    SimQueue_PutRemote(2, frameOf(21, kFrameGearUp));
    ASSERT_EQ(SimQueue_Put(0, frameOf(1)), 1);
    InputFrame all[kQueuePlayers] = {};
    SimQueue_GetAll(all);
    EXPECT_EQ(Sim_gFramesQueued.load(), 4);
    EXPECT_EQ(all[1].steer, 11);
    // Next tick client 1 is silent: it keeps its controls, not its presses.
    ASSERT_EQ(SimQueue_Put(0, frameOf(2)), 1);
    SimQueue_PutRemote(2, frameOf(22));
    SimQueue_GetAll(all);
    EXPECT_EQ(all[0].steer, 2);
    EXPECT_EQ(all[1].steer, 11);
    EXPECT_EQ(all[1].flags, 0x80);
    EXPECT_EQ(all[2].steer, 22);
    EXPECT_EQ(SimQueue_gWriteCount[1].load(), 6u);
    EXPECT_EQ(Sim_gFramesQueued.load(), 5);
}

TEST_F(Queue, AClientTooFarAheadOfTheHostLosesAFrame) {
    Packet_gNetworked = 1;
    start(kCommNetwork, 0, 2);
    for (int32_t n = 0; n < 3; ++n)
        SimQueue_PutRemote(1, frameOf(static_cast<int8_t>(40 + n)));
    EXPECT_EQ(SimQueue_gWriteCount[1].load(), 7u);  // host 4 + limit 2 < 7 now
    SimQueue_PutRemote(1, frameOf(43));
    EXPECT_EQ(SimQueue_gWriteCount[1].load(), 7u);  // the frame at the host's count went
    for (int32_t n = 0; n < 4; ++n)
        SimQueue_Consume(n);
    for (int8_t expected : {41, 42, 43}) {
        ASSERT_EQ(SimQueue_Put(0, frameOf(0)), 1);
        InputFrame all[kQueuePlayers];
        SimQueue_GetAll(all);
        EXPECT_EQ(all[1].steer, expected);
        SimQueue_Consume(static_cast<int32_t>(SimQueue_GetReadIndex()));
    }
}

TEST_F(Queue, LinkLoss) {
    // A slot still occupied in a linked game: the peer ran a ring ahead.
    start(kCommSerial, 0, 2);
    SimQueue_gLagA = 1000;
    SimQueue_gLagB = 1000;
    int32_t stored = putUntilRefused(1);
    EXPECT_EQ(stored, kQueueSlots - 4);
    EXPECT_EQ(Packet_gLinkLost.load(), 1);
    EXPECT_EQ(Packet_gLinkLossReported.load(), 1);
    // After link loss a put only stops the input.
    EXPECT_EQ(SimQueue_Put(0, frameOf(1)), 0);
    EXPECT_EQ(Sim_gInputStop.load(), 1);
    // On one machine a full ring is no loss.
    Packet_gLinkLost = 0;
    start(kCommSplitScreen, 0, 2);
    SimQueue_gLagB = 1000;
    putUntilRefused(1);
    EXPECT_EQ(Packet_gLinkLost.load(), 0);
}

TEST_F(Queue, AnInvalidLinkKindIsFatal) {
    GameSetup_gData.commMode = 5;
    EXPECT_DEATH(SimQueue_IsFull(0), "GameSetup_gData.commMode invalid in SimQueue_Put");
}

// The input-sampling thread fills the queue while this thread drives the
// clock and consumes: every frame stored is consumed once, in order.
TEST_F(Queue, TheSamplingThreadAndTheRaceLoopShareTheQueue) {
    Sim_gClockSource = nullptr;  // the tick clock wakes the real input thread
    GameSetup_gData.commMode = kCommSingle;
    SimQueue_SetLag();
    // The eight flag buttons on keys: each sample carries the tick's number.
    for (int32_t k = 0; k < 8; ++k)
        Input_gBindings[4 + k] = static_cast<ControlBinding>(0x10 + k) << 8 | kControlKey;
    ThreadRecord thread{};
    ASSERT_EQ(threadcreate(Input_ThreadMain, 0, 1, &thread), 1);
    ASSERT_TRUE(waitUntil([] { return Input_gEvent.load() != 0; }));
    Sim_StartClock();
    SimQueue_Reset();

    std::vector<int32_t> consumed;
    int32_t read = 0;
    for (int32_t tick = 1; tick <= 250; ++tick) {
        for (int32_t k = 0; k < 8; ++k)
            Keys_gDown[0x10 + k] = (tick >> (7 - k)) & 1;
        for (int32_t t = 0; t < 4; ++t)
            Sim_ClockTick();
        // The keys stay until the thread has sampled them; its put may
        // still be under way while this thread consumes.
        ASSERT_TRUE(waitUntil([tick] { return Input_gTick.load() == static_cast<uint32_t>(tick); }));
        while (read <= Sim_gFramesQueued.load() && read < tick / 2) {
            SimQueue_Consume(read++);
            InputFrame frame;
            SimQueue_GetFrame(0, &frame);
            if (read > 4)
                consumed.push_back(frame.flags);
        }
    }
    ASSERT_TRUE(
        waitUntil([] { return Sim_gFramesQueued.load() + 1 == static_cast<int32_t>(SimQueue_gWriteCount[0]); }));
    while (read <= Sim_gFramesQueued.load()) {
        SimQueue_Consume(read++);
        InputFrame frame;
        SimQueue_GetFrame(0, &frame);
        consumed.push_back(frame.flags);
    }
    threadkill(&thread);

    EXPECT_EQ(consumed.size(), SimQueue_gWriteCount[0].load() - 4);
    EXPECT_GT(consumed.size(), 100u);
    EXPECT_TRUE(std::is_sorted(consumed.begin(), consumed.end()));
    EXPECT_EQ(std::adjacent_find(consumed.begin(), consumed.end()), consumed.end());
    EXPECT_NE(consumed.front(), 0);  // a frame is never read before it is written
}

}  // namespace
