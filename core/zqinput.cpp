// The library's input module on the platform's input objects.
#include "zqinput.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "debug.h"
#include "thread.h"
#include "winthread.h"

// Keeps the input root, the joysticks, the mouse and a fixed table of force effects, and turns raw
// device data into button masks, axis values and a clamped cursor position. Enumeration creates
// the root when needed, adds the joysticks found, probes them for buttons, axes and force
// feedback, then acquires them; an effect can be created only after that probe has set the
// joystick's mask bit. A read that finds its device lost acquires it again and leaves the data to
// a later read. Joystick and effect calls share one recursive lock. Shutdown releases the devices
// and clears the enumerated flag, so a later enumeration starts afresh.
int32_t zqInput_gMouseX;
int32_t zqInput_gMouseY;
// Both ends are inclusive: clamping lets the cursor reach 640 and 480 themselves.
int32_t zqInput_gMouseMinX, zqInput_gMouseMinY, zqInput_gMouseMaxX = 640, zqInput_gMouseMaxY = 480;
int32_t zqInput_gMouseHeld;
uint32_t zqInput_gForceMask;
ForceEffectSlot zqInput_gEffects[kInputEffectSlots];
WindowHandle (*zqInput_gWindowQuery)() = getwindowhandle;

namespace {

constexpr uint32_t kRootVersion = 0x500;
constexpr uint32_t kCoopExclusiveBackground = 9;
constexpr uint32_t kCoopMouse = 5;
constexpr uint32_t kMouseBufferSize = 32;
constexpr uint32_t kMessageSetCursor = 0x20;
constexpr uint32_t kByOffset = 1;
// Button b is addressed as 0x30 + b, both when probing for buttons and when naming an effect's
// trigger, so button 5 is 0x35.
constexpr uint32_t kButtonObjectBase = 0x30;
// The index is the bit number in JoystickInfo::axes. The offsets jump from 8 to 0x14, so bit 3 is
// Rz and the two axes between are not reported.
constexpr uint32_t kAxisOffsets[6] = {0, 4, 8, 0x14, 0x18, 0x1C};

// Which parts of an effect's parameter block a change sends.
constexpr uint32_t kParamDuration = 0x01;
constexpr uint32_t kParamGain = 0x04;
constexpr uint32_t kParamTrigger = 0x08;
constexpr uint32_t kParamDirection = 0x40;
constexpr uint32_t kParamEnvelope = 0x80;
constexpr uint32_t kParamTypeSpecific = 0x100;
constexpr uint32_t kParamsPolarOffsets = 0x20 | 0x02;  // polar directions, axes named by object offset

// Stands for the data-format records the devices are given; the objects
// only accept them.
constexpr char kJoystickFormat[] = "joystick";
constexpr char kMouseFormat[] = "mouse";

// Module state behind the public calls. Joysticks are packed from slot 0, and joystickCount is
// both their number and the slot the next one takes.
struct InputState {
    InputRoot *root = nullptr;
    InputDevice *joysticks[kInputMaxJoysticks] = {};
    InputDevice *mouse = nullptr;
    InputDevice *second = nullptr;  // never created
    EventHandle mouseEvent = 0;
    int32_t joystickCount = 0;
    // Set once an enumeration has run, even when it found nothing, so later calls return the
    // stored count instead of searching again.
    bool enumerated = false;
    JoystickInfo info[kInputMaxJoysticks] = {};
    // The handler that was installed before cursorHandler, kept so that it can be called first and
    // put back at shutdown.
    MessageHandlerFn previousCursorHandler = nullptr;
    MouseClickHook clickHook = nullptr;
    // The input thread's reads reopen an unplugged joystick in place while
    // the main thread sends it force-feedback changes: every use of the
    // joysticks and their effects holds this lock, so one never runs inside
    // the other. Recursive, as the calls use one another.
    std::recursive_mutex joystickLock;
};
InputState g;

using JoystickGuard = std::lock_guard<std::recursive_mutex>;

InputDevice *joystick(int32_t n) { return n >= 0 && n < kInputMaxJoysticks ? g.joysticks[n] : nullptr; }

// Ids other than the mouse and the second device go through joystick(), whose range check turns
// the group ids 16 and 19 into null.
InputDevice *device(InputDeviceId id) {
    if (id == kInputMouse)
        return g.mouse;
    if (id == kInputSecondDevice)
        return g.second;
    return joystick(id);
}

// Takes the pointer by reference and nulls it, so releasing the same slot twice does nothing. The
// device is unacquired while the reference is still held.
void release(InputDevice *&dev) {
    if (!dev)
        return;
    dev->table->Unacquire(dev);
    dev->table->Release(dev);
    dev = nullptr;
}

void clearEffectSlots() {
    std::memset(zqInput_gEffects, 0, sizeof zqInput_gEffects);
    // A zeroed slot would read as belonging to joystick 0; -1 is what marks it free for
    // zqInput_CreateEffect.
    for (ForceEffectSlot &slot : zqInput_gEffects)
        slot.joystick = -1;
}

int32_t enumCallback(const InputDeviceInstance *instance, void *root) { return zqInput_AddJoystick(instance, root); }

// Returns 1 when the device is acquired and 0 when it is absent or refuses, so callers can add the
// results up as a count.
int32_t acquireOne(InputDeviceId id) {
    InputDevice *dev = device(id);
    if (!dev)
        return 0;
    return zqInput_CheckResult(static_cast<uint32_t>(dev->table->Acquire(dev)), id);
}

bool lostOrUnacquired(uint32_t code) { return code == kInputErrInputLost || code == kInputErrNotAcquired; }

// Fills the button and axis masks by asking for an object at each known offset. The caller must
// have checked that joystick n exists. This is also where the force-feedback bit is set, so
// effects depend on it having run.
void probeJoystick(int32_t n) {
    InputDevice *dev = g.joysticks[n];
    JoystickInfo &info = g.info[n];
    InputDeviceCaps caps{};
    caps.size = sizeof caps;
    dev->table->GetCapabilities(dev, &caps);
    if (caps.flags & kInputCapsForceFeedback)
        zqInput_gForceMask |= 1u << n;
    uint8_t object[kInputObjectInfoSize];
    uint32_t found = 0;
    // The reported count ends the search early, but the bit follows the offset, not the count.
    // With 3 buttons at positions 0, 1 and 4 the mask becomes 0x13 and the loop stops after
    // position 4.
    for (uint32_t b = 0; b < 32 && found < caps.buttons; ++b) {
        if (dev->table->GetObjectInfo(dev, object, kButtonObjectBase + b, kByOffset) != 0)
            continue;
        info.buttons |= 1u << b;
        ++found;
    }
    found = 0;
    for (uint32_t a = 0; a < 6 && found < caps.axes; ++a) {
        if (dev->table->GetObjectInfo(dev, object, kAxisOffsets[a], kByOffset) != 0)
            continue;
        info.axes |= 1u << a;
        ++found;
    }
}

// Asking for information also acquires the joystick. An absent one gives zero masks and a null
// result; output pointers may be null.
const JoystickInfo *joystickInfo(int32_t n, uint32_t *buttons, uint32_t *axes) {
    InputDevice *dev = joystick(n);
    if (!dev) {
        if (buttons)
            *buttons = 0;
        if (axes)
            *axes = 0;
        return nullptr;
    }
    acquireOne(static_cast<InputDeviceId>(n));
    JoystickInfo &info = g.info[n];
    // Two zero masks mean not probed yet. Once something is found the stored result is reused; a
    // joystick on which nothing was found is probed again at each call.
    if (info.buttons == 0 && info.axes == 0)
        probeJoystick(n);
    if (buttons)
        *buttons = info.buttons;
    if (axes)
        *axes = info.axes;
    return &info;
}

// Lets the earlier handler act first and fill in result, then returns 1 whatever that handler
// returned.
int32_t cursorHandler(DisplayObject *display, void *window, uint32_t message, uint32_t wParam, int32_t lParam,
                      int32_t *result) {
    if (g.previousCursorHandler)
        g.previousCursorHandler(display, window, message, wParam, lParam, result);
    return 1;
}

// Runs fn on joystick n, or on every joystick for 16.
template <typename Fn>
void forJoysticks(int32_t n, Fn fn) {
    if (n == kInputAllJoysticks) {
        for (int32_t j = 0; j < kInputMaxJoysticks; ++j)
            if (g.joysticks[j])
                fn(j, g.joysticks[j]);
    } else if (InputDevice *dev = joystick(n)) {
        fn(n, dev);
    }
}

void sendCommand(int32_t n, uint32_t command) {
    JoystickGuard guard(g.joystickLock);
    forJoysticks(n, [command](int32_t, InputDevice *dev) { dev->table->SendEffectCommand(dev, command); });
}

// Both tests matter: before zqInput_Init the static slots are all zero and look like joystick 0,
// and only the null effect shows that they are unused.
ForceEffectSlot *usedSlot(int32_t slot) {
    if (slot < 0 || slot >= kInputEffectSlots)
        return nullptr;
    ForceEffectSlot &s = zqInput_gEffects[slot];
    return s.joystick >= 0 && s.effect ? &s : nullptr;
}

// Compares bytes, not values, so both sides must have their unused bytes set alike or an unchanged
// block would count as changed.
template <typename T>
bool store(T &field, const T &value) {
    if (std::memcmp(&field, &value, sizeof field) == 0)
        return false;
    field = value;
    return true;
}

// Writes the description into the slot's block; returns the parts that
// changed.
uint32_t fillParams(ForceEffectSlot &slot, const ForceEffectDesc &desc) {
    uint32_t changed = 0;
    // Milliseconds become microseconds: 2000 is clamped to 1500 and stored as 1500000. The endless
    // value is tested first, as clamping would make it 1500 ms too.
    uint32_t duration = desc.durationMs == kForceEndless
                            ? kInputInfinite
                            : static_cast<uint32_t>(std::clamp(desc.durationMs, 0, kForceMaxDurationMs)) * 1000;
    if (store(slot.params.duration, duration))
        changed |= kParamDuration;
    uint32_t gain = static_cast<uint32_t>(std::clamp(desc.gain, 0, 10000));
    if (store(slot.params.gain, gain))
        changed |= kParamGain;
    // Button 2 gives 0x32; -1 or a number above 31 gives kInputInfinite, meaning no trigger.
    uint32_t trigger = desc.triggerButton >= 0 && desc.triggerButton < 32
                           ? kButtonObjectBase + static_cast<uint32_t>(desc.triggerButton)
                           : kInputInfinite;
    if (store(slot.params.triggerButton, trigger))
        changed |= kParamTrigger;
    // Whole degrees become hundredths, so 90 is stored as 9000.
    int32_t direction = std::clamp(desc.directionDeg, 0, 360) * 100;
    if (store(slot.directions[0], direction))
        changed |= kParamDirection;

    InputEnvelope envelope{sizeof(InputEnvelope), static_cast<uint32_t>(std::clamp(desc.attackLevel, 0, 10000)),
                           static_cast<uint32_t>(std::max(desc.attackMs, 0)) * 1000,
                           static_cast<uint32_t>(std::clamp(desc.fadeLevel, 0, 10000)),
                           static_cast<uint32_t>(std::max(desc.fadeMs, 0)) * 1000};
    bool hasEnvelope = desc.attackLevel || desc.attackMs || desc.fadeLevel || desc.fadeMs;
    // Without an envelope the stored copy is zeroed and the pointer below becomes null. Dropping
    // an earlier envelope therefore still counts as a change and is sent.
    if (!hasEnvelope)
        envelope = {};
    if (store(slot.envelope, envelope))
        changed |= kParamEnvelope;
    slot.params.envelope = hasEnvelope ? &slot.envelope : nullptr;

    decltype(slot.typeSpecific) specific;
    // Clears the whole union first, as the smaller members leave bytes unwritten that store()
    // would compare.
    std::memset(&specific, 0, sizeof specific);
    switch (slot.kind) {
    case kForceKindConstant:
        // A constant force keeps its sign, which reverses the push; a periodic one has its
        // magnitude clamped from 0, so -3000 becomes 0 there.
        specific.constant.magnitude = std::clamp(desc.magnitude, -10000, 10000);
        slot.params.typeSpecificSize = sizeof(InputConstantForce);
        break;
    case kForceKindPeriodic:
        specific.periodic = {static_cast<uint32_t>(std::clamp(desc.magnitude, 0, 10000)),
                             std::clamp(desc.offset, -10000, 10000), static_cast<uint32_t>(std::max(desc.phase, 0)),
                             static_cast<uint32_t>(std::max(desc.periodUs, 0))};
        slot.params.typeSpecificSize = sizeof(InputPeriodic);
        break;
    default:
        // One condition per axis, all alike. The size must match the axis count, which is 1 for
        // the kinds zqInput_CreateEffect sends here.
        for (uint32_t i = 0; i < slot.params.axisCount; ++i)
            specific.condition[i] = {std::clamp(desc.offset, -10000, 10000),
                                     std::clamp(desc.positiveCoefficient, -10000, 10000),
                                     std::clamp(desc.negativeCoefficient, -10000, 10000),
                                     static_cast<uint32_t>(std::clamp(desc.positiveSaturation, 0, 10000)),
                                     static_cast<uint32_t>(std::clamp(desc.negativeSaturation, 0, 10000)),
                                     std::clamp(desc.deadBand, 0, 10000)};
        slot.params.typeSpecificSize = sizeof(InputCondition) * slot.params.axisCount;
    }
    if (store(slot.typeSpecific, specific))
        changed |= kParamTypeSpecific;
    slot.params.typeSpecific = &slot.typeSpecific;
    return changed;
}

// Unknown kinds return false, which makes zqInput_CreateEffect refuse them before it takes a slot.
// Periodic effects use a square wave.
bool effectKindGuid(int32_t kind, InputGuid &guid) {
    guid = {};
    switch (kind) {
    case kForceKindConstant: guid.words[0] = kInputGuidConstantForce; return true;
    case kForceKindPeriodic: guid.words[0] = kInputGuidSquare; return true;
    case kForceKindSpring: guid.words[0] = kInputGuidSpring; return true;
    default: return false;
    }
}

}  // namespace

