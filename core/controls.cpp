// The control devices and the joystick calibration.
#include "controls.h"

#include <algorithm>
#include <cstring>

#include "debug.h"
#include "frontend/frontend.h"
#include "loadfile.h"
#include "memory.h"
#include "platform/platform.h"
#include "race/race.h"
#include "winthread.h"
#include "zqinput.h"

// Turns binding words into readings from 0 to 255 and derives menu navigation bits from the
// joysticks. Controls_ResetDevices empties the device records, then Controls_SetupBinding marks
// the device of an analog or button binding active and points the record's outputs at its own
// value fields. Controls_PollAll refills the records of the active devices, and
// Controls_ReadBinding reads from those records, or from the key table and navigation bits,
// without touching the device. A reading is therefore as old as the last poll. The calibration
// table works earlier still: it rewrites the thresholds inside analog bindings rather than
// adjusting readings.
ControlDeviceRecord Controls_gDevices[kControlDevices];
// Starts with -1 because a zero there would name device 0 as active. The extra slot leaves room
// for the end mark when all 16 devices are listed.
int8_t Controls_gActive[kControlDevices + 1] = {-1};
uint32_t Controls_gNavMask[kControlDevices];
uint32_t Controls_gNavBits;
int32_t Controls_gJoystickCount;
int32_t *Controls_gJoyCal;

