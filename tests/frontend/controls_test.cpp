// The control bindings: capture from scripted keys and a virtual joystick,
// duplicates, names, calibration and the analog thresholds it gives.
#include <memory>

#include "frontend/controls_internal.h"
#include "platform/platform.h"
#include "tests/frontend/menufixture.h"
#include "tools/testsupport/joysticks.h"

namespace {

// Tests the control bindings at two levels, reading the results back from the global settings. The
// first fixture calls the binding functions directly with hand-made binding words and calibration
// readings. The second runs the capture and the menus themselves while a script feeds keys and
// moves a virtual joystick, so its steps are queued before the call that waits for them. A binding
// is one 32-bit word whose low byte is its kind, and 0 means an empty slot.
constexpr ControlBinding keyA = ControlBinding('A') << 24 | 0x1E00 | kBindingKeyboard;
// A key keeps its upper-case character in the top byte and its scan code in bits 8 to 15, here 'B'
// and 0x30.
constexpr ControlBinding keyB = ControlBinding('B') << 24 | 0x3000 | kBindingKeyboard;

// Start and full are the readings where the axis begins to act and where it acts fully; start
// above full means a decreasing direction. Both have to fit a byte and the axis four bits, or they
// spill into the next field: axis 1, start 116, full 10 gives 0x01740A00 plus the kind.
ControlBinding analog(int32_t stick, int32_t axis, int32_t start, int32_t full) {
    return kBindingAnalog | ControlBinding(full) << 8 | ControlBinding(start) << 16 | ControlBinding(axis) << 24 |
           ControlBinding(stick) << 28;
}

class Bindings : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        Text_Load(kLanguageEnglish);
    }
    // A member is built before SetUp and destroyed after TearDown, so the folder holds for the
    // text loading too.
    testsupport::ScopedCwd cwd{frontfixture::dataFolder()};
    FeSettings &s = Front_gSettings;
};

TEST_F(Bindings, ANewBindingClearsItsDuplicatesInTheCurrentSet) {
    struct Case {
        const char *what;
        ControlBinding existing, made;
        bool cleared;
    };
    // Axis bindings clash only on the same stick and axis, and then through a shared threshold.
    // 116 to 10 and 140 to 250 share none, so both directions of one axis can be bound together.
    // The top byte is ignored for a kind-3 key but counts for a button, where it tells the sticks
    // apart.
    const Case cases[] = {
        {"the same key", keyA, keyA, true},
        {"another key", keyB, keyA, false},
        {"an axis sharing the start threshold", analog(0, 1, 116, 10), analog(0, 1, 116, 0), true},
        {"an axis whose full meets the new start", analog(0, 1, 20, 236), analog(0, 1, 140, 20), true},
        {"the opposite direction with other values", analog(0, 1, 140, 250), analog(0, 1, 116, 10), false},
        {"another axis with the same values", analog(0, 2, 116, 10), analog(0, 1, 116, 10), false},
        {"another stick with the same values", analog(1, 1, 116, 10), analog(0, 1, 116, 10), false},
        {"a kind-3 key: only the low 24 bits count", 0xAA001E03u, 0x55001E03u, true},
        {"a button of another stick", 0x01000102u, 0x00000102u, false},
    };
    for (const Case &c : cases) {
        s.gameMode = 0;
        s.soloBindings[2] = c.existing;
        s.soloBindings[7] = keyB == c.existing ? 0 : keyB;
        Controls_RemoveDuplicate(c.made);
        EXPECT_EQ(s.soloBindings[2] == 0, c.cleared) << c.what;
    }
    // Split screen looks through both columns, and not at the solo set.
    s.gameMode = 1;
    s.soloBindings[4] = keyA;
    s.splitBindings[6][1] = keyA;
    Controls_RemoveDuplicate(keyA);
    EXPECT_EQ(s.splitBindings[6][1], 0u);
    EXPECT_EQ(s.soloBindings[4], keyA);
    Controls_RemoveDuplicate(0);
    EXPECT_EQ(s.soloBindings[4], keyA);
}