// Does nothing when the root exists, so live devices are not forgotten. Otherwise returns the
// creation code; the callers here test g.root instead.
int32_t zqInput_Init() {
    if (g.root)
        return 0;
    std::fill(std::begin(g.joysticks), std::end(g.joysticks), nullptr);
    std::memset(g.info, 0, sizeof g.info);
    g.joystickCount = 0;
    clearEffectSlots();
    return inputCreateRoot(nullptr, kRootVersion, &g.root, nullptr);
}

void zqInput_Shutdown() {
    JoystickGuard guard(g.joystickLock);
    if (g.mouseEvent)
        eventclose(g.mouseEvent);
    g.mouseEvent = 0;
    // The cursor hook goes with the mouse; left in place, a later start
    // would take it for the earlier handler and call itself.
    if (g.mouse && getmessagehandler(kMessageSetCursor) == cursorHandler)
        setmessagehandler(kMessageSetCursor, g.previousCursorHandler);
    g.previousCursorHandler = nullptr;
    release(g.mouse);
    release(g.second);
    // The reference is needed so that release() nulls the array entry itself.
    for (InputDevice *&dev : g.joysticks)
        release(dev);
    if (g.root)
        g.root->table->Release(g.root);
    g.root = nullptr;
    g.joystickCount = 0;
    zqInput_gForceMask = 0;
    g.enumerated = false;
    std::memset(g.info, 0, sizeof g.info);
    clearEffectSlots();
}

