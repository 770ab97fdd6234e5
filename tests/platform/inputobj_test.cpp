// Input objects on virtual SDL joysticks, the mouse device through its
// pointer seam and force-feedback effects through the haptic stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "core/core.h"
#include "platform/inputobj_internal.h"
#include "platform/platform.h"
#include "platform/startup_internal.h"
#include "tools/testsupport/joysticks.h"

using testsupport::FakeHaptic;
using testsupport::InputSdl;
using testsupport::VirtualJoystick;

namespace {

class InputObjects : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(inputCreateRoot(nullptr, 0x500, &root, nullptr), 0); }
    void TearDown() override {
        for (InputDevice *dev : devices)
            dev->table->Release(dev);
        root->table->Release(root);
    }

    InputDevice *open(const InputGuid &id) {
        InputDevice *dev = nullptr;
        EXPECT_EQ(root->table->CreateDevice(root, &id, &dev, nullptr), 0);
        if (dev)
            devices.push_back(dev);
        return dev;
    }
    InputDevice *openJoystick(int index) { return open({{kInputGuidJoystick, static_cast<uint32_t>(index), 0, 0}}); }

    static JoystickState read(InputDevice *dev) {
        dev->table->Poll(dev);
        JoystickState state{};
        EXPECT_EQ(dev->table->GetState(dev, sizeof state, &state), 0);
        return state;
    }

    // Kept by the fixture so that devices holding its handle are released
    // while it still stands in for SDL.
    FakeHaptic &fakeHaptic(unsigned int supported = SDL_HAPTIC_CONSTANT | SDL_HAPTIC_SINE | SDL_HAPTIC_SPRING) {
        return fake.emplace(supported);
    }

    InputSdl sdl;
    std::optional<FakeHaptic> fake;
    InputRoot *root = nullptr;
    std::vector<InputDevice *> devices;
};

std::vector<InputGuid> enumerate(InputRoot *root, uint32_t type, int32_t answer = 1) {
    struct Ctx {
        std::vector<InputGuid> ids;
        int32_t answer;
    } ctx{{}, answer};
    root->table->EnumDevices(
        root, type,
        [](const InputDeviceInstance *instance, void *ref) {
            auto *c = static_cast<Ctx *>(ref);
            EXPECT_EQ(instance->size, 580u);
            c->ids.push_back(instance->instance);
            return c->answer;
        },
        &ctx, 0);
    return ctx.ids;
}

TEST_F(InputObjects, EnumerationHidesTheTouchpadAndStopsWhenAsked) {
    VirtualJoystick pad("SynPS/2 Synaptics TouchPad", 2, 2);
    VirtualJoystick wheel("Wheel", 4, 12);
    VirtualJoystick stick("Stick", 2, 4);
    Platform_gExcludedJoystick = -1;
    findExcludedJoystick();
    ASSERT_EQ(Platform_gExcludedJoystick, 0);

    std::vector<InputGuid> ids = enumerate(root, kInputDevTypeJoystick);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].words[0], kInputGuidJoystick);
    EXPECT_EQ(ids[0].words[1], 1u);
    EXPECT_EQ(ids[1].words[1], 2u);
    EXPECT_EQ(numJoysticks(), 2);

    EXPECT_EQ(enumerate(root, kInputDevTypeJoystick, 0).size(), 1u);
    EXPECT_TRUE(enumerate(root, 2).empty());
}

TEST_F(InputObjects, DevicesOpenOnlyForAJoystickThatExistsOrTheMouse) {
    VirtualJoystick stick("Stick", 2, 4);
    InputDevice *dev = nullptr;
    InputGuid unknown{{0x12345678, 0, 0, 0}}, missing{{kInputGuidJoystick, 5, 0, 0}};
    EXPECT_EQ(root->table->CreateDevice(root, &unknown, &dev, nullptr), -1);
    EXPECT_EQ(root->table->CreateDevice(root, &missing, &dev, nullptr), -1);
    EXPECT_NE(open({{kInputGuidSysMouse, 0, 0, 0}}), nullptr);
    EXPECT_NE(openJoystick(0), nullptr);
}

