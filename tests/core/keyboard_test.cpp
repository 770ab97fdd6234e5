// Keyboard services: scan codes translated under the held modifiers and
// caps lock, the key queue read through them, the hot keys and the hook.
#include <gtest/gtest.h>

#include <atomic>

#include "core/core.h"

namespace {

void hold(int32_t scan, bool down) { std::atomic_ref<uint8_t>(Keys_gDown[scan]).store(down ? 1 : 0); }

constexpr int32_t kControl = 0x1D, kLeftShift = 0x2A, kRightShift = 0x36, kCapsLock = 0x3A;

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        rawkeyson();
        flushkeys();
        if (capsOn())
            scantokey(kCapsLock, 0);
    }
    void TearDown() override {
        clearkeysdown();
        if (capsOn())
            scantokey(kCapsLock, 0);
        flushkeys();
        rawkeysoff();
        setkeyhook(nullptr);
    }
    // Caps lock changes only the letters: probe with Q.
    static bool capsOn() { return scantokey(0x10, 0) == 'Q' && !keydown(kLeftShift) && !keydown(kRightShift); }
};

struct TranslationCase {
    const char *state;
    int32_t scan;
    int32_t expected;
};

TEST_F(Keyboard, ScanCodesTranslateByTheTableOfTheHeldModifiers) {
    // Normal, Shift, Caps and Control rows for the same keys; the extended
    // forms cover 0x80..0x8F (value << 8) and 0x90 up ((value & 0x7F) << 8).
    const TranslationCase cases[] = {
        {"normal", 0x10, 'q'},     {"normal", 0x02, '1'},     {"normal", 0x0F, 0x09},        {"normal", 0x3B, 0x3B00},
        {"normal", 0x57, 0x8700},  {"normal", 0x58, 0x8800},  {"normal", 0x4A, '-'},         {"normal", 0x4E, '+'},
        {"normal", 0x1D, 0},       {"normal", 0x53, 0x5300},  {"normal", 0x5A, 0},           {"normal", 0x5B, 0},
        {"shift", 0x10, 'Q'},      {"shift", 0x02, '!'},      {"shift", 0x0F, 0x0F00},       {"shift", 0x3B, 0x5400},
        {"shift", 0x57, 0x8900},   {"shift", 0x28, '"'},      {"caps", 0x10, 'Q'},           {"caps", 0x02, '1'},
        {"caps", 0x0F, 0x0F00},    {"caps", 0x27, ';'},       {"caps", 0x3C, 0x5500},        {"caps", 0x58, 0x8A00},
        {"caps+shift", 0x10, 'Q'}, {"caps+shift", 0x27, ':'}, {"caps+shift", 0x02, '!'},     {"control", 0x19, 0x10},
        {"control", 0x2D, 0x18},   {"control", 0x0E, 0x7F},   {"control", 0x0D, 0x3300},     {"control", 0x32, 0x3200},
        {"control", 0x57, 0x8B00}, {"control", 0x3B, 0x5E00}, {"control+shift", 0x10, 0x11},
    };
    for (const TranslationCase &c : cases) {
        SCOPED_TRACE(std::string(c.state) + " scan " + std::to_string(c.scan));
        std::string state = c.state;
        bool caps = state.find("caps") != std::string::npos;
        if (caps != capsOn())
            scantokey(kCapsLock, 0);
        hold(kControl, state.find("control") != std::string::npos);
        // Either Shift key selects the Shift table.
        hold(c.scan % 2 ? kLeftShift : kRightShift, state.find("shift") != std::string::npos);
        EXPECT_EQ(scantokey(c.scan, 0), c.expected);
        clearkeysdown();
    }
}

TEST_F(Keyboard, CapsLockTogglesAndGivesNoKey) {
    EXPECT_EQ(scantokey(kCapsLock, 0), 0);
    EXPECT_EQ(scantokey(0x1E, 0), 'A');
    EXPECT_EQ(scantokey(kCapsLock, 0), 0);
    EXPECT_EQ(scantokey(0x1E, 0), 'a');
}