// If no root can be created the enumerated flag stays false, so a later call tries again.
int32_t zqInput_EnumJoysticks() {
    JoystickGuard guard(g.joystickLock);
    if (g.enumerated)
        return g.joystickCount;
    if (!g.root)
        zqInput_Init();
    if (!g.root)
        return g.joystickCount;
    g.enumerated = true;
    if (g.joystickCount == 0) {
        g.root->table->EnumDevices(g.root, kInputDevTypeJoystick, enumCallback, g.root, 0);
        // Probes every joystick found; without this the force mask would still be empty when
        // effects are created.
        zqInput_GetJoystickInfo(kInputAllJoysticks, nullptr, nullptr);
    }
    if (g.joystickCount > 0)
        zqInput_Acquire(kInputAllJoysticks);
    return g.joystickCount;
}

// Called back from within the enumeration, on a thread that already holds the lock. A device that
// fails before it is counted leaves joystickCount alone, so the next one takes the same slot and
// overwrites its info.
int32_t zqInput_AddJoystick(const InputDeviceInstance *instance, void *root) {
    JoystickGuard guard(g.joystickLock);
    int32_t n = g.joystickCount;
    if (n >= kInputMaxJoysticks || !instance)
        return 1;  // no slot left: ignored
    auto *rootCell = static_cast<InputRoot *>(root);
    JoystickInfo &info = g.info[n];
    info = {};
    // The subtype is the second byte of devType: 0x10604 gives 6, a wheel. Values other than 4 and
    // 6 count as a plain joystick.
    uint32_t subtype = (instance->devType >> 8) & 0xFF;
    info.kind = subtype == 4 ? kJoystickKindPad : subtype == 6 ? kJoystickKindWheel : kJoystickKindStick;
    // Copies at most 79 bytes and ends the name by hand, since a longer product name would leave
    // no terminator.
    std::memcpy(info.name, instance->productName, sizeof info.name - 1);
    info.name[sizeof info.name - 1] = 0;

    InputDevice *created = nullptr;
    if (rootCell->table->CreateDevice(rootCell, &instance->instance, &created, nullptr) != 0 || !created)
        return 1;
    if (created->table->SetDataFormat(created, kJoystickFormat) != 0) {
        created->table->Release(created);
        return 1;
    }
    InputDevice *dev = nullptr;
    created->table->QueryInterface(created, &instance->instance, &dev);
    // The first reference is dropped whether or not the query succeeded; the one in dev keeps the
    // device alive.
    created->table->Release(created);
    g.joysticks[n] = dev;
    // Needs g.joysticks[n] set first, as the call looks the device up by id. A null from the query
    // also ends here, because an absent device gives 0.
    if (!zqInput_SetCooperativeLevel(static_cast<InputDeviceId>(n), kCoopExclusiveBackground)) {
        release(g.joysticks[n]);
        return 0;
    }
    g.joystickCount = n + 1;
    return 1;
}