TEST_F(InputObjects, AxesFollowTheConfiguredRemapAndHalfAxes) {
    struct Case {
        int32_t row[8];
        int16_t sdl[4];
        int32_t x, y, z, rz;
    } cases[] = {
        {{0, 1, 2, 3, 0, 0, 1, -1}, {0, 0, -32768, -32768}, 0x8000, 0x8000, 0x8000, 0xFFFF},
        {{0, 1, 2, 3, 0, 0, 1, -1}, {-32768, 32767, 32767, 32767}, 0, 0xFFFF, 0xFFFF, 0x8000},
        {{1, 0, 3, 2, 0, 0, 0, 0}, {100, -100, 0, 500}, 0x8000 - 100, 0x8000 + 100, 0x8000 + 500, 0x8000},
    };
    VirtualJoystick stick("Stick", 4, 4);
    InputDevice *dev = openJoystick(0);
    for (const Case &c : cases) {
        std::memcpy(Config_gJoystickAxes[0], c.row, sizeof c.row);
        for (int a = 0; a < 4; ++a)
            stick.axis(a, c.sdl[a]);
        JoystickState s = read(dev);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.z, c.z);
        EXPECT_EQ(s.rz, c.rz);
        EXPECT_EQ(s.rx, 0x7FFF);
        EXPECT_EQ(s.ry, 0x7FFF);
    }
}

TEST_F(InputObjects, AStickWithTwoAxesLeavesZAndRzNeutral) {
    VirtualJoystick stick("Stick", 2, 4);
    InputDevice *dev = openJoystick(0);
    stick.axis(0, 1000);
    stick.axis(1, -1000);
    JoystickState s = read(dev);
    EXPECT_EQ(s.x, 0x8000 + 1000);
    EXPECT_EQ(s.y, 0x8000 - 1000);
    EXPECT_EQ(s.z, 0x7FFF);
    EXPECT_EQ(s.rz, 0x7FFF);
}

TEST_F(InputObjects, TheXShiftPushesAwayFromTheCentreWithinRange) {
    struct Case {
        int32_t raw, shifted;
    } cases[] = {{0x7000, 0x6000}, {0x8000, 0x8000}, {0xF800, 0xFFFF}, {0x0800, 0}, {0x7FFF, 0x6FFF}, {0x8001, 0x9001}};
    VirtualJoystick stick("Stick", 2, 4);
    InputDevice *dev = openJoystick(0);
    Config_gAxisValueShift[0] = 0x1000;
    for (const Case &c : cases) {
        stick.axis(0, static_cast<int16_t>(c.raw - 0x8000));
        EXPECT_EQ(read(dev).x, c.shifted) << std::hex << c.raw;
    }
}

TEST_F(InputObjects, ButtonsComeThroughTheConfiguredRowAndStopAtFifteen) {
    VirtualJoystick stick("Stick", 2, 20);
    InputDevice *dev = openJoystick(0);
    Config_gJoystickButtons[0][0] = 3;
    Config_gJoystickButtons[0][14] = 17;
    Config_gJoystickButtons[0][3] = 4;
    Config_gJoystickButtons[0][5] = 99;  // no such SDL button
    stick.button(3, true);
    stick.button(17, true);
    stick.button(15, true);
    JoystickState s = read(dev);
    EXPECT_EQ(s.buttons[0], 0x80);
    EXPECT_EQ(s.buttons[14], 0x80);
    EXPECT_EQ(s.buttons[3], 0);
    EXPECT_EQ(s.buttons[5], 0);
    for (int b = 15; b < 32; ++b)
        EXPECT_EQ(s.buttons[b], 0) << b;
}