namespace {

constexpr uint32_t kAllButtons = 0xFFFFFFFF;
constexpr int32_t kScanTab = 0x0F;
constexpr int32_t kScanKeypadStar = 0x37;
constexpr int32_t kKeyTableSize = 128;
constexpr int32_t kCommandCameraP1 = 24;
constexpr int32_t kCommandCameraP2 = 26;
constexpr int32_t kCommandCameraHeldP1 = 23;
constexpr int32_t kCommandCameraHeldP2 = 25;

int32_t Controls_gUnusedFlag;

// Argument fields (the binding shifted right by 8).
int32_t analogDevice(int32_t a) { return (a >> 20) & 0xF; }
int32_t analogAxis(int32_t a) { return (a >> 16) & 0x7; }
int32_t buttonNumber(int32_t a) { return a & 0x1F; }
int32_t buttonDevice(int32_t a) { return (a >> 16) & 0xFF; }
int32_t scanCode(int32_t a) { return a & 0xFF; }

int32_t readNull(int32_t) { return 0; }

// The first threshold is where the reading leaves 0 and the second where it reaches 255, so
// swapped thresholds reverse the axis. With bytes 0x40 and 0xC0, lo is 16384 and hi 49152, and a
// value of 32768 gives 16384 * 255 / 32768 = 127. Equal thresholds read as 0, which also avoids
// dividing by zero.
int32_t readAnalog(int32_t a) {
    int32_t axis = analogAxis(a);
    // The three-bit field can hold 7, one past the last of the seven outputs.
    if (axis >= kControlOutputs)
        return 0;
    int32_t lo = a & 0xFF00, hi = (a & 0xFF) << 8;
    int32_t v = Controls_gDevices[analogDevice(a)].values[axis];
    if (lo < hi) {
        if (v < lo)
            return 0;
        if (v > hi)
            return 255;
        return (v - lo) * 255 / (hi - lo);
    }
    if (lo > hi) {
        if (v > lo)
            return 0;
        if (v < hi)
            return 255;
        return (lo - v) * 255 / (lo - hi);
    }
    return 0;
}

void resetAnalog(int32_t a) {
    int32_t axis = analogAxis(a);
    if (axis >= kControlOutputs)
        return;
    int32_t device = analogDevice(a);
    Controls_AddActiveDevice(device);
    ControlDeviceRecord &record = Controls_gDevices[device];
    // A non-null output pointer marks the axis as wanted; readIntoRecord hands these pointers to
    // the joystick read.
    record.outputs[axis] = &record.values[axis];
}

int32_t readButton(int32_t a) {
    int32_t device = buttonDevice(a);
    // The device field of a button is eight bits wide and can exceed the 16 records. The analog
    // one has four bits and needs no such check.
    if (device >= kControlDevices)
        return 0;
    return Controls_gDevices[device].buttons & (1u << buttonNumber(a)) ? 255 : 0;
}

void resetButton(int32_t a) {
    int32_t device = buttonDevice(a);
    if (device >= kControlDevices)
        return;
    // A button bound to a command stops counting as select where Controls_PollAll applies the
    // mask.
    Controls_gNavMask[device] &= ~(1u << buttonNumber(a));
    Controls_AddActiveDevice(device);
    ControlDeviceRecord &record = Controls_gDevices[device];
    record.buttonsOutput = &record.buttons;
}

// Scan codes come from an eight-bit field, but the key table has only 128 entries.
bool keyHeld(int32_t scan) { return scan < kKeyTableSize && Keys_gDown[scan] != 0; }

int32_t readKey(int32_t a) {
    if (!keyHeld(scanCode(a)))
        return 0;
    // Reading any held key also clears the entry of scan code 0x37, so a later read of that key
    // finds it up until the entry is set again.
    Keys_gDown[kScanKeypadStar] = 0;
    return 255;
}

// The keyboard is tried first and the joystick navigation bits stand in for it. Binding 0x4B04,
// for example, has scan code 0x4B and reads 255 when that key is held or kNavLeft is set. A scan
// code outside the switch leaves the bit at 0 and depends on the key alone.
int32_t readIntface(int32_t a) {
    int32_t scan = scanCode(a);
    if (scan == 0)
        return Controls_gNavBits & kNavEscape ? 255 : 0;
    if (keyHeld(scan))
        return 255;
    uint32_t bit = 0;
    switch (scan) {
    case 0x4B: bit = kNavLeft; break;
    case 0x4D: bit = kNavRight; break;
    case 0x48: bit = kNavUp; break;
    case 0x50: bit = kNavDown; break;
    case 0x1C: bit = kNavSelect; break;
    default: break;
    }
    return Controls_gNavBits & bit ? 255 : 0;
}

bool isActive(int32_t device) {
    for (int8_t entry : Controls_gActive) {
        if (entry < 0)
            return false;
        if (entry == device)
            return true;
    }
    return false;
}

void readIntoRecord(int32_t device) {
    // Outputs that no binding asked for are still null and are passed on as such.
    ControlDeviceRecord &r = Controls_gDevices[device];
    Controls_ReadJoystick(device, r.buttonsOutput, r.outputs[0], r.outputs[1], r.outputs[2], r.outputs[3], r.outputs[4],
                          r.outputs[5], reinterpret_cast<uint32_t *>(r.outputs[6]));
}

// X, Y and the buttons of a joystick for menu navigation: from its record
// when this tick's read filled all three, else read now.
bool navigationInput(int32_t device, int32_t &x, int32_t &y, uint32_t &buttons) {
    const ControlDeviceRecord &r = Controls_gDevices[device];
    // All three pointers are needed: an axis that is not being filled would keep the 0 left by
    // Controls_ResetDevices, which Controls_PollAll takes for left or up.
    if (isActive(device) && r.outputs[0] && r.outputs[1] && r.buttonsOutput) {
        x = r.values[0];
        y = r.values[1];
        buttons = r.buttons;
        return true;
    }
    return Controls_ReadJoystick(device, &buttons, &x, &y, nullptr, nullptr, nullptr, nullptr, nullptr) != 0;
}

// Packs the fields in the layout analogDevice and analogAxis unpack. Device 1, axis 2 and
// thresholds 0x40 and 0xC0 give 0x1240C001. Nothing is masked here, so each argument must already
// fit its field.
ControlBinding analogBinding(int32_t device, int32_t axis, int32_t first, int32_t second) {
    return kControlAnalog | static_cast<uint32_t>(second) << 8 | static_cast<uint32_t>(first) << 16 |
           static_cast<uint32_t>(axis) << 24 | static_cast<uint32_t>(device) << 28;
}

// The spans are 64-bit: a file's minimum, centre and maximum may be any
// 32-bit values (-1 to 0x7FFFFFFF, or INT_MIN), whose differences overflow.
int32_t calibrate(int32_t t, bool rising, bool upperHalf, const JoyCalEntry &e) {
    int64_t s = (static_cast<int64_t>(e.maximum) - e.centre) >> 1;
    int64_t result;
    if (rising && !upperHalf)
        result = e.centre + t * s / 32768;
    else if (rising)
        result = e.minimum + (static_cast<int64_t>(t) - 0x8000) * (static_cast<int64_t>(e.maximum) - e.minimum) / 32768;
    else if (upperHalf)
        result = e.maximum - t * s / 32768;
    else
        result = e.minimum + (0x8000 - static_cast<int64_t>(t)) * (static_cast<int64_t>(e.centre) - e.minimum) / 32768;
    // A binding stores only the high byte of a threshold, so 0xC000 becomes 0xC0. The clamp keeps
    // extreme file values from spilling into the neighbouring fields in analogBinding.
    return static_cast<int32_t>(std::clamp<int64_t>(result >> 8, 0, 255));
}

}  // namespace