int32_t zqInput_JoystickCount() { return g.joystickCount; }

// For a group id the result is the number of devices acquired; absent devices add 0.
int32_t zqInput_Acquire(InputDeviceId id) {
    JoystickGuard guard(g.joystickLock);
    if (id == kInputEverything)
        return zqInput_Acquire(kInputMouse) + zqInput_Acquire(kInputSecondDevice) + zqInput_Acquire(kInputAllJoysticks);
    if (id == kInputAllJoysticks) {
        int32_t total = 0;
        for (int32_t n = 0; n < kInputMaxJoysticks; ++n)
            total += acquireOne(static_cast<InputDeviceId>(n));
        return total;
    }
    return acquireOne(id);
}

void zqInput_Unacquire(InputDeviceId id) {
    JoystickGuard guard(g.joystickLock);
    if (id == kInputEverything) {
        zqInput_Unacquire(kInputMouse);
        zqInput_Unacquire(kInputSecondDevice);
        zqInput_Unacquire(kInputAllJoysticks);
    } else if (id == kInputAllJoysticks) {
        forJoysticks(kInputAllJoysticks, [](int32_t, InputDevice *dev) { dev->table->Unacquire(dev); });
    } else if (InputDevice *dev = device(id)) {
        dev->table->Unacquire(dev);
    }
}