int countKeyEvents(Uint32 type) {
    SDL_PumpEvents();
    SDL_Event events[16];
    int n = SDL_PeepEvents(events, 16, SDL_GETEVENT, type, type);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(events[i].key.keysym.scancode, 41);
        EXPECT_EQ(events[i].key.keysym.sym, 27);
    }
    return n;
}

TEST_F(InputObjects, TheEscapeButtonGivesOneKeyDownAndUpAndNoGameButton) {
    VirtualJoystick stick("Stick", 2, 12);
    InputDevice *dev = openJoystick(0);
    Config_gEscButton = 9;
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
    stick.button(9, true);
    EXPECT_EQ(read(dev).buttons[9], 0);
    EXPECT_EQ(read(dev).buttons[9], 0);
    EXPECT_EQ(countKeyEvents(SDL_KEYDOWN), 1);
    EXPECT_EQ(countKeyEvents(SDL_KEYUP), 0);
    stick.button(9, false);
    read(dev);
    read(dev);
    EXPECT_EQ(countKeyEvents(SDL_KEYUP), 1);
    EXPECT_EQ(countKeyEvents(SDL_KEYDOWN), 0);
}

TEST_F(InputObjects, AnEscapeButtonBeyondTheButtonsIsAnOrdinaryRow) {
    VirtualJoystick stick("Stick", 2, 8);
    InputDevice *dev = openJoystick(0);
    Config_gEscButton = 9;
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
    stick.button(7, true);
    EXPECT_EQ(read(dev).buttons[7], 0x80);
    EXPECT_EQ(countKeyEvents(SDL_KEYDOWN), 0);
}

TEST_F(InputObjects, AnUnpluggedJoystickReadsNeutralAndComesBackWithItsEffects) {
    FakeHaptic &haptic = fakeHaptic();
    VirtualJoystick stick("Stick", 2, 4);
    InputDevice *dev = openJoystick(0);
    InputEffectParams params{};
    InputPeriodic periodic{5000, 0, 0, 29412};
    params.typeSpecific = &periodic;
    params.duration = kInputInfinite;
    InputEffect *effect = nullptr;
    InputGuid square{{kInputGuidSquare, 0, 0, 0}};
    ASSERT_EQ(dev->table->CreateEffect(dev, &square, &params, &effect, nullptr), 0);
    stick.axis(0, 2000);
    stick.button(1, true);
    ASSERT_EQ(read(dev).x, 0x8000 + 2000);

    stick.unplug();
    JoystickState gone = read(dev);
    EXPECT_EQ(gone.x, 0x7FFF);
    EXPECT_EQ(gone.buttons[1], 0);
    EXPECT_EQ(haptic.named("close").size(), 1u);

    haptic.calls.clear();
    stick.plug();
    stick.axis(0, -3000);
    EXPECT_EQ(read(dev).x, 0x8000 - 3000);
    std::vector<testsupport::HapticCall> made = haptic.named("new");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].effect.type, SDL_HAPTIC_SINE);
    EXPECT_EQ(made[0].effect.periodic.magnitude, 16383);
    effect->table->Start(effect, 2, 0);
    EXPECT_EQ(haptic.named("run").back().id, made[0].id);
}

TEST_F(InputObjects, ARePluggedJoystickMakesNoSpringTheSettingRefused) {
    FakeHaptic &haptic = fakeHaptic();
    VirtualJoystick stick("Stick", 2, 4);
    InputDevice *dev = openJoystick(0);
    Config_gUseSpringEffect = 0;
    InputEffectParams params{};
    InputEffect *spring = nullptr, *square = nullptr;
    InputGuid springId{{kInputGuidSpring, 0, 0, 0}}, squareId{{kInputGuidSquare, 0, 0, 0}};
    ASSERT_EQ(dev->table->CreateEffect(dev, &springId, &params, &spring, nullptr), 0);
    ASSERT_EQ(dev->table->CreateEffect(dev, &squareId, &params, &square, nullptr), 0);
    stick.unplug();
    read(dev);
    haptic.calls.clear();
    stick.plug();
    read(dev);
    std::vector<testsupport::HapticCall> made = haptic.named("new");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].effect.type, SDL_HAPTIC_SINE);
    spring->table->Start(spring, 1, 0);
    spring->table->Stop(spring);
    EXPECT_EQ(haptic.named("stop").back().id, -1);
}