// Indexed by the kind number, so the rows must stay in the order of the kControl constants. A null
// last column means the kind needs no set-up.
const ControlKind Controls_gKinds[kControlKinds] = {
    {"Null", readNull, nullptr}, {"Analog", readAnalog, resetAnalog}, {"Button", readButton, resetButton},
    {"Key", readKey, nullptr},   {"Intface", readIntface, nullptr},
};

const ControlKind &Controls_KindOf(ControlBinding binding) {
    uint32_t kind = binding & 0xFF;
    return Controls_gKinds[kind < kControlKinds ? kind : kControlNull];
}

int32_t Controls_ReadBinding(ControlBinding binding) {
    // The shift keeps the sign, so an analog device of 8 or more fills the top bits with ones. The
    // field helpers mask these off; a new kind must do the same.
    return Controls_KindOf(binding).read(static_cast<int32_t>(binding) >> 8);
}

void Controls_SetupBinding(ControlBinding binding) {
    if (auto reset = Controls_KindOf(binding).reset)
        reset(static_cast<int32_t>(binding) >> 8);
}

// Bindings have to be set up again after this, since clearing the records also drops their output
// pointers and no device stays active. Enumeration comes first because the joystick count is taken
// from it.
void Controls_ResetDevices() {
    zqInput_EnumJoysticks();
    Controls_gJoystickCount = std::min(numJoysticks(), kControlDevices);
    std::fill(std::begin(Controls_gNavMask), std::end(Controls_gNavMask), kAllButtons);
    std::memset(Controls_gDevices, 0, sizeof Controls_gDevices);
    Controls_gActive[0] = -1;
}

// Returns the device's slot, the existing one when it is already listed, so several bindings can
// share a device without it being polled twice. A full list or a device number out of range gives
// -1.
int32_t Controls_AddActiveDevice(int32_t device) {
    int32_t i = 0;
    for (; i < kControlDevices && Controls_gActive[i] >= 0; ++i)
        if (Controls_gActive[i] == device)
            return i;
    if (i >= kControlDevices || device < 0 || device >= kControlDevices)
        return -1;
    Controls_gActive[i] = static_cast<int8_t>(device);
    Controls_gActive[i + 1] = -1;
    return i;
}

