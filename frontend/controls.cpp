// The front end's control-binding helpers.
#include "controls.h"

#include "core/core.h"
#include "front.h"

namespace {

constexpr int32_t kSlotSteer = 0;
constexpr int32_t kSlotThrottle = 2;
constexpr int32_t kSlotBrake = 3;
constexpr uint8_t kInfoAnalogClear = 0x04;  // bit of the stick's information flags byte

// 0 for an Analog binding on a stick whose information says so, else 1.
uint8_t analogFlag(ControlBinding binding) {
    if (Controls_LowByte(binding) != kControlAnalog)
        return 1;
    auto stick = static_cast<InputDeviceId>(binding >> 28);
    const JoystickInfo *info = zqInput_GetJoystickInfo(stick, nullptr, nullptr);
    return info && !(info->kind & kInfoAnalogClear) ? 0 : 1;
}

}  // namespace

ControlBinding Controls_MakeBinding(int32_t kind, int32_t value) {
    return static_cast<ControlBinding>(value) * 256 + static_cast<ControlBinding>(static_cast<int8_t>(kind));
}

uint32_t Controls_LowByte(ControlBinding binding) { return binding & 0xFF; }

void Controls_RefreshAnalogFlags() {
    FeSettings &s = Front_gSettings;
    s.p1AnalogSteer = s.p1AnalogGas = s.p1AnalogBrake = 1;
    s.p2AnalogSteer = s.p2AnalogGas = s.p2AnalogBrake = 1;
    if (s.gameMode == 1) {
        s.p1AnalogSteer = analogFlag(s.splitBindings[kSlotSteer][0]);
        s.p1AnalogGas = analogFlag(s.splitBindings[kSlotThrottle][0]);
        s.p1AnalogBrake = analogFlag(s.splitBindings[kSlotBrake][0]);
        s.p2AnalogSteer = analogFlag(s.splitBindings[kSlotSteer][1]);
        s.p2AnalogGas = analogFlag(s.splitBindings[kSlotThrottle][1]);
        s.p2AnalogBrake = analogFlag(s.splitBindings[kSlotBrake][1]);
        return;
    }
    s.p1AnalogSteer = analogFlag(s.soloBindings[kSlotSteer]);
    s.p1AnalogGas = analogFlag(s.soloBindings[kSlotThrottle]);
    s.p1AnalogBrake = analogFlag(s.soloBindings[kSlotBrake]);
}
