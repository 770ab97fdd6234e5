// Control sampling state: the control bindings and the per-tick command
// masks the race loop and the pause menu test.
#pragma once

#include <cstdint>

inline constexpr int32_t kInputBindings = 88;
inline constexpr int32_t kInputFirstCommand = 24;  // bindings 24..55 are the race command bits
inline constexpr int32_t kInputCommandSlots = 32;

extern uint32_t Input_gBindings[kInputBindings];
// Rings of command masks; the slot of input tick t is t AND 31.
extern uint32_t Input_gCommands[kInputCommandSlots];
extern uint32_t Input_gAuxCommands[kInputCommandSlots];
extern uint32_t Input_gTick;

// On the input tick Sim_gInputTick: edge 0 the bit is set now; edge 1 it is
// set now and was clear in the previous input tick's mask.
int32_t Input_Button(int32_t bit, int32_t edge);
