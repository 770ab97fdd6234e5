// The built game started from a working folder made by the data builder.
#include "tools/testsupport/testsupport.h"
#include "tools/writers/conftemplate.h"

#include <gtest/gtest.h>

namespace {

using testsupport::runProgram;

TEST(GameProcess, StartsFromTheDemoFolderAndEndsWithoutAScreen) {
    testsupport::TempDir work, app;
    ASSERT_EQ(runProgram({TARVEX_DATABUILD, work.path()}, work.path(), {}).exitCode, 0);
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

}  // namespace
