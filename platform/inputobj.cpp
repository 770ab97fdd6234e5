// Input objects on SDL joysticks and SDL haptic devices.
#include "inputobj.h"
#include "inputobj_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "gamewindow.h"
#include "rast.h"
#include "startup.h"

// The effect and device code below reaches SDL haptics through the mutable copy
// Platform_gHapticOps rather than by calling SDL directly. This constant keeps the real functions,
// so the copy can be set back after a replacement.
const InputHapticOps kInputSdlHapticOps = {
    SDL_HapticOpen,         SDL_HapticOpenFromJoystick, SDL_HapticClose,      SDL_HapticQuery,   SDL_HapticNewEffect,
    SDL_HapticUpdateEffect, SDL_HapticRunEffect,        SDL_HapticStopEffect, SDL_HapticStopAll, SDL_HapticSetGain,
};
InputHapticOps Platform_gHapticOps = kInputSdlHapticOps;

// Pointers to the three SDL mouse calls that inputDeviceGetData makes through Platform_gMouseOps.
// The entries are positional: relative motion, absolute position, warp.
const InputMouseOps kInputSdlMouseOps = {SDL_GetRelativeMouseState, SDL_GetMouseState, SDL_WarpMouseInWindow};
InputMouseOps Platform_gMouseOps = kInputSdlMouseOps;

