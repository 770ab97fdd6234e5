// The local music file the race's interactive music streams from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "audio/audio.h"
#include "core/core.h"
#include "frontend/frontend.h"
#include "tools/testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;

class TempMusic : public ::testing::Test {
protected:
    // Runs once before the suite's first test, while the installation text is parsed and freed
    // anew around each test.
    static void SetUpTestSuite() { initmemory(256, 1 << 20); }
    void TearDown() override { InstallText_Free(); }
    // The installation text with its temporary folder (line 8).
    static void useTempFolder(const std::string &folder) {
        std::string text;
        // Gives nine lines, "00=-" to "07=-" and then "08=" with the folder; the fixed "0" prefix
        // keeps two digits only for numbers below 10.
        for (int line = 0; line < 9; ++line)
            text += "0" + std::to_string(line) + "=" + (line == 8 ? folder : "-") + "\r\n";
        InstallText_Parse(text.data(), int32_t(text.size()));
    }
    testsupport::TempDir temp;
};

TEST_F(TempMusic, IsMadeAtItsFullLengthOverAnOldFileAndDeleted) {
    useTempFolder(temp.path() + "/");
    const fs::path file = fs::path(temp.path()) / "temp.mus";
    // The unnamed stream closes at the end of this statement, so the short text is on disk before
    // the create call.
    std::ofstream(file) << "an old, short music file";
    ASSERT_EQ(Audio_CreateTempMusic(), 1);
    // 15 x 1024 x 1024 bytes, whatever the old file's length.
    EXPECT_EQ(fs::file_size(file), 15728640u);
    ASSERT_EQ(Audio_CreateTempMusic(), 1);  // again over the full-length one
    EXPECT_EQ(fs::file_size(file), 15728640u);
    Audio_DeleteTempMusic();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(TempMusic, AFolderThatCannotTakeItReportsFailure) {
    useTempFolder(temp.path() + "/missing/");
    EXPECT_EQ(Audio_CreateTempMusic(), 0);
    // The failed call must not create the folder either.
    EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "missing"));
}

}  // namespace
