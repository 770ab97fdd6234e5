// Control kinds, device records, menu navigation, the race bindings and the
// calibration file.
#include <gtest/gtest.h>
#include <limits>

#include <cstring>
#include <memory>
#include <vector>

#include "core/core.h"
#include "core/winthread.h"
#include "platform/platform.h"
#include "race/race.h"
#include "tools/testsupport/joysticks.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/joycal.h"

using testsupport::InputSdl;
using testsupport::VirtualJoystick;

namespace {

// Only its address is used: it gives the window query something non-null to return.
char gWindow;

// The kind 1 sits in the low byte, then the second threshold, the first threshold, four bits of
// axis and four bits of device. So analog(3, 2, 0x10, 0xF0) is 0x3210F001.
ControlBinding analog(int device, int axis, int first, int second) {
    return 1u | static_cast<uint32_t>(second) << 8 | static_cast<uint32_t>(first) << 16 |
           static_cast<uint32_t>(axis) << 24 | static_cast<uint32_t>(device) << 28;
}
// Kind 2 has a whole byte for the device, so device 200 fits: button(200, 1) is 0xC8000102.
ControlBinding button(int device, int number) {
    return 2u | static_cast<uint32_t>(number) << 8 | static_cast<uint32_t>(device) << 24;
}

// The globals set here outlive each test, so TearDown puts them back. The SDL member is built
// before SetUp and destroyed after TearDown, so zqInput_Shutdown still runs with it alive.
class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        zqInput_gWindowQuery = [] { return reinterpret_cast<WindowHandle>(&gWindow); };
        Platform_gExcludedJoystick = -1;
        std::memset(Keys_gDown, 0, sizeof Keys_gDown);
        Sim_gPaused = 0;
        GameSetup_gData.gameMode = 0;
    }
    void TearDown() override {
        zqInput_Shutdown();
        zqInput_gWindowQuery = getwindowhandle;
        std::memset(Keys_gDown, 0, sizeof Keys_gDown);
        Sim_gPaused = 0;
        GameSetup_gData.gameMode = 0;
        std::memset(Input_gBindings, 0, sizeof Input_gBindings);
    }
    InputSdl sdl;
};

TEST(ControlKinds, TheFiveRowsByName) {
    const char *names[] = {"Null", "Analog", "Button", "Key", "Intface"};
    for (int i = 0; i < kControlKinds; ++i)
        EXPECT_STREQ(Controls_gKinds[i].name, names[i]);
    // The kind is the low byte alone. The rows are 0 to 4, so 5 is the first value past the table
    // and 0xFF the largest possible.
    EXPECT_EQ(&Controls_KindOf(0x1C05), &Controls_gKinds[0]);  // unknown kind reads as Null
    EXPECT_EQ(&Controls_KindOf(0x1CFF), &Controls_gKinds[0]);
}

// A threshold is compared as the high byte of a 16-bit position: the first is where the control
// reads 0, the second where it reads 255. For 0x10 to 0xF0 at 0x8000 that is 0x7000 * 255 / 0xE000
// = 127.5, cut to 127. Swapped thresholds reverse the direction, and equal ones read 0 instead of
// dividing by zero.
TEST(ControlKinds, AnalogMapsTheAxisBetweenItsThresholds) {
    struct Case {
        int first, second;
        int32_t value;
        int32_t read;
    } cases[] = {
        {0x10, 0xF0, 0x8000, 127}, {0xF0, 0x10, 0x0000, 255}, {0x10, 0xF0, 0x0FFF, 0},   {0x10, 0xF0, 0xF001, 255},
        {0x10, 0xF0, 0xF000, 255}, {0xF0, 0x10, 0xF001, 0},   {0xF0, 0x10, 0x8000, 127}, {0x80, 0x80, 0x8000, 0},
    };
    std::memset(Controls_gDevices, 0, sizeof Controls_gDevices);
    for (const Case &c : cases) {
        Controls_gDevices[3].values[2] = c.value;
        EXPECT_EQ(Controls_ReadBinding(analog(3, 2, c.first, c.second)), c.read)
            << std::hex << c.first << " " << c.second << " " << c.value;
    }
    EXPECT_EQ(Controls_ReadBinding(analog(3, 7, 0x10, 0xF0)), 0);  // no eighth axis
}

