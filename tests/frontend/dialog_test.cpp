// The dialogs on the fake clock with a scripted player: the yes/no keys of
// every language, the key dropped right after a key, the message and wait
// boxes' times, the text entry's rules, the sliding picker, and the screen
// each box leaves behind.
#include <functional>
#include <string>
#include <vector>

#include "tests/frontend/menufixture.h"

namespace {

using menuscript::kGap;

class Dialogs : public ScriptedFrontEnd {
protected:
    void SetUp() override {
        ScriptedFrontEnd::SetUp();
        Fe_LoadFonts();
        Mouse_PrepareMenu(nullptr);
        Menu_gBackground = loadshapes((frontfixture::dataFolder() + "/fedata/pc/screens/main.qfs").c_str(), 0);
        ASSERT_NE(Menu_gBackground, nullptr);
        ASSERT_NE(Mouse_gPointerFile, nullptr);
    }
    // Plays the script while the box runs.
    template <typename Box>
    auto play(Box box) {
        script.start();
        auto result = box();
        EXPECT_TRUE(script.done()) << script.played() << " steps played";
        script.clear();
        return result;
    }
    int32_t ask(const std::vector<int32_t> &keys) {
        script.typed(keys);
        return play([] { return Dialog_AskYesNo(777); });
    }
    // Ticks a box took.
    template <typename Box>
    uint32_t ticksOf(Box box) {
        const uint32_t start = Timer_gTicks.load();
        play([&box] {
            box();
            return 0;
        });
        return Timer_gTicks.load() - start;
    }

