/*
 * Tests the layer that turns SDL events into Win32-style messages, and the window code around it.
 * Most cases push made-up SDL events, read them back through winGetMessage with drain, and compare
 * the complete list of message number, wParam and lParam. Paths that end the process, such as the
 * quit watchdog and failed window creation, run as death tests in a child process. The rest check
 * the icon decoder and the text of the window error. SDL and several platform globals are shared
 * state, so the fixture starts and stops SDL around each of its cases.
 */
#include "platform/platform.h"

#include <sys/stat.h>

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gamewindow_internal.h"
#include "tools/testsupport/testsupport.h"
#include "tools/testsupport/winmessage.h"

namespace {

using Msg = testsupport::WinMsg;

// A marker message posted behind the events of a case, so a case reads
// exactly the messages its events gave.
constexpr uint32_t kMarker = 0x7FF;

// Runs each case on a freshly started SDL. Helpers push one event each, and drain reads back what
// the events became.
class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_PumpEvents();
        // Events that SDL queues while starting would otherwise show up as extra messages in the
        // first drain of a case.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // The resize case changes the scale, which would alter the window sizes computed in later
        // cases.
        Platform_gPixelScale = 1.0;
        SDL_Quit();
    }

    static void pushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
        SDL_Event ev{};
        ev.type = type;
        ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.key.repeat = repeat;
        ev.key.keysym.scancode = scancode;
        ev.key.keysym.sym = sym;
        ev.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
    static void pushText(const char *text) {
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        // The event was zeroed and the copy leaves out the last byte, so the text stays terminated
        // even when it is cut.
        std::strncpy(ev.text.text, text, sizeof ev.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
    static void pushWindowEvent(Uint8 event, int32_t data1 = 0, int32_t data2 = 0) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = event;
        ev.window.data1 = data1;
        ev.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
    // Reads one message and checks the fields that must be zero. Because the record is first
    // filled with 0xAB, a field that winGetMessage leaves unwritten fails the checks. A quit event
    // returns 0 instead of 1, so quit cases call winGetMessage themselves.
    static Msg next() {
        WinMessage m;
        std::memset(&m, 0xAB, sizeof m);
        EXPECT_EQ(winGetMessage(&m, nullptr, 0, 0), 1);
        EXPECT_EQ(m.window, 0u);
        EXPECT_EQ(m.time, 0u);
        EXPECT_EQ(m.pointX, 0);
        EXPECT_EQ(m.pointY, 0);
        return {m.message, m.wParam, m.lParam};
    }
    // Every message the queued events give: those up to a first marker,
    // then those the reading itself queued, up to a second one.
    static std::vector<Msg> drain() {
        std::vector<Msg> got;
        // A Return press shows why two rounds are needed: reading the key down 0x100 queues the
        // character 0x102 behind the first marker, so it is collected before the second one.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(winPostMessage(nullptr, kMarker, 0, 0), 1);
            // The bound stops a round that keeps getting messages without its marker. A case must
            // therefore give fewer than 200 messages a round; the largest here posts 50.
            for (int i = 0; i < 200; ++i) {
                Msg m = next();
                if (m.message == kMarker)
                    break;
                got.push_back(m);
            }
        }
        return got;
    }
};