namespace {

// The word before the table tells what kind of object owns it.
enum ObjectFlag : int32_t { kRootFlag = 0, kDeviceFlag = 1, kEffectFlag = 2 };

// Each of the three object structs starts with the count, the flag and then the table, in that
// order. inputObjectRelease reads the first two without knowing the object's type, so the order
// must stay the same in all three.
struct InputRootObject {
    int32_t refCount;
    int32_t flag;
    InputRootTable table;
    // The heap cell handed out as the interface pointer. It points at the table inside this
    // object, and it is deleted together with the object.
    InputRoot *cell;
};

// Belongs to the device that created it: the device's effects array holds it, and freeDevice
// deletes it. The release code does not free an object with the effect flag, whatever its count.
struct InputEffectObject {
    int32_t refCount;
    int32_t flag;
    InputEffectTable table;
    InputGuid kindId;
    SDL_Haptic *haptic;  // set only while the SDL effect exists
    // Kept between calls, so that the SDL effect can be made again from it after the joystick is
    // reopened. Its type field also tells inputEffectSetParameters which SDL form was chosen at
    // creation.
    SDL_HapticEffect description;
    uint16_t kind;
    // The SDL effect id on the device's haptic, or -1 while there is none.
    int id;
    // Points at lastX in the owning device, so it stays valid just as long as that device. The
    // emulated spring reads the stick position through it.
    const uint32_t *lastX;
    InputEffect *cell;
};

// Owns its joystick, haptic, effects array and cell, all given up in freeDevice. A mouse device
// uses the same struct with the joystick and haptic left null.
struct InputDeviceObject {
    int32_t refCount;
    int32_t flag;
    InputDeviceTable table;
    InputGuid instance;
    SDL_Joystick *joystick;
    // Shared by the device's effects, which hold copies of this pointer. Those copies must be
    // cleared before it is closed, as closeDeviceHaptic does.
    SDL_Haptic *haptic;
    int32_t effectCount;
    // X axis value from the latest state read, taken before the configured shift is added, so the
    // emulated spring works with the unshifted position.
    uint32_t lastX;
    // Grown with realloc, one entry per created effect, and therefore released with free and not
    // with delete.
    InputEffectObject **effects;
    bool escapeDown;  // latch of the Escape button
    bool mouseButtonDown;  // the left button at the previous mouse read
    // Compared with zqInput_gMouseX and zqInput_gMouseY at each mouse read. A difference means
    // that something other than the reported motion moved the game's cursor.
    int32_t reportedX, reportedY;  // the mouse position last reported
    InputDevice *cell;
};

// Two 32-bit words, the count and the flag, come before the table. The asserts below stop the
// build if a new field or padding moves the table in one of the structs.
constexpr size_t kTableOffset = 8;
static_assert(offsetof(InputRootObject, table) == kTableOffset);
static_assert(offsetof(InputDeviceObject, table) == kTableOffset);
static_assert(offsetof(InputEffectObject, table) == kTableOffset);

// Goes from the interface pointer to its object: the cell gives the address of the embedded table,
// and stepping back 8 bytes gives the start of the object. The caller must name the right Object
// type, since nothing here checks the flag.
template <typename Object, typename Cell>
Object *objectOf(Cell *cell) {
    return reinterpret_cast<Object *>(reinterpret_cast<char *>(cell->table) - kTableOffset);
}

// Fills table slots that have no behaviour here, so calling one reports success instead of jumping
// through a null pointer.
int32_t emptySlot(void *) { return 0; }
int32_t inputObjectRelease(void *self);

bool isJoystick(const InputDeviceObject *device) { return device->instance.words[0] == kInputGuidJoystick; }
bool isMouse(const InputDeviceObject *device) { return device->instance.words[0] == kInputGuidSysMouse; }

// The configuration rows cover SDL joysticks 0 and 1; the others map one to
// one without a shift.
constexpr int32_t kIdentityAxes[8] = {0, 1, 2, 3, 0, 0, 0, 0};
// One entry for each of the 15 buttons readButtons can ask for. Raising its limit of 15 would mean
// lengthening this row too.
constexpr int32_t kIdentityButtons[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// Entries 0 to 3 of a row name the SDL axis that feeds each game axis; entries 4 to 7 select the
// half-range mode that readAxes applies to it. In the identity row those modes are 0, so the full
// range passes through.
const int32_t *axesRow(uint32_t index) { return index < 2 ? Config_gJoystickAxes[index] : kIdentityAxes; }
const int32_t *buttonsRow(uint32_t index) { return index < 2 ? Config_gJoystickButtons[index] : kIdentityButtons; }
int32_t axisShift(uint32_t index) { return index < 2 ? Config_gAxisValueShift[index] : 0; }

// A configured device number of 0 or more wins outright. Otherwise the joystick's own haptic is
// tried first and haptic device 0 second, so the result may belong to other hardware than the
// joystick, or be null.
SDL_Haptic *openHaptic(SDL_Joystick *joystick) {
    if (Config_gForceFeedbackDevice >= 0)
        return Platform_gHapticOps.open(Config_gForceFeedbackDevice);
    SDL_Haptic *haptic = Platform_gHapticOps.openFromJoystick(joystick);
    return haptic ? haptic : Platform_gHapticOps.open(0);
}

// --- effects ---------------------------------------------------------------

int32_t inputEffectSetParameters(InputEffect *self, const InputEffectParams *params, uint32_t) {
    // An effect whose SDL counterpart was not made, such as a spring that is switched off, has a
    // null haptic. The call then reports success and does nothing.
    InputEffectObject *effect = objectOf<InputEffectObject>(self);
    if (!effect->haptic || !params)
        return 0;
    // The type must survive the conversion, which clears the whole description, because SDL cannot
    // change the type of an existing effect when updating it.
    uint16_t type = effect->description.type;
    inputConvertEffect(effect->kind, type, *params, *effect->lastX, effect->description);
    // Constant forces and springs start playing as soon as their update succeeds, for one
    // iteration. A square effect waits for inputEffectStart. An emulated spring gets a new force
    // from the stick position here, so it follows the stick just as often as this is called.
    if (Platform_gHapticOps.updateEffect(effect->haptic, effect->id, &effect->description) >= 0 &&
        effect->kind != kInputEffectSquare)
        Platform_gHapticOps.runEffect(effect->haptic, effect->id, 1);
    return 0;
}

// Passes the iteration count on for square effects. For the other kinds it does nothing, since
// inputEffectSetParameters has already run them.
int32_t inputEffectStart(InputEffect *self, uint32_t iterations, uint32_t) {
    InputEffectObject *effect = objectOf<InputEffectObject>(self);
    if (effect->kind == kInputEffectSquare)
        Platform_gHapticOps.runEffect(effect->haptic, effect->id, iterations);
    return 0;
}

int32_t inputEffectStop(InputEffect *self) {
    InputEffectObject *effect = objectOf<InputEffectObject>(self);
    Platform_gHapticOps.stopEffect(effect->haptic, effect->id);
    return 0;
}

int32_t inputEffectDownload(InputEffect *) { return 0; }

// Stops playback but keeps the SDL effect and its id, so the effect can be updated and run again
// without a new download.
int32_t inputEffectUnload(InputEffect *self) { return inputEffectStop(self); }

void freeEffect(InputEffectObject *effect) {
    delete effect->cell;
    delete effect;
}

// --- devices ---------------------------------------------------------------

void closeDeviceHaptic(InputDeviceObject *device) {
    for (int32_t i = 0; i < device->effectCount; ++i) {
        device->effects[i]->haptic = nullptr;
        device->effects[i]->id = -1;
    }
    if (device->haptic)
        Platform_gHapticOps.close(device->haptic);
    device->haptic = nullptr;
}

// The order matters: closeDeviceHaptic still writes into the effects, so they are deleted after
// it, and the haptic is closed before the joystick it may have been opened from. Null members are
// allowed, which lets inputRootCreateDevice call this after a failed open.
void freeDevice(InputDeviceObject *device) {
    closeDeviceHaptic(device);
    for (int32_t i = 0; i < device->effectCount; ++i)
        freeEffect(device->effects[i]);
    std::free(device->effects);
    if (device->joystick)
        SDL_JoystickClose(device->joystick);
    delete device->cell;
    delete device;
}

// Hands back the same interface whatever id is asked for, and counts one more reference that needs
// its own Release. The count goes up even when out is null.
int32_t inputDeviceQueryInterface(InputDevice *self, const InputGuid *, InputDevice **out) {
    ++objectOf<InputDeviceObject>(self)->refCount;
    if (out)
        *out = self;
    return 0;
}

int32_t inputDeviceGetCapabilities(InputDevice *self, InputDeviceCaps *caps) {
    InputDeviceObject *device = objectOf<InputDeviceObject>(self);
    if (!isJoystick(device) || !caps)
        return 0;
    // Clears the whole record, including the size the caller may have set.
    std::memset(caps, 0, sizeof *caps);
    caps->flags = device->haptic ? kInputCapsForceFeedback : 0;
    // Fixed figures, independent of the hardware. They match the most that readAxes and
    // readButtons deliver: 4 axes and 15 buttons.
    caps->axes = 4;
    caps->buttons = 15;
    return 0;
}

int32_t inputDeviceSetProperty(InputDevice *self, uint32_t property, const InputPropertyDword *header) {
    InputDeviceObject *device = objectOf<InputDeviceObject>(self);
    // The gain comes in on a scale of 0 to 10000 while SDL takes 0 to 100, hence the division:
    // 7500 becomes 75.
    if (property == kInputPropFfGain && header)
        Platform_gHapticOps.setGain(device->haptic, static_cast<int>(header->data / 100));
    return 0;
}

int32_t inputDeviceAcquire(InputDevice *) { return 0; }
int32_t inputDeviceUnacquire(InputDevice *) { return 0; }
int32_t inputDeviceSetDataFormat(InputDevice *, const void *) { return 0; }
int32_t inputDeviceSetEventNotification(InputDevice *, void *) { return 0; }
int32_t inputDeviceSetCooperativeLevel(InputDevice *, void *, uint32_t) { return 0; }

// The caller's size is not passed in, so out must have room for the full kInputObjectInfoSize of
// 316 bytes.
int32_t inputDeviceGetObjectInfo(InputDevice *, void *out, uint32_t, uint32_t) {
    if (out)
        std::memset(out, 0, kInputObjectInfoSize);
    return 0;
}

// Refreshes the state of the open SDL joysticks, which inputDeviceGetState then reads. The update
// is not tied to this one device.
int32_t inputDevicePoll(InputDevice *) {
    SDL_JoystickUpdate();
    return 0;
}

int32_t inputDeviceSendEffectCommand(InputDevice *self, uint32_t command) {
    InputDeviceObject *device = objectOf<InputDeviceObject>(self);
    // Reset and actuators-off are treated as a stop of all playing effects. Pause, continue and
    // actuators-on are accepted without doing anything.
    if (command == kInputCmdReset || command == kInputCmdStopAll || command == kInputCmdActuatorsOff)
        Platform_gHapticOps.stopAll(device->haptic);
    return 0;
}

// Makes the SDL effect from the stored description on the device's haptic;
// a spring only when the setting asks for it, otherwise its id stays -1.
void makeSdlEffect(InputDeviceObject *device, InputEffectObject *effect) {
    if (effect->kind == kInputEffectSpring && Config_gUseSpringEffect == 0)
        return;
    effect->id = Platform_gHapticOps.newEffect(device->haptic, &effect->description);
    // The haptic pointer is set just when SDL returned a valid id, so a non-null pointer tells
    // inputEffectSetParameters that there is an effect to update.
    if (effect->id >= 0)
        effect->haptic = device->haptic;
}

// A joystick that went away is opened again in place, with its effects.
bool reopenIfUnplugged(InputDeviceObject *device) {
    // Called on each joystick state read. If reopening fails, the joystick stays null, which SDL
    // reports as not attached, so the next read tries again.
    if (SDL_JoystickGetAttached(device->joystick))
        return true;
    closeDeviceHaptic(device);
    SDL_JoystickClose(device->joystick);
    device->joystick = SDL_JoystickOpen(static_cast<int>(device->instance.words[1]));
    if (!device->joystick)
        return false;
    if (device->effectCount > 0) {
        device->haptic = openHaptic(device->joystick);
        // The old SDL effects went with the closed haptic. They are made again from their stored
        // descriptions and get new ids, but they are not started here.
        for (int32_t i = 0; i < device->effectCount; ++i)
            makeSdlEffect(device, device->effects[i]);
    }
    return true;
}

// Turns the configured joystick button into an ordinary Escape key event, so code that handles SDL
// key events sees it like the keyboard. SDL copies the event into its queue, so the local variable
// may go out of scope.
void pushEscapeKey(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;  // 41
    event.key.keysym.sym = SDLK_ESCAPE;  // 27
    SDL_PushEvent(&event);
}

// Configuration rows can name a button the joystick lacks, or a negative number for none. Both
// count as not pressed.
bool sdlButton(SDL_Joystick *joystick, int32_t button) {
    return button >= 0 && button < SDL_JoystickNumButtons(joystick) && SDL_JoystickGetButton(joystick, button);
}

int32_t sdlAxis(SDL_Joystick *joystick, int32_t axis) {
    // A missing axis reads as 0, the centre of SDL's range, which readAxes turns into 0x8000.
    if (axis < 0 || axis >= SDL_JoystickNumAxes(joystick))
        return 0;
    return SDL_JoystickGetAxis(joystick, axis);
}

void readButtons(InputDeviceObject *device, uint32_t index, JoystickState &state) {
    int n = std::min(SDL_JoystickNumButtons(device->joystick), 15);
    int32_t escape = -1;
    // The Escape button is taken from the first joystick alone. Left at -1, escape matches no real
    // button in the loop below.
    if (index == 0 && Config_gEscButton >= 0 && Config_gEscButton < n) {
        escape = Config_gEscButton;
        bool down = SDL_JoystickGetButton(device->joystick, escape) != 0;
        // The latch lets one event through per change. Without it, a held button would push a
        // key-down event at every state read.
        if (down != device->escapeDown)
            pushEscapeKey(down ? SDL_KEYDOWN : SDL_KEYUP);
        device->escapeDown = down;
    }
    const int32_t *row = buttonsRow(index);
    for (int b = 0; b < n; ++b) {
        // The button that serves as Escape is not also reported as a game button, whichever
        // position the row maps it to.
        if (row[b] == escape)
            continue;
        if (sdlButton(device->joystick, row[b]))
            state.buttons[b] = 0x80;
    }
}

void readAxes(InputDeviceObject *device, uint32_t index, JoystickState &state) {
    // The fourth game axis goes to rz, not rx. rx and ry keep the neutral value that
    // inputDeviceGetState stored.
    int32_t *gameAxes[4] = {&state.x, &state.y, &state.z, &state.rz};
    int m = std::min(SDL_JoystickNumAxes(device->joystick), 4);
    const int32_t *row = axesRow(index);
    for (int i = 0; i < m; ++i) {
        // Moves SDL's range of -32768 to 32767 up to 0 to 0xFFFF, with the centre at 0x8000.
        int32_t v = sdlAxis(device->joystick, row[i]) + 0x8000;
        // A nonzero mode squeezes the whole axis into the upper half of the range. Positive maps 0
        // to 0x8000 and 0xFFFF to 0xFFFF; negative mirrors this, mapping 0 to 0xFFFF and 0xFFFF to
        // 0x8000.
        int32_t half = row[4 + i];
        if (half > 0)
            v = (v >> 1) + 0x8000;
        else if (half < 0)
            v = 0xFFFF - (v >> 1);
        *gameAxes[i] = v;
    }
    // Must come before the shift below, or the emulated spring would see the added offset as real
    // displacement.
    device->lastX = static_cast<uint32_t>(state.x);
    int32_t shift = axisShift(index);
    // A positive shift pushes X away from the centre on both sides, while exactly 0x8000 stays
    // put. With a shift of 0x1000, 0x7000 becomes 0x6000 and 0x9000 becomes 0xA000; 0xF800 would
    // pass the end and is clamped to 0xFFFF.
    if (shift != 0) {
        if (state.x <= 0x7FFF)
            state.x -= shift;
        else if (state.x > 0x8000)
            state.x += shift;
        state.x = std::clamp(state.x, 0, 0xFFFF);
    }
}

int32_t inputDeviceGetState(InputDevice *self, uint32_t size, void *out) {
    InputDeviceObject *device = objectOf<InputDeviceObject>(self);
    // A wrong size or device kind also returns 0 and leaves out untouched, so the return value
    // does not tell whether a state was written.
    if (!isJoystick(device) || !out || size != sizeof(JoystickState))
        return 0;
    auto &state = *static_cast<JoystickState *>(out);
    // Neutral values go in before the joystick is checked, so an unplugged one reads as centred
    // with no button down. Axes the hardware lacks also keep 0x7FFF. The sliders and pov fields
    // are not written.
    state.x = state.y = state.z = state.rx = state.ry = state.rz = 0x7FFF;
    std::memset(state.buttons, 0, sizeof state.buttons);
    if (!reopenIfUnplugged(device))
        return 0;
    uint32_t index = device->instance.words[1];
    readButtons(device, index, state);
    readAxes(device, index, state);
    return 0;
}

// Each call fills the whole buffer with a fixed pattern: X movement, Y movement, left button, then
// empty Z records. It needs room for at least 3 records and leaves *count as it was.
int32_t inputDeviceGetData(InputDevice *self, uint32_t, InputBufferedEvent *buffer, uint32_t *count, uint32_t) {
    InputDeviceObject *device = objectOf<InputDeviceObject>(self);
    if (!isMouse(device) || !buffer || !count || *count < 3)
        return 0;
    std::memset(buffer, 0, *count * sizeof *buffer);
    buffer[0].offset = kInputOfsX;
    buffer[1].offset = kInputOfsY;
    buffer[2].offset = kInputOfsButton0;
    for (uint32_t i = 3; i < *count; ++i)
        buffer[i].offset = kInputOfsZ;

    // Motion reported earlier moved reportedX and reportedY to the expected cursor position. If
    // the game's cursor is elsewhere, the pointer is warped there and this call returns zero data;
    // the button is not read until the next call.
    if (zqInput_gMouseX != device->reportedX || zqInput_gMouseY != device->reportedY) {
        // The game placed its cursor: the real pointer follows it.
        int wx = 0, wy = 0;
        inputGameToWindow(zqInput_gMouseX, zqInput_gMouseY, &wx, &wy);
        Platform_gMouseOps.warp(Platform_gWindow.load(), wx, wy);
        device->reportedX = zqInput_gMouseX;
        device->reportedY = zqInput_gMouseY;
        return 0;
    }
    int dx = 0, dy = 0;
    // SDL's relative state covers the motion since its previous call, so it serves to detect
    // movement. The distances themselves come from the absolute position below.
    bool left = (Platform_gMouseOps.relativeState(&dx, &dy) & SDL_BUTTON_LMASK) != 0;
    if (dx != 0 || dy != 0) {
        int x = 0, y = 0;
        Platform_gMouseOps.state(&x, &y);
        int32_t gx = 0, gy = 0;
        inputWindowToGame(x, y, &gx, &gy);
        // The difference is in game pixels from the game's own cursor, so adding it puts the
        // cursor exactly under the pointer. With the cursor at 100 and the pointer at game X 130,
        // the data is 30. The unsigned field carries a negative difference in two's complement.
        buffer[0].data = static_cast<uint32_t>(gx - zqInput_gMouseX);
        buffer[1].data = static_cast<uint32_t>(gy - zqInput_gMouseY);
        device->reportedX = gx;
        device->reportedY = gy;
    }
    // Reports the press itself, not the held state: the value is all ones in the read where the
    // button goes down and 0 while it is held or released.
    buffer[2].data = left && !device->mouseButtonDown ? 0xFFFFFFFF : 0;
    device->mouseButtonDown = left;
    return 0;
}

int32_t inputDeviceCreateEffect(InputDevice *self, const InputGuid *kindId, const InputEffectParams *params,
                                InputEffect **out, void *) {
    InputDeviceObject *device = objectOf<InputDeviceObject>(self);
    auto *effect = new InputEffectObject{};
    effect->refCount = 1;
    effect->flag = kEffectFlag;
    effect->table = {emptySlot,
                     emptySlot,
                     emptySlot,
                     emptySlot,
                     emptySlot,
                     emptySlot,
                     inputEffectSetParameters,
                     inputEffectStart,
                     inputEffectStop,
                     emptySlot,
                     inputEffectDownload,
                     inputEffectUnload,
                     emptySlot};
    // Set before makeSdlEffect, which can return without asking SDL for an effect.
    effect->id = -1;
    effect->lastX = &device->lastX;
    if (kindId)
        effect->kindId = *kindId;
    effect->cell = new InputEffect{&effect->table};

    // The query gives a bit mask of the effect types the hardware plays. Without a haptic the mask
    // is 0 and the fallback types below are chosen.
    unsigned int supported = device->haptic ? Platform_gHapticOps.query(device->haptic) : 0;
    uint16_t sdlType = 0;
    switch (effect->kindId.words[0]) {
    case kInputGuidSquare:
        effect->kind = kInputEffectSquare;
        sdlType = SDL_HAPTIC_SINE;
        break;
    case kInputGuidConstantForce:
        effect->kind = kInputEffectConstant;
        // Hardware without constant force gets a sine instead, and convertConstant then fills the
        // periodic fields.
        sdlType = (supported & SDL_HAPTIC_CONSTANT) ? SDL_HAPTIC_CONSTANT : SDL_HAPTIC_SINE;
        break;
    case kInputGuidSpring:
        effect->kind = kInputEffectSpring;
        // Without spring support the type becomes a constant force, which makes inputConvertEffect
        // take the emulated path. That path needs repeated parameter updates to follow the stick.
        sdlType = (supported & SDL_HAPTIC_SPRING) ? SDL_HAPTIC_SPRING : SDL_HAPTIC_CONSTANT;
        break;
    default: effect->kind = kInputEffectOther;
    }
    effect->description.type = sdlType;
    if (params && effect->kind != kInputEffectOther)
        inputConvertEffect(effect->kind, sdlType, *params, device->lastX, effect->description);

    makeSdlEffect(device, effect);
    // Grows by one pointer per effect. The result goes to a separate variable because a failed
    // realloc leaves the old array in place, and device->effects must still point at it.
    auto **grown = static_cast<InputEffectObject **>(
        std::realloc(device->effects, sizeof(InputEffectObject *) * static_cast<size_t>(device->effectCount + 1)));
    if (!grown) {
        freeEffect(effect);
        return -1;
    }
    device->effects = grown;
    device->effects[device->effectCount++] = effect;
    if (out)
        *out = effect->cell;
    return 0;
}

// Builds the part that joystick and mouse devices share, with one reference held by the caller.
// The table is positional, so its entries must follow the slot order of InputDeviceTable.
InputDeviceObject *newDevice(const InputGuid &instance) {
    auto *device = new InputDeviceObject{};
    device->refCount = 1;
    device->flag = kDeviceFlag;
    device->table = {inputDeviceQueryInterface,
                     emptySlot,
                     inputObjectRelease,
                     inputDeviceGetCapabilities,
                     emptySlot,
                     emptySlot,
                     inputDeviceSetProperty,
                     inputDeviceAcquire,
                     inputDeviceUnacquire,
                     inputDeviceGetState,
                     inputDeviceGetData,
                     inputDeviceSetDataFormat,
                     inputDeviceSetEventNotification,
                     inputDeviceSetCooperativeLevel,
                     inputDeviceGetObjectInfo,
                     emptySlot,
                     emptySlot,
                     emptySlot,
                     inputDeviceCreateEffect,
                     emptySlot,
                     emptySlot,
                     emptySlot,
                     inputDeviceSendEffectCommand,
                     emptySlot,
                     emptySlot,
                     inputDevicePoll,
                     emptySlot};
    device->instance = instance;
    device->cell = new InputDevice{&device->table};
    return device;
}

// --- root ------------------------------------------------------------------

int32_t inputRootCreateDevice(InputRoot *, const InputGuid *id, InputDevice **out, void *) {
    // words[0] selects the kind of device. For a joystick, words[1] is the SDL index, the same
    // layout that enumJoysticks hands to its callback.
    if (!id || (id->words[0] != kInputGuidJoystick && id->words[0] != kInputGuidSysMouse))
        return -1;
    InputDeviceObject *device = newDevice(*id);
    if (id->words[0] == kInputGuidJoystick) {
        device->joystick = SDL_JoystickOpen(static_cast<int>(id->words[1]));
        if (!device->joystick) {
            freeDevice(device);
            return -1;
        }
        device->haptic = openHaptic(device->joystick);
    }
    if (out)
        *out = device->cell;
    return 0;
}

void enumJoysticks(InputEnumCallback callback, void *reference) {
    int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (index == Platform_gExcludedJoystick)
            continue;
        // Lives on the stack for one callback, so the callback must copy what it wants to keep.
        // The fields not set here, names included, are zero.
        InputDeviceInstance instance{};
        instance.size = sizeof instance;
        instance.instance.words[0] = kInputGuidJoystick;
        instance.instance.words[1] = static_cast<uint32_t>(index);
        // A callback result of 0 ends the enumeration early.
        if (callback(&instance, reference) == 0)
            return;
    }
}

int32_t inputRootEnumDevices(InputRoot *, uint32_t devType, InputEnumCallback callback, void *reference, uint32_t) {
    if (devType == kInputDevTypeJoystick && callback)
        enumJoysticks(callback, reference);
    return 0;
}

// Serves root and device alike, finding the count 8 bytes before the table and the flag right
// after the count. The object is freed when the count reaches 0, and its cell goes with it, so the
// interface pointer is dead from then on. The result is 0, not the remaining count.
int32_t inputObjectRelease(void *self) {
    auto *table = *static_cast<char **>(self);
    auto *refCount = reinterpret_cast<int32_t *>(table - kTableOffset);
    int32_t flag = refCount[1];
    if (--*refCount > 0 || flag == kEffectFlag)
        return 0;  // effects go with their device
    if (flag == kDeviceFlag) {
        freeDevice(objectOf<InputDeviceObject>(static_cast<InputDevice *>(self)));
    } else {
        InputRootObject *root = objectOf<InputRootObject>(static_cast<InputRoot *>(self));
        delete root->cell;
        delete root;
    }
    return 0;
}

// Level 0..10000 to SDL's 0..32767 with its sign.
int32_t scaleLevel(int32_t level) {
    // The product is formed in 64 bits, as a large level would overflow 32. A level of 5000 gives
    // 16383 and -10000 gives -32767; levels beyond the scale are clamped to the 16-bit range.
    int64_t scaled = static_cast<int64_t>(level) * 32767 / 10000;
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, -32768, 32767));
}
Sint16 level16(int32_t level) { return static_cast<Sint16>(scaleLevel(level)); }
// Capped before the cast, because an unsigned level above 0x7FFFFFFF would turn negative. Such a
// level ends up as 32767.
Uint16 positive16(uint32_t level) {
    return static_cast<Uint16>(scaleLevel(static_cast<int32_t>(std::min<uint32_t>(level, 0x7FFFFFFF))) & 0xFFFF);
}
// Whole milliseconds, rounded down: 1500 microseconds give 1 and 999 give 0. The endless marker is
// translated first, as dividing it would give a finite time.
Uint32 lengthMs(uint32_t microseconds) {
    return microseconds == kInputInfinite ? SDL_HAPTIC_INFINITY : microseconds / 1000;
}
// For SDL's 16-bit time fields: anything longer than 65535 ms is held at that value instead of
// wrapping round, and the endless marker maps to the same maximum.
Uint16 time16(uint32_t microseconds) {
    return microseconds == kInputInfinite ? 0xFFFF
                                          : static_cast<Uint16>(std::min<uint32_t>(microseconds / 1000, 0xFFFF));
}

