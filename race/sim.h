// Race loop state read outside the loop.
#pragma once

#include <cstdint>

// The pause menu is open.
extern int32_t Sim_gPaused;
// The input frame whose keys are handled.
extern uint32_t Sim_gInputTick;