// The lParam is the scan code shifted left by 16, plus a repeat count of 1: Return has 0x1C and
// gives 0x1C0001. Keys without a virtual key here, such as F1, still send a key down with wParam
// 0. Only the five keys at the top of the table also give a character 0x102 without any text
// event.
TEST_F(WindowMessages, KeysGiveVirtualKeysScanCodesAndControlCharacters) {
    struct Case {
        const char *name;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        std::vector<Msg> down;
    };
    const std::vector<Case> cases = {
        {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, {{0x100, 13, 0x1C0001}, {0x102, 13, 0x1C0001}}},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, {{0x100, 27, 0x010001}, {0x102, 27, 0x010001}}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, {{0x100, 8, 0x0E0001}, {0x102, 8, 0x0E0001}}},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, {{0x100, 9, 0x0F0001}, {0x102, 9, 0x0F0001}}},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, {{0x100, 0x0D, 0x1C0001}, {0x102, 0x0D, 0x1C0001}}},
        {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, {{0x100, 0x21, 0x490001}}},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, {{0x100, 0x22, 0x510001}}},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, {{0x100, 0x24, 0x470001}}},
        {"keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, {{0x100, 0x67, 0x470001}}},
        {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, {{0x100, 0x60, 0x520001}}},
        {"keypad period", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, {{0x100, 0x6E, 0x530001}}},
        {"keypad divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, {{0x100, 0x6F, 0x350001}}},
        {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, {{0x100, 0x6B, 0x4E0001}}},
        {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, {{0x100, 0x2E, 0x530001}}},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, {{0x100, 0x26, 0x480001}}},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, {{0x100, 0x25, 0x4B0001}}},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, {{0x100, 0, 0x3B0001}}},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, {{0x100, 0, 0x580001}}},
        {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, {{0x100, 0, 0x3A0001}}},
        {"left Control", SDL_SCANCODE_LCTRL, SDLK_LCTRL, {{0x100, 0, 0x000001}}},
        {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, {{0x100, 0x10, 0x000001}}},
        {"equals", SDL_SCANCODE_EQUALS, SDLK_EQUALS, {{0x100, 0xBB, 0x0D0001}}},
        {"grave", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, {{0x100, 0xC0, 0x290001}}},
        {"comma", SDL_SCANCODE_COMMA, SDLK_COMMA, {{0x100, ',', 0x330001}}},
        {"digit 5", SDL_SCANCODE_5, SDLK_5, {{0x100, '5', 0x060001}}},
        {"national letter", SDL_SCANCODE_SEMICOLON, 0xF6, {{0x100, 0xF6, 0x270001}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pushKey(SDL_KEYDOWN, c.scancode, c.sym);
        EXPECT_EQ(drain(), c.down);
        pushKey(SDL_KEYUP, c.scancode, c.sym);
        // The key up repeats the lParam of the key down unchanged, without the extra high bits
        // that Windows sets on a release.
        EXPECT_EQ(drain(), (std::vector<Msg>{{0x101, c.down[0].wParam, c.down[0].lParam}}));
    }
}

// The key down carries the upper-case code 0x41 although the SDL key is a lower-case a. The
// character comes from the text event and borrows the lParam of the key before it.
TEST_F(WindowMessages, LetterGivesKeyDownCharacterFromTextThenKeyUp) {
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    pushText("a");
    pushKey(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a);
    EXPECT_EQ(drain(), (std::vector<Msg>{{0x100, 0x41, 0x1E0001}, {0x102, 0x61, 0x1E0001}, {0x101, 0x41, 0x1E0001}}));
}

// The UTF-8 text starts with 0xC3, which as a signed char widens to 0xFFFFFFC3. The second byte
// and the x after it give no message.
TEST_F(WindowMessages, TextTakesOnlyItsFirstByteSignExtendedWithTheLastKeyLParam) {
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, 0xE9);
    pushText("\xC3\xA9x");  // one non-ASCII character, then another
    EXPECT_EQ(drain(), (std::vector<Msg>{{0x100, 0xE9, 0x270001}, {0x102, 0xFFFFFFC3, 0x270001}}));
}

TEST_F(WindowMessages, AutoRepeatGivesFurtherKeyDowns) {
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x, 0, 1);
    EXPECT_EQ(drain(), (std::vector<Msg>{{0x100, 0x58, 0x2D0001}, {0x100, 0x58, 0x2D0001}}));
}

// The keypad period is SDL scancode 99, the last one with an entry. 100, right Alt far above it
// and the negative value must all read as 0 rather than index outside the table.
TEST_F(WindowMessages, TheScanCodeTableCoversAllKeysBelowHundredAndNoneAbove) {
    EXPECT_EQ(winScanCode(SDL_SCANCODE_Z), 0x2C);
    EXPECT_EQ(winScanCode(SDL_SCANCODE_SCROLLLOCK), 0x46);
    EXPECT_EQ(winScanCode(SDL_SCANCODE_KP_PERIOD), 0x53);
    EXPECT_EQ(winScanCode(static_cast<SDL_Scancode>(100)), 0);
    EXPECT_EQ(winScanCode(SDL_SCANCODE_RALT), 0);
    EXPECT_EQ(winScanCode(static_cast<SDL_Scancode>(-1)), 0);
}