TEST(ControlKinds, KeysIntfaceAndOutOfRangeNumbers) {
    std::memset(Keys_gDown, 0, sizeof Keys_gDown);
    Controls_gNavBits = 0;
    Keys_gDown[0x1D] = 1;
    Keys_gDown[0x37] = 1;
    EXPECT_EQ(Controls_ReadBinding(0x1D03), 255);
    // The read of 0x1D03 just above also cleared this entry, though that binding names another
    // key.
    EXPECT_EQ(Keys_gDown[0x37], 0);
    EXPECT_EQ(Controls_ReadBinding(0x3803), 0);
    EXPECT_EQ(Controls_ReadBinding(0xC803), 0);  // scan code past the key table

    struct Case {
        ControlBinding binding;
        uint32_t nav;
    } intface[] = {{0x4B04, kNavLeft}, {0x4D04, kNavRight},  {0x4804, kNavUp},
                   {0x5004, kNavDown}, {0x1C04, kNavSelect}, {0x0004, kNavEscape}};
    // Each binding must follow its own bit only: 0 with no bits, 255 with its bit alone, and 0
    // with the other five of the six set.
    for (const Case &c : intface) {
        Controls_gNavBits = 0;
        EXPECT_EQ(Controls_ReadBinding(c.binding), 0) << std::hex << c.binding;
        Controls_gNavBits = c.nav;
        EXPECT_EQ(Controls_ReadBinding(c.binding), 255) << std::hex << c.binding;
        Controls_gNavBits = ~c.nav & 0x3F;
        EXPECT_EQ(Controls_ReadBinding(c.binding), 0) << std::hex << c.binding;
    }
    Controls_gNavBits = 0;
    // An Intface binding also answers to the key whose scan code is in its second byte, even with
    // no navigation bits.
    Keys_gDown[0x4B] = 1;
    EXPECT_EQ(Controls_ReadBinding(0x4B04), 255);
    std::memset(Keys_gDown, 0, sizeof Keys_gDown);

    std::memset(Controls_gDevices, 0, sizeof Controls_gDevices);
    // Button 31 is the top bit of the mask; the unsigned 1 keeps the shift out of the sign bit.
    Controls_gDevices[1].buttons = 1u << 31;
    EXPECT_EQ(Controls_ReadBinding(button(1, 31)), 255);
    EXPECT_EQ(Controls_ReadBinding(button(1, 30)), 0);
    Controls_SetupBinding(button(200, 1));  // no such device: nothing happens
    EXPECT_EQ(Controls_ReadBinding(button(200, 1)), 0);
}

TEST_F(Controls, BoundAxesAndButtonsAreReadOncePerTick) {
    VirtualJoystick stick("Stick", 4, 12);
    // The stick has to exist before this call, which counts the joysticks present.
    Controls_ResetDevices();
    ASSERT_EQ(Controls_gJoystickCount, 1);
    // Steer works from the centre to the far end of its axis, throttle from the centre to the near
    // end, so both read 255 at opposite extremes.
    ControlBinding steer = analog(0, 0, 0x80, 0xFF), throttle = analog(0, 3, 0xFF, 0x80), fire = button(0, 4);
    for (ControlBinding b : {steer, throttle, fire})
        Controls_SetupBinding(b);
    // Three bindings name device 0, yet it takes one slot; the next slot keeps the -1 that marks
    // it as free.
    EXPECT_EQ(Controls_gActive[0], 0);
    EXPECT_EQ(Controls_gActive[1], -1);
    // A bound button loses its bit in the navigation mask, so firing cannot also select in a menu.
    EXPECT_EQ(Controls_gNavMask[0], ~(1u << 4));

    stick.axis(0, 32767);
    stick.axis(3, -32768);
    stick.button(4, true);
    // Bindings are read from the device records, so a change on the stick shows only after a poll
    // has refreshed them.
    Controls_PollAll();
    EXPECT_EQ(Controls_ReadBinding(steer), 255);
    EXPECT_EQ(Controls_ReadBinding(throttle), 255);
    EXPECT_EQ(Controls_ReadBinding(fire), 255);
    EXPECT_EQ(Controls_gDevices[0].values[1], 0);  // no output for Y: never written

    stick.axis(0, 0);
    stick.button(4, false);
    Controls_PollAll();
    EXPECT_EQ(Controls_ReadBinding(steer), 0);
    EXPECT_EQ(Controls_ReadBinding(fire), 0);
    EXPECT_EQ(Controls_ReadAxis(0, 3), 0);
    EXPECT_EQ(Controls_ReadAxis(0, 6), 0);
    // The result tells whether the device was added: 0 for one already in the list, 1 for a new
    // one.
    EXPECT_EQ(Controls_AddActiveDevice(0), 0);
    EXPECT_EQ(Controls_AddActiveDevice(5), 1);
}

