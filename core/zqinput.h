// The library's input module: the input root, up to 16 joysticks and the
// mouse, their reads, joystick information and the force-feedback effect
// slots, addressed by an InputDeviceId.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "winthread.h"

// 0..15 joystick n, then these.
using InputDeviceId = int8_t;
inline constexpr InputDeviceId kInputAllJoysticks = 16;
inline constexpr InputDeviceId kInputMouse = 17;
inline constexpr InputDeviceId kInputSecondDevice = 18;
inline constexpr InputDeviceId kInputEverything = 19;
inline constexpr int32_t kInputMaxJoysticks = 16;
inline constexpr int32_t kInputEffectSlots = 30;

// Result codes the device objects may give.
inline constexpr uint32_t kInputErrInvalidArg = 0x80070057;
inline constexpr uint32_t kInputErrAccessDenied = 0x80070005;
inline constexpr uint32_t kInputErrInputLost = 0x8007001E;
inline constexpr uint32_t kInputErrNotAcquired = 0x8007000C;

struct JoystickInfo {
    uint32_t buttons;  // bit b = button b present
    uint32_t axes;  // bits 0..5 = X, Y, Z, Rz, slider 0, slider 1
    uint8_t kind;  // 1 joystick, 2 wheel, 4 gamepad
    char name[80];
};

inline constexpr uint8_t kJoystickKindStick = 1;
inline constexpr uint8_t kJoystickKindWheel = 2;
inline constexpr uint8_t kJoystickKindPad = 4;

// The game's description of a force effect.
inline constexpr int32_t kForceKindConstant = 0;  // directional jolt, axes X and Y
inline constexpr int32_t kForceKindPeriodic = 3;  // rumble, axis X
inline constexpr int32_t kForceKindSpring = 9;  // centring spring, axis X
inline constexpr int32_t kForceEndless = 0xFFFFFF;
inline constexpr int32_t kForceMaxDurationMs = 1500;

struct ForceEffectDesc {
    int32_t kind;
    int32_t durationMs;  // at most 1500, kForceEndless for no end
    int32_t directionDeg;  // 0..360
    int32_t gain;  // 0..10000
    int32_t triggerButton;  // -1 none
    int32_t magnitude;  // constant and periodic, -10000..10000
    int32_t offset;  // periodic offset, spring centre
    int32_t periodUs;  // periodic
    int32_t phase;  // periodic, hundredths of degrees
    int32_t positiveCoefficient, negativeCoefficient;  // spring
    int32_t positiveSaturation, negativeSaturation;  // spring
    int32_t deadBand;  // spring
    int32_t attackLevel, attackMs, fadeLevel, fadeMs;  // envelope, used when any is non-zero
};

// One effect slot: the parameter block with everything it points at.
struct ForceEffectSlot {
    InputEffectParams params;
    uint32_t axes[2];
    int32_t directions[2];
    InputEnvelope envelope;
    union {
        InputConstantForce constant;
        InputPeriodic periodic;
        InputCondition condition[2];
    } typeSpecific;
    int32_t kind;
    int32_t joystick;  // -1 while the slot is free
    InputEffect *effect;
    int32_t playing;
};

// The game's cursor in 640x480 space, its bounds and held-button bits.
extern int32_t zqInput_gMouseX;
extern int32_t zqInput_gMouseY;
extern int32_t zqInput_gMouseMinX, zqInput_gMouseMinY, zqInput_gMouseMaxX, zqInput_gMouseMaxY;
extern int32_t zqInput_gMouseHeld;
// Bit n: joystick n has force feedback.
extern uint32_t zqInput_gForceMask;
extern ForceEffectSlot zqInput_gEffects[kInputEffectSlots];

int32_t zqInput_Init();
void zqInput_Shutdown();
int32_t zqInput_EnumJoysticks();
int32_t zqInput_AddJoystick(const InputDeviceInstance *instance, void *root);
int32_t zqInput_JoystickCount();
int32_t zqInput_Acquire(InputDeviceId id);
void zqInput_Unacquire(InputDeviceId id);
int32_t zqInput_SetCooperativeLevel(InputDeviceId id, uint32_t flags);
int32_t zqInput_CheckResult(uint32_t code, int32_t device);
const JoystickInfo *zqInput_GetJoystickInfo(InputDeviceId id, uint32_t *buttons, uint32_t *axes);
int32_t zqInput_ReadJoystick(InputDeviceId id, uint32_t *buttons, int32_t *x, int32_t *y, int32_t *z, int32_t *rz,
                             int32_t *slider0, int32_t *slider1, uint32_t *pov);

int32_t zqInput_InitMouse();
void zqInput_ReadMouse(int32_t *buttons, int32_t *x, int32_t *y);
void zqInput_SetMouseBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
void zqInput_SetMousePos(int32_t x, int32_t y);
using MouseClickHook = void (*)(int32_t buttons);
void zqInput_SetClickHook(MouseClickHook hook);

// Force feedback. Change modes: 1 and 2 send the changes and start the
// effect when it is not playing; 3 sends them, or downloads the effect when
// nothing changed.
int32_t zqInput_CreateEffect(int32_t joystick, const ForceEffectDesc *desc);
void zqInput_SetEffectParams(int32_t slot, int32_t mode, const ForceEffectDesc *desc);
void zqInput_StartEffect(int32_t slot);
void zqInput_StopEffect(int32_t slot);
void zqInput_UnloadEffect(int32_t slot);
void zqInput_SetForceGain(int32_t joystick, int32_t percent);
void zqInput_ActuatorsOff(int32_t joystick);
void zqInput_ActuatorsOn(int32_t joystick);
void zqInput_PauseEffects(int32_t joystick);
void zqInput_ContinueEffects(int32_t joystick);
uint32_t zqInput_ResetForceFeedback();

// The game-window query behind the cooperative levels; getwindowhandle
// unless a test puts another in place.
extern WindowHandle (*zqInput_gWindowQuery)();