// Messages 0x400 to 0xBFFF are accepted, and the values just outside on both sides are refused
// with 0. The wParam 77 is lost on the way and comes back as 0, while lParam keeps its sign.
TEST_F(WindowMessages, PostedMessagesOfTheWholeRangeComeBackWithLParamOnly) {
    for (uint32_t message : {0x400u, 0x466u, 0x8200u, 0x83FFu, 0x8400u, 0xBFFFu}) {
        SCOPED_TRACE(message);
        ASSERT_EQ(winPostMessage(nullptr, message, 77, -5), 1);
        EXPECT_EQ(drain(), (std::vector<Msg>{{message, 0, -5}}));
    }
    EXPECT_EQ(winPostMessage(nullptr, 0x3FF, 0, 1), 0);
    EXPECT_EQ(winPostMessage(nullptr, 0xC000, 0, 1), 0);
    EXPECT_EQ(winPostMessage(nullptr, 0x102, 0, 1), 0);
    EXPECT_TRUE(drain().empty());
}

TEST_F(WindowMessages, PostsFromOtherThreadsArriveInOrder) {
    std::thread poster([] {
        for (int i = 0; i < 50; ++i)
            winPostMessage(nullptr, 0x500, 0, i);
    });
    // Joining first puts all 50 posts ahead of the marker that drain is about to queue; otherwise
    // late ones could be missed.
    poster.join();
    std::vector<Msg> got = drain();
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(got[i], (Msg{0x500, 0, i}));
}