TEST_F(Bindings, KeyNamesComeFromTheTableOrTheStoredCharacter) {
    // Room for one character and its terminator, enough for a name made from the stored character.
    char buffer[2];
    EXPECT_STREQ(Controls_KeyName(ControlBinding(' ') << 24 | 57 << 8 | 4, buffer), Text_Get(292));
    EXPECT_STREQ(Controls_KeyName(ControlBinding(0) << 24 | 72 << 8 | 4, buffer), Text_Get(300));
    EXPECT_STREQ(Controls_KeyName(ControlBinding('a') << 24 | 30 << 8 | 4, buffer), "A");
    EXPECT_STREQ(Controls_KeyName(keyB, buffer), "B");
}

TEST_F(Bindings, TheCaptureTakesKeysButNotEnterNullCodesOrFunctionKeys) {
    EXPECT_EQ(Controls_KeyBinding(0x1E0000u | 'a'), keyA);
    EXPECT_EQ(Controls_KeyBinding(0x300000u | 'B'), keyB);
    EXPECT_EQ(Controls_KeyBinding(0x1C0000u | 13), 0u);
    EXPECT_EQ(Controls_KeyBinding(0x2A0000u), 0u);
    for (uint32_t scan = 0x3B; scan <= 0x44; ++scan)
        EXPECT_EQ(Controls_KeyBinding(scan << 16 | scan << 8), 0u) << scan;
    // This code has a zero character just like the function keys above, yet it is taken, so those
    // are refused by their scan range 0x3B to 0x44.
    EXPECT_EQ(Controls_KeyBinding(0x450000u | 0x4500), ControlBinding(0) << 24 | 0x4500 | 4);
}

TEST_F(Bindings, CalibrationStoresTheExtremesAndTheSoloAxesTakeTheirThresholds) {
    int32_t lowest[kCalSticks][kCalAxes], highest[kCalSticks][kCalAxes], rest[kCalSticks][kCalAxes] = {};
    for (int32_t stick = 0; stick < kCalSticks; ++stick)
        for (int32_t axis = 0; axis < kCalAxes; ++axis) {
            // A lowest reading above the highest marks an axis that never reported; its stored
            // values have to survive, as the 77 below checks.
            lowest[stick][axis] = 255;  // never read
            highest[stick][axis] = 0;
        }
    lowest[0][1] = 10, highest[0][1] = 250, rest[0][1] = 128;
    lowest[1][0] = 0, highest[1][0] = 256, rest[1][0] = 200;
    s.calMid1[1][3] = 77;
    s.soloBindings[0] = analog(0, 1, 200, 3);  // decreasing
    s.soloBindings[1] = analog(0, 1, 3, 200);  // increasing
    s.soloBindings[2] = analog(1, 0, 9, 9);  // equal thresholds count as decreasing
    s.soloBindings[3] = keyA;
    s.soloBindings[4] = 0x00000302u;  // button
    s.splitBindings[0][0] = analog(0, 1, 200, 3);
    Controls_StoreCalibration(lowest, highest, rest);
    // The thresholds lie a tenth of the way from rest to each extreme, rounded down: (9 * 128 +
    // 10) / 10 = 116 and (9 * 128 + 250) / 10 = 140.
    EXPECT_EQ(s.calMid1[0][1], 116);
    EXPECT_EQ(s.calMid2[0][1], 140);
    EXPECT_EQ(s.calLow[0][1], 10);
    EXPECT_EQ(s.calHigh[0][1], 250);
    // Thresholds stay within their byte.
    EXPECT_EQ(s.calMid2[1][0], (9 * 200 + 256) / 10);
    EXPECT_EQ(s.calHigh[1][0], 255);
    EXPECT_EQ(s.calMid1[1][3], 77);
    // A decreasing binding takes the lower threshold and the lowest reading, an increasing one the
    // upper threshold and the highest. The old numbers 200 and 3 serve only to tell the direction.
    EXPECT_EQ(s.soloBindings[0], analog(0, 1, 116, 10));
    EXPECT_EQ(s.soloBindings[1], analog(0, 1, 140, 250));
    EXPECT_EQ(s.soloBindings[2], analog(1, 0, 180, 0));
    EXPECT_EQ(s.soloBindings[3], keyA);
    EXPECT_EQ(s.soloBindings[4], 0x00000302u);
    EXPECT_EQ(s.splitBindings[0][0], analog(0, 1, 200, 3));
}