TEST_F(InputObjects, StateIsWrittenOnlyForAJoystickWithTheFullRecord) {
    VirtualJoystick stick("Stick", 2, 4);
    InputDevice *joystick = openJoystick(0);
    InputDevice *mouse = open({{kInputGuidSysMouse, 0, 0, 0}});
    uint8_t buffer[96];
    std::memset(buffer, 0xAB, sizeof buffer);
    EXPECT_EQ(joystick->table->GetState(joystick, 40, buffer), 0);
    EXPECT_EQ(joystick->table->GetState(joystick, 80, nullptr), 0);
    EXPECT_EQ(mouse->table->GetState(mouse, 80, buffer), 0);
    for (uint8_t b : buffer)
        ASSERT_EQ(b, 0xAB);
}

TEST_F(InputObjects, CapabilitiesPropertiesAndCommands) {
    VirtualJoystick stick("Stick", 2, 4);
    InputDeviceCaps caps;
    {
        InputDevice *plain = openJoystick(0);  // SDL has no haptic for it
        std::memset(&caps, 0xFF, sizeof caps);
        plain->table->GetCapabilities(plain, &caps);
        EXPECT_EQ(caps.flags, 0u);
        EXPECT_EQ(caps.axes, 4u);
        EXPECT_EQ(caps.buttons, 15u);
        EXPECT_EQ(caps.size, 0u);
    }
    FakeHaptic &haptic = fakeHaptic();
    InputDevice *dev = openJoystick(0);
    dev->table->GetCapabilities(dev, &caps);
    EXPECT_EQ(caps.flags, kInputCapsForceFeedback);

    InputPropertyDword gain{20, 16, 0, 0, 7500};
    dev->table->SetProperty(dev, kInputPropFfGain, &gain);
    dev->table->SetProperty(dev, kInputPropBufferSize, &gain);
    ASSERT_EQ(haptic.named("gain").size(), 1u);
    EXPECT_EQ(haptic.named("gain")[0].value, 75);

    for (uint32_t command : {0u, 1u, 2u, 4u, 8u, 0x10u, 0x20u})
        dev->table->SendEffectCommand(dev, command);
    EXPECT_EQ(haptic.named("stopAll").size(), 3u);

    InputDevice *mouse = open({{kInputGuidSysMouse, 0, 0, 0}});
    std::memset(&caps, 0x5A, sizeof caps);
    mouse->table->GetCapabilities(mouse, &caps);
    EXPECT_EQ(caps.flags, 0x5A5A5A5Au);
}

TEST_F(InputObjects, TheForceFeedbackDeviceSettingPicksTheHapticIndex) {
    FakeHaptic &haptic = fakeHaptic();
    VirtualJoystick stick("Stick", 2, 4);
    Config_gForceFeedbackDevice = 2;
    openJoystick(0);
    ASSERT_EQ(haptic.calls.size(), 1u);
    EXPECT_EQ(haptic.calls[0].name, "open");
    EXPECT_EQ(haptic.calls[0].id, 2);
    Config_gForceFeedbackDevice = -1;
    haptic.calls.clear();
    openJoystick(0);
    ASSERT_EQ(haptic.calls.size(), 1u);
    EXPECT_EQ(haptic.calls[0].name, "openFromJoystick");
}

TEST_F(InputObjects, QueryInterfaceKeepsTheDeviceUntilTheLastRelease) {
    VirtualJoystick stick("Stick", 2, 4);
    InputDevice *dev = openJoystick(0);
    InputDevice *again = nullptr;
    dev->table->QueryInterface(dev, nullptr, &again);
    EXPECT_EQ(again, dev);
    EXPECT_EQ(dev->table->Release(dev), 0);
    stick.axis(0, 10);
    EXPECT_EQ(read(dev).x, 0x8000 + 10);  // still alive; the fixture releases the last reference
}

