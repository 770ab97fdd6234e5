// Reference-counted input objects in the manner of a COM input interface: a
// root that enumerates joysticks and makes devices, joystick and mouse
// devices, and force-feedback effects, on SDL joysticks and SDL haptic.
// An interface pointer is a cell holding the address of the object's method
// table; every method takes the interface pointer first and returns 0 for
// success unless its comment says otherwise.
#pragma once

#include <cstdint>

#include <SDL.h>

struct InputGuid {
    uint32_t words[4];
};
static_assert(sizeof(InputGuid) == 16);

inline constexpr uint32_t kInputGuidConstantForce = 0x13541C20;
inline constexpr uint32_t kInputGuidSquare = 0x13541C22;
inline constexpr uint32_t kInputGuidSpring = 0x13541C27;
inline constexpr uint32_t kInputGuidSysMouse = 0x6F1D2B60;
inline constexpr uint32_t kInputGuidJoystick = 0x6F1D2B70;

inline constexpr uint32_t kInputDevTypeJoystick = 4;
inline constexpr uint32_t kInputCapsForceFeedback = 0x100;
inline constexpr uint32_t kInputPropFfGain = 7;
// The buffer size the mouse asks for; the objects ignore it.
inline constexpr uint32_t kInputPropBufferSize = 1;

inline constexpr uint32_t kInputCmdReset = 1;
inline constexpr uint32_t kInputCmdStopAll = 2;
inline constexpr uint32_t kInputCmdPause = 4;
inline constexpr uint32_t kInputCmdContinue = 8;
inline constexpr uint32_t kInputCmdActuatorsOn = 0x10;
inline constexpr uint32_t kInputCmdActuatorsOff = 0x20;

inline constexpr uint32_t kInputInfinite = 0xFFFFFFFF;

// Buffered-data object offsets.
inline constexpr uint32_t kInputOfsX = 0;
inline constexpr uint32_t kInputOfsY = 4;
inline constexpr uint32_t kInputOfsZ = 8;
inline constexpr uint32_t kInputOfsButton0 = 12;

struct JoystickState {
    int32_t x, y, z, rx, ry, rz;  // 0..0xFFFF, centre 0x8000
    int32_t sliders[2];
    uint32_t pov[4];
    uint8_t buttons[32];  // 0x80 pressed
};
static_assert(sizeof(JoystickState) == 80);

struct InputDeviceCaps {
    uint32_t size;
    uint32_t flags;
    uint32_t devType;
    uint32_t axes;
    uint32_t buttons;
    uint32_t further[6];
};
static_assert(sizeof(InputDeviceCaps) == 44);

struct InputDeviceInstance {
    uint32_t size;
    InputGuid instance;
    InputGuid product;
    uint32_t devType;  // subtype in bits 8-15
    char instanceName[260];
    char productName[260];
    InputGuid ffDriver;
    uint16_t usagePage;
    uint16_t usage;
};
static_assert(sizeof(InputDeviceInstance) == 580);

struct InputBufferedEvent {
    uint32_t offset;
    uint32_t data;
    uint32_t timeStamp;
    uint32_t sequence;
};
static_assert(sizeof(InputBufferedEvent) == 16);

// A property with one 32-bit value at byte 16.
struct InputPropertyDword {
    uint32_t size;
    uint32_t headerSize;
    uint32_t object;
    uint32_t how;
    uint32_t data;
};
static_assert(sizeof(InputPropertyDword) == 20);

struct InputEnvelope {
    uint32_t size;
    uint32_t attackLevel;
    uint32_t attackTime;  // microseconds
    uint32_t fadeLevel;
    uint32_t fadeTime;  // microseconds
};

struct InputConstantForce {
    int32_t magnitude;
};

struct InputPeriodic {
    uint32_t magnitude;
    int32_t offset;
    uint32_t phase;  // hundredths of degrees
    uint32_t period;  // microseconds
};

struct InputCondition {
    int32_t offset;
    int32_t positiveCoefficient;
    int32_t negativeCoefficient;
    uint32_t positiveSaturation;
    uint32_t negativeSaturation;
    int32_t deadBand;
};
static_assert(sizeof(InputCondition) == 24);

// Levels and coefficients 0..10000 (signed where a sign makes sense). The
// pointers keep the block in memory only; with 64-bit pointers it is larger
// than the 52 bytes of a 32-bit build.
struct InputEffectParams {
    uint32_t size;
    uint32_t flags;
    uint32_t duration;  // microseconds, kInputInfinite for endless
    uint32_t samplePeriod;
    uint32_t gain;
    uint32_t triggerButton;
    uint32_t triggerRepeatInterval;
    uint32_t axisCount;
    uint32_t *axes;
    int32_t *directions;  // hundredths of degrees, one per axis
    InputEnvelope *envelope;
    uint32_t typeSpecificSize;
    void *typeSpecific;
};

struct InputRoot;
struct InputDevice;
struct InputEffect;

