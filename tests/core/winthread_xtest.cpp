// The window thread on a real window (Xvfb): the hand-over that puts the
// OpenGL context on the main thread, SDL key events through the message loop
// into the key table and queue, and the ways the window closes.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "platform/platform.h"
#include "tools/testsupport/testsupport.h"
#include "tools/testsupport/winmessage.h"

namespace {

using Msg = testsupport::WinMsg;

// Records the key messages the window thread dispatches, then hands them to
// the handler that was registered before.
std::mutex spyMutex;
std::vector<Msg> spied;
MessageHandlerFn spiedOriginal[3];

int32_t spyHandler(DisplayObject *display, void *window, uint32_t message, uint32_t wParam, int32_t lParam,
                   int32_t *result) {
    {
        std::lock_guard<std::mutex> lock(spyMutex);
        spied.push_back({message, wParam, lParam});
    }
    MessageHandlerFn original = spiedOriginal[message - kWmKeyDown];
    return original ? original(display, window, message, wParam, lParam, result) : 0;
}

// What a test message's handler saw on the window thread.
constexpr uint32_t kProbe = 0x500;
std::atomic<SDL_threadID> probeThread{0};
std::atomic<bool> probeSawContext{true};
std::atomic<int32_t> probeCalls{0};

int32_t probeHandler(DisplayObject *, void *, uint32_t, uint32_t, int32_t lParam, int32_t *result) {
    probeThread = SDL_ThreadID();
    probeSawContext = SDL_GL_GetCurrentContext() != nullptr;
    *result = lParam;
    ++probeCalls;
    return 1;
}

std::atomic<int32_t> focusCalls{0};
std::atomic<int32_t> lastFocus{-1};
void focusSpy(int32_t gained) {
    lastFocus = gained;
    ++focusCalls;
}

// Waits up to two seconds for a condition the window thread brings about.
template <class F>
bool eventually(F condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        SDL_Delay(1);
    }
    return condition();
}

class WindowThread : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(dir.file("gamedata").c_str(), 0755);
        mkdir(dir.file("fedata").c_str(), 0755);
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        }
        Config_gStartInFullScreen = 0;
        Config_gWindowWidth = 640;
        Config_gWindowHeight = 480;
        Config_gVSync = 0;
        open();
        setrawkeymode(0);
        flushkeys();
        clearkeysdown();
    }
    void TearDown() override {
        setfocuscallback(nullptr);
        for (uint32_t m : {kWmKeyDown, kWmKeyUp, kWmChar})
            if (getmessagehandler(m) == spyHandler)
                setmessagehandler(m, spiedOriginal[m - kWmKeyDown]);
        setmessagehandler(kProbe, nullptr);
        hw3dshutdown();
        closewindow();
    }

    void open() {
        window = openwindow(640, 480, 1);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window, Platform_gWindow.load());
    }

    void spyOnKeys() {
        {
            std::lock_guard<std::mutex> lock(spyMutex);
            spied.clear();
        }
        // Not under spyMutex: the window thread dispatches under the handler
        // lock and then takes spyMutex.
        for (uint32_t m : {kWmKeyDown, kWmKeyUp, kWmChar}) {
            spiedOriginal[m - kWmKeyDown] = getmessagehandler(m);
            setmessagehandler(m, spyHandler);
        }
    }
    std::vector<Msg> spiedMessages(size_t count) {
        eventually([&] {
            std::lock_guard<std::mutex> lock(spyMutex);
            return spied.size() >= count;
        });
        std::lock_guard<std::mutex> lock(spyMutex);
        std::vector<Msg> out = spied;
        spied.clear();
        return out;
    }

    static void pushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym) {
        SDL_Event ev{};
        ev.type = type;
        ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = scancode;
        ev.key.keysym.sym = sym;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
    static void pushText(const char *text) {
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        std::strncpy(ev.text.text, text, sizeof ev.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
    // Every key the queue gives within a short wait.
    static std::vector<KeyCode> keysRead(size_t count) {
        std::vector<KeyCode> keys;
        eventually([&] {
            while (KeyCode k = keyqueueget())
                keys.push_back(k);
            return keys.size() >= count;
        });
        return keys;
    }

    testsupport::TempDir dir;
    testsupport::ScopedCwd cwd{dir.path()};
    WindowHandle window = nullptr;
};

TEST_F(WindowThread, TheWindowIsMadeOnItsThreadAndTheContextOnTheMainThread) {
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), window);
    ASSERT_EQ(setmessagehandler(kProbe, probeHandler), 1);
    ASSERT_EQ(postwindowmessage(kProbe, 7, 0), 1);
    ASSERT_TRUE(eventually([] { return probeCalls.load() > 0; }));
    EXPECT_NE(probeThread.load(), SDL_ThreadID());
    EXPECT_FALSE(probeSawContext.load());
    EXPECT_EQ(windowactive(), 1);

    // The main thread draws into the window the other thread made.
    hw3dsetstate(4, 0x00FF8000);
    hw3dclear();
    uint8_t p[4] = {};
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_EQ(p[0], 0xFF);
    EXPECT_EQ(p[1], 0x80);
    EXPECT_EQ(p[2], 0x00);
}

