// Virtual SDL joysticks and a recording stand-in for SDL's haptic calls,
// for the input tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

namespace testsupport {

// Initialises SDL's joystick, haptic and event subsystems for the life of
// the object and restores the configuration rows the input objects read.
class InputSdl {
public:
    InputSdl();
    ~InputSdl();
    InputSdl(const InputSdl &) = delete;
    InputSdl &operator=(const InputSdl &) = delete;
};

// A named virtual joystick attached for the life of the object (or until
// unplug); set() values are seen after the next SDL joystick update.
class VirtualJoystick {
public:
    VirtualJoystick(const char *name, int axes, int buttons);
    ~VirtualJoystick();
    VirtualJoystick(const VirtualJoystick &) = delete;
    VirtualJoystick &operator=(const VirtualJoystick &) = delete;

    int index() const;  // current SDL device index, -1 when unplugged
    void axis(int axis, int16_t value);
    void button(int button, bool down);
    void unplug();
    void plug();

private:
    std::string name_;
    int axes_, buttons_;
    SDL_JoystickID id_ = -1;
    SDL_Joystick *joystick_ = nullptr;
};

// Every haptic call the input objects make, with the descriptions given.
struct HapticCall {
    std::string name;
    int id;
    int value;  // iterations or gain
    SDL_HapticEffect effect;
};

// Puts a recording stand-in in place of SDL's haptic calls for the life of
// the object. The stand-in opens a device for every request, supports the
// types in `supported`, numbers new effects from 0 and fails new effects
// while failNew is set.
class FakeHaptic {
public:
    explicit FakeHaptic(unsigned int supported = SDL_HAPTIC_CONSTANT | SDL_HAPTIC_SINE | SDL_HAPTIC_SPRING);
    ~FakeHaptic();
    FakeHaptic(const FakeHaptic &) = delete;
    FakeHaptic &operator=(const FakeHaptic &) = delete;

    static SDL_Haptic *device();  // the one handle it hands out
    std::vector<HapticCall> calls;
    unsigned int supported;
    bool failNew = false;
    int opens = 0;
    int nextId = 0;

    std::vector<HapticCall> named(const std::string &name) const;
};

}  // namespace testsupport
