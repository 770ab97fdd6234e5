// The mouse under an X server: the real pointer moved in an SDL window
// moves the game's cursor, letterboxed and within its bounds, and a cursor
// the game sets moves the pointer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/core.h"
#include "platform/platform.h"

namespace {

// Moves the X pointer as a user would: SDL's own warp is not counted as
// motion. libX11 is loaded at run time, as SDL itself does.
class XPointer {
public:
    XPointer() {
        lib_ = SDL_LoadObject("libX11.so.6");
        if (!lib_)
            return;
        open_ = reinterpret_cast<decltype(open_)>(SDL_LoadFunction(lib_, "XOpenDisplay"));
        close_ = reinterpret_cast<decltype(close_)>(SDL_LoadFunction(lib_, "XCloseDisplay"));
        warp_ = reinterpret_cast<decltype(warp_)>(SDL_LoadFunction(lib_, "XWarpPointer"));
        root_ = reinterpret_cast<decltype(root_)>(SDL_LoadFunction(lib_, "XDefaultRootWindow"));
        flush_ = reinterpret_cast<decltype(flush_)>(SDL_LoadFunction(lib_, "XFlush"));
        // A loaded X server may refuse a connection for a moment: retry,
        // bounded, before the test reports it has no pointer.
        for (int i = 0; open_ && close_ && warp_ && root_ && flush_ && !display_ && i < 50; ++i) {
            display_ = open_(nullptr);
            if (!display_)
                SDL_Delay(100);
        }
    }
    ~XPointer() {
        if (display_)
            close_(display_);
        if (lib_)
            SDL_UnloadObject(lib_);
    }
    bool ready() const { return display_ != nullptr; }
    void moveTo(int rootX, int rootY) {
        warp_(display_, 0, root_(display_), 0, 0, 0, 0, rootX, rootY);
        flush_(display_);
    }

private:
    void *lib_ = nullptr;
    using XWindow = unsigned long;  // an X resource id
    void *display_ = nullptr;
    void *(*open_)(const char *) = nullptr;
    int (*close_)(void *) = nullptr;
    int (*warp_)(void *, XWindow, XWindow, int, int, unsigned, unsigned, int, int) = nullptr;
    XWindow (*root_)(void *) = nullptr;
    int (*flush_)(void *) = nullptr;
};

// The X pointer is shared by every client of the display: tests that move
// it take this lock, held across processes, so that two of them never
// move it at the same time. The wait is bounded.
class PointerLock {
public:
    PointerLock() {
        const char *display = std::getenv("DISPLAY");
        std::string path = std::string("/tmp/tarvex-pointer") + (display ? display : "") + ".lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
        for (int i = 0; fd_ >= 0 && i < 3000; ++i) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            SDL_Delay(10);
        }
    }
    ~PointerLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

class RealMouse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lock.held());
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        savedW = Config_gWindowWidth;
        savedH = Config_gWindowHeight;
        savedKeep = Config_gKeepAspectRatio;
    }
    void TearDown() override {
        zqInput_Shutdown();
        Platform_gWindow = nullptr;
        if (window)
            SDL_DestroyWindow(window);
        Config_gWindowWidth = savedW;
        Config_gWindowHeight = savedH;
        Config_gKeepAspectRatio = savedKeep;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    void open(int w, int h) {
        ASSERT_TRUE(pointer.ready());
        window = SDL_CreateWindow("mouse", 0, 0, w, h, SDL_WINDOW_SHOWN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        Platform_gWindow = window;
        Config_gWindowWidth = w;
        Config_gWindowHeight = h;
        Config_gKeepAspectRatio = 1;
        Platform_gPixelScale = 1.0;
        settle();
        // SDL counts no motion for the first position it learns.
        ASSERT_TRUE(moveTo(5, 5));
        SDL_GetRelativeMouseState(nullptr, nullptr);
        ASSERT_EQ(zqInput_InitMouse(), 1);
    }
    // Pumps events until SDL has seen the pointer at (x, y) in the window;
    // bounded. Windows of other tests may cover this one: it is raised and
    // the pointer placed again until it arrives.
    bool pointerAt(int x, int y, bool place = false) {
        for (int i = 0; i < 200; ++i) {
            if (place && i % 20 == 0) {
                SDL_RaiseWindow(window);
                int wx = 0, wy = 0;
                SDL_GetWindowPosition(window, &wx, &wy);
                pointer.moveTo(wx + x, wy + y);
            }
            SDL_PumpEvents();
            int px = -1, py = -1;
            SDL_GetMouseState(&px, &py);
            if (SDL_GetMouseFocus() == window && px == x && py == y)
                return true;
            SDL_Delay(5);
        }
        return false;
    }
    void settle() {
        for (int i = 0; i < 20; ++i) {
            SDL_PumpEvents();
            SDL_Delay(5);
        }
    }
    bool moveTo(int x, int y) { return pointerAt(x, y, true); }
    PointerLock lock;
    XPointer pointer;
    SDL_Window *window = nullptr;
    int32_t savedW = 0, savedH = 0, savedKeep = 0;
};

TEST_F(RealMouse, ThePointerMovesTheCursorWithinItsBoundsAndFollowsIt) {
    ASSERT_NO_FATAL_FAILURE(open(640, 480));
    int32_t x = -1, y = -1;
    ASSERT_TRUE(moveTo(300, 200));
    zqInput_ReadMouse(nullptr, &x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);

    zqInput_SetMouseBounds(0, 0, 200, 100);
    EXPECT_EQ(zqInput_gMouseX, 200);
    EXPECT_EQ(zqInput_gMouseY, 100);
    zqInput_ReadMouse(nullptr, &x, &y);  // the pointer is sent to the cursor
    EXPECT_TRUE(pointerAt(200, 100));
    ASSERT_TRUE(moveTo(600, 400));
    zqInput_ReadMouse(nullptr, &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
}

TEST_F(RealMouse, APictureWithBarsMapsItsEdgesToTheScreenEdges) {
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));  // picture 960 x 720 between 160-pixel bars
    struct Case {
        int wx, wy;
        int32_t x, y;
    } cases[] = {{160, 0, 0, 0}, {1119, 719, 639, 479}, {640, 360, 320, 240}, {50, 360, 0, 240}};
    for (const Case &c : cases) {
        ASSERT_TRUE(moveTo(c.wx, c.wy));
        int32_t x = -1, y = -1;
        zqInput_ReadMouse(nullptr, &x, &y);
        EXPECT_EQ(x, c.x) << c.wx;
        EXPECT_EQ(y, c.y) << c.wy;
        if (x != c.x || y != c.y)
            break;
    }
}

}  // namespace