TEST_F(WindowMessages, WindowEventsAndResize) {
    Config_gWindowWidth = 640;
    Config_gWindowHeight = 480;
    Platform_gViewportDirty = 0;
    pushWindowEvent(SDL_WINDOWEVENT_RESIZED, 800, 600);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // The resize gives no message, only the new size and the dirty flag. The three messages are
    // minimize as 8, restore as 7 and focus gained as 0.
    EXPECT_EQ(drain(), (std::vector<Msg>{{8, 0, 0}, {7, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(Platform_gViewportDirty, 1);
    EXPECT_EQ(Config_gWindowWidth, 800);
    EXPECT_EQ(Config_gWindowHeight, 600);

    Platform_gPixelScale = 1.5;
    pushWindowEvent(SDL_WINDOWEVENT_RESIZED, 801, 333);
    EXPECT_TRUE(drain().empty());
    // Scaled sizes are cut, not rounded: 801 * 1.5 is 1201.5 and gives 1201, and 333 * 1.5 is
    // 499.5 and gives 499.
    EXPECT_EQ(Config_gWindowWidth, 1201);
    EXPECT_EQ(Config_gWindowHeight, 499);
}

TEST_F(WindowMessages, OtherEventsAreSkipped) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&ev);
    ev.type = SDL_JOYBUTTONDOWN;
    SDL_PushEvent(&ev);
    EXPECT_TRUE(drain().empty());
}

// Quit makes winGetMessage return 0, as in Win32, and sets the watchdog. Destroying the window
// clears it and queues message 2, which the final drain finds.
TEST_F(WindowMessages, QuitArmsTheWatchdogAndDestroyCancelsIt) {
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
    WinMessage m;
    std::memset(&m, 0xAB, sizeof m);
    EXPECT_EQ(winGetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, 0u);
    EXPECT_EQ(m.lParam, 0);
    EXPECT_NE(Platform_gQuitWatchdog.load(), 0);
    EXPECT_EQ(winDestroyWindow(nullptr), 1);
    EXPECT_EQ(Platform_gQuitWatchdog.load(), 0);
    EXPECT_EQ(drain(), (std::vector<Msg>{{2, 0, 0}}));
}

// The child waits well past the watchdog's delay. Code 0 can then only come from the watchdog, as
// the code after the wait leaves with 3.
TEST(WindowQuitDeathTest, WithoutDestroyTheWatchdogEndsTheProcessWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
            SDL_Event ev{};
            ev.type = SDL_QUIT;
            SDL_PushEvent(&ev);
            WinMessage m;
            if (winGetMessage(&m, nullptr, 0, 0) == 0)
                SDL_Delay(10000);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Here the 3000 ms wait must be longer than the watchdog's delay, or reaching code 3 would prove
// nothing about the cancelling.
TEST(WindowQuitDeathTest, ADestroyInTimeKeepsTheProcessAlivePastTheWatchdog) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
            SDL_Event ev{};
            ev.type = SDL_QUIT;
            SDL_PushEvent(&ev);
            WinMessage m;
            if (winGetMessage(&m, nullptr, 0, 0) == 0)
                winDestroyWindow(nullptr);
            SDL_Delay(3000);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(WindowMessages, LeftAltReturnTogglesFullScreenOnceWithoutMessages) {
    SDL_Window *window = SDL_CreateWindow("t", 0, 0, 64, 48, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    Platform_gWindow = window;
    Config_gFullScreenFlags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    // An auto-repeat of the held key must not count as a second toggle, which would take the
    // window straight back out of full screen.
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, 1);
    // The window events of the change may come as message 0; no key does.
    for (const Msg &m : drain())
        EXPECT_EQ(m.message, 0u) << m;
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);

    pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    for (const Msg &m : drain())
        EXPECT_EQ(m.message, 0u) << m;
    // The plain full-screen bit is also part of the desktop full-screen flag, so this rules out
    // both modes.
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);

    // Right Alt is no toggle: Return is an ordinary key.
    SDL_PumpEvents();
    // Events from leaving full screen must be gone before the exact comparison below, which allows
    // no message 0.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT);
    EXPECT_EQ(drain(), (std::vector<Msg>{{0x100, 13, 0x1C0001}, {0x102, 13, 0x1C0001}}));

    // Message 2 is the destroy message, and its default handling sets the global window pointer to
    // null, so later tests do not see this window.
    EXPECT_EQ(winDefWindowProc(window, 2, 0, 0), 0);
    EXPECT_EQ(Platform_gWindow.load(), nullptr);
}

int32_t lastProcMessage;
// Adds up the three values so that one number shows they all arrived. The result 99 is there to be
// dropped: dispatch must return 0 regardless.
int32_t recordingProc(SDL_Window *, uint32_t message, uint32_t wParam, int32_t lParam) {
    lastProcMessage = static_cast<int32_t>(message + wParam + lParam);
    return 99;
}

TEST_F(WindowMessages, DispatchCallsTheWindowProcedureAndDropsItsResult) {
    WinWindowProc old = Platform_gWindowProc;
    Platform_gWindowProc = recordingProc;
    WinMessage m{0, 0x466, 2, 3, 0, 0, 0};
    EXPECT_EQ(winDispatchMessage(&m), 0);
    EXPECT_EQ(lastProcMessage, 0x466 + 5);
    EXPECT_EQ(winTranslateMessage(&m), 0);
    EXPECT_EQ(winDefWindowProc(nullptr, 0x466, 0, 0), 0);
    // The procedure is a global, so the old one has to be put back for the tests that follow.
    Platform_gWindowProc = old;
}

// With SDL shut down no event can arrive, so the call must return -1 instead of waiting. The
// record is zeroed even then, which the 0xAB fill makes visible.
TEST(WindowMessagesWithoutEvents, GettingAMessageFailsAtOnceWithACleanRecord) {
    SDL_Quit();
    WinMessage m;
    std::memset(&m, 0xAB, sizeof m);
    EXPECT_EQ(winGetMessage(&m, nullptr, 0, 0), -1);
    const WinMessage clean{};
    EXPECT_EQ(std::memcmp(&m, &clean, sizeof m), 0);
}

TEST_F(WindowMessages, MessageBoxWithoutADisplayReadsAsOk) {
    // The value 1 is the Win32 result for the OK button, so a caller goes on as if the box had
    // been confirmed.
    EXPECT_EQ(winMessageBox(nullptr, "text", "caption", 1), 1);
}

TEST(WindowIcon, TheStreamFillsExactlyTheIcon) {
    uint32_t pixels[kWinIconPixels];
    EXPECT_EQ(winDecodeIcon(kWinIconStream, kWinIconStreamLength, pixels), kWinIconPixels);
    // Corners are transparent, the centre is drawn.
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[kWinIconPixels - 1], 0u);
    // Row 16, column 16 of an icon 32 pixels wide; the top byte of a pixel is its alpha.
    EXPECT_EQ(pixels[16 * 32 + 16] >> 24, 0xFFu);
}

