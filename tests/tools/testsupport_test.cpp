/*
 * Checks that the two scope objects undo their work at the end of the block: the folder is gone
 * with its file, and a variable that was unset before is unset again.
 */
#include "tools/testsupport/testsupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace testsupport;

TEST(TestSupport, TempDirIsRemovedWithItsFiles) {
    std::string where;
    {
        TempDir dir;
        where = dir.path();
        // The length is given because the text has a zero byte inside that must survive the round
        // trip.
        writeFile(dir.file("a.bin"), std::string("x\0y", 3));
        EXPECT_EQ(readFile(dir.file("a.bin")), std::string("x\0y", 3));
    }
    EXPECT_FALSE(dirExists(where));
}

TEST(TestSupport, ScopedEnvRestoresAbsence) {
    unsetenv("TARVEX_TEST_VAR");
    {
        ScopedEnv env("TARVEX_TEST_VAR", "1");
        EXPECT_STREQ(getenv("TARVEX_TEST_VAR"), "1");
    }
    EXPECT_EQ(getenv("TARVEX_TEST_VAR"), nullptr);
}
