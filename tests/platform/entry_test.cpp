// The built game started from a working folder made by the data builder.
#include "tools/testsupport/testsupport.h"
#include "tools/writers/conftemplate.h"

#include <gtest/gtest.h>

namespace {

using testsupport::runProgram;

TEST(GameProcess, StartsFromTheDemoFolderAndEndsWithoutAScreen) {
    testsupport::TempDir work, app;
    ASSERT_TRUE(testsupport::copyDemoData(TARVEX_DATABUILD, work.path()));
    EXPECT_TRUE(testsupport::dirExists(work.file("gamedata")));
    EXPECT_TRUE(testsupport::dirExists(work.file("fedata")));
    EXPECT_EQ(testsupport::readFile(work.file("tarvex.conf.template")), writers::configTemplateText());

    const std::vector<std::string> env = {"AppData=" + app.path(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    testsupport::ProgramResult run = runProgram({TARVEX_BINARY}, work.path(), env);
    EXPECT_EQ(run.out, "Tarvex\n  Wrapper v1.3.0\n  Game    v1.1.2\n  OpenGL  2\n");
    // Without a screen start-up ends with the failure code.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string user = app.path() + "/.tarvex/";
    for (const char *sub : {"config", "save", "stats", "stats/prh", "tmptrk"})
        EXPECT_TRUE(testsupport::dirExists(user + sub)) << sub;
    EXPECT_EQ(testsupport::readFile(user + "tarvex.conf"), writers::configTemplateText());
}

// As a user starts it on a machine without a display: no DISPLAY, no
// WAYLAND_DISPLAY, no driver named. SDL would fall back to a driver that
// shows nothing; the game says why it cannot open its screen instead.
TEST(GameProcess, WithoutADisplayItSaysSoAndEndsWithOne) {
    testsupport::TempDir work, app;
    ASSERT_TRUE(testsupport::copyDemoData(TARVEX_DATABUILD, work.path()));
    const std::vector<std::string> env = {"AppData=" + app.path(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"};
    testsupport::ProgramResult run = runProgram({TARVEX_BINARY}, work.path(), env);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string line = "Cannot create window: no display to show it on (x11: x11 not available";
    size_t at = run.err.find(line);
    ASSERT_NE(at, std::string::npos) << run.err;
    std::string message = run.err.substr(at, run.err.find('\n', at) - at);
    EXPECT_NE(message.find("set DISPLAY or WAYLAND_DISPLAY"), std::string::npos) << message;
    EXPECT_EQ(run.err.find("Cannot create window", at + 1), std::string::npos) << run.err;
}

}  // namespace
