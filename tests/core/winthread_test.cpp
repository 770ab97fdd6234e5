// The message-handler table and the window procedure, without a window.
#include <gtest/gtest.h>

#include "core/core.h"

namespace {

// The result combines the message number with lParam, so one comparison proves that both arrived:
// message 0x600 with lParam 5 must give 0x605.
int32_t handledWith(DisplayObject *display, void *, uint32_t message, uint32_t, int32_t lParam, int32_t *result) {
    EXPECT_EQ(display, &Display_gObject);
    *result = static_cast<int32_t>(message) + lParam;
    return 1;
}
// Writes a result but returns 0. A window procedure that took the result without looking at the
// return value would give 99 instead of the default.
int32_t passedOn(DisplayObject *, void *, uint32_t, uint32_t, int32_t, int32_t *result) {
    *result = 99;
    return 0;
}
int32_t other(DisplayObject *, void *, uint32_t, uint32_t, int32_t, int32_t *) { return 1; }

class HandlerTable : public ::testing::Test {
protected:
    // The handler table outlives a test, so entries left behind would use up room in the next one.
    // A message that the test has already removed may be listed here too: removing it again just
    // returns 0.
    void TearDown() override {
        for (uint32_t m : added)
            setmessagehandler(m, nullptr);
    }
    std::vector<uint32_t> added;
};

TEST_F(HandlerTable, HoldsAHundredAndTwentyEightEntriesFoundInAnyOrder) {
    // Spread and shuffled messages, so the sorted insertions land
    // everywhere in the table.
    for (uint32_t i = 0; i < 128; ++i) {
        // 37 and 128 share no factor, so (i * 37) % 128 takes each value from 0 to 127 once. For i
        // = 4 it is 148 % 128 = 20, which gives message 0x400 + 60 = 0x43C.
        uint32_t message = 0x400 + (i * 37) % 128 * 3;
        ASSERT_EQ(setmessagehandler(message, handledWith), 1) << i;
        added.push_back(message);
    }
    EXPECT_EQ(setmessagehandler(0x9000, handledWith), 0);
    EXPECT_EQ(getmessagehandler(0x9000), nullptr);
    // Replacing a message that is there still works in a full table.
    EXPECT_EQ(setmessagehandler(0x400 + 3 * 5, other), 1);
    for (uint32_t i = 0; i < 128; ++i) {
        uint32_t message = 0x400 + i * 3;
        EXPECT_EQ(getmessagehandler(message), i == 5 ? other : handledWith) << message;
        // Messages lie three apart, so message + 1 falls in a gap: the search must report a miss
        // there, not the nearest entry.
        EXPECT_EQ(getmessagehandler(message + 1), nullptr) << message + 1;
    }
    // Removing one makes room for the refused one.
    EXPECT_EQ(setmessagehandler(0x400 + 3 * 7, nullptr), 1);
    EXPECT_EQ(setmessagehandler(0x400 + 3 * 7, nullptr), 0);
    EXPECT_EQ(setmessagehandler(0x9000, handledWith), 1);
    added.push_back(0x9000);
    EXPECT_EQ(getmessagehandler(0x400 + 3 * 7), nullptr);
    EXPECT_EQ(getmessagehandler(0x400 + 3 * 8), handledWith);
}

TEST_F(HandlerTable, TheWindowProcedureReturnsAHandlersResultElseTheDefault) {
    ASSERT_EQ(setmessagehandler(0x600, handledWith), 1);
    ASSERT_EQ(setmessagehandler(0x601, passedOn), 1);
    added = {0x600, 0x601};
    EXPECT_EQ(windowproc(nullptr, 0x600, 0, 5), 0x605);
    EXPECT_EQ(windowproc(nullptr, 0x601, 0, 5), 0);  // not handled: the default's 0
    EXPECT_EQ(windowproc(nullptr, 0x602, 0, 5), 0);
}

// 0x100 and 0x104 translate alike and 0x101 gives 0 for each key. Among the zero cases, 0x6A and
// 0x7C lie just past the last translated keypad and function keys.
TEST(KeyTranslation, VirtualKeysOfKeyDownsGiveTheirKeyCodes) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {0x21, 0x4900}, {0x22, 0x5100}, {0x23, 0x4F00}, {0x24, 0x4700}, {0x25, 0x4B00}, {0x26, 0x4800},
        {0x27, 0x4D00}, {0x28, 0x5000}, {0x2D, 0x5200}, {0x2E, 0x5300}, {0x60, 0x5200}, {0x61, 'Z'},
        {0x62, 'X'},    {0x63, 'G'},    {0x64, 'A'},    {0x65, 0x4C00}, {0x66, 'D'},    {0x67, 'Q'},
        {0x68, 'W'},    {0x69, 'E'},    {0x70, 0x3B00}, {0x79, 0x4400}, {0x7A, 0x8700}, {0x7B, 0x8800},
        {0x41, 0},      {0x0D, 0},      {0x1B, 0},      {0x6A, 0},      {0x7C, 0},      {0xFFFFFFFF, 0},
    };
    for (auto [vk, code] : cases) {
        EXPECT_EQ(translatekey(0x100, vk), code) << std::hex << vk;
        EXPECT_EQ(translatekey(0x104, vk), code) << std::hex << vk;
        EXPECT_EQ(translatekey(0x101, vk), 0) << std::hex << vk;
    }
}

TEST(KeyQueue, AFullRingDropsItsOldestEntry) {
    flushkeys();
    // The ring holds 32 entries, so the 33rd put overwrites entry 1. The first read is then entry
    // 2: (0x10 + 2) << 16 | 2 = 0x120002.
    for (int32_t i = 1; i <= 33; ++i)
        keyqueueput(i, 0x10 + i, 0);
    EXPECT_EQ(keyqueueget(), 0x120002);
    for (int32_t i = 3; i <= 33; ++i)
        ASSERT_EQ(keyqueueget(), (0x10 + i) << 16 | i);
    EXPECT_EQ(keyqueueget(), 0);
}

TEST(WindowWithoutWindow, NothingIsPostedAndClosingDoesNothing) {
    EXPECT_EQ(getwindowhandle(), nullptr);
    EXPECT_EQ(postwindowmessage(0x466, 0, 0), 0);
    EXPECT_EQ(windowactive(), 0);
    closewindow();
    EXPECT_EQ(countbits(0), 0);
    EXPECT_EQ(countbits(0xFFFFFFFF), 32);
    EXPECT_EQ(countbits(0x80000101), 3);
}

}  // namespace
