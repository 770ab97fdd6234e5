// The control devices: control kinds through which the race reads a binding
// as 0..255, the per-device records filled once per input tick, joystick
// menu navigation, and the joystick calibration file "JOYCAL.CFG".
#pragma once

#include <cstdint>

// A binding word: bits 0-7 the kind. Key and Intface: scan code in bits
// 8-15. Button: button in bits 8-12, device in bits 24-31. Analog: second
// threshold in bits 8-15, first in 16-23, axis in 24-26, device in 28-31.
using ControlBinding = uint32_t;

inline constexpr uint32_t kControlNull = 0;
inline constexpr uint32_t kControlAnalog = 1;
inline constexpr uint32_t kControlButton = 2;
inline constexpr uint32_t kControlKey = 3;
inline constexpr uint32_t kControlIntface = 4;
inline constexpr int32_t kControlKinds = 5;

struct ControlKind {
    const char *name;
    int32_t (*read)(int32_t argument);  // argument = binding >> 8
    void (*reset)(int32_t argument);  // or null
};
extern const ControlKind Controls_gKinds[kControlKinds];

inline constexpr int32_t kControlDevices = 16;
inline constexpr int32_t kControlOutputs = 7;  // X, Y, Z, Rz, slider 0, slider 1, point of view

struct ControlDeviceRecord {
    int32_t *outputs[kControlOutputs];
    uint32_t *buttonsOutput;
    int32_t values[kControlOutputs];
    uint32_t buttons;
};

// Navigation bits of the current tick.
inline constexpr uint32_t kNavUp = 1;
inline constexpr uint32_t kNavDown = 2;
inline constexpr uint32_t kNavLeft = 4;
inline constexpr uint32_t kNavRight = 8;
inline constexpr uint32_t kNavSelect = 0x10;
inline constexpr uint32_t kNavEscape = 0x20;

extern ControlDeviceRecord Controls_gDevices[kControlDevices];
extern int8_t Controls_gActive[kControlDevices + 1];  // ended by a negative entry
extern uint32_t Controls_gNavMask[kControlDevices];  // buttons that count as select
extern uint32_t Controls_gNavBits;
extern int32_t Controls_gJoystickCount;

struct JoyCalEntry {
    int32_t device;
    int32_t axis;
    int32_t minimum;
    int32_t centre;
    int32_t maximum;
};
static_assert(sizeof(JoyCalEntry) == 20);

// The loaded calibration: the count word followed by the entries; null
// while there is none.
extern int32_t *Controls_gJoyCal;

// The binding's kind row; bindings of an unknown kind read as "Null".
const ControlKind &Controls_KindOf(ControlBinding binding);
// The binding read through its kind row, 0..255.
int32_t Controls_ReadBinding(ControlBinding binding);
// Runs the binding's set-up operation, when its kind has one.
void Controls_SetupBinding(ControlBinding binding);

void Controls_ResetDevices();
int32_t Controls_AddActiveDevice(int32_t device);
void Controls_PollAll();
int32_t Controls_ReadJoystick(int32_t device, uint32_t *buttons, int32_t *x, int32_t *y, int32_t *z, int32_t *rz,
                              int32_t *slider0, int32_t *slider1, uint32_t *pov);
uint32_t Controls_ReadButtons(int32_t device);
int32_t Controls_ReadAxis(int32_t device, int32_t axis);
int32_t Controls_CameraPressed(int32_t player);
void Controls_SetupRaceBindings();

void Controls_ApplyCalibration(ControlBinding *binding);
// Loads "JOYCAL.CFG" from the working folder; 1 when a table was loaded.
int32_t Controls_LoadJoyCalibration();
// Loads a calibration file by name; refuses a file shorter than its count.
int32_t Controls_LoadJoyCalibrationFile(const char *path);
void Controls_FreeJoyCalibration();
void Controls_ClearUnusedFlag();
// 1 when one of the ten bindings of the front end's settings is of a kind
// other than a key (kind bit 0 or 1 set), else 0.
int32_t Controls_AnyBindingSet();