using InputEnumCallback = int32_t (*)(const InputDeviceInstance *instance, void *reference);
using InputEmptySlot = int32_t (*)(void *self);

struct InputRootTable {
    InputEmptySlot slot0, slot1;
    int32_t (*Release)(void *self);
    int32_t (*CreateDevice)(InputRoot *self, const InputGuid *id, InputDevice **out, void *outer);
    int32_t (*EnumDevices)(InputRoot *self, uint32_t devType, InputEnumCallback callback, void *reference,
                           uint32_t flags);
    InputEmptySlot slot5, slot6, slot7;
};

struct InputDeviceTable {
    int32_t (*QueryInterface)(InputDevice *self, const InputGuid *id, InputDevice **out);
    InputEmptySlot slot1;
    int32_t (*Release)(void *self);
    int32_t (*GetCapabilities)(InputDevice *self, InputDeviceCaps *caps);
    InputEmptySlot slot4, slot5;
    int32_t (*SetProperty)(InputDevice *self, uint32_t property, const InputPropertyDword *header);
    int32_t (*Acquire)(InputDevice *self);
    int32_t (*Unacquire)(InputDevice *self);
    int32_t (*GetState)(InputDevice *self, uint32_t size, void *state);
    int32_t (*GetData)(InputDevice *self, uint32_t recordSize, InputBufferedEvent *buffer, uint32_t *count,
                       uint32_t flags);
    int32_t (*SetDataFormat)(InputDevice *self, const void *format);
    int32_t (*SetEventNotification)(InputDevice *self, void *event);
    int32_t (*SetCooperativeLevel)(InputDevice *self, void *window, uint32_t flags);
    int32_t (*GetObjectInfo)(InputDevice *self, void *out, uint32_t object, uint32_t how);
    InputEmptySlot slot15, slot16, slot17;
    int32_t (*CreateEffect)(InputDevice *self, const InputGuid *kind, const InputEffectParams *params,
                            InputEffect **out, void *outer);
    InputEmptySlot slot19, slot20, slot21;
    int32_t (*SendEffectCommand)(InputDevice *self, uint32_t command);
    InputEmptySlot slot23, slot24;
    int32_t (*Poll)(InputDevice *self);
    InputEmptySlot slot26;
};

struct InputEffectTable {
    InputEmptySlot slot0, slot1, slot2, slot3, slot4, slot5;
    int32_t (*SetParameters)(InputEffect *self, const InputEffectParams *params, uint32_t flags);
    int32_t (*Start)(InputEffect *self, uint32_t iterations, uint32_t flags);
    int32_t (*Stop)(InputEffect *self);
    InputEmptySlot slot9;
    int32_t (*Download)(InputEffect *self);
    int32_t (*Unload)(InputEffect *self);
    InputEmptySlot slot12;
};

// The interface cells.
struct InputRoot {
    InputRootTable *table;
};
struct InputDevice {
    InputDeviceTable *table;
};
struct InputEffect {
    InputEffectTable *table;
};

// Size of the object record the device's GetObjectInfo zero-fills.
inline constexpr uint32_t kInputObjectInfoSize = 316;

int32_t inputCreateRoot(void *instance, uint32_t version, InputRoot **out, void *outer);
// SDL joysticks present, less the excluded touchpad.
int32_t numJoysticks();

// Effect kinds kept by an effect object.
inline constexpr uint16_t kInputEffectOther = 0;
inline constexpr uint16_t kInputEffectConstant = 1;
inline constexpr uint16_t kInputEffectSquare = 2;
inline constexpr uint16_t kInputEffectSpring = 0x80;

// What the objects call of SDL's haptic subsystem; tests put a recording
// stand-in here, since SDL offers no virtual haptic device.
struct InputHapticOps {
    SDL_Haptic *(*open)(int index);
    SDL_Haptic *(*openFromJoystick)(SDL_Joystick *joystick);
    void (*close)(SDL_Haptic *haptic);
    unsigned int (*query)(SDL_Haptic *haptic);
    int (*newEffect)(SDL_Haptic *haptic, SDL_HapticEffect *effect);
    int (*updateEffect)(SDL_Haptic *haptic, int id, SDL_HapticEffect *effect);
    int (*runEffect)(SDL_Haptic *haptic, int id, Uint32 iterations);
    int (*stopEffect)(SDL_Haptic *haptic, int id);
    int (*stopAll)(SDL_Haptic *haptic);
    int (*setGain)(SDL_Haptic *haptic, int gain);
};
extern InputHapticOps Platform_gHapticOps;
extern const InputHapticOps kInputSdlHapticOps;

// The pointer reads of the mouse device; tests may replace them.
struct InputMouseOps {
    Uint32 (*relativeState)(int *x, int *y);
    Uint32 (*state)(int *x, int *y);
    void (*warp)(SDL_Window *window, int x, int y);
};
extern InputMouseOps Platform_gMouseOps;
extern const InputMouseOps kInputSdlMouseOps;