TEST_F(Keyboard, ScanCodesOutsideTheTablesGiveNoKey) {
    for (int32_t scan : {91, 127, 255, -1, 0x10000})
        EXPECT_EQ(scantokey(scan, 0), 0) << scan;
    EXPECT_EQ(keydown(128), 0);
    EXPECT_EQ(keydown(-1), 0);
}

TEST(KeyboardDeathTest, ControlEscapeEndsTheProcessUnlessSwitchedOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    hold(kControl, true);
    EXPECT_EXIT(scantokey(0x01, 0), ::testing::ExitedWithCode(0), "");
    setemergencyquit(0);
    EXPECT_EQ(scantokey(0x01, 0), 0x1B);
    setemergencyquit(1);
    clearkeysdown();
}

TEST_F(Keyboard, RawQueueEntriesAreTranslatedWhenReadAndEmptyOnesDropped) {
    keyqueueput(0, 0x1E, 0);
    keyqueueput(0, 0x1D, 0);  // Control alone gives no key: dropped
    keyqueueput(0, 0x3B, 0);
    EXPECT_EQ(keyqueueget(), 0x1E0061);
    EXPECT_EQ(keyqueueget(), 0x3B3B00);
    EXPECT_EQ(keyqueueget(), 0);
    // The translation happens at read time, under the modifiers then held.
    keyqueueput(0, 0x1E, 0);
    hold(kLeftShift, true);
    EXPECT_EQ(getkey(), 'A');
}

TEST_F(Keyboard, RawKeysOnClearsTheKeyTable) {
    hold(0x1E, true);
    hold(0x48, true);
    rawkeyson();
    EXPECT_EQ(keydown(0x1E), 0);
    EXPECT_EQ(keydown(0x48), 0);
}

int hotCalls = 0;
int32_t keyInsideHotKey = -1;
void hotKeyReadingAKey() {
    ++hotCalls;
    keyInsideHotKey = hotkeygetkey();
}
void otherHotKey() { ++hotCalls; }

TEST_F(Keyboard, HotKeysRunTheirFunctionAndReadAsZero) {
    hotCalls = 0;
    sethotkey(0x10, hotKeyReadingAKey);  // by character (Control+P)
    sethotkey(0x4400, otherHotKey);  // by extended code (F10)
    keyqueueput(0x10, 0x19, 0);
    keyqueueput(0x10, 0x19, 0);  // read inside the function: not dispatched again
    keyqueueput('x', 0x2D, 0);
    keyqueueput(0x4400, 0x44, 0);
    EXPECT_EQ(hotkeygetkey(), 0);
    EXPECT_EQ(hotCalls, 1);
    EXPECT_EQ(keyInsideHotKey, 0x10);
    EXPECT_EQ(hotkeygetkey(), 'x');
    EXPECT_EQ(hotkeygetkey(), 0);
    EXPECT_EQ(hotCalls, 2);
    EXPECT_EQ(hotkeygetkey(), 0);
    EXPECT_EQ(hotCalls, 2);

    // Codes outside both tables bind nothing.
    sethotkey(0x80, otherHotKey);
    sethotkey(0x8500, otherHotKey);
    keyqueueput(0x80, 0, 0);
    keyqueueput(0x8500, 0, 0);
    EXPECT_EQ(hotkeygetkey(), 0x80);
    EXPECT_EQ(hotkeygetkey(), 0x8500);
    // A character above 0x7F arrives sign-extended: it indexes no table.
    keyqueueput(static_cast<int32_t>(0xFFFFFFE9u), 0x1A, 0);
    EXPECT_EQ(hotkeygetkey(), 0xFFE9);
}

TEST_F(Keyboard, TheKeyHookIsCalledWhenSet) {
    EXPECT_EQ(callkeyhook(), 0);
    setkeyhook(hotkeygetkey);
    keyqueueput('k', 0x25, 0);
    EXPECT_EQ(callkeyhook(), 'k');
}

}  // namespace