TEST_F(WindowThread, TheDeviceLayerTakesItsStatesAndRefusesTheRest) {
    // The rasteriser reports no board, so the start-up registers nothing.
    EXPECT_EQ(hw3dinit(), 0);
    struct StateCase {
        int32_t state;
        int32_t value;
        int32_t handled;
    };
    const StateCase cases[] = {
        {0, 0, 0},
        {1, 0, 1},
        {2, 1, 1},
        {3, 1, 1},
        {4, 0, 1},
        {5, 0, 0},
        {6, 1, 1},
        {7, 1, 0},
        {8, 0, 1},
        {8, 2, 1},
        {8, 3, 0},
        {8, -1, 0},
        {9, 0, 0},
        {10, 0, 1},
        {10, 2, 1},
        {10, 3, 0},
        {11, 0, 0},
        {12, 0, 0},
        {13, 1, 1},
        {14, -1, 1},
        {15, 0, 1},
        {16, 0, 0},
        {100, 0, 0},
        {101, 0x3F800000, 1},
        {102, 0x7FC00000, 1},
        {103, 0, 1},
        {104, 0, 0},
    };
    for (const StateCase &c : cases)
        EXPECT_EQ(hw3dsetstate(c.state, c.value), c.handled) << c.state << " = " << c.value;
    hw3dsetstate(10, 2);
}

TEST_F(WindowThread, ALetterGivesKeyDownCharacterAndKeyUpAndReachesTheKeyTable) {
    spyOnKeys();
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    pushText("a");
    std::vector<Msg> down = spiedMessages(2);
    EXPECT_EQ(down, (std::vector<Msg>{{0x100, 0x41, 0x001E0001}, {0x102, 0x61, 0x001E0001}}));
    EXPECT_EQ(keydown(0x1E), 1);
    pushKey(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a);
    EXPECT_EQ(spiedMessages(1), (std::vector<Msg>{{0x101, 0x41, 0x001E0001}}));
    EXPECT_EQ(keydown(0x1E), 0);
    // Outside raw mode the letter's key-down queues nothing: it arrives
    // through its character only.
    EXPECT_EQ(keysRead(1), (std::vector<KeyCode>{0x1E0061}));
}

struct KeyCase {
    const char *name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Msg down;  // the key-down message
    std::vector<Msg> characters;  // what follows it
    std::vector<KeyCode> translated;  // the queue outside raw mode
    std::vector<KeyCode> raw;  // the queue in raw mode
};