// Run once per tick before bindings are read. The records are filled first, so the early returns
// below only suppress navigation and never leave the race with old readings.
void Controls_PollAll() {
    Controls_gNavBits = 0;
    for (int32_t i = 0; i < kControlDevices && Controls_gActive[i] >= 0; ++i)
        readIntoRecord(Controls_gActive[i]);
    if (keyHeld(kScanTab))
        return;
    bool replay = GameSetup_gData.gameMode >= 2;
    // Outside a pause, and in modes below 2, the sticks produce no navigation bits.
    if (!Sim_gPaused && !replay)
        return;
    for (int32_t device = 0; device < Controls_gJoystickCount; ++device) {
        int32_t x = 0, y = 0;
        uint32_t buttons = 0;
        if (!navigationInput(device, x, y, buttons))
            continue;
        // The band from 0x4000 to 0xC000 inclusive is dead, so a centred 0x8000 sets nothing while
        // 0x3000 sets left. The bits of all joysticks are combined.
        if (x < 0x4000)
            Controls_gNavBits |= kNavLeft;
        if (x > 0xC000)
            Controls_gNavBits |= kNavRight;
        if (y < 0x4000)
            Controls_gNavBits |= kNavUp;
        if (y > 0xC000)
            Controls_gNavBits |= kNavDown;
        // Modes from 2 up ignore buttons removed from the mask, so using a bound button does not
        // also select. In a pause below mode 2 any button selects.
        if (replay ? (buttons & Controls_gNavMask[device]) != 0 : buttons != 0)
            Controls_gNavBits |= kNavSelect;
    }
}

int32_t Controls_ReadJoystick(int32_t device, uint32_t *buttons, int32_t *x, int32_t *y, int32_t *z, int32_t *rz,
                              int32_t *slider0, int32_t *slider1, uint32_t *pov) {
    // The number is checked before it is cast to the device enumeration.
    if (device < 0 || device >= kControlDevices)
        return 0;
    return zqInput_ReadJoystick(static_cast<InputDeviceId>(device), buttons, x, y, z, rz, slider0, slider1, pov);
}

