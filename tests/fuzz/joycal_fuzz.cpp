// seeds: JOYCAL.CFG
// The joystick calibration file: loaded as the game loads it, then applied
// to Analog bindings of every device and axis with thresholds across the
// range.
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    std::string path = fuzz::writeinput("JOYCAL.CFG", data, size);
    if (!Controls_LoadJoyCalibrationFile(path.c_str()))
        return 0;
    for (uint32_t device = 0; device < 16; device += 5)
        for (uint32_t axis = 0; axis < 7; ++axis)
            for (uint32_t t : {0x0010u, 0x10F0u, 0xF010u, 0x8080u, 0x7F81u, 0xFF00u}) {
                ControlBinding binding = 1 | t << 8 | axis << 24 | device << 28;
                Controls_ApplyCalibration(&binding);
            }
    Controls_FreeJoyCalibration();
    return 0;
}