TEST_F(Controls, NavigationBitsFromAJoystickWhilePausedOrInAReplay) {
    VirtualJoystick stick("Stick", 2, 12);
    Controls_ResetDevices();
    stick.axis(0, -32768);
    stick.axis(1, 32767);
    stick.button(2, true);

    Controls_PollAll();
    EXPECT_EQ(Controls_gNavBits, 0u);  // a live race: no navigation

    // Pausing alone turns navigation on. Both axes are at their ends and button 2 is bound to
    // nothing, so each contributes its bit.
    Sim_gPaused = 1;
    Controls_PollAll();
    EXPECT_EQ(Controls_gNavBits, kNavLeft | kNavDown | kNavSelect);

    // Tab suppresses the joystick's bits even though the stick has not moved and the game is still
    // paused.
    Keys_gDown[0x0F] = 1;  // Tab held
    Controls_PollAll();
    EXPECT_EQ(Controls_gNavBits, 0u);
    Keys_gDown[0x0F] = 0;

    stick.axis(0, 32767);
    stick.axis(1, -32768);
    stick.button(2, false);
    Controls_PollAll();
    EXPECT_EQ(Controls_gNavBits, kNavRight | kNavUp);
}

TEST_F(Controls, ACameraButtonDoesNotSelectInAReplay) {
    VirtualJoystick stick("Stick", 2, 12);
    Controls_ResetDevices();
    // Mode 2 is the replay, where navigation works without a pause.
    GameSetup_gData.gameMode = 2;
    // The binding must be in place before Controls_SetupRaceBindings, which takes button 5 out of
    // the navigation mask.
    Input_gBindings[kInputFirstCommand + 23] = button(0, 5);
    Controls_SetupRaceBindings();
    stick.button(5, true);
    Controls_PollAll();
    EXPECT_EQ(Controls_gNavBits & kNavSelect, 0u);
    // Button 5 is still held; button 6 has no binding and so still selects.
    stick.button(6, true);
    Controls_PollAll();
    EXPECT_EQ(Controls_gNavBits & kNavSelect, kNavSelect);
}

TEST_F(Controls, AnActiveAnalogOnlyDeviceStillNavigatesByItsCurrentState) {
    VirtualJoystick stick("Stick", 2, 12);
    Controls_ResetDevices();
    // X gets no output, so its record is not refreshed and may hold 0, which as a position means
    // far left. A centred stick must still give no bits, so navigation cannot rely on that record.
    Controls_SetupBinding(analog(0, 1, 0x80, 0xFF));  // Y only
    Sim_gPaused = 1;
    stick.axis(0, 0);
    stick.axis(1, 0);
    Controls_PollAll();
    EXPECT_EQ(Controls_gNavBits, 0u);
}

TEST_F(Controls, RaceBindingsTakeTheFixedCommandKeys) {
    struct Case {
        int command;
        ControlBinding binding;
    } cases[] = {{1, 0x4804}, {5, 0x1C04}, {6, 0x103}, {8, 0xF03}, {9, 0x4403}, {22, 0x4203}, {0, 0}, {7, 0}};
    // The filler shows which slots are written: commands 0 and 7 must become 0, while command 12
    // must keep it. Its low byte 0xAD is no known kind, so it acts as Null during the setup.
    for (ControlBinding &b : Input_gBindings)
        b = 0xDEAD;
    Controls_SetupRaceBindings();
    for (const Case &c : cases)
        EXPECT_EQ(Input_gBindings[kInputFirstCommand + c.command], c.binding) << c.command;
    EXPECT_EQ(Input_gBindings[kInputFirstCommand + 12], 0xDEADu);  // not a fixed command
}

