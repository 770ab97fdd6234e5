// Virtual joysticks and the haptic stand-in.
#include "joysticks.h"

#include <cstring>
#include <stdexcept>

#include "platform/platform.h"

namespace testsupport {

namespace {

// Set for the life of a FakeHaptic. The fake calls below use it without a null test, so they may
// run only in that time.
FakeHaptic *gFake = nullptr;
// Only its address is used, as a handle that is not null. It is no real SDL_Haptic and must not be
// passed to SDL itself.
char gDeviceByte;

// One process-wide copy, so InputSdl objects must not overlap. The copies use the sizes of these
// arrays, which must match the Config_ arrays.
int32_t gSavedShift[2];
int32_t gSavedAxes[2][8];
int32_t gSavedButtons[2][15];
int32_t gSavedEsc, gSavedSpring, gSavedFfDevice, gSavedExcluded;

void record(const char *name, int id, int value, const SDL_HapticEffect *effect) {
    HapticCall call{name, id, value, {}};
    // Copied, so the log keeps the effect as it was at the call even if the caller reuses its
    // struct. Calls without an effect log a zeroed one.
    if (effect)
        call.effect = *effect;
    gFake->calls.push_back(call);
}

SDL_Haptic *fakeOpen(int index) {
    record("open", index, 0, nullptr);
    ++gFake->opens;
    return FakeHaptic::device();
}
SDL_Haptic *fakeOpenFromJoystick(SDL_Joystick *) {
    record("openFromJoystick", 0, 0, nullptr);
    ++gFake->opens;
    return FakeHaptic::device();
}
void fakeClose(SDL_Haptic *) { record("close", 0, 0, nullptr); }
unsigned int fakeQuery(SDL_Haptic *) { return gFake->supported; }
int fakeNew(SDL_Haptic *, SDL_HapticEffect *effect) {
    // A failed request is logged with id -1 and uses up no number: after one failure at nextId 0,
    // the next success still gets 0.
    int id = gFake->failNew ? -1 : gFake->nextId++;
    record("new", id, 0, effect);
    return id;
}
int fakeUpdate(SDL_Haptic *, int id, SDL_HapticEffect *effect) {
    record("update", id, 0, effect);
    // Refuses the negative id that a failed fakeNew gave out.
    return id >= 0 ? 0 : -1;
}
int fakeRun(SDL_Haptic *, int id, Uint32 iterations) {
    record("run", id, static_cast<int>(iterations), nullptr);
    return 0;
}
int fakeStop(SDL_Haptic *, int id) {
    record("stop", id, 0, nullptr);
    return 0;
}
int fakeStopAll(SDL_Haptic *) {
    record("stopAll", 0, 0, nullptr);
    return 0;
}
int fakeGain(SDL_Haptic *, int gain) {
    record("gain", 0, gain, nullptr);
    return 0;
}

}  // namespace

InputSdl::InputSdl() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_EVENTS) < 0)
        throw std::runtime_error(SDL_GetError());
    std::memcpy(gSavedShift, Config_gAxisValueShift, sizeof gSavedShift);
    std::memcpy(gSavedAxes, Config_gJoystickAxes, sizeof gSavedAxes);
    std::memcpy(gSavedButtons, Config_gJoystickButtons, sizeof gSavedButtons);
    gSavedEsc = Config_gEscButton;
    gSavedSpring = Config_gUseSpringEffect;
    gSavedFfDevice = Config_gForceFeedbackDevice;
    gSavedExcluded = Platform_gExcludedJoystick;
}

InputSdl::~InputSdl() {
    std::memcpy(Config_gAxisValueShift, gSavedShift, sizeof gSavedShift);
    std::memcpy(Config_gJoystickAxes, gSavedAxes, sizeof gSavedAxes);
    std::memcpy(Config_gJoystickButtons, gSavedButtons, sizeof gSavedButtons);
    Config_gEscButton = gSavedEsc;
    Config_gUseSpringEffect = gSavedSpring;
    Config_gForceFeedbackDevice = gSavedFfDevice;
    Platform_gExcludedJoystick = gSavedExcluded;
    // Flushed while the event subsystem is still up, so events left by one test don't reach the
    // next.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_EVENTS);
}

VirtualJoystick::VirtualJoystick(const char *name, int axes, int buttons)
    : name_(name), axes_(axes), buttons_(buttons) {
    plug();
}

VirtualJoystick::~VirtualJoystick() { unplug(); }

void VirtualJoystick::plug() {
    if (joystick_)
        return;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = static_cast<Uint16>(axes_);
    desc.nbuttons = static_cast<Uint16>(buttons_);
    desc.name = name_.c_str();
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        throw std::runtime_error(SDL_GetError());
    joystick_ = SDL_JoystickOpen(index);
    if (!joystick_)
        throw std::runtime_error(SDL_GetError());
    // The instance id stays with the device, while its index can shift: when joystick 0 of two is
    // detached, the other moves from 1 to 0. index() therefore searches by id each time.
    id_ = SDL_JoystickInstanceID(joystick_);
}

void VirtualJoystick::unplug() {
    if (!joystick_)
        return;
    // index() needs id_, so the device is detached before id_ is reset.
    SDL_JoystickDetachVirtual(index());
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    id_ = -1;
}

int VirtualJoystick::index() const {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id_)
            return i;
    return -1;
}

void VirtualJoystick::axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }

void VirtualJoystick::button(int button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
}

FakeHaptic::FakeHaptic(unsigned int supportedTypes) : supported(supportedTypes) {
    gFake = this;
    // Filled by position, so the order must follow the fields of the table. gFake is set first
    // because each of these functions relies on it.
    Platform_gHapticOps = {fakeOpen, fakeOpenFromJoystick, fakeClose, fakeQuery, fakeNew, fakeUpdate, fakeRun,
                           fakeStop, fakeStopAll,          fakeGain};
}

FakeHaptic::~FakeHaptic() {
    // Puts back the SDL table itself, not whatever was installed before the constructor ran.
    Platform_gHapticOps = kInputSdlHapticOps;
    gFake = nullptr;
}

SDL_Haptic *FakeHaptic::device() { return reinterpret_cast<SDL_Haptic *>(&gDeviceByte); }

std::vector<HapticCall> FakeHaptic::named(const std::string &name) const {
    std::vector<HapticCall> out;
    for (const HapticCall &call : calls)
        if (call.name == name)
            out.push_back(call);
    return out;
}

}  // namespace testsupport