// The type-specific block and the envelope are both optional. What is absent stays at the zero
// that inputConvertEffect put there.
void convertSquare(const InputEffectParams &params, SDL_HapticPeriodic &periodic) {
    periodic.length = lengthMs(params.duration);
    if (auto *p = static_cast<const InputPeriodic *>(params.typeSpecific)) {
        periodic.magnitude = level16(static_cast<int32_t>(p->magnitude));
        periodic.offset = level16(p->offset);
        periodic.phase = static_cast<Uint16>(p->phase);
        periodic.period = time16(p->period);
    }
    if (const InputEnvelope *e = params.envelope) {
        periodic.attack_length = time16(e->attackTime);
        periodic.attack_level = positive16(e->attackLevel);
        periodic.fade_length = time16(e->fadeTime);
        periodic.fade_level = positive16(e->fadeLevel);
    }
}

void convertConstant(const InputEffectParams &params, uint16_t sdlType, SDL_HapticEffect &effect) {
    auto *force = static_cast<const InputConstantForce *>(params.typeSpecific);
    int32_t magnitude = force ? force->magnitude : 0;
    // SDL_HapticEffect is a union, so the type decides which member may be filled. The sine
    // fallback takes the level as its magnitude and has no use for the directions.
    if (sdlType == SDL_HAPTIC_SINE) {
        effect.periodic.magnitude = level16(magnitude);
        effect.periodic.length = lengthMs(params.duration);
        return;
    }
    effect.constant.level = level16(magnitude);
    effect.constant.length = lengthMs(params.duration);
    effect.constant.direction.type = SDL_HAPTIC_POLAR;
    // SDL keeps three direction values, so further axes are ignored.
    for (uint32_t i = 0; i < std::min<uint32_t>(params.axisCount, 3) && params.directions; ++i)
        effect.constant.direction.dir[i] = params.directions[i];
}