TEST_F(Controls, CameraPressedIsTheNewPressOfItsCommand) {
    // The command masks form a ring of 32 ticks: 39 uses slot 7 and 40 uses slot 8. Bit 24 is set
    // only in the newer slot, bit 26 in both, and only the former counts as a press.
    Sim_gInputTick = 40;
    Input_gCommands[39 & 31] = 1u << 26;
    Input_gCommands[40 & 31] = 1u << 24 | 1u << 26;
    EXPECT_EQ(Controls_CameraPressed(0), 1);
    EXPECT_EQ(Controls_CameraPressed(1), 0);  // held since the tick before
    // The fixture's TearDown does not clear the command ring or the tick, so the test does it.
    for (auto &mask : Input_gCommands)
        mask = 0;
    Sim_gInputTick = 0;
}

// --- calibration -------------------------------------------------------------

std::vector<uint8_t> words(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> bytes;
    // The file holds little-endian 32-bit words: 0x1000 becomes 00 10 00 00. The cast to unsigned
    // makes -1 come out as four 0xFF bytes.
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

// The loader looks for JOYCAL.CFG in the current directory, so load writes it to a temporary one
// and works there for the call. The memory manager is set up once for the suite; each test's table
// is freed in TearDown.
class Calibration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initmemory(256, 1 << 20); }
    void TearDown() override { Controls_FreeJoyCalibration(); }
    int32_t load(const std::vector<uint8_t> &bytes) {
        testsupport::writeFile(dir.file("JOYCAL.CFG"), bytes);
        testsupport::ScopedCwd cwd(dir.path());
        return Controls_LoadJoyCalibration();
    }
    testsupport::TempDir dir;
};

TEST_F(Calibration, ThresholdsMoveByTheFirstMatchingEntry) {
    // Device 0 axis 0 from 0x1000 over 0x7000 to 0xF000; a later entry for
    // the same axis is not used; device 1 axis 0 is not calibrated.
    ASSERT_EQ(load(words({2, 0, 0, 0x1000, 0x7000, 0xF000, 0, 0, 0, 0x8000, 0xFFFF})), 1);
    // With minimum 0x10, centre 0x70 and maximum 0xF0 in high bytes, a rising upper pair is spread
    // from minimum to maximum: 0x90 gives 0x10 + 0x10 * 0xE0 / 0x80 = 0x2C. A falling lower pair
    // runs from minimum to centre: 0x20 gives 0x10 + 0x60 * 0x60 / 0x80 = 0x58. The other two
    // start at the centre: rising 0x40 gives 0x70 + 0x40 * 0x80 / 0x100 = 0x90.
    struct Case {
        ControlBinding before, after;
    } cases[] = {
        {analog(0, 0, 0x90, 0xF0), analog(0, 0, 0x2C, 0xD4)},  // rising, upper half
        {analog(0, 0, 0x10, 0x40), analog(0, 0, 0x78, 0x90)},  // rising, lower half
        {analog(0, 0, 0xF0, 0x90), analog(0, 0, 0x78, 0xA8)},  // falling, upper half
        {analog(0, 0, 0x80, 0x20), analog(0, 0, 0x10, 0x58)},  // falling, lower half
        {analog(1, 0, 0x90, 0xF0), analog(1, 0, 0x90, 0xF0)},
        {analog(0, 1, 0x90, 0xF0), analog(0, 1, 0x90, 0xF0)},
        {button(0, 3), button(0, 3)},
    };
    for (const Case &c : cases) {
        ControlBinding b = c.before;
        Controls_ApplyCalibration(&b);
        EXPECT_EQ(b, c.after) << std::hex << c.before;
    }
}