// Returns 0 without a game window. For all joysticks it returns 1 whatever the single devices
// answered; for one device it returns 1 only on success.
int32_t zqInput_SetCooperativeLevel(InputDeviceId id, uint32_t flags) {
    JoystickGuard guard(g.joystickLock);
    WindowHandle window = zqInput_gWindowQuery();
    if (!window)
        return 0;
    if (id == kInputAllJoysticks) {
        forJoysticks(id, [&](int32_t, InputDevice *dev) { dev->table->SetCooperativeLevel(dev, window, flags); });
        return 1;
    }
    InputDevice *dev = device(id);
    return dev && dev->table->SetCooperativeLevel(dev, window, flags) == 0 ? 1 : 0;
}

int32_t zqInput_CheckResult(uint32_t code, int32_t device) {
    // Code 1 also counts as success: it is what acquiring an already acquired device gives. The
    // two codes below fail quietly, and anything else goes to FATALERROR.
    if (code == 0 || code == 1)
        return 1;
    if (code == kInputErrInvalidArg || code == kInputErrAccessDenied)
        return 0;
    FATALERROR("Unknown Error acquiring device %d\n", device);
    return 0;
}

const JoystickInfo *zqInput_GetJoystickInfo(InputDeviceId id, uint32_t *buttons, uint32_t *axes) {
    JoystickGuard guard(g.joystickLock);
    if (id != kInputAllJoysticks)
        return joystickInfo(id, buttons, axes);
    const JoystickInfo *info = nullptr;
    // Runs downwards so that joystick 0 comes last: its info and masks are the ones the caller
    // receives, while all the others are acquired and probed on the way.
    for (int32_t n = kInputMaxJoysticks - 1; n >= 0; --n)
        info = joystickInfo(n, buttons, axes);
    return info;
}

