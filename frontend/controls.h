// The front end's control-binding helpers.
#pragma once

#include <cstdint>

#include "core/core.h"

// value x 256 + kind (the kind as a signed byte).
ControlBinding Controls_MakeBinding(int32_t kind, int32_t value);
// The kind byte of a binding.
uint32_t Controls_LowByte(ControlBinding binding);
// Recomputes the six analog flags of the settings from the steering,
// throttle and brake bindings.
void Controls_RefreshAnalogFlags();