// The type-specific block is an array with one InputCondition per axis, so it must hold at least
// as many as axisCount says, up to the three SDL takes.
void convertSpring(const InputEffectParams &params, SDL_HapticCondition &condition) {
    condition.length = lengthMs(params.duration);
    auto *axes = static_cast<const InputCondition *>(params.typeSpecific);
    for (uint32_t i = 0; axes && i < std::min<uint32_t>(params.axisCount, 3); ++i) {
        condition.center[i] = level16(axes[i].offset);
        condition.right_coeff[i] = level16(axes[i].positiveCoefficient);
        condition.left_coeff[i] = level16(axes[i].negativeCoefficient);
        condition.right_sat[i] = positive16(axes[i].positiveSaturation);
        condition.left_sat[i] = positive16(axes[i].negativeSaturation);
        condition.deadband[i] = static_cast<Uint16>(scaleLevel(axes[i].deadBand) & 0xFFFF);
    }
}

// The spring done as a constant force that pushes back towards the offset
// in proportion to the last X value's displacement.
void convertEmulatedSpring(const InputEffectParams &params, uint32_t lastX, SDL_HapticConstant &constant) {
    auto *axis = static_cast<const InputCondition *>(params.typeSpecific);
    if (params.axisCount == 0 || !axis)
        return;
    // Puts the stick on a scale of -10000 to 10000 and measures from the spring's offset. With
    // lastX 0xC000 and offset 0, d is 5000; with a coefficient of 10000, f is 50000000 and the
    // level 16382. At 0x8000, d is 0 and there is no force.
    int64_t d = static_cast<int64_t>(lastX) * 20000 / 65535 - 10000 - axis->offset;
    int64_t f = d * (d > 0 ? axis->positiveCoefficient : axis->negativeCoefficient);
    constant.direction.type = SDL_HAPTIC_CARTESIAN;
    // The level below is a magnitude, so the sign of the force is carried by the direction.
    constant.direction.dir[0] = f > 0 ? 1 : (f < 0 ? -1 : 0);
    // Full deflection with full coefficient makes f 100000000, and dividing by 3052 brings that to
    // 32765, just within 16 bits. The minimum catches larger products, as when an offset widens d.
    constant.level = static_cast<Sint16>(std::min<int64_t>(std::llabs(f) / 3052, 32767));
    constant.length = lengthMs(params.duration);
}

}  // namespace