// Returns 1 only when fresh data was written. An absent joystick clears the buttons and pov; a
// failed read leaves every output as it was.
int32_t zqInput_ReadJoystick(InputDeviceId id, uint32_t *buttons, int32_t *x, int32_t *y, int32_t *z, int32_t *rz,
                             int32_t *slider0, int32_t *slider1, uint32_t *pov) {
    JoystickGuard guard(g.joystickLock);
    InputDevice *dev = joystick(id);
    if (!dev) {
        if (buttons)
            *buttons = 0;
        if (pov)
            *pov = 0;
        return 0;
    }
    dev->table->Poll(dev);
    JoystickState state{};
    auto code = static_cast<uint32_t>(dev->table->GetState(dev, sizeof state, &state));
    if (code != 0) {
        // The joystick is acquired again here, but this call still returns 0, and the data comes
        // with a later read.
        if (lostOrUnacquired(code))
            zqInput_Acquire(id);
        return 0;
    }
    if (buttons) {
        uint32_t mask = 0;
        // A button is down when the top bit of its byte is set, so 0x80 in bytes 0 and 3 gives
        // mask 0x9.
        for (int b = 0; b < 32; ++b)
            if (state.buttons[b] & 0x80)
                mask |= 1u << b;
        *buttons = mask;
    }
    if (x)
        *x = state.x;
    if (y)
        *y = state.y;
    if (z)
        *z = state.z;
    if (rz)
        *rz = state.rz;
    if (slider0)
        *slider0 = state.sliders[0];
    if (slider1)
        *slider1 = state.sliders[1];
    if (pov)
        *pov = state.pov[0];
    return 1;
}

// The device, its event and the cursor hook are set up once. Later calls only unacquire the mouse,
// clear the held buttons and restore the 640x480 bounds.
int32_t zqInput_InitMouse() {
    if (!g.root)
        zqInput_Init();
    if (!g.root)
        return 0;
    if (!g.mouse) {
        InputGuid id{{kInputGuidSysMouse, 0, 0, 0}};
        if (g.root->table->CreateDevice(g.root, &id, &g.mouse, nullptr) != 0 || !g.mouse) {
            g.mouse = nullptr;
            return 0;
        }
        g.mouse->table->SetDataFormat(g.mouse, kMouseFormat);
        zqInput_SetCooperativeLevel(kInputMouse, kCoopMouse);
        g.mouseEvent = eventcreate();
        g.mouse->table->SetEventNotification(g.mouse, reinterpret_cast<void *>(g.mouseEvent));
        // ReadMouse works from queued events, so the device needs a buffer; its size matches the
        // array the events are read into.
        InputPropertyDword buffer{sizeof(InputPropertyDword), 16, 0, 0, kMouseBufferSize};
        g.mouse->table->SetProperty(g.mouse, kInputPropBufferSize, &buffer);
        // Recorded only when the mouse is created; doing it on each call would store cursorHandler
        // as its own predecessor.
        g.previousCursorHandler = getmessagehandler(kMessageSetCursor);
        setmessagehandler(kMessageSetCursor, cursorHandler);
    }
    // The mouse starts out unacquired; the first read that is told so acquires it.
    g.mouse->table->Unacquire(g.mouse);
    zqInput_gMouseHeld = 0;
    zqInput_SetMouseBounds(0, 0, 640, 480);
    return 1;
}

