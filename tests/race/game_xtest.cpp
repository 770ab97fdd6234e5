// The game on a real display (Xvfb): the built binary opens its window and
// ends cleanly, and the start-up run in a child process leaves a 640x480
// window with the screen open, cleared to black, as a screenshot shows.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "platform/platform.h"
#include "race/race.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/conftemplate.h"

namespace {

using testsupport::runProgram;

constexpr int kWidth = 640, kHeight = 480;

// The demo folder with a per-user configuration that opens a window rather
// than the full screen.
class GameFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::copyDemoData(TARVEX_DATABUILD, work.path()));
        std::string conf = writers::configTemplateText();
        replace(conf, "StartInFullScreen=1", "StartInFullScreen=0");
        replace(conf, "VSync=1", "VSync=0");
        std::filesystem::create_directories(app.path() + "/.tarvex");
        testsupport::writeFile(app.path() + "/.tarvex/tarvex.conf", conf);
    }
    static void replace(std::string &text, const std::string &from, const std::string &to) {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    testsupport::TempDir work, app;
};

// The game starts, shows its title and menus, and ends with 0 when it is
// told to close while it waits there for the player.
TEST_F(GameFolder, TheGameWaitsInItsMenusUntilItIsClosedAndEndsWithZero) {
    const char *display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    const std::vector<std::string> env = {"AppData=" + app.path(), std::string("DISPLAY=") + display,
                                          "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"};
    // The per-user folder stands once the start-up has begun; the menus
    // wait for a key from then on.
    const auto begun = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    const std::string folder = app.path() + "/.tarvex/config";
    testsupport::ProgramResult run = testsupport::runProgramUntil({TARVEX_BINARY}, work.path(), env, [&] {
        if (!*begun && testsupport::dirExists(folder))
            *begun = std::chrono::steady_clock::now();
        return *begun && std::chrono::steady_clock::now() - **begun > std::chrono::seconds(2);
    });
    EXPECT_EQ(run.out, "Tarvex\n  Wrapper v1.3.0\n  Game    v1.1.2\n  OpenGL  2\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
}

// A 24-bit uncompressed TGA, bottom row first as OpenGL reads it.
void writeTga(const std::string &path, int width, int height, const std::vector<uint8_t> &rgba) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(width), bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height), bytes[15] = uint8_t(height >> 8);
    bytes[16] = 24;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        bytes.push_back(rgba[i + 2]);
        bytes.push_back(rgba[i + 1]);
        bytes.push_back(rgba[i]);
    }
    testsupport::writeFile(path, bytes);
}

// What the child saw after the start-up, one fact per line.
void report(const std::string &path, const std::string &line) {
    std::FILE *f = std::fopen(path.c_str(), "a");
    if (!f)
        return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

// The start-up in this process, then what it left, then the shutdown.
void startUpAndLook(const std::string &shot, const std::string &facts) {
    startPlatform();
    Platform_GameStartup();
    int w = 0, h = 0;
    SDL_GetWindowSize(getwindowhandle(), &w, &h);
    report(facts, "window " + std::to_string(w) + "x" + std::to_string(h));
    report(facts, "screen open " + std::to_string(Raster_gScreenOpen));
    report(facts, "tick rate " + std::to_string(Timer_gRate.load()));
    report(facts, "power handler " + std::to_string(getmessagehandler(0x218) == Platform_DenySuspend));
    report(facts, "mouse handler " + std::to_string(getmessagehandler(0x20) != nullptr));
    report(facts, "text width " + std::to_string(textwidth("Tarvex")));
    report(facts, "context here " + std::to_string(SDL_GL_GetCurrentWindow() == getwindowhandle()));
    // What the library start-up left: the load check, the projection, raw
    // keys, the built-in font in white on black in the screen's format.
    report(facts, "crc hook " + std::to_string(Loadfile_gCheckHook == crchook));
    report(facts, "projection " + std::to_string(projstate.halfwidth) + " " + std::to_string(projstate.halfheight) +
                      " " + std::to_string(projstate.centrex) + " " + std::to_string(projstate.centrey));
    report(facts, "raw keys " + std::to_string(rawkeymode()));
    report(facts, "text " + std::to_string(Font_gState.version) + " " + std::to_string(Font_gState.foreground) + " " +
                      std::to_string(Font_gState.background));

    // Control+P reaching the key reader holds the game in the pause
    // box until the next key.
    keyqueueput(0x10, 0x19, 0);
    keyqueueput('a', 0x1E, 0);
    int32_t hot = callkeyhook();
    report(facts, "pause " + std::to_string(hot) + " then " + std::to_string(getkey()));

    // Filled first, so pixels that were not read do not pass for black.
    std::vector<uint8_t> rgba(kWidth * kHeight * 4, 0xAB);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    writeTga(shot, kWidth, kHeight, rgba);

    // The rasteriser draws into the window the start-up opened, with the
    // states the start-up left.
    RastVertex v[3] = {};
    const float corners[3][2] = {{100, 100}, {300, 100}, {100, 300}};
    for (int i = 0; i < 3; ++i) {
        v[i].x = corners[i][0] + kRastSnapBias;
        v[i].y = corners[i][1] + kRastSnapBias;
        v[i].r = 200, v[i].g = 100, v[i].b = 50, v[i].a = 255;
        v[i].oow = 1.0f;
    }
    rastDrawTriangle(&v[0], &v[1], &v[2]);
    rastDepthMask(1);  // draws what is queued
    uint8_t p[4] = {};
    glReadPixels(150, kHeight - 1 - 150, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    report(facts, "triangle " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]));
    Platform_GameShutdown();
}

