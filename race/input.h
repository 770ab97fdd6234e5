// Control sampling: the input thread reads the bound controls 32 times a
// second into one four-byte frame per local player and two command masks;
// the main thread tests the masks and takes the consumed frames.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/core.h"

// One player's controls of one input tick.
struct InputFrame {
    int8_t steer;  // -127..127
    uint8_t throttle;
    uint8_t brake;
    uint8_t flags;  // binding 4 + k sets bit 7 - k
};
static_assert(sizeof(InputFrame) == 4);

inline constexpr uint8_t kFrameGearDown = 0x01;
inline constexpr uint8_t kFrameGearUp = 0x02;
inline constexpr uint8_t kFrameBackOnRoad = 0x40;
// Acted on once per press when a frame is consumed.
inline constexpr uint8_t kFrameEdgeBits = kFrameGearDown | kFrameGearUp | kFrameBackOnRoad;

inline constexpr int32_t kInputBindings = 88;
inline constexpr int32_t kInputPlayerBindings = 12;  // 0..11 player 1, 12..23 player 2
inline constexpr int32_t kInputFirstCommand = 24;  // 24..55 the race command bits
inline constexpr int32_t kInputFirstAux = 56;  // 56..87 the auxiliary command bits
inline constexpr int32_t kInputCommandSlots = 32;
inline constexpr int32_t kInputLocalPlayers = 2;

// The control bindings; written by the race load while no frame is queued,
// read by the input thread during the race.
extern ControlBinding Input_gBindings[kInputBindings];
// This input tick's frames of local players 1 and 2 (input thread).
extern InputFrame Input_gFrames[kInputLocalPlayers];
// Rings of command masks, the slot of input tick t being t AND 31. The input
// thread writes a tick's slot before it publishes the tick in Input_gTick
// (release); the main thread reads Input_gTick (acquire), then the slots.
extern std::atomic<uint32_t> Input_gCommands[kInputCommandSlots];
extern std::atomic<uint32_t> Input_gAuxCommands[kInputCommandSlots];
// Input ticks sampled.
extern std::atomic<uint32_t> Input_gTick;

// The frame of the car being driven, fetched by Input_FetchFrame (main thread).
extern InputFrame Input_gFrame;
// The input-sampling thread and the event the tick clock sets for it.
extern ThreadRecord Input_gThread;
extern std::atomic<EventHandle> Input_gEvent;

// The input-sampling thread: waits for its event, samples, queues; for ever.
void Input_ThreadMain();
// Samples the controls into Input_gFrames and the command masks of the next
// input tick, then counts the tick.
void Input_Sample();
// Puts the sampled frames into the queues (or, in a linked game, sends them).
void Input_PutTick();

// The tests read the masks of input tick Sim_gInputTick. Edge 0: held now;
// edge 1: newly pressed (clear in the previous tick's mask).
int32_t Input_Button(int32_t bit, int32_t edge);
int32_t Input_AuxButton(int32_t bit, int32_t edge);
// Auto-repeat: 1 at a press (or any change of the mask), then each time the
// button has been held for more than delay further calls.
int32_t Input_Repeat(int32_t bit, int32_t delay);
// The player's consumed frame into Input_gFrame, with the edge bits that
// were set in the player's previous frame cleared.
void Input_FetchFrame(int32_t player);
// The three-position selector of automatic cars (0, 1, 2).
int32_t Input_GearSelect(int32_t gear);
// Manual gears 0..count - 1.
int32_t Input_GearStep(int32_t gear, int32_t count);
// Clears the control devices, the bindings, the rings and the edge memory;
// the binding table.
ControlBinding *Input_Reset();