// Clears the description first, so nothing from an earlier conversion remains and fields that are
// not set are 0. sdlType must be the type chosen for this kind at creation, as it selects the
// union member to fill. A kind not listed gets the type alone.
void inputConvertEffect(uint16_t kind, uint16_t sdlType, const InputEffectParams &params, uint32_t lastX,
                        SDL_HapticEffect &effect) {
    std::memset(&effect, 0, sizeof effect);
    effect.type = sdlType;
    switch (kind) {
    case kInputEffectSquare: convertSquare(params, effect.periodic); break;
    case kInputEffectConstant: convertConstant(params, sdlType, effect); break;
    case kInputEffectSpring:
        if (sdlType == SDL_HAPTIC_SPRING)
            convertSpring(params, effect.condition);
        else
            convertEmulatedSpring(params, lastX, effect.constant);
        break;
    default: break;
    }
}

int32_t inputCreateRoot(void *, uint32_t, InputRoot **out, void *) {
    auto *root = new InputRootObject{};
    root->refCount = 1;
    root->flag = kRootFlag;
    root->table = {emptySlot, emptySlot, inputObjectRelease, inputRootCreateDevice, inputRootEnumDevices,
                   emptySlot, emptySlot, emptySlot};
    root->cell = new InputRoot{&root->table};
    if (out)
        *out = root->cell;
    return 0;
}