// --- effects ---------------------------------------------------------------

class Effects : public InputObjects {
protected:
    void SetUp() override {
        InputObjects::SetUp();
        fakeHaptic(SDL_HAPTIC_SINE);
        dev = openJoystick(0);
    }
    InputEffect *create(uint32_t kind, const InputEffectParams &params) {
        InputGuid id{{kind, 0, 0, 0}};
        InputEffect *effect = nullptr;
        EXPECT_EQ(dev->table->CreateEffect(dev, &id, &params, &effect, nullptr), 0);
        return effect;
    }
    FakeHaptic &haptic() { return *fake; }
    VirtualJoystick stick{"Wheel", 4, 12};
    InputDevice *dev = nullptr;
};

TEST_F(Effects, KindsBecomeTheSdlTypesTheDeviceSupports) {
    struct Case {
        unsigned int supported;
        uint32_t kind;
        uint16_t sdlType;
    } cases[] = {
        {SDL_HAPTIC_SINE, kInputGuidSquare, SDL_HAPTIC_SINE},
        {SDL_HAPTIC_CONSTANT, kInputGuidConstantForce, SDL_HAPTIC_CONSTANT},
        {SDL_HAPTIC_SINE, kInputGuidConstantForce, SDL_HAPTIC_SINE},
        {SDL_HAPTIC_SPRING, kInputGuidSpring, SDL_HAPTIC_SPRING},
        {SDL_HAPTIC_CONSTANT, kInputGuidSpring, SDL_HAPTIC_CONSTANT},
        {SDL_HAPTIC_CONSTANT, 0x11111111, 0},
    };
    Config_gUseSpringEffect = 1;
    InputEffectParams params{};
    for (const Case &c : cases) {
        haptic().supported = c.supported;
        haptic().calls.clear();
        create(c.kind, params);
        ASSERT_EQ(haptic().named("new").size(), 1u);
        EXPECT_EQ(haptic().named("new")[0].effect.type, c.sdlType) << std::hex << c.kind;
    }
}

TEST_F(Effects, ASpringIsMadeOnlyWhenTheSettingAsks) {
    Config_gUseSpringEffect = 0;
    InputEffect *spring = create(kInputGuidSpring, {});
    ASSERT_NE(spring, nullptr);
    EXPECT_TRUE(haptic().named("new").empty());
    spring->table->Start(spring, 1, 0);
    spring->table->Stop(spring);
    EXPECT_TRUE(haptic().named("run").empty());
    ASSERT_EQ(haptic().named("stop").size(), 1u);
    EXPECT_EQ(haptic().named("stop")[0].id, -1);
}

TEST_F(Effects, StartStopUpdateAndAFailedCreation) {
    InputEffectParams params{};
    InputEffect *square = create(kInputGuidSquare, params);
    InputEffect *constant = create(kInputGuidConstantForce, params);
    square->table->Start(square, 3, 0);
    constant->table->Start(constant, 3, 0);  // only square effects start here
    ASSERT_EQ(haptic().named("run").size(), 1u);
    EXPECT_EQ(haptic().named("run")[0].value, 3);

    haptic().calls.clear();
    square->table->SetParameters(square, &params, 0);
    constant->table->SetParameters(constant, &params, 0);
    EXPECT_EQ(haptic().named("update").size(), 2u);
    ASSERT_EQ(haptic().named("run").size(), 1u);  // the constant force runs once on a change
    EXPECT_EQ(haptic().named("run")[0].id, 1);
    EXPECT_EQ(haptic().named("run")[0].value, 1);

    haptic().calls.clear();
    square->table->Stop(square);
    square->table->Unload(square);
    EXPECT_EQ(square->table->Download(square), 0);
    EXPECT_EQ(haptic().named("stop").size(), 2u);

    haptic().failNew = true;
    haptic().calls.clear();
    InputEffect *failed = create(kInputGuidSquare, params);
    ASSERT_NE(failed, nullptr);
    failed->table->SetParameters(failed, &params, 0);  // no haptic kept: nothing is sent
    EXPECT_TRUE(haptic().named("update").empty());
}

