// Race loop state.
#include "sim.h"

int32_t Sim_gPaused;
uint32_t Sim_gInputTick;