TEST_F(Bindings, NamesAreDrawnAfterTheLabelAndTheSecondColumnFurtherRight) {
    openScreen();
    Fe_LoadFonts();
    FeMenuItem item = *Menu_Item(&Menu_gKeysTwoPlayers, 0);
    s.splitBindings[0][0] = 0;
    s.splitBindings[0][1] = keyA;
    const int32_t y = Text_GetY(item.label);
    const auto inked = [&](int32_t x0, int32_t x1) {
        for (int32_t yy = y; yy < y + 20; ++yy)
            for (int32_t x = x0; x < x1; ++x)
                if (pixel(FeScreen_gCanvas, x, yy))
                    return true;
        return false;
    };
    Controls_DrawBinding(&item, 100, 0);
    const int32_t font = Text_GetFont(item.label), offset = font == 18 ? 80 : 66;
    EXPECT_TRUE(inked(100, 100 + 40));  // "not set" in column 0
    EXPECT_TRUE(inked(238, 238 + 40));  // the key label of column 1
    EXPECT_TRUE(inked(238 + offset, 238 + offset + 14));  // its name
}

// The capture driven by a scripted player with a virtual joystick.
class Capture : public ScriptedFrontEnd {
protected:
    void SetUp() override {
        ScriptedFrontEnd::SetUp();
        zqInput_gWindowQuery = [] { return reinterpret_cast<WindowHandle>(&windowStandIn); };
        Platform_gExcludedJoystick = -1;
        // The stick has to exist before the enumeration, which is expected to find exactly this
        // one.
        stick = std::make_unique<testsupport::VirtualJoystick>("Pad", 2, 4);
        ASSERT_EQ(zqInput_EnumJoysticks(), 1);
        update();
        Fe_LoadFonts();
        std::memset(s.soloBindings, 0, sizeof s.soloBindings);
    }
    void TearDown() override {
        // Input is shut down while the stick still exists, so no device is removed under it.
        zqInput_Shutdown();
        stick.reset();
        zqInput_gWindowQuery = getwindowhandle;
        ScriptedFrontEnd::TearDown();
    }
    // SDL applies a virtual joystick's new axis and button values only at an update, so each
    // change in the tests is followed by this call.
    void update() { SDL_JoystickUpdate(); }
    ControlBinding capture(int32_t row) {
        FeMenuItem *item = Menu_Item(&Menu_gKeysOnePlayer, row);
        script.start();
        Controls_CaptureBinding(&Menu_gKeysOnePlayer, item);
        script.stop();
        // The menu item holds the address of its binding slot as an integer; the result is read
        // from the slot the capture wrote.
        return *reinterpret_cast<ControlBinding *>(item->edited);
    }
    static inline char windowStandIn;
    // Declared before the stick, so it is built first and destroyed last.
    testsupport::InputSdl sdl;
    std::unique_ptr<testsupport::VirtualJoystick> stick;
    FeSettings &s = Front_gSettings;
};

TEST_F(Capture, AKeyIsCapturedAndItsOlderSlotCleared) {
    s.soloBindings[1] = keyA;
    // F1 and Enter come first and are both refused, so the capture is still waiting when the 'a'
    // arrives.
    script.then([] { keyqueueput(0x3B00, 0x3B, 0); }, 5)
        .then([] { keyqueueput(13, 0x1C, 0); }, 5)
        .then([] { keyqueueput('a', 0x1E, 0); }, 5);
    EXPECT_EQ(capture(0), keyA);
    EXPECT_EQ(s.soloBindings[1], 0u);
}