TEST(EffectConversion, PeriodicLevelsTimesAndEnvelope) {
    InputPeriodic periodic{10000, -5000, 9000, 29412};
    InputEnvelope envelope{20, 10000, 0xFFFFFFFF, 5000, 250000};
    InputEffectParams params{};
    params.duration = 200000;
    params.typeSpecific = &periodic;
    params.envelope = &envelope;
    SDL_HapticEffect e;
    inputConvertEffect(kInputEffectSquare, SDL_HAPTIC_SINE, params, 0, e);
    EXPECT_EQ(e.type, SDL_HAPTIC_SINE);
    EXPECT_EQ(e.periodic.magnitude, 32767);
    EXPECT_EQ(e.periodic.offset, -16383);
    EXPECT_EQ(e.periodic.phase, 9000);
    EXPECT_EQ(e.periodic.period, 29);
    EXPECT_EQ(e.periodic.length, 200u);
    EXPECT_EQ(e.periodic.attack_length, 0xFFFF);
    EXPECT_EQ(e.periodic.attack_level, 32767);
    EXPECT_EQ(e.periodic.fade_length, 250);
    EXPECT_EQ(e.periodic.fade_level, 16383);
    params.duration = kInputInfinite;
    inputConvertEffect(kInputEffectSquare, SDL_HAPTIC_SINE, params, 0, e);
    EXPECT_EQ(e.periodic.length, SDL_HAPTIC_INFINITY);
}

TEST(EffectConversion, ConstantForceKeepsItsSignAndDirections) {
    InputConstantForce force{-10000};
    int32_t directions[2] = {27000, 500};
    InputEffectParams params{};
    params.duration = 580000;
    params.axisCount = 2;
    params.directions = directions;
    params.typeSpecific = &force;
    SDL_HapticEffect e;
    inputConvertEffect(kInputEffectConstant, SDL_HAPTIC_CONSTANT, params, 0, e);
    EXPECT_EQ(e.constant.level, -32767);
    EXPECT_EQ(e.constant.length, 580u);
    EXPECT_EQ(e.constant.direction.type, SDL_HAPTIC_POLAR);
    EXPECT_EQ(e.constant.direction.dir[0], 27000);
    EXPECT_EQ(e.constant.direction.dir[1], 500);
    force.magnitude = 5000;
    inputConvertEffect(kInputEffectConstant, SDL_HAPTIC_SINE, params, 0, e);
    EXPECT_EQ(e.periodic.magnitude, 16383);
    EXPECT_EQ(e.periodic.length, 580u);
}