// Replays the queued events in order. A press is kept in pressed as well as in the held bits, so
// button 0 going down and up between two reads still gives 1 once, then 0 on the next read.
void zqInput_ReadMouse(int32_t *buttons, int32_t *x, int32_t *y) {
    int32_t pressed = 0;
    InputBufferedEvent events[kMouseBufferSize];
    uint32_t count = kMouseBufferSize;
    uint32_t code =
        g.mouse ? static_cast<uint32_t>(g.mouse->table->GetData(g.mouse, sizeof(InputBufferedEvent), events, &count, 0))
                : kInputErrNotAcquired;
    if (code != 0) {
        // Releases may have gone unseen while the device was away, so no button is kept as held.
        // Zeroing count keeps the loop off the unfilled array.
        zqInput_gMouseHeld = 0;
        if (g.mouse && lostOrUnacquired(code))
            zqInput_Acquire(kInputMouse);
        count = 0;
    }
    for (uint32_t i = 0; i < std::min(count, kMouseBufferSize); ++i) {
        const InputBufferedEvent &e = events[i];
        auto data = static_cast<int32_t>(e.data);
        if (e.offset >= kInputOfsButton0 && e.offset < kInputOfsButton0 + 4) {
            int32_t bit = 1 << (e.offset - kInputOfsButton0);
            if (e.data & 0x80) {
                zqInput_gMouseHeld |= bit;
                pressed |= bit;
            } else {
                zqInput_gMouseHeld &= ~bit;
            }
        } else if (e.offset == kInputOfsX) {
            // Clamped per event, not on the sum: from 630 with a maximum of 640, moves of +20 and
            // -5 give 640 and then 635.
            zqInput_gMouseX = std::clamp(zqInput_gMouseX + data, zqInput_gMouseMinX, zqInput_gMouseMaxX);
        } else if (e.offset == kInputOfsY) {
            zqInput_gMouseY = std::clamp(zqInput_gMouseY + data, zqInput_gMouseMinY, zqInput_gMouseMaxY);
        }
    }
    int32_t bits = zqInput_gMouseHeld | pressed;
    if (buttons)
        *buttons = bits;
    if (x)
        *x = zqInput_gMouseX;
    if (y)
        *y = zqInput_gMouseY;
    // Called last, so the hook finds the position and held state up to date. It runs only on a new
    // press but receives all the buttons that are down.
    if (g.clickHook && pressed)
        g.clickHook(bits);
}

void zqInput_SetMouseBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
    zqInput_gMouseMinX = minX;
    zqInput_gMouseMinY = minY;
    zqInput_gMouseMaxX = maxX;
    zqInput_gMouseMaxY = maxY;
    // Setting the current position again pulls the cursor inside the new bounds, and empties the
    // event queue too.
    zqInput_SetMousePos(zqInput_gMouseX, zqInput_gMouseY);
}

void zqInput_SetMousePos(int32_t x, int32_t y) {
    if (g.mouse) {
        InputBufferedEvent events[kMouseBufferSize];
        uint32_t count = kMouseBufferSize;
        // Reads and drops the queued events, so that movement made before the call does not shift
        // the new position.
        g.mouse->table->GetData(g.mouse, sizeof(InputBufferedEvent), events, &count, 0);
    }
    // std::clamp needs its low end not above its high end; with a minimum of 100 and a maximum of
    // 50 the result is 100.
    zqInput_gMouseX = std::clamp(x, zqInput_gMouseMinX, std::max(zqInput_gMouseMinX, zqInput_gMouseMaxX));
    zqInput_gMouseY = std::clamp(y, zqInput_gMouseMinY, std::max(zqInput_gMouseMinY, zqInput_gMouseMaxY));
}

void zqInput_SetClickHook(MouseClickHook hook) { g.clickHook = hook; }

// Returns the slot number, or -1 when the joystick, its force feedback, the kind or a free slot is
// missing, or the device refuses.
int32_t zqInput_CreateEffect(int32_t n, const ForceEffectDesc *desc) {
    JoystickGuard guard(g.joystickLock);
    InputDevice *dev = joystick(n);
    InputGuid kind;
    // The device test comes first because it proves n to be 0 to 15, which keeps the shift valid.
    if (!dev || !desc || !(zqInput_gForceMask & (1u << n)) || !effectKindGuid(desc->kind, kind))
        return -1;
    auto *free = std::find_if(std::begin(zqInput_gEffects), std::end(zqInput_gEffects),
                              [](const ForceEffectSlot &s) { return s.joystick < 0; });
    if (free == std::end(zqInput_gEffects))
        return -1;
    ForceEffectSlot &slot = *free;
    std::memset(&slot, 0, sizeof slot);
    slot.kind = desc->kind;
    slot.params.size = sizeof(InputEffectParams);
    slot.params.flags = kParamsPolarOffsets;
    slot.params.axisCount = desc->kind == kForceKindConstant ? 2 : 1;
    slot.axes[0] = kInputOfsX;
    slot.axes[1] = kInputOfsY;
    // The block points into its own slot, so a slot must stay where it is and cannot be copied to
    // another.
    slot.params.axes = slot.axes;
    slot.params.directions = slot.directions;
    fillParams(slot, *desc);
    InputEffect *effect = nullptr;
    if (dev->table->CreateEffect(dev, &kind, &slot.params, &effect, nullptr) != 0 || !effect) {
        // The memset above left joystick at 0, so the slot has to be marked free again.
        slot.joystick = -1;
        return -1;
    }
    // Takes the new effect off the device until it is started or downloaded.
    effect->table->Unload(effect);
    slot.effect = effect;
    slot.joystick = n;
    return static_cast<int32_t>(free - std::begin(zqInput_gEffects));
}