TEST_F(GameFolder, StartUpLeavesTheScreenOpenAndTheShutdownEndsWithZero) {
    // Forked as it stands (no thread runs yet), so the child writes into this
    // test's folders.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The screenshot stays in the tests' output folder for a look afterwards.
    const std::string shot = testsupport::testOutputFolder() + "/startup_window.tga";
    const std::string facts = work.file("facts.txt");
    testsupport::ScopedEnv appData("AppData", app.path().c_str());
    testsupport::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    testsupport::ScopedCwd cwd(work.path());
    EXPECT_EXIT(startUpAndLook(shot, facts), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testsupport::readFile(facts),
              "window 640x480\nscreen open 1\ntick rate 128\npower handler 1\nmouse handler 1\ntext width 48\ncontext "
              "here 1\ncrc hook 1\nprojection 320 240 0 0\nraw keys 1\ntext 100 65535 0\npause 0 then 0\ntriangle 200 "
              "100 50\n");

    const std::string tga = testsupport::readFile(shot);
    ASSERT_EQ(tga.size(), 18u + kWidth * kHeight * 3);
    EXPECT_EQ(uint8_t(tga[12]) | uint8_t(tga[13]) << 8, kWidth);
    EXPECT_EQ(uint8_t(tga[14]) | uint8_t(tga[15]) << 8, kHeight);
    // The start-up's clear leaves every pixel black.
    EXPECT_EQ(tga.find_first_not_of('\0', 18), std::string::npos);
    // The shutdown saved the gamma in the settings folder the path map sends
    // into the per-user folder: 1.5 as a little-endian float.
    EXPECT_EQ(testsupport::readFile(app.path() + "/.tarvex/config/platcfg.dat"), std::string("\0\0\xc0\x3f", 4));
}

TEST_F(GameFolder, TheExitBoxEndsTheGameOnYesAndGoesBackOnAnyOtherKey) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string facts = work.file("facts.txt");
    testsupport::ScopedEnv appData("AppData", app.path().c_str());
    testsupport::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    testsupport::ScopedCwd cwd(work.path());
    EXPECT_EXIT(
        {
            startPlatform();
            Platform_GameStartup();
            keyqueueput(0x18, 0x2D, 0);
            keyqueueput('n', 0x31, 0);
            report(facts, "no " + std::to_string(callkeyhook()));
            keyqueueput(0x18, 0x2D, 0);
            keyqueueput('Y', 0x15, 0);
            callkeyhook();
            report(facts, "still running");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testsupport::readFile(facts), "no 0\n");
}

}  // namespace
