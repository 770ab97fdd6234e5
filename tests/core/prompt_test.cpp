// The prompt boxes' flow: the drawing around the key wait and the answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"

namespace {

struct Box {
    std::string text;
    int32_t x, y, width, height;
    bool operator==(const Box &) const = default;
};
std::vector<Box> drawn;
std::vector<void *> restored;
int savedArea;

// The returned address is a token: the prompt has to hand it back to restoreBox unchanged.
void *drawBox(const char *text, int32_t x, int32_t y, int32_t width, int32_t height) {
    drawn.push_back({text, x, y, width, height});
    return &savedArea;
}
void restoreBox(void *saved) { restored.push_back(saved); }

class Prompts : public ::testing::Test {
protected:
    void SetUp() override {
        // A key left queued by an earlier test would answer this test's prompt.
        flushkeys();
        drawn.clear();
        restored.clear();
        setpromptdrawing({drawBox, restoreBox});
    }
    void TearDown() override { setpromptdrawing({nullptr, nullptr}); }
};

TEST_F(Prompts, TheAnswerIsYesOnlyForYInEitherCase) {
    // 0x59 + 0x100 has Y in its low byte but is a different key, so the whole code has to be
    // compared.
    const std::pair<int32_t, int32_t> cases[] = {{'y', 1},  {'Y', 1},    {'n', 0},
                                                 {0x1B, 0}, {0x3B00, 0}, {0x59 + 0x100, 0}};
    for (auto [key, answer] : cases) {
        keyqueueput(key, 0x15, 0);
        EXPECT_EQ(promptbox("Q", 1, 2, 30, 40, 7), answer) << std::hex << key;
    }
    EXPECT_EQ(drawn.size(), std::size(cases));
    EXPECT_EQ(drawn[0], (Box{"Q", 1, 2, 30, 40}));
    // One restore for each prompt, with the pointer that drawBox returned.
    EXPECT_EQ(restored, std::vector<void *>(std::size(cases), &savedArea));
}

TEST_F(Prompts, ThePauseBoxIsCentredAndAnyKeyEndsIt) {
    keyqueueput('y', 0x15, 0);
    keyqueueput('q', 0x10, 0);
    pauseprompt();
    EXPECT_EQ(drawn, (std::vector<Box>{{"PAUSE - PRESS ANY KEY TO RESUME", 640 / 2 - 144, 480 / 2 - 8, 288, 24}}));
    // The pause took one key, y, so the second is still queued.
    EXPECT_EQ(getkey(), 'q');
}

TEST_F(Prompts, TheExitBoxGoesBackOnNo) {
    keyqueueput('n', 0x31, 0);
    exitprompt();
    EXPECT_EQ(drawn, (std::vector<Box>{{"Exit (Y/N)", 640 / 2 - 80, 480 / 2 - 8, 160, 24}}));
    EXPECT_EQ(restored.size(), 1u);
}

TEST(PromptsDeathTest, TheExitBoxEndsTheProcessOnYes) {
    // This style runs the test again in a child process, which queues its own key before
    // exitprompt ends it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    keyqueueput('Y', 0x15, 0);
    EXPECT_EXIT(exitprompt(), ::testing::ExitedWithCode(0), "");
}

TEST(PromptsWithoutDrawing, TheBoxStillWaitsForItsKey) {
    // With no drawing functions set the box is skipped, but the key is still read and answered.
    keyqueueput('y', 0x15, 0);
    EXPECT_EQ(promptbox("Q", 0, 0, 10, 10, 1), 1);
}

}  // namespace
