// Control sampling and the command-mask tests.
#include "input.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "gamesetup.h"
#include "net/net.h"
#include "sim.h"
#include "simqueue.h"

// The input thread turns the bound controls into frames and command masks, and the main thread
// reads them back. Each wake-up polls the devices, samples, publishes the tick and then hands the
// frames to the local queues or to the linked game. Button tests look up the rings by
// Sim_gInputTick, so they follow the simulation's tick and not the newest sample. Frames are
// fetched per player, and the gear helpers act on the frame fetched last.
ControlBinding Input_gBindings[kInputBindings];
InputFrame Input_gFrames[kInputLocalPlayers];
std::atomic<uint32_t> Input_gCommands[kInputCommandSlots];
std::atomic<uint32_t> Input_gAuxCommands[kInputCommandSlots];
std::atomic<uint32_t> Input_gTick;
InputFrame Input_gFrame;
ThreadRecord Input_gThread;
std::atomic<EventHandle> Input_gEvent;

namespace {

// Works as a ring index only while the slot count is a power of two: tick 33 AND 31 is slot 1.
constexpr uint32_t kSlotMask = kInputCommandSlots - 1;
constexpr int32_t kBindingLeft = 0;
constexpr int32_t kBindingRight = 1;
constexpr int32_t kBindingThrottle = 2;
constexpr int32_t kBindingBrake = 3;
constexpr int32_t kBindingFirstFlag = 4;
constexpr int32_t kFlagBindings = 8;

// The edge bits of each player's previous fetched frame. One entry per
// queue, so that every car driven by frames acts on a press once.
uint8_t Input_gPrevFlags[kQueuePlayers];
// One counter shared by every auto-repeat test.
int32_t Input_gRepeatCount;

// A binding that is 0 counts as not pressed.
int32_t readBinding(int32_t number) {
    ControlBinding binding = Input_gBindings[number];
    return binding ? Controls_ReadBinding(binding) : 0;
}

InputFrame sampleFrame(int32_t first) {
    InputFrame frame{};
    // The halving keeps the difference inside a signed byte: 255 on the right against 0 on the
    // left gives 127. Equal readings on both sides cancel to 0.
    frame.steer = static_cast<int8_t>((readBinding(first + kBindingRight) - readBinding(first + kBindingLeft)) / 2);
    frame.throttle = static_cast<uint8_t>(readBinding(first + kBindingThrottle));
    frame.brake = static_cast<uint8_t>(readBinding(first + kBindingBrake));
    // k = 6 sets 0x02 (gear up) and k = 7 sets 0x01 (gear down), so the order of the bindings
    // fixes the kFrame* values.
    for (int32_t k = 0; k < kFlagBindings; ++k)
        if (readBinding(first + kBindingFirstFlag + k))
            frame.flags |= static_cast<uint8_t>(0x80 >> k);
    return frame;
}

uint32_t sampleMask(int32_t first) {
    uint32_t mask = 0;
    for (int32_t k = 0; k < 32; ++k)
        if (readBinding(first + k))
            mask |= 1u << k;
    return mask;
}

uint32_t maskAt(const std::atomic<uint32_t> *ring, uint32_t tick) {
    return ring[tick & kSlotMask].load(std::memory_order_acquire);
}

int32_t testButton(const std::atomic<uint32_t> *ring, int32_t bit, int32_t edge) {
    // Shifting a 32-bit value by 32 or more is undefined, so a bit outside the mask reads as not
    // pressed.
    if (bit < 0 || bit > 31)
        return 0;
    uint32_t mask = 1u << bit;
    uint32_t now = maskAt(ring, Sim_gInputTick);
    if (!(now & mask))
        return 0;
    return edge && (maskAt(ring, Sim_gInputTick - 1) & mask) ? 0 : 1;
}

}  // namespace

void Input_ThreadMain() {
    EventHandle event = eventcreate();
    Input_gEvent.store(event, std::memory_order_release);
    for (;;) {
        eventwait(event);
        Input_Sample();
        Input_PutTick();
    }
}

