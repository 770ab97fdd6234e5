// Control sampling state and the command-mask tests.
#include "input.h"

#include "sim.h"

uint32_t Input_gBindings[kInputBindings];
uint32_t Input_gCommands[kInputCommandSlots];
uint32_t Input_gAuxCommands[kInputCommandSlots];
uint32_t Input_gTick;

int32_t Input_Button(int32_t bit, int32_t edge) {
    if (bit < 0 || bit > 31)
        return 0;
    uint32_t now = Input_gCommands[Sim_gInputTick & (kInputCommandSlots - 1)];
    uint32_t before = Input_gCommands[(Sim_gInputTick - 1) & (kInputCommandSlots - 1)];
    uint32_t mask = 1u << bit;
    if (!(now & mask))
        return 0;
    return edge && (before & mask) ? 0 : 1;
}