TEST_F(Capture, EscapeRestoresTheOldBinding) {
    s.soloBindings[0] = keyB;
    script.then([] { keyqueueput(27, 0x01, 0); }, 5);
    EXPECT_EQ(capture(0), keyB);
}

TEST_F(Capture, AButtonIsTakenOnceReleased) {
    script.then([this] { stick->button(2, true), update(); }, 5)
        .then([this] { stick->button(2, false), update(); }, 10);
    EXPECT_EQ(capture(3), 0x00000202u);
    // The release step has been played, so the capture did not return on the press alone.
    EXPECT_TRUE(script.done());
}

TEST_F(Capture, AnAxisMovedFarFromRestGivesAnAnalogBinding) {
    // The binding takes its thresholds from the stored calibration, not from the reading that
    // triggered it: the low pair for a move down, the high pair for a move up.
    s.calMid1[0][1] = 100, s.calLow[0][1] = 5;
    s.calMid2[0][0] = 150, s.calHigh[0][0] = 240;
    script.then([this] { stick->axis(1, -32768), update(); }, 5);
    EXPECT_EQ(capture(0), analog(0, 1, 100, 5));
    stick->axis(1, 0);
    update();
    script.clear();
    script.then([this] { stick->axis(0, 32767), update(); }, 5);
    EXPECT_EQ(capture(2), analog(0, 0, 150, 240));
    // A small move is no binding: the key after it decides.
    stick->axis(0, 0);
    update();
    script.clear();
    // 12000 is a reading of about 174 on the 0 to 255 scale, only 46 from the middle.
    script.then([this] { stick->axis(0, 12000), update(); }, 5).then([] { keyqueueput('a', 0x1E, 0); }, 5);
    EXPECT_EQ(capture(4), keyA);
}

// The player reaches the calibration from the controls menu, moves the
// stick's axis 1 to both ends and back to rest, and leaves by Enter and the
// menu's Back item: the calibration and the steering binding on that axis
// take the new values.
TEST_F(Capture, TheControlsMenuLeadsToTheCalibrationWhichStoresWhatTheStickShowed) {
    // Turns a reading of 0 to 255 into SDL's signed range: 128 gives 0, 10 gives -30208 and 250
    // gives 31232.
    const auto raw = [](int32_t reading) { return int16_t(reading * 256 - 32768); };
    s.soloBindings[0] = analog(0, 1, 200, 3);
    Menu_gControls.selection = kControlsCalibrate - 1;
    stick->axis(1, raw(128));
    update();
    bool calibrating = false;
    // From the force feedback down to the calibration.
    script.keys({kKeyDown, kKeyEnter})
        .until([] { return Menu_gBackground != nullptr; })
        .onFrame([&] { calibrating = true; }, 5)
        .then([this, raw] { stick->axis(1, raw(10)), update(); }, 5)
        .then([this, raw] { stick->axis(1, raw(250)), update(); }, 5)
        .then([this, raw] { stick->axis(1, raw(128)), update(); }, 5)
        .rawKey(kKeyEnter, 5)
        .keys({kKeyDown, kKeyEnter});
    script.start();
    EXPECT_EQ(Menu_Run(&Menu_gControls), 0);
    EXPECT_TRUE(script.done()) << script.played() << " steps played";
    // Set by a frame step that waits for the menu background, so it shows that the script got past
    // that wait before the axis moved.
    EXPECT_TRUE(calibrating);
    EXPECT_EQ(Menu_Item(&Menu_gControls, kControlsCalibrate)->target, reinterpret_cast<intptr_t>(&Menu_gCalibration));
    EXPECT_EQ(s.calLow[0][1], 10);
    EXPECT_EQ(s.calHigh[0][1], 250);
    EXPECT_EQ(s.calMid1[0][1], 116);
    EXPECT_EQ(s.calMid2[0][1], 140);
    EXPECT_EQ(s.soloBindings[0], analog(0, 1, 116, 10));
}

}  // namespace