uint32_t Controls_ReadButtons(int32_t device) {
    uint32_t buttons = 0;
    Controls_ReadJoystick(device, &buttons, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return buttons;
}

int32_t Controls_ReadAxis(int32_t device, int32_t axis) {
    int32_t values[6] = {};
    // Only the six axes can be asked for; the point of view, output 6 of a record, is refused.
    if (axis < 0 || axis > 5)
        return 0;
    if (!Controls_ReadJoystick(device, nullptr, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
                               nullptr))
        return 0;
    return values[axis];
}

int32_t Controls_CameraPressed(int32_t player) {
    return Input_Button(player == 0 ? kCommandCameraP1 : kCommandCameraP2, 1);
}

void Controls_SetupRaceBindings() {
    // The calibrated thresholds overwrite the bindings, so a repeated call would start from values
    // already adjusted.
    if (Controls_gJoyCal)
        for (ControlBinding &binding : Input_gBindings)
            if ((binding & 0xFF) == kControlAnalog)
                Controls_ApplyCalibration(&binding);

    // Commands missing from the table, such as 12 and 23 to 26, keep their bindings. The words
    // follow the usual layout: 0x4804 is kind Intface with scan code 0x48, and 0 is the Null kind,
    // which reads as 0.
    static constexpr struct {
        int32_t command;
        ControlBinding binding;
    } kFixed[] = {
        {0, 0},       {1, 0x4804},  {2, 0x5004},  {3, 0x4B04},  {4, 0x4D04},  {5, 0x1C04},  {6, 0x103},
        {7, 0},       {8, 0xF03},   {9, 0x4403},  {10, 0x3C03}, {11, 0x3B03}, {13, 0x3D03}, {14, 0x3E03},
        {17, 0x4103}, {18, 0x3F03}, {19, 0x4003}, {21, 0x4303}, {22, 0x4203},
    };
    for (const auto &fixed : kFixed)
        Input_gBindings[kInputFirstCommand + fixed.command] = fixed.binding;

    if (GameSetup_gData.gameMode < 2)
        return;
    // Restores every button before taking out the two bound here, so exclusions from earlier
    // bindings do not linger.
    std::fill(std::begin(Controls_gNavMask), std::end(Controls_gNavMask), kAllButtons);
    for (int32_t command : {kCommandCameraHeldP1, kCommandCameraHeldP2}) {
        ControlBinding binding = Input_gBindings[kInputFirstCommand + command];
        if ((binding & 0xFF) != kControlButton)
            continue;
        int32_t a = static_cast<int32_t>(binding) >> 8;
        // Binding 0x02000302, for instance, is button 3 of device 2 and clears bit 3 of that
        // device's mask.
        if (buttonDevice(a) < kControlDevices)
            Controls_gNavMask[buttonDevice(a)] &= ~(1u << buttonNumber(a));
    }
}

void Controls_ApplyCalibration(ControlBinding *binding) {
    if (!binding || !Controls_gJoyCal || (*binding & 0xFF) != kControlAnalog)
        return;
    int32_t a = static_cast<int32_t>(*binding) >> 8;
    int32_t device = analogDevice(a), axis = analogAxis(a);
    // Widens the byte thresholds to the 16-bit scale of the axis values, as readAnalog does.
    int32_t t1 = ((a >> 8) & 0xFF) << 8, t2 = (a & 0xFF) << 8;
    int32_t count = Controls_gJoyCal[0];
    auto *entries = reinterpret_cast<const JoyCalEntry *>(Controls_gJoyCal + 1);
    // The first entry for the device and axis wins and later duplicates are ignored. Without a
    // match the binding stays as it was.
    for (int32_t i = 0; i < count; ++i) {
        const JoyCalEntry &e = entries[i];
        if (e.device != device || e.axis != axis)
            continue;
        bool rising = t1 < t2;
        // A threshold of exactly 0x8000 belongs to the half the range runs into: 0x80 to 0xFF
        // rises and is upper, 0x80 to 0x00 falls and is lower.
        bool upperHalf = rising ? t1 >= 0x8000 : t1 > 0x8000;
        *binding =
            analogBinding(device, axis, calibrate(t1, rising, upperHalf, e), calibrate(t2, rising, upperHalf, e));
        return;
    }
}

int32_t Controls_LoadJoyCalibrationFile(const char *path) {
    // The old table goes first, so a failed load leaves no calibration rather than the previous
    // one.
    Controls_FreeJoyCalibration();
    DEBUG_SOURCE();
    auto *table = static_cast<int32_t *>(loadfile(path, 0));
    if (!table)
        return 0;
    // The entries are little-endian, as is this machine.
    int64_t size = blocksize(table);
    // The size test must precede the read of the count word. A count of 3 needs 60 bytes after
    // that word, so 64 in all; longer files are accepted. Controls_ApplyCalibration relies on this
    // check and does not test the count again.
    if (size < 4 || table[0] < 0 ||
        static_cast<int64_t>(table[0]) * static_cast<int64_t>(sizeof(JoyCalEntry)) > size - 4) {
        freemem(table);
        return 0;
    }
    Controls_gJoyCal = table;
    return 1;
}

int32_t Controls_LoadJoyCalibration() { return Controls_LoadJoyCalibrationFile("JOYCAL.CFG"); }

void Controls_FreeJoyCalibration() {
    if (Controls_gJoyCal)
        freemem(Controls_gJoyCal);
    // With the pointer null, freeing again does nothing and Controls_ApplyCalibration leaves
    // bindings alone.
    Controls_gJoyCal = nullptr;
}

void Controls_ClearUnusedFlag() { Controls_gUnusedFlag = 0; }

int32_t Controls_AnyBindingSet() {
    uint32_t all = 0;
    for (ControlBinding binding : Front_gSettings.soloBindings)
        all |= binding;
    // Kinds 1, 2 and 3 (Analog, Button, Key) each have one of the low two bits set, while Null (0)
    // and Intface (4) have neither, so one test of the combined words is enough.
    return Controls_LowByte(all) & 3 ? 1 : 0;
}
