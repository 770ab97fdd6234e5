// tools/fuzz.sh runs several fuzz targets at once, and CI machines may run
// more than one fuzz pass: a target that writes files must take the folder
// of its own process that fuzzsupport.h makes, never a folder of a fixed
// name that two runs would share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/testsupport/testsupport.h"

namespace {

TEST(FuzzTargets, WriteOnlyIntoAFolderOfTheirOwnProcess) {
    const std::filesystem::path folder = std::filesystem::path(TARVEX_SOURCE_DIR) / "tests" / "fuzz";
    int targets = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 9 || name.substr(name.size() - 9) != "_fuzz.cpp")
            continue;
        ++targets;
        const std::string source = testsupport::readFile(entry.path().string());
        for (const char *shared : {"temp_directory_path", "\"/tmp", "P_tmpdir", "tmpnam"})
            EXPECT_EQ(source.find(shared), std::string::npos) << name << " names a shared folder: " << shared;
    }
    EXPECT_GT(targets, 20);
}

}  // namespace