TEST_F(WindowThread, KeysGiveTheirMessagesAndQueueTheirCodes) {
    const KeyCase cases[] = {
        {"keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, {0x100, 0x67, 0x00470001}, {}, {0x470051}, {0x474700}},
        {"keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, {0x100, 0x65, 0x004C0001}, {}, {0x4C4C00}, {0x4C4C00}},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, {0x100, 0, 0x003B0001}, {}, {}, {0x3B3B00}},
        {"F11", SDL_SCANCODE_F11, SDLK_F11, {0x100, 0, 0x00570001}, {}, {}, {0x578700}},
        {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, {0x100, 0x21, 0x00490001}, {}, {0x494900}, {0x494900}},
        {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, {0x100, 0x2E, 0x00530001}, {}, {0x535300}, {0x535300}},
        {"Escape",
         SDL_SCANCODE_ESCAPE,
         SDLK_ESCAPE,
         {0x100, 0x1B, 0x00010001},
         {{0x102, 0x1B, 0x00010001}},
         {0x1001B},
         {0x1001B, 0x1001B}},
        {"Backspace",
         SDL_SCANCODE_BACKSPACE,
         SDLK_BACKSPACE,
         {0x100, 0x08, 0x000E0001},
         {{0x102, 0x08, 0x000E0001}},
         {0xE0008},
         {0xE0008, 0xE0008}},
        {"keypad Enter",
         SDL_SCANCODE_KP_ENTER,
         SDLK_KP_ENTER,
         {0x100, 0x0D, 0x001C0001},
         {{0x102, 0x0D, 0x001C0001}},
         {0x1C000D},
         {0x1C000D, 0x1C000D}},
        {"left Control", SDL_SCANCODE_LCTRL, SDLK_LCTRL, {0x100, 0, 0x00000001}, {}, {}, {}},
    };
    spyOnKeys();
    for (int raw : {0, 1}) {
        setrawkeymode(raw);
        for (const KeyCase &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (raw ? " raw" : ""));
            pushKey(SDL_KEYDOWN, c.scancode, c.sym);
            std::vector<Msg> expected{c.down};
            expected.insert(expected.end(), c.characters.begin(), c.characters.end());
            EXPECT_EQ(spiedMessages(expected.size()), expected);
            const std::vector<KeyCode> &codes = raw ? c.raw : c.translated;
            EXPECT_EQ(keysRead(codes.size()), codes);
            pushKey(SDL_KEYUP, c.scancode, c.sym);
            spiedMessages(1);
        }
    }
    setrawkeymode(0);
}

TEST_F(WindowThread, RepeatCountsAreCappedAndAFullRingDropsTheOldest) {
    // A key-down of keypad 8 with repeat count 40: 32 entries of 'W'.
    windowproc(window, kWmKeyDown, 0x68, 0x00480000 | 40);
    windowproc(window, kWmChar, 'z', 0x002C0001);
    std::vector<KeyCode> keys = keysRead(32);
    ASSERT_EQ(keys.size(), 32u);
    EXPECT_EQ(keys.back(), 0x2C007A);  // the 33rd entry pushed out the first
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        EXPECT_EQ(keys[i], 0x480057) << i;
    // Repeat count 0 queues nothing.
    windowproc(window, kWmChar, 'q', 0x00100000);
    EXPECT_EQ(keyqueueget(), 0);
}

TEST_F(WindowThread, FocusChangesCallTheCallbackAndLosingItReleasesEveryKey) {
    setfocuscallback(focusSpy);
    windowproc(window, kWmKeyDown, 0x41, 0x001E0001);
    windowproc(window, kWmKeyDown, 0x26, 0x00480001);
    ASSERT_EQ(keydown(0x1E) + keydown(0x48), 2);
    // Another window's focus change is not the game's.
    windowproc(nullptr, kWmMinimized, 0, 0);
    EXPECT_EQ(focusCalls.load(), 0);
    EXPECT_EQ(keydown(0x1E), 1);

    windowproc(window, kWmMinimized, 0, 0);
    EXPECT_EQ(lastFocus.load(), 0);
    for (int scan = 0; scan < kKeysDownSize; ++scan)
        ASSERT_EQ(keydown(scan), 0) << scan;
    windowproc(window, kWmRestored, 0, 0);
    EXPECT_EQ(lastFocus.load(), 1);
    EXPECT_EQ(focusCalls.load(), 2);
    flushkeys();
}

TEST_F(WindowThread, APostedCloseRequestEndsTheLoopAndDestroysTheWindow) {
    // Posted from a thread of its own, as any thread may.
    std::thread poster([] { EXPECT_EQ(winPostMessage(Platform_gWindow.load(), kWmCloseRequest, 0, 0), 1); });
    poster.join();
    ASSERT_TRUE(eventually([] { return getwindowhandle() == nullptr; }));
    EXPECT_TRUE(eventually([] { return Platform_gWindow.load() == nullptr; }));
    EXPECT_EQ(windowactive(), 0);
    EXPECT_EQ(postwindowmessage(kProbe, 1, 0), 0);
}

TEST_F(WindowThread, CloseWindowReturnsWithTheWindowGoneAndANewWindowTakesTheEvents) {
    hw3dshutdown();
    closewindow();
    EXPECT_EQ(getwindowhandle(), nullptr);
    EXPECT_TRUE(eventually([] { return Platform_gWindow.load() == nullptr; }));
    closewindow();  // nothing to close

    // Were the old loop still waiting for events, it would take some of these.
    open();
    spyOnKeys();
    for (int i = 0; i < 20; ++i) {
        pushKey(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b);
        pushKey(SDL_KEYUP, SDL_SCANCODE_B, SDLK_b);
    }
    EXPECT_EQ(spiedMessages(40).size(), 40u);
}

TEST_F(WindowThread, OpeningAgainReplacesTheWindowAndTheOldOneGoes) {
    // Another mode while a window is open: nothing happens.
    EXPECT_EQ(openwindow(640, 480, 0), reinterpret_cast<WindowHandle>(intptr_t{1}));
    EXPECT_EQ(getwindowhandle(), window);

    Uint32 oldId = SDL_GetWindowID(window);
    open();
    // The old window is gone before the new one is made, so its memory (and
    // with it the pointer) may come back: the window ids tell them apart.
    EXPECT_NE(SDL_GetWindowID(window), oldId);
    EXPECT_EQ(getwindowhandle(), window);
    EXPECT_TRUE(eventually([&] { return SDL_GetWindowFromID(oldId) == nullptr; }));
    EXPECT_NE(SDL_GetWindowFromID(SDL_GetWindowID(window)), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), window);

    spyOnKeys();
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c);
    EXPECT_EQ(spiedMessages(1), (std::vector<Msg>{{0x100, 0x43, 0x002E0001}}));
}

TEST(WindowQuitDeathTest, ClosingTheWindowEndsTheProcessFromThePolledTasks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::TempDir dir;
    mkdir(dir.file("gamedata").c_str(), 0755);
    mkdir(dir.file("fedata").c_str(), 0755);
    testsupport::ScopedCwd cwd(dir.path());
    EXPECT_EXIT(
        {
            SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
            Config_gStartInFullScreen = 0;
            openwindow(640, 480, 1);
            starttimer(100);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            // The quit watchdog would end the process only after 2.5 s.
            for (int i = 0; i < 1000; ++i) {
                polltasks(0);
                SDL_Delay(1);
            }
            std::fprintf(stderr, "still running\n");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