void Input_Sample() {
    Controls_PollAll();
    Input_gFrames[0] = sampleFrame(0);
    if (GameSetup_gData.commMode == kCommSplitScreen)
        Input_gFrames[1] = sampleFrame(kInputPlayerBindings);
    // Both mask slots are filled before the release store of the tick. Counting the tick first
    // would let a reader see the masks of 32 ticks ago.
    uint32_t next = Input_gTick.load(std::memory_order_relaxed) + 1;
    Input_gCommands[next & kSlotMask].store(sampleMask(kInputFirstCommand), std::memory_order_relaxed);
    Input_gAuxCommands[next & kSlotMask].store(sampleMask(kInputFirstAux), std::memory_order_relaxed);
    Input_gTick.store(next, std::memory_order_release);
}

void Input_PutTick() {
    const GameSetupData &setup = GameSetup_gData;
    if (setup.gameMode > 1) {
        // A replay paces itself by input ticks.
        if (!Sim_gPaused && !Sim_gHold)
            Sim_gFramesQueued.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    if (Sim_gInputStop.load(std::memory_order_acquire))
        return;
    switch (setup.commMode) {
    case kCommSingle: SimQueue_Put(setup.localPlayer, Input_gFrames[0]); break;
    case kCommSplitScreen:
        // Player 2's frame goes in only when player 1's was accepted, so a refused tick does not
        // put player 2's queue ahead.
        if (SimQueue_Put(0, Input_gFrames[0]))
            SimQueue_Put(1, Input_gFrames[1]);
        break;
    default: NetSync_SendFrame(Input_gFrames[0]); break;
    }
}

int32_t Input_Button(int32_t bit, int32_t edge) { return testButton(Input_gCommands, bit, edge); }

int32_t Input_AuxButton(int32_t bit, int32_t edge) { return testButton(Input_gAuxCommands, bit, edge); }

int32_t Input_Repeat(int32_t bit, int32_t delay) {
    if (!Input_Button(bit, 0))
        return 0;
    if (maskAt(Input_gCommands, Sim_gInputTick) != maskAt(Input_gCommands, Sim_gInputTick - 1)) {
        Input_gRepeatCount = 0;
        return 1;
    }
    // With a delay of 12, the 13 calls after the press see 0..12 and return 0; the 14th sees 13,
    // returns 1 and starts the count again.
    int32_t held = Input_gRepeatCount++;
    if (held <= delay)
        return 0;
    Input_gRepeatCount = 0;
    return 1;
}

void Input_FetchFrame(int32_t player) {
    SimQueue_GetFrame(player, &Input_gFrame);
    if (player < 0 || player >= kQueuePlayers)
        return;
    // The unfiltered bits are remembered. If the cleared flags were stored instead, a button held
    // for three frames would act on the first and again on the third.
    uint8_t edges = Input_gFrame.flags & kFrameEdgeBits;
    Input_gFrame.flags &= static_cast<uint8_t>(~(Input_gPrevFlags[player] & kFrameEdgeBits));
    Input_gPrevFlags[player] = edges;
}

int32_t Input_GearSelect(int32_t gear) {
    // Gear up wins when both bits are set. The selector stops at its ends: 2 stays 2 going up, 0
    // stays 0 going down.
    if (Input_gFrame.flags & kFrameGearUp)
        return gear < 2 ? gear + 1 : gear;
    if (Input_gFrame.flags & kFrameGearDown)
        return gear >= 2 ? 1 : 0;
    return gear;
}

int32_t Input_GearStep(int32_t gear, int32_t count) {
    if (Input_gFrame.flags & kFrameGearUp)
        return gear < count - 1 ? gear + 1 : gear;
    if (Input_gFrame.flags & kFrameGearDown)
        return gear > 0 ? gear - 1 : gear;
    return gear;
}

ControlBinding *Input_Reset() {
    Controls_ResetDevices();
    std::fill(std::begin(Input_gBindings), std::end(Input_gBindings), 0u);
    // Without this, a button held in the last frame of one race would swallow a press in the first
    // frame of the next.
    std::fill(std::begin(Input_gPrevFlags), std::end(Input_gPrevFlags), uint8_t{0});
    for (int32_t i = 0; i < kInputCommandSlots; ++i) {
        Input_gCommands[i].store(0, std::memory_order_relaxed);
        Input_gAuxCommands[i].store(0, std::memory_order_relaxed);
    }
    return Input_gBindings;
}