TEST(EffectConversion, SpringAxesAndTheEmulatedSpring) {
    InputCondition axes[2] = {{-2000, 10000, 5000, 10000, 2000, 100}, {0, 1, 2, 3, 4, 5}};
    InputEffectParams params{};
    params.axisCount = 1;
    params.duration = kInputInfinite;
    params.typeSpecific = axes;
    SDL_HapticEffect e;
    inputConvertEffect(kInputEffectSpring, SDL_HAPTIC_SPRING, params, 0, e);
    EXPECT_EQ(e.condition.center[0], -6553);
    EXPECT_EQ(e.condition.right_coeff[0], 32767);
    EXPECT_EQ(e.condition.left_coeff[0], 16383);
    EXPECT_EQ(e.condition.right_sat[0], 32767);
    EXPECT_EQ(e.condition.left_sat[0], 6553);
    EXPECT_EQ(e.condition.deadband[0], 327);
    EXPECT_EQ(e.condition.right_coeff[1], 0);  // one axis named
    EXPECT_EQ(e.condition.length, SDL_HAPTIC_INFINITY);

    struct Case {
        uint32_t lastX;
        int32_t offset;
        int32_t dir;
        int16_t level;
    } cases[] = {{0xFFFF, 0, 1, 32765}, {0, 0, -1, 16382}, {0x8000, 0, 0, 0}, {0xFFFF, 10000, 0, 0}};
    axes[0] = {0, 10000, 5000, 10000, 10000, 0};
    for (const Case &c : cases) {
        axes[0].offset = c.offset;
        inputConvertEffect(kInputEffectSpring, SDL_HAPTIC_CONSTANT, params, c.lastX, e);
        EXPECT_EQ(e.constant.direction.type, SDL_HAPTIC_CARTESIAN);
        EXPECT_EQ(e.constant.direction.dir[0], c.dir) << c.lastX;
        EXPECT_EQ(e.constant.level, c.level) << c.lastX;
    }
    params.axisCount = 0;
    inputConvertEffect(kInputEffectSpring, SDL_HAPTIC_CONSTANT, params, 0xFFFF, e);
    EXPECT_EQ(e.constant.level, 0);
}

// --- mouse -----------------------------------------------------------------

struct FakePointer {
    int dx = 0, dy = 0, x = 0, y = 0;
    bool left = false;
    std::vector<std::pair<int, int>> warps;
};
FakePointer gPointer;

class MouseDevice : public InputObjects {
protected:
    void SetUp() override {
        InputObjects::SetUp();
        gPointer = {};
        Platform_gMouseOps = {[](int *x, int *y) -> Uint32 {
                                  *x = gPointer.dx;
                                  *y = gPointer.dy;
                                  return gPointer.left ? SDL_BUTTON_LMASK : 0;
                              },
                              [](int *x, int *y) -> Uint32 {
                                  *x = gPointer.x;
                                  *y = gPointer.y;
                                  return 0;
                              },
                              [](SDL_Window *, int x, int y) { gPointer.warps.emplace_back(x, y); }};
        savedW = Config_gWindowWidth;
        savedH = Config_gWindowHeight;
        savedKeep = Config_gKeepAspectRatio;
        zqInput_gMouseX = zqInput_gMouseY = 0;
        mouse = open({{kInputGuidSysMouse, 0, 0, 0}});
    }
    void TearDown() override {
        Platform_gMouseOps = kInputSdlMouseOps;
        Config_gWindowWidth = savedW;
        Config_gWindowHeight = savedH;
        Config_gKeepAspectRatio = savedKeep;
        Platform_gPixelScale = 1.0;
        InputObjects::TearDown();
    }
    std::vector<InputBufferedEvent> data(uint32_t count = 4) {
        std::vector<InputBufferedEvent> events(count);
        mouse->table->GetData(mouse, sizeof(InputBufferedEvent), events.data(), &count, 0);
        return events;
    }
    int32_t savedW, savedH, savedKeep;
    InputDevice *mouse = nullptr;
};