// The parameters go out before any start, so the effect begins with the new values.
void zqInput_SetEffectParams(int32_t slotNumber, int32_t mode, const ForceEffectDesc *desc) {
    JoystickGuard guard(g.joystickLock);
    ForceEffectSlot *slot = usedSlot(slotNumber);
    if (!slot || !desc)
        return;
    uint32_t changed = fillParams(*slot, *desc);
    if (changed)
        slot->effect->table->SetParameters(slot->effect, &slot->params, changed);
    if ((mode == 1 || mode == 2) && !slot->playing)
        zqInput_StartEffect(slotNumber);
    if (mode == 3 && !changed)
        slot->effect->table->Download(slot->effect);
}

void zqInput_StartEffect(int32_t slotNumber) {
    JoystickGuard guard(g.joystickLock);
    // playing records that the device accepted the start; zqInput_StopEffect clears it.
    if (ForceEffectSlot *slot = usedSlot(slotNumber))
        slot->playing = slot->effect->table->Start(slot->effect, 1, 0) == 0;
}

void zqInput_StopEffect(int32_t slotNumber) {
    JoystickGuard guard(g.joystickLock);
    if (ForceEffectSlot *slot = usedSlot(slotNumber)) {
        slot->effect->table->Stop(slot->effect);
        slot->playing = 0;
    }
}

void zqInput_UnloadEffect(int32_t slotNumber) {
    JoystickGuard guard(g.joystickLock);
    if (ForceEffectSlot *slot = usedSlot(slotNumber))
        slot->effect->table->Unload(slot->effect);
}

void zqInput_SetForceGain(int32_t n, int32_t percent) {
    JoystickGuard guard(g.joystickLock);
    // The joystick's effects are taken off the device while its gain changes and downloaded
    // afterwards. The percentage becomes hundredths of a percent: 75 is sent as 7500.
    forJoysticks(n, [percent](int32_t j, InputDevice *dev) {
        for (ForceEffectSlot &slot : zqInput_gEffects)
            if (slot.joystick == j && slot.effect)
                slot.effect->table->Unload(slot.effect);
        InputPropertyDword gain{sizeof(InputPropertyDword), 16, 0, 0, static_cast<uint32_t>(percent * 100)};
        dev->table->SetProperty(dev, kInputPropFfGain, &gain);
        for (ForceEffectSlot &slot : zqInput_gEffects)
            if (slot.joystick == j && slot.effect)
                slot.effect->table->Download(slot.effect);
    });
}

void zqInput_ActuatorsOff(int32_t n) { sendCommand(n, kInputCmdActuatorsOff); }

void zqInput_ActuatorsOn(int32_t n) {
    JoystickGuard guard(g.joystickLock);
    for (int32_t s = 0; s < kInputEffectSlots; ++s) {
        const ForceEffectSlot &slot = zqInput_gEffects[s];
        // Stops the effects before the actuators come back, so none of them is felt again at that
        // moment, and clears their playing flags.
        if (slot.joystick >= 0 && (n == kInputAllJoysticks || slot.joystick == n))
            zqInput_StopEffect(s);
    }
    sendCommand(n, kInputCmdActuatorsOn);
}

void zqInput_PauseEffects(int32_t n) { sendCommand(n, kInputCmdPause); }

void zqInput_ContinueEffects(int32_t n) { sendCommand(n, kInputCmdContinue); }

uint32_t zqInput_ResetForceFeedback() {
    JoystickGuard guard(g.joystickLock);
    // The mask is filled by enumeration, so without it no joystick would be reset and 0 returned.
    if (!g.enumerated)
        zqInput_EnumJoysticks();
    for (int32_t n = 0; n < kInputMaxJoysticks; ++n)
        if (g.joysticks[n] && (zqInput_gForceMask & (1u << n)))
            sendCommand(n, kInputCmdReset);
    return zqInput_gForceMask;
}