// A byte below 0x80 is one pair of pixels. A byte with the top bit set is a run whose low seven
// bits count how often the next byte's pair is repeated: 0x83 before 0x56 fills pixels 2 to 7. The
// run 0x80 has count 0 but still uses up its pair byte 0x33.
TEST(WindowIcon, PairsRunsAndEmptyRuns) {
    uint32_t pixels[kWinIconPixels] = {};
    // A pair (black, red), an empty run with its pair skipped, a run of three
    // pairs (white, transparent), then a run far beyond the icon's end.
    const uint8_t stream[] = {0x02, 0x80, 0x33, 0x83, 0x56, 0xFF, 0x17, 0xFF,
                              0x17, 0xFF, 0x17, 0xFF, 0x17, 0xFF, 0x17, 0x12};
    // Each 0xFF run stands for 127 pairs, or 254 pixels, so the five of them ask for 1270. The
    // result must still stop at the icon's size.
    EXPECT_EQ(winDecodeIcon(stream, sizeof stream, pixels), kWinIconPixels);
    const uint32_t head[8] = {0xFF000000, 0xFF0000FF, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pixels[i], head[i]) << i;
    EXPECT_EQ(pixels[8], 0xFF000080u);
    EXPECT_EQ(pixels[9], 0xFF008080u);
    EXPECT_EQ(pixels[kWinIconPixels - 1], 0xFF008080u);
    // A stream that ends inside a run stops there.
    const uint8_t cut[] = {0x55, 0x85};
    // The pair 0x55 gives two pixels; the run 0x85 has no pair byte after it, so the count stays
    // at 2.
    EXPECT_EQ(winDecodeIcon(cut, sizeof cut, pixels), 2);
}

// The fixed text is 22 characters before the error and 48 after it, counting the line break, and
// the terminator makes 71. For the five characters of "no GL" the buffer is 76 bytes and the
// string 75. The 0x7F fill means that the terminator must come from formatWindowError.
TEST(WindowError, TheMessageFitsTheErrorsLengthPlus71) {
    const char *error = "no GL";
    std::vector<char> buffer(std::strlen(error) + 71, '\x7F');
    formatWindowError(buffer.data(), buffer.size(), error);
    EXPECT_STREQ(buffer.data(), "Cannot create window: no GL\nCheck the OpenGL drivers and the game settings!");
    EXPECT_EQ(std::strlen(buffer.data()), buffer.size() - 1);
}

// Each case builds its own working folder, because createGameWindow looks for the data folders in
// the current directory.
class WindowCreationDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    testsupport::TempDir dir;
};

TEST_F(WindowCreationDeathTest, AMissingDataFolderEndsWithMinusOne) {
    mkdir(dir.file("gamedata").c_str(), 0755);
    // A plain file with the right name must not pass for the folder, so checking that the name
    // exists is not enough.
    testsupport::writeFile(dir.file("fedata"), "a file, not a folder");
    testsupport::ScopedCwd cwd(dir.path());
    // An exit status keeps eight bits, so -1 is seen as 255.
    EXPECT_EXIT(createGameWindow(nullptr), ::testing::ExitedWithCode(255),
                "Can't find \"gamedata\" and/or \"fedata\" directories in current working directory!");
    EXPECT_EQ(Platform_gWindow.load(), nullptr);
}

TEST_F(WindowCreationDeathTest, AWindowThatCannotBeMadeEndsWithOne) {
    // The dummy video driver has no OpenGL, so the window cannot be made.
    mkdir(dir.file("gamedata").c_str(), 0755);
    // Both folders have to exist here, or the folder check would end the process with 255 before a
    // window is tried.
    mkdir(dir.file("fedata").c_str(), 0755);
    testsupport::ScopedCwd cwd(dir.path());
    EXPECT_EXIT(
        {
            SDL_Init(SDL_INIT_VIDEO);
            createGameWindow(nullptr);
        },
        ::testing::ExitedWithCode(1), "Cannot create window: .* Check the OpenGL drivers and the game settings!\n");
}

}  // namespace