// Entries at the ends of the 32-bit range: every span is taken in 64 bits
// (a 32-bit difference would overflow), and the results are clamped.
TEST_F(Calibration, EntriesAtTheEndsOfTheRangeDoNotOverflow) {
    const int32_t lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
    ASSERT_EQ(load(words({4, 0, 0,      -1, 0,        highest, 0, 1,      lowest, 0,     0,
                          0, 2, lowest, 0,  16939321, 0,       3, lowest, 0x4000, 0x8000})),
              1);
    // For axis 2 the span is 16939321 + 2^31 = 2164422969. Threshold 0xFF takes 127/128 of it, and
    // adding the minimum leaves about 29766, or 0x7446, so the byte is 0x74. Threshold 0xF0 takes
    // 112/128, which stays negative and is clamped to 0.
    struct Case {
        ControlBinding before, after;
    } cases[] = {
        {analog(0, 0, 0x90, 0xF0), analog(0, 0, 0xFF, 0xFF)},  // maximum - minimum is 2^31
        {analog(0, 0, 0x10, 0x40), analog(0, 0, 0xFF, 0xFF)},
        {analog(0, 0, 0xF0, 0x90), analog(0, 0, 0xFF, 0xFF)},
        {analog(0, 0, 0x80, 0x20), analog(0, 0, 0x00, 0x00)},
        {analog(0, 1, 0x90, 0xF0), analog(0, 1, 0x00, 0x00)},  // from INT_MIN
        {analog(0, 1, 0x80, 0x20), analog(0, 1, 0x00, 0x00)},
        // Spans past 2^31 whose results land inside 0..255.
        {analog(0, 2, 0xF0, 0xFF), analog(0, 2, 0x00, 0x74)},
        {analog(0, 3, 0x80, 0x00), analog(0, 3, 0x00, 0x40)},
    };
    for (const Case &c : cases) {
        ControlBinding b = c.before;
        Controls_ApplyCalibration(&b);
        EXPECT_EQ(b, c.after) << std::hex << c.before;
    }
}

TEST_F(Calibration, TheRaceBindingsAreCalibratedWhenATableIsLoaded) {
    ASSERT_EQ(load(words({1, 0, 0, 0x1000, 0x7000, 0xF000})), 1);
    // Calibration changes the analog slot in place and passes over the key binding in the next
    // one.
    Input_gBindings[2] = analog(0, 0, 0x90, 0xF0);
    Input_gBindings[3] = 0x1C03;
    Controls_SetupRaceBindings();
    EXPECT_EQ(Input_gBindings[2], analog(0, 0, 0x2C, 0xD4));
    EXPECT_EQ(Input_gBindings[3], 0x1C03u);
    // This fixture does not derive from Controls, so nothing else clears the bindings.
    std::memset(Input_gBindings, 0, sizeof Input_gBindings);
}

TEST_F(Calibration, TheWriterMakesTheFileTheLoaderReads) {
    ASSERT_TRUE(
        writers::writeJoyCal(dir.file("JOYCAL.CFG"), {{1, 3, 0x100, 0x7F00, 0xFE00}, {0, 0, 0, 0x8000, 0xFFFF}}));
    EXPECT_EQ(writers::joyCalImage({{1, 3, 0x100, 0x7F00, 0xFE00}}), words({1, 1, 3, 0x100, 0x7F00, 0xFE00}));
    testsupport::ScopedCwd cwd(dir.path());
    ASSERT_EQ(Controls_LoadJoyCalibration(), 1);
    // The loaded table keeps the file's layout: the count comes first, then five words an entry.
    ASSERT_EQ(Controls_gJoyCal[0], 2);
    // A falling lower pair: 0x80 maps to the minimum 0x100, and 0x20 to 0x100 + 0x60 * 0x7E00 /
    // 0x80 = 0x5F80, whose high byte is 0x5F.
    ControlBinding b = analog(1, 3, 0x80, 0x20);
    Controls_ApplyCalibration(&b);
    EXPECT_EQ(b, analog(1, 3, 0x01, 0x5F));
}

TEST_F(Calibration, AShortNegativeOrMissingFileGivesNoTable) {
    EXPECT_EQ(load(words({2, 0, 0, 0x1000, 0x7000, 0xF000})), 0);  // count 2, one entry
    EXPECT_EQ(Controls_gJoyCal, nullptr);
    EXPECT_EQ(load(words({-1, 0, 0, 0x1000, 0x7000, 0xF000})), 0);
    // Three bytes do not even hold the count.
    EXPECT_EQ(load({1, 0, 0}), 0);
    // A count of zero is a valid file: it loads, and every binding passes through unchanged.
    EXPECT_EQ(load(words({0})), 1);
    ControlBinding b = analog(0, 0, 0x90, 0xF0);
    Controls_ApplyCalibration(&b);
    EXPECT_EQ(b, analog(0, 0, 0x90, 0xF0));
    testsupport::ScopedCwd cwd(dir.path());
    std::remove("JOYCAL.CFG");
    EXPECT_EQ(Controls_LoadJoyCalibration(), 0);
}

}  // namespace