    // The picker's rows: which one shows the selected (white) text, -1 none.
    static int32_t highlightedRow() {
        int32_t best = -1, most = 0;
        for (int32_t row = 0; row < 8; ++row) {
            int32_t white = 0;
            for (int32_t y = 98 + 22 * row; y < 98 + 22 * row + 20; ++y)
                for (int32_t x = 488; x < 590; ++x)
                    white += pixel(FeScreen_gCanvas, x, y) == 0xFFFF ? 1 : 0;
            if (white > most)
                best = row, most = white;
        }
        return best;
    }
    // The yellow of the picker's arrows at the middle of "uppd" or "dwnd".
    static bool arrowAt(int32_t y) {
        const uint16_t p = pixel(FeScreen_gCanvas, 544, y);
        return (p >> 11) >= 28 && ((p >> 5) & 63) >= 45 && (p & 31) <= 8;
    }
};

TEST_F(Dialogs, YesNoTakesTheLanguagesLetterForYesAndNForNoInEveryLanguage) {
    struct Case {
        int32_t language;
        char yes, foreign;
    } const cases[] = {{0, 'Y', 'J'}, {1, 'J', 'Y'}, {2, 'O', 'Y'}, {3, 'S', 'Y'}, {4, 'S', 'Y'}, {5, 'J', 'Y'}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        Front_gSettings.language = uint8_t(c.language);
        Text_Load(c.language);
        EXPECT_EQ(ask({c.yes}), 1);
        EXPECT_EQ(ask({c.yes + ('a' - 'A')}), 1);
        EXPECT_EQ(ask({'N'}), 0);
        EXPECT_EQ(ask({'n'}), 0);
        // Another language's yes is no answer; the N that follows is.
        EXPECT_EQ(ask({c.foreign, 'n'}), 0);
    }
}

TEST_F(Dialogs, YesNoStartsOnNoAndTheArrowsMoveBetweenTheAnswers) {
    EXPECT_EQ(ask({kKeyEnter}), 0);
    EXPECT_EQ(ask({kKeyLeft, kKeyEnter}), 1);
    EXPECT_EQ(ask({kKeyRight, kKeyRight, kKeyEnter}), 0);
    EXPECT_EQ(ask({kKeyLeft, kKeyEscape}), 0);
    // A click answers the selection, as Enter.
    script.key(kKeyLeft).onFrame([] { Mouse_CountClick(1); }, kGap);
    EXPECT_EQ(play([] { return Dialog_AskYesNo(777); }), 1);
}

TEST_F(Dialogs, AKeyInThePassRightAfterAnotherKeyIsIgnored) {
    // 'x' means nothing; a 'y' right behind it is dropped, so the 'n' answers.
    script.key('x').rawKey('y', 1).rawKey('n', kGap);
    EXPECT_EQ(play([] { return Dialog_AskYesNo(777); }), 0);
    // With a pause between them the same 'y' answers.
    script.key('x').rawKey('y', kGap);
    EXPECT_EQ(play([] { return Dialog_AskYesNo(777); }), 1);
}

TEST_F(Dialogs, AMessageWaitsItsTimeOutOrAKey) {
    const uint32_t plain = ticksOf([] { Dialog_MessageBox(766); });
    EXPECT_GE(plain, 350u);
    EXPECT_LE(plain, 356u);
    // The music message waits twice as long and leaves the time-out as it was.
    const uint32_t music = ticksOf([] { Dialog_MessageBox(780); });
    EXPECT_GE(music, 700u);
    EXPECT_LE(music, 706u);
    EXPECT_EQ(Dialog_gTimeout, 350);
    Dialog_gTimeout = 40;
    const uint32_t short_ = ticksOf([] { Dialog_MessageBox(766); });
    EXPECT_GE(short_, 40u);
    EXPECT_LE(short_, 46u);
    Dialog_InitTimeout();
    script.rawKey('z', 30);
    const uint32_t answered = ticksOf([] { Dialog_MessageBox(766); });
    EXPECT_GE(answered, 30u);
    EXPECT_LE(answered, 34u);
}

TEST_F(Dialogs, TheWaitBoxStaysUpAtLeast150Ticks) {
    const uint32_t quick = ticksOf([] { Dialog_CloseWaitBox(Dialog_OpenWaitBox(772, 775), 0); });
    EXPECT_GE(quick, 150u);
    EXPECT_LE(quick, 152u);
    // Work that takes longer is not held up.
    const uint32_t slow = ticksOf([] {
        WIND *saved = Dialog_OpenWaitBox(772, 775);
        waitticks(200);
        Dialog_CloseWaitBox(saved, 0);
    });
    EXPECT_GE(slow, 200u);
    EXPECT_LE(slow, 202u);
    // A failure shows message 771 for its time-out after the box.
    const uint32_t failed = ticksOf([] { Dialog_CloseWaitBox(Dialog_OpenWaitBox(772, 775), 1); });
    EXPECT_GE(failed, 150u + 350u);
    EXPECT_LE(failed, 150u + 356u);
}

TEST_F(Dialogs, EveryBoxLeavesTheScreenAsItFoundIt) {
    static const char *const kList[] = {"one", "two", "three", nullptr};
    struct Case {
        const char *box;
        std::vector<int32_t> keys;
        std::function<void()> run;
    } const cases[] = {
        {"message", {'m'}, [] { Dialog_MessageBox(766); }},
        {"yes/no", {kKeyLeft, kKeyEnter}, [] { Dialog_AskYesNo(777); }},
        {"text",
         {'a', 'b', kKeyEnter},
         [] {
             char buffer[9] = "x";
             Dialog_EnterText(buffer, 743, 8, kDialogNameMode);
         }},
        {"name",
         {'a', kKeyEscape},
         [] {
             char buffer[9] = "x";
             Dialog_EnterName(buffer, "Name", 8);
         }},
        {"picker", {kKeyDown, kKeyEnter}, [] { Dialog_PickFromList(kList, 0); }},
        {"wait", {}, [] { Dialog_CloseWaitBox(Dialog_OpenWaitBox(772, 775), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        paintCanvas();
        const std::vector<uint16_t> before = canvasPixels();
        script.typed(c.keys);
        play([&c] {
            c.run();
            return 0;
        });
        EXPECT_TRUE(canvasPixels() == before);
    }
}

TEST_F(Dialogs, TextEntryFollowsItsRules) {
    char player1[9], cup[9] = {};
    Front_DefaultName(1, player1);
    std::strcpy(cup, Text_Get(764));
    struct Case {
        const char *start;
        int32_t mode, max;
        std::vector<int32_t> keys;
        int32_t result;
        const char *buffer;
    } const cases[] = {
        // A default name goes whole at the first character, Backspace or Delete.
        {player1, kDialogNameMode, 8, {'A', kKeyEnter}, 1, "A"},
        {player1, kDialogNameMode, 8, {kKeyBackspace, 'B', kKeyEnter}, 1, "B"},
        {player1, kDialogNameMode, 8, {kKeyDelete, kKeyEnter}, 0, ""},
        {cup, kDialogFileMode, 8, {'x', kKeyEnter}, 1, "x"},
        // Ordinary texts edit at the end.
        {"abc", kDialogNameMode, 8, {kKeyBackspace, kKeyBackspace, kKeyEnter}, 1, "a"},
        {"abc", kDialogNameMode, 8, {kKeyDelete, 'd', kKeyEnter}, 1, "abcd"},
        {"abc", kDialogNameMode, 8, {'#', 'd', kKeyEnter}, 1, "abcd"},
        {"abc", kDialogFileMode, 8, {'.', '/', ' ', 'd', kKeyEnter}, 1, "abcd"},
        {"abc", kDialogFileMode, 8, {'#', kKeyEnter}, 1, "abc#"},
        {"abc", kDialogNameMode, 4, {'d', 'e', 'f', kKeyEnter}, 1, "abcd"},
        {"abc", kDialogNameMode, 8, {'d', kKeyEscape}, 0, "abc"},
        {"abc", kDialogNameMode, 8, {kKeyBackspace, kKeyBackspace, kKeyBackspace, kKeyEnter}, 0, ""},
        // A start longer than the box's room is cut to it.
        {"abcdefghij", kDialogNameMode, 8, {kKeyEnter}, 1, "abcdefgh"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.keys.size()));
        char buffer[16] = {};
        std::strncpy(buffer, c.start, sizeof buffer - 1);
        script.typed(c.keys);
        EXPECT_EQ(play([&] { return Dialog_EnterText(buffer, 743, c.max, c.mode); }), c.result);
        EXPECT_STREQ(buffer, c.buffer);
    }
}

TEST_F(Dialogs, BlankNamesBecomeTheDefaultName) {
    char player1[9];
    Front_DefaultName(1, player1);
    std::strcpy(Front_gSettings.p1Name, "Ann");
    script.typed({kKeyBackspace, kKeyBackspace, kKeyBackspace, ' ', ' ', kKeyEnter});
    EXPECT_EQ(play([] { return Dialog_EnterPlayerName(); }), 1);
    EXPECT_STREQ(Front_gSettings.p1Name, player1);
    // Cancelled, the player's name stays.
    std::strcpy(Front_gSettings.p1Name, "Ann");
    script.keys({'x', kKeyEscape});
    EXPECT_EQ(play([] { return Dialog_EnterPlayerName(); }), 0);
    EXPECT_STREQ(Front_gSettings.p1Name, "Ann");
    // The record-holder's box fixes the name even when it is cancelled.
    char holder[9] = "   ";
    script.keys({kKeyEscape});
    EXPECT_EQ(play([&holder] { return Dialog_EnterName(holder, "New record", 8); }), 0);
    EXPECT_STREQ(holder, player1);
    EXPECT_EQ(Dialog_IsDefaultName(player1), 1);
    EXPECT_EQ(Dialog_IsNameChar('#'), 0);
    EXPECT_EQ(Dialog_IsNameChar(0xE4), 1);
}

TEST_F(Dialogs, ThePickerScrollsItsEightRowsAndShowsItsArrows) {
    static const char *const kTen[] = {"alpha", "beta",  "gamma", "delta", "epsilon", "zeta",
                                       "eta",   "theta", "iota",  "kappa", nullptr};
    bool upFirst = true, downFirst = false, upLater = false, downLater = true;
    int32_t rowLater = -1;
    script.onFrame(
        [&] {
            upFirst = arrowAt(77);
            downFirst = arrowAt(291);
        },
        200);
    script.repeat(kKeyDown, 8)
        .onFrame(
            [&] {
                upLater = arrowAt(77);
                downLater = arrowAt(291);
                rowLater = highlightedRow();
            },
            2);
    script.keys({kKeyDown, kKeyEnter});
    EXPECT_EQ(play([] { return Dialog_PickFromList(kTen, 0); }), 9);
    EXPECT_FALSE(upFirst);
    EXPECT_TRUE(downFirst);
    EXPECT_TRUE(upLater);  // row 8 scrolled the list by one
    EXPECT_TRUE(downLater);
    EXPECT_EQ(rowLater, 7);
}

TEST_F(Dialogs, ThePickersTabAndEscapeAndAnEmptyListGiveMinusOne) {
    static const char *const kThree[] = {"one", "two", "three", nullptr};
    static const char *const kNone[] = {nullptr};
    script.keys({kKeyDown, kKeyDown, kKeyEnter});
    EXPECT_EQ(play([] { return Dialog_PickFromList(kThree, 0); }), 2);
    script.keys({kKeyDown, kKeyDown, kKeyDown, kKeyEnter});
    EXPECT_EQ(play([] { return Dialog_PickFromList(kThree, 0); }), 2);  // the last string holds
    script.keys({kKeyDown, kKeyTab, kKeyEnter});
    EXPECT_EQ(play([] { return Dialog_PickFromList(kThree, 0); }), -1);
    // From the tab, Tab goes back to the row it left.
    script.keys({kKeyDown, kKeyTab, kKeyTab, kKeyEnter});
    EXPECT_EQ(play([] { return Dialog_PickFromList(kThree, 0); }), 1);
    script.keys({kKeyDown, kKeyEscape});
    EXPECT_EQ(play([] { return Dialog_PickFromList(kThree, 0); }), -1);
    script.keys({kKeyDown, kKeyEnter});
    EXPECT_EQ(play([] { return Dialog_PickFromList(kNone, 0); }), -1);
}

TEST_F(Dialogs, ThePointerAboveThePickersRowsMovesUpEvery15Ticks) {
    static const char *const kTen[] = {"alpha", "beta",  "gamma", "delta", "epsilon", "zeta",
                                       "eta",   "theta", "iota",  "kappa", nullptr};
    std::vector<int32_t> rows;
    std::vector<bool> upArrow;
    auto look = [&] {
        rows.push_back(highlightedRow());
        upArrow.push_back(arrowAt(77));
    };
    // Down to the last string (the top row is then the third string); then
    // the pointer rests above the rows.
    script.repeat(kKeyDown, 9)
        .onFrame([] { Mouse_SetPos(500, 90); }, kGap)
        .then(look, 8)  // one move: the ninth string, row 6
        .then(look, 32)  // three: the seventh, row 4
        .then(look, 78)  // eight: the second string, scrolled to the top row
        .then(look, 52)  // nine, and no further: the first string
        .then([] { Mouse_SetPos(500, 98 + 22 * 3 + 5); }, 0)
        .then(look, 20)  // the pointer on row 3 selects it
        .key(kKeyEnter);
    EXPECT_EQ(play([] { return Dialog_PickFromList(kTen, 0); }), 3);
    EXPECT_EQ(rows, (std::vector<int32_t>{6, 4, 0, 0, 3}));
    EXPECT_EQ(upArrow, (std::vector<bool>{true, true, true, false, false}));
}

}  // namespace
