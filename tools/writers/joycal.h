// Writer of the joystick calibration file "JOYCAL.CFG": a little-endian
// count, then five little-endian words per entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct JoyCalRecord {
    int32_t device = 0;
    int32_t axis = 0;  // 0 X, 1 Y, 2 Z, 3 Rz, 4 slider 0, 5 slider 1
    int32_t minimum = 0;
    int32_t centre = 0x8000;
    int32_t maximum = 0xFFFF;
};

std::vector<uint8_t> joyCalImage(const std::vector<JoyCalRecord> &entries);
bool writeJoyCal(const std::string &path, const std::vector<JoyCalRecord> &entries);

}  // namespace writers
