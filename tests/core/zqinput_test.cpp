// The input module on virtual joysticks, the mouse through the pointer seam
// and the force-feedback slots through the haptic stand-in.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/winthread.h"
#include "platform/platform.h"
#include "tools/testsupport/joysticks.h"

using testsupport::FakeHaptic;
using testsupport::InputSdl;
using testsupport::VirtualJoystick;

namespace {

// Only the address is used: it makes a non-null window handle without opening a window.
char gWindow;
WindowHandle fakeWindow() { return reinterpret_cast<WindowHandle>(&gWindow); }
WindowHandle noWindow() { return nullptr; }

class ZqInput : public ::testing::Test {
protected:
    void SetUp() override {
        zqInput_gWindowQuery = fakeWindow;
        Platform_gExcludedJoystick = -1;
    }
    void TearDown() override {
        zqInput_Shutdown();
        zqInput_gWindowQuery = getwindowhandle;
    }
    void plug(int count, const char *name = "Stick", int axes = 4, int buttons = 12) {
        for (int i = 0; i < count; ++i)
            sticks.push_back(std::make_unique<VirtualJoystick>(name, axes, buttons));
    }
    InputSdl sdl;
    std::optional<FakeHaptic> haptic;
    std::vector<std::unique_ptr<VirtualJoystick>> sticks;
};

TEST_F(ZqInput, EnumerationTakesEveryJoystickOnceAndProbesIt) {
    haptic.emplace();
    plug(2);
    ASSERT_EQ(zqInput_EnumJoysticks(), 2);
    plug(1);
    EXPECT_EQ(zqInput_EnumJoysticks(), 2);  // once per run
    uint32_t buttons = 0, axes = 0;
    const JoystickInfo *info = zqInput_GetJoystickInfo(1, &buttons, &axes);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(buttons, 0x7FFFu);  // 15 buttons
    EXPECT_EQ(axes, 0xFu);  // X, Y, Z, Rz
    EXPECT_EQ(info->kind, kJoystickKindStick);
    // One bit per force-feedback joystick: 0 and 1 give binary 11. The joystick plugged in after
    // the first enumeration has no bit and no info.
    EXPECT_EQ(zqInput_gForceMask, 3u);
    // A failed lookup also clears its outputs: buttons still held 0x7FFF from the call before.
    EXPECT_EQ(zqInput_GetJoystickInfo(2, &buttons, &axes), nullptr);
    EXPECT_EQ(buttons, 0u);
    // All joysticks: probed from 15 down, the answer is joystick 0's.
    EXPECT_EQ(zqInput_GetJoystickInfo(kInputAllJoysticks, &buttons, &axes),
              zqInput_GetJoystickInfo(0, nullptr, nullptr));
    EXPECT_EQ(buttons, 0x7FFFu);
    EXPECT_EQ(zqInput_ResetForceFeedback(), 3u);
    EXPECT_EQ(haptic->named("stopAll").size(), 2u);
}

// Ids 0 to 15 are all there are, so the count stays at 16 and acquiring all joysticks reaches the
// same 16.
TEST_F(ZqInput, ASeventeenthJoystickIsNotTaken) {
    plug(17, "Pad", 2, 4);
    EXPECT_EQ(zqInput_EnumJoysticks(), 16);
    EXPECT_EQ(zqInput_Acquire(kInputAllJoysticks), 16);
}

TEST_F(ZqInput, WithoutTheGameWindowEnumerationStopsAtTheFirstJoystick) {
    plug(2);
    zqInput_gWindowQuery = noWindow;
    EXPECT_EQ(zqInput_EnumJoysticks(), 0);
    EXPECT_EQ(zqInput_SetCooperativeLevel(kInputAllJoysticks, 9), 0);
    // Starts at a non-zero value to show that a failed read overwrites the mask with 0 and does
    // not leave stale buttons behind.
    uint32_t buttons = 7;
    EXPECT_EQ(zqInput_ReadJoystick(0, &buttons, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(buttons, 0u);
}

TEST_F(ZqInput, AcquireCountsTheDevicesOfAnId) {
    plug(3);
    ASSERT_EQ(zqInput_EnumJoysticks(), 3);
    ASSERT_EQ(zqInput_InitMouse(), 1);
    EXPECT_EQ(zqInput_Acquire(2), 1);
    EXPECT_EQ(zqInput_Acquire(5), 0);
    EXPECT_EQ(zqInput_Acquire(kInputAllJoysticks), 3);
    EXPECT_EQ(zqInput_Acquire(kInputMouse), 1);
    EXPECT_EQ(zqInput_Acquire(kInputSecondDevice), 0);
    // Three joysticks and the mouse make four. An id without a device, like 5 above, counts 0 and
    // is no error.
    EXPECT_EQ(zqInput_Acquire(kInputEverything), 4);
}

TEST(ZqInputResult, AcceptsSuccessRefusesTwoCodesAndStopsOnOthers) {
    struct Case {
        uint32_t code;
        int32_t result;
    } cases[] = {{0, 1}, {1, 1}, {kInputErrInvalidArg, 0}, {kInputErrAccessDenied, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(zqInput_CheckResult(c.code, 0), c.result) << std::hex << c.code;
    // CheckResult ends the process on any other code, so it runs in a child process here. The exit
    // code and the text on stderr, with the device id 3 in it, are checked from outside.
    EXPECT_EXIT(zqInput_CheckResult(0x80004005, 3), ::testing::ExitedWithCode(1), "Unknown Error acquiring device 3\n");
}

TEST_F(ZqInput, AJoystickReadGivesTheButtonMaskAndAxes) {
    plug(1);
    ASSERT_EQ(zqInput_EnumJoysticks(), 1);
    // Axis values are shifted from SDL's signed range to 0 through 0xFFFF: -32768 becomes 0, a
    // centred 0 becomes 0x8000 and 32767 becomes 0xFFFF. SDL's axis 3 is read back as rz.
    sticks[0]->axis(0, -32768);
    sticks[0]->axis(3, 32767);
    sticks[0]->button(0, true);
    sticks[0]->button(11, true);
    uint32_t buttons = 0, pov = 9;
    int32_t x = 0, y = 0, z = 0, rz = 0;
    ASSERT_EQ(zqInput_ReadJoystick(0, &buttons, &x, &y, &z, &rz, nullptr, nullptr, &pov), 1);
    EXPECT_EQ(buttons, 1u | 1u << 11);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0x8000);
    EXPECT_EQ(rz, 0xFFFF);
    EXPECT_EQ(pov, 0u);
    // Each output is optional: with all of them null the read still succeeds.
    EXPECT_EQ(zqInput_ReadJoystick(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
}

// --- mouse -----------------------------------------------------------------

struct Pointer {
    int dx, dy, x, y;
    bool left;
};
Pointer gPointer;
std::vector<int32_t> gClicks;

class ZqMouse : public ZqInput {
protected:
    void SetUp() override {
        ZqInput::SetUp();
        // The three entries give relative motion with the buttons, the absolute position, and the
        // moving of the pointer, which does nothing here. They must be installed before InitMouse
        // so that the module never asks the real mouse.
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
                              [](SDL_Window *, int, int) {}};
        savedW = Config_gWindowWidth;
        savedH = Config_gWindowHeight;
        Config_gWindowWidth = 640;
        Config_gWindowHeight = 480;
        gPointer = {};
        gClicks.clear();
        zqInput_gMouseX = zqInput_gMouseY = 0;
        ASSERT_EQ(zqInput_InitMouse(), 1);
    }
    void TearDown() override {
        zqInput_SetClickHook(nullptr);
        Platform_gMouseOps = kInputSdlMouseOps;
        Config_gWindowWidth = savedW;
        Config_gWindowHeight = savedH;
        ZqInput::TearDown();
    }
    // dx only has to be non-zero to signal motion. The cursor takes the absolute position: after
    // moveTo(200, 100) it reads 200, not 201.
    void moveTo(int x, int y) {
        gPointer.dx = 1;
        gPointer.x = x;
        gPointer.y = y;
    }
    int32_t savedW = 0, savedH = 0;
};

TEST_F(ZqMouse, PointerMotionMovesTheCursorWithinItsBounds) {
    int32_t buttons = -1, x = -1, y = -1;
    moveTo(200, 100);
    zqInput_ReadMouse(&buttons, &x, &y);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);

    // The bounds are inclusive: a pointer at 639, 479 leaves the cursor exactly at 300, 150.
    zqInput_SetMouseBounds(100, 50, 300, 150);
    moveTo(639, 479);
    zqInput_ReadMouse(&buttons, &x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 150);
    // The clamped cursor is not where the pointer was reported: the next read
    // moves the pointer to it and reports nothing.
    moveTo(0, 0);
    zqInput_ReadMouse(&buttons, &x, &y);
    EXPECT_EQ(x, 300);
    // This second read does follow the pointer to 0, 0, and the lower bounds raise that to 100,
    // 50.
    zqInput_ReadMouse(&buttons, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);

    // Setting the position directly obeys the same bounds: 1000 drops to 300 and -5 rises to 50.
    zqInput_SetMousePos(1000, -5);
    EXPECT_EQ(zqInput_gMouseX, 300);
    EXPECT_EQ(zqInput_gMouseY, 50);
}

TEST_F(ZqMouse, ALeftPressSetsTheButtonBitAndCallsTheClickHook) {
    // The lambda captures nothing, so the clicks are collected in a global list, which SetUp
    // empties for each test.
    zqInput_SetClickHook([](int32_t bits) { gClicks.push_back(bits); });
    int32_t buttons = 0;
    gPointer.left = true;
    zqInput_ReadMouse(&buttons, nullptr, nullptr);
    EXPECT_EQ(buttons, 1);
    ASSERT_EQ(gClicks.size(), 1u);
    EXPECT_EQ(gClicks[0], 1);
    zqInput_ReadMouse(&buttons, nullptr, nullptr);  // held, no new press
    EXPECT_EQ(gClicks.size(), 1u);
}

int32_t gEarlierCursorCalls = 0;
// Returns 0, so the 1 that the test expects from the chained call must come from the cursor hook
// itself.
int32_t earlierCursorHandler(DisplayObject *, void *, uint32_t, uint32_t, int32_t, int32_t *) {
    ++gEarlierCursorCalls;
    return 0;
}

TEST_F(ZqMouse, TheCursorHookChainsToTheEarlierHandlerAndGoesAtShutdown) {
    // SetUp has already started the mouse and installed the hook. It has to go first, so that the
    // earlier handler is registered before InitMouse looks for one to chain to.
    zqInput_Shutdown();
    gEarlierCursorCalls = 0;
    setmessagehandler(0x20, earlierCursorHandler);
    for (int round = 0; round < 2; ++round) {  // a second start after a shutdown chains the same way
        ASSERT_EQ(zqInput_InitMouse(), 1);
        MessageHandlerFn hook = getmessagehandler(0x20);
        ASSERT_NE(hook, earlierCursorHandler);
        int32_t result = 0;
        EXPECT_EQ(hook(nullptr, nullptr, 0x20, 0, 0, &result), 1);
        // One call per round. A hook that survived the shutdown and was chained again would show
        // up as a wrong count or as the wrong handler after the second round.
        EXPECT_EQ(gEarlierCursorCalls, round + 1);
        zqInput_Shutdown();
        EXPECT_EQ(getmessagehandler(0x20), earlierCursorHandler);
    }
    setmessagehandler(0x20, nullptr);
}

// --- force feedback ----------------------------------------------------------

class ZqForce : public ZqInput {
protected:
    void SetUp() override {
        ZqInput::SetUp();
        // The effect types are chosen before the joystick is plugged in and enumerated, since the
        // probe reads them then.
        haptic.emplace(SDL_HAPTIC_CONSTANT | SDL_HAPTIC_SINE | SDL_HAPTIC_SPRING);
        plug(1, "Wheel", 4, 12);
        ASSERT_EQ(zqInput_EnumJoysticks(), 1);
        ASSERT_EQ(zqInput_gForceMask, 1u);
        // Drops the calls made by the enumeration, so that a test counts only what it causes
        // itself.
        haptic->calls.clear();
    }
    // A valid constant-force description that tests alter one field at a time. A magnitude of
    // 10000 is full scale and reaches SDL as level 32767.
    ForceEffectDesc jolt() {
        ForceEffectDesc d{};
        d.kind = kForceKindConstant;
        d.durationMs = 200;
        d.gain = 10000;
        d.triggerButton = -1;
        d.magnitude = 10000;
        return d;
    }
    // An EXPECT does not leave the function, so the empty case needs its own return value: back()
    // on an empty vector is undefined.
    SDL_HapticEffect lastUpdate() {
        std::vector<testsupport::HapticCall> updates = haptic->named("update");
        EXPECT_FALSE(updates.empty());
        return updates.empty() ? SDL_HapticEffect{} : updates.back().effect;
    }
};

TEST_F(ZqForce, ThirtySlotsAndNoMore) {
    ForceEffectDesc d = jolt();
    // Slots are handed out in order from 0, and the slot number is the return value; -1 means that
    // none was given.
    for (int i = 0; i < kInputEffectSlots; ++i)
        ASSERT_EQ(zqInput_CreateEffect(0, &d), i);
    EXPECT_EQ(zqInput_CreateEffect(0, &d), -1);
    EXPECT_EQ(haptic->named("new").size(), 30u);
    EXPECT_EQ(haptic->named("stop").size(), 30u);  // each unloaded at once
}

TEST_F(ZqForce, ANonForceJoystickOrUnknownKindGetsNoSlot) {
    ForceEffectDesc d = jolt();
    // Only joystick 0 is plugged in, so id 3 has no force-feedback device. The second call uses
    // the good joystick with a bad kind.
    EXPECT_EQ(zqInput_CreateEffect(3, &d), -1);
    d.kind = 5;
    EXPECT_EQ(zqInput_CreateEffect(0, &d), -1);
}

TEST_F(ZqForce, ChangesConvertDurationDirectionAndSignedLevel) {
    ForceEffectDesc d = jolt();
    int32_t slot = zqInput_CreateEffect(0, &d);
    ASSERT_EQ(slot, 0);
    // Durations are capped at 1500 ms, except the endless one, which becomes SDL's infinity.
    // Degrees become hundredths, so 270 gives 27000. Levels scale by 32767 / 10000 and are cut
    // toward zero: -7000 gives -22936.9, stored as -22936.
    struct Case {
        int32_t durationMs, directionDeg, magnitude;
        Uint32 length;
        Sint32 dir;
        Sint16 level;
    } cases[] = {
        {580, 20, 10000, 580, 2000, 32767},
        {2000, 270, -7000, 1500, 27000, -22936},
        {kForceEndless, 0, -10000, SDL_HAPTIC_INFINITY, 0, -32767},
    };
    for (const Case &c : cases) {
        d.durationMs = c.durationMs;
        d.directionDeg = c.directionDeg;
        d.magnitude = c.magnitude;
        zqInput_SetEffectParams(slot, 1, &d);
        SDL_HapticEffect e = lastUpdate();
        EXPECT_EQ(e.type, SDL_HAPTIC_CONSTANT);
        EXPECT_EQ(e.constant.length, c.length);
        EXPECT_EQ(e.constant.direction.dir[0], c.dir);
        EXPECT_EQ(e.constant.level, c.level);
    }
}

TEST_F(ZqForce, ModesStartOnceOrDownloadWhenNothingChanged) {
    ForceEffectDesc rumble{};
    rumble.kind = kForceKindPeriodic;
    rumble.durationMs = kForceEndless;
    rumble.gain = 10000;
    rumble.triggerButton = -1;
    rumble.magnitude = 2500;
    rumble.periodUs = 29412;
    int32_t slot = zqInput_CreateEffect(0, &rumble);
    ASSERT_GE(slot, 0);
    haptic->calls.clear();

    zqInput_SetEffectParams(slot, 3, &rumble);  // no change: a download only
    EXPECT_TRUE(haptic->calls.empty());
    rumble.magnitude = 4000;
    zqInput_SetEffectParams(slot, 1, &rumble);
    // 4000 * 32767 / 10000 = 13106.8 is cut to 13106, and a period of 29412 microseconds becomes
    // 29 whole milliseconds.
    EXPECT_EQ(lastUpdate().periodic.magnitude, 13106);
    EXPECT_EQ(lastUpdate().periodic.period, 29);
    ASSERT_EQ(haptic->named("run").size(), 1u);
    EXPECT_EQ(zqInput_gEffects[slot].playing, 1);
    rumble.magnitude = 4500;
    // The new magnitude is still sent, hence the second update, but the run count stays at 1
    // because the slot is marked as playing.
    zqInput_SetEffectParams(slot, 1, &rumble);  // playing: not started again
    EXPECT_EQ(haptic->named("run").size(), 1u);
    EXPECT_EQ(haptic->named("update").size(), 2u);

    zqInput_StopEffect(slot);
    EXPECT_EQ(zqInput_gEffects[slot].playing, 0);
    zqInput_StartEffect(slot);
    // The stop cleared the playing mark, so this start runs the effect a second time.
    EXPECT_EQ(haptic->named("run").size(), 2u);
    zqInput_UnloadEffect(slot);
    // One stop comes from StopEffect and the other from UnloadEffect.
    EXPECT_EQ(haptic->named("stop").size(), 2u);
}

TEST_F(ZqForce, GainAndActuatorCommands) {
    ForceEffectDesc d = jolt();
    ASSERT_EQ(zqInput_CreateEffect(0, &d), 0);
    ASSERT_EQ(zqInput_CreateEffect(0, &d), 1);
    haptic->calls.clear();
    zqInput_SetForceGain(kInputAllJoysticks, 75);
    ASSERT_EQ(haptic->named("gain").size(), 1u);
    // The gain is passed to SDL unchanged, as a percentage.
    EXPECT_EQ(haptic->named("gain")[0].value, 75);
    EXPECT_EQ(haptic->named("stop").size(), 2u);  // both unloaded first

    haptic->calls.clear();
    zqInput_ActuatorsOff(0);
    EXPECT_EQ(haptic->named("stopAll").size(), 1u);
    zqInput_StartEffect(0);
    zqInput_ActuatorsOn(kInputAllJoysticks);
    // Effect 0 was started just above, yet switching the actuators on leaves it stopped. The two
    // stops cover both slots, including the one that never ran.
    EXPECT_EQ(zqInput_gEffects[0].playing, 0);
    EXPECT_EQ(haptic->named("stop").size(), 2u);  // every effect stopped
    zqInput_PauseEffects(0);
    zqInput_ContinueEffects(0);
    // Still the single stopAll of ActuatorsOff: pausing and continuing add none.
    EXPECT_EQ(haptic->named("stopAll").size(), 1u);
}

// Atomic because the main thread and the input thread both touch them. They are globals, like the
// saved operations, because the replacement functions are lambdas without captures.
std::atomic<bool> gUpdating{false}, gClosed{false}, gClosedInUpdate{false};
InputHapticOps gRecordingOps;

TEST_F(ZqForce, AnUnplugSeenOnTheInputThreadWaitsForAnEffectChangeInProgress) {
    ForceEffectDesc d = jolt();
    int32_t slot = zqInput_CreateEffect(0, &d);
    ASSERT_GE(slot, 0);
    gRecordingOps = Platform_gHapticOps;
    gUpdating = gClosed = gClosedInUpdate = false;
    // The change lingers inside SDL long enough for an unserialised read to
    // close the device under it.
    Platform_gHapticOps.updateEffect = [](SDL_Haptic *h, int id, SDL_HapticEffect *e) {
        gUpdating = true;
        // Waits up to 40 * 5 = 200 ms and leaves early if the device gets closed. With the reads
        // and changes serialised the close cannot come in, so the full wait passes and
        // gClosedInUpdate stays false.
        for (int i = 0; i < 40 && !gClosed; ++i)
            SDL_Delay(5);
        gClosedInUpdate = gClosed.load();
        return gRecordingOps.updateEffect(h, id, e);
    };
    Platform_gHapticOps.close = [](SDL_Haptic *h) {
        gClosed = true;
        gRecordingOps.close(h);
    };
    // The unplugging alone closes nothing in the module; the read on the input thread is what
    // notices it.
    sticks[0]->unplug();
    std::thread input([] {
        // Holds the read back until the main thread is inside the update, so that the two really
        // overlap. The limit of about 2 s keeps the thread from hanging if no update comes.
        for (int i = 0; i < 2000 && !gUpdating; ++i)
            SDL_Delay(1);
        zqInput_ReadJoystick(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
    d.magnitude = 5000;
    zqInput_SetEffectParams(slot, 0, &d);
    // The input thread may still be calling the replaced close, so the original operations go back
    // only after it has ended.
    input.join();
    Platform_gHapticOps = gRecordingOps;
    // Both checks are needed: the device must have been closed in the end, but not while the
    // update was running.
    EXPECT_TRUE(gClosed);
    EXPECT_FALSE(gClosedInUpdate);
}

}  // namespace