// One is taken off just when the excluded index is among those present: 3 joysticks with index 1
// excluded give 2. An SDL error counts as no joysticks.
int32_t numJoysticks() {
    int count = SDL_NumJoysticks();
    if (count < 0)
        return 0;
    return Platform_gExcludedJoystick >= 0 && Platform_gExcludedJoystick < count ? count - 1 : count;
}

InputPictureRect inputPictureRect() {
    // The window thread writes the size on a resize.
    int w = std::max<int32_t>(std::atomic_ref<int32_t>(Config_gWindowWidth).load(), 1);
    // Held to at least 1, like the width, so rastPictureRect is not given a zero or negative size.
    int h = std::max<int32_t>(std::atomic_ref<int32_t>(Config_gWindowHeight).load(), 1);
    RastPictureRect r = rastPictureRect(w, h);
    return {double(r.x), double(r.y), double(r.width), double(r.height)};
}

namespace {

// Maps the first picture pixel to 0 and the last to size - 1, rounding to the nearest. With a
// picture 1280 wide at offset 0, pixel 1279 gives 639 and pixel 640 gives 320. Points in the
// borders clamp to the nearest edge, and an extent of 1 or less returns early to avoid dividing by
// 0.
int32_t toGame(double pixel, double offset, double extent, int32_t size) {
    if (extent <= 1)
        return 0;
    double v = (pixel - offset) * (size - 1) / (extent - 1) + 0.5;
    return std::clamp(static_cast<int32_t>(std::floor(v)), 0, size - 1);
}

// The reverse of toGame, with a last step from pixels back to window units. For the same 1280-wide
// picture at scale 1, game X 320 gives 641, which toGame turns back into 320.
int toWindow(int32_t game, double offset, double extent, int32_t size, double scale) {
    double pixel = offset + game * (extent - 1) / (size - 1);
    return static_cast<int>(pixel / scale + 0.5);
}

}  // namespace

// Mouse positions come in window units while the picture rectangle is in pixels, so the scale is
// applied before the offset is taken off.
void inputWindowToGame(int windowX, int windowY, int32_t *gameX, int32_t *gameY) {
    double scale = Platform_gPixelScale.load();
    InputPictureRect r = inputPictureRect();
    *gameX = toGame(windowX * scale, r.offsetX, r.width, 640);
    *gameY = toGame(windowY * scale, r.offsetY, r.height, 480);
}

void inputGameToWindow(int32_t gameX, int32_t gameY, int *windowX, int *windowY) {
    double scale = Platform_gPixelScale.load();
    // toWindow divides by the scale, so a value of 0 or less is replaced by 1.
    if (scale <= 0)
        scale = 1;
    InputPictureRect r = inputPictureRect();
    *windowX = toWindow(gameX, r.offsetX, r.width, 640, scale);
    *windowY = toWindow(gameY, r.offsetY, r.height, 480, scale);
}
