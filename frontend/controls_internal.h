// Test-only pieces of the control bindings.
#pragma once

#include <cstdint>

#include "core/core.h"

inline constexpr int32_t kCalSticks = 2;
inline constexpr int32_t kCalAxes = 6;

// The name of a keyboard binding: the key-name text of its scan code, or
// its stored character upper-cased (out holds at least 2 bytes).
const char *Controls_KeyName(ControlBinding binding, char *out);
// A Button binding of the first held button or an Analog binding of an
// axis moved more than 64 from its rest value (axis values / 256), else 0.
ControlBinding Controls_PollJoystickBinding(const int32_t rest[kCalSticks][kCalAxes]);
// Stores a calibration from the extremes and rest readings (axis values /
// 256) and gives the single-player Analog bindings its thresholds.
void Controls_StoreCalibration(const int32_t lowest[kCalSticks][kCalAxes], const int32_t highest[kCalSticks][kCalAxes],
                               const int32_t rest[kCalSticks][kCalAxes]);
// A keyboard binding of a key-queue entry (scan code << 16 | code), or 0
// for an entry the capture ignores (Escape gives 0 as well).
ControlBinding Controls_KeyBinding(uint32_t entry);