TEST_F(MouseDevice, ACountBelowThreeWritesNothing) {
    InputBufferedEvent events[2];
    std::memset(events, 0xCD, sizeof events);
    uint32_t count = 2;
    gPointer.dx = 5;
    gPointer.x = 10;
    mouse->table->GetData(mouse, 16, events, &count, 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(events[1].data, 0xCDCDCDCDu);
}

TEST_F(MouseDevice, MotionIsReportedAgainstTheGameCursorWithAPressEdge) {
    Config_gWindowWidth = 640;
    Config_gWindowHeight = 480;
    gPointer = {3, 4, 100, 50, true, {}};
    std::vector<InputBufferedEvent> e = data(5);
    EXPECT_EQ(e[0].offset, kInputOfsX);
    EXPECT_EQ(e[1].offset, kInputOfsY);
    EXPECT_EQ(e[2].offset, kInputOfsButton0);
    EXPECT_EQ(e[3].offset, kInputOfsZ);
    EXPECT_EQ(e[4].offset, kInputOfsZ);
    EXPECT_EQ(e[0].data, 100u);
    EXPECT_EQ(e[1].data, 50u);
    EXPECT_EQ(e[2].data, 0xFFFFFFFFu);

    zqInput_gMouseX = 100;
    zqInput_gMouseY = 50;
    gPointer.x = 90;
    gPointer.y = 55;
    e = data();
    EXPECT_EQ(static_cast<int32_t>(e[0].data), -10);
    EXPECT_EQ(static_cast<int32_t>(e[1].data), 5);
    EXPECT_EQ(e[2].data, 0u);  // still held: no new press
    EXPECT_TRUE(gPointer.warps.empty());
}

TEST_F(MouseDevice, AGameSetCursorMovesThePointerAndReportsNothing) {
    Config_gWindowWidth = 1280;
    Config_gWindowHeight = 960;
    Config_gKeepAspectRatio = 1;
    gPointer.dx = 7;
    gPointer.left = true;
    zqInput_gMouseX = 320;
    zqInput_gMouseY = 479;
    std::vector<InputBufferedEvent> e = data();
    ASSERT_EQ(gPointer.warps.size(), 1u);
    EXPECT_EQ(gPointer.warps[0], std::make_pair(641, 959));  // 320 of 0..639 across 0..1279
    EXPECT_EQ(e[0].data, 0u);
    EXPECT_EQ(e[2].data, 0u);
    data();  // the game cursor now matches: normal reads again
    EXPECT_EQ(gPointer.warps.size(), 1u);
}

TEST(MouseMapping, ThePictureEdgesMapToTheEdgesOfTheGameScreen) {
    int32_t savedW = Config_gWindowWidth, savedH = Config_gWindowHeight, savedKeep = Config_gKeepAspectRatio;
    struct Case {
        int32_t w, h, keep;
        double scale;
        int wx, wy;
        int32_t gx, gy;
    } cases[] = {
        {640, 480, 1, 1.0, 0, 0, 0, 0},
        {640, 480, 1, 1.0, 639, 479, 639, 479},
        {640, 480, 1, 1.0, 320, 240, 320, 240},
        {1280, 720, 1, 1.0, 160, 0, 0, 0},  // left edge of the picture past the bar
        {1280, 720, 1, 1.0, 1119, 719, 639, 479},  // right edge
        {1280, 720, 1, 1.0, 40, 300, 0, 200},  // inside the left bar
        {1280, 720, 1, 1.0, 1250, 300, 639, 200},  // inside the right bar
        {1280, 720, 0, 1.0, 1279, 719, 639, 479},  // stretched
        {2560, 1440, 1, 2.0, 640, 360, 320, 240},  // drawable twice the window units
    };
    for (const Case &c : cases) {
        Config_gWindowWidth = c.w;
        Config_gWindowHeight = c.h;
        Config_gKeepAspectRatio = c.keep;
        Platform_gPixelScale = c.scale;
        int32_t gx = -1, gy = -1;
        inputWindowToGame(c.wx, c.wy, &gx, &gy);
        EXPECT_EQ(gx, c.gx) << c.w << "x" << c.h << " at " << c.wx;
        EXPECT_EQ(gy, c.gy) << c.w << "x" << c.h << " at " << c.wy;
        int back_x = 0, back_y = 0;
        inputGameToWindow(gx, gy, &back_x, &back_y);
        inputWindowToGame(back_x, back_y, &gx, &gy);
        EXPECT_EQ(gx, c.gx);
        EXPECT_EQ(gy, c.gy);
    }
    Config_gWindowWidth = savedW;
    Config_gWindowHeight = savedH;
    Config_gKeepAspectRatio = savedKeep;
    Platform_gPixelScale = 1.0;
}

}  // namespace
