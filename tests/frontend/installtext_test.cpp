// The "install.win" line table, and the records file names it gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/core.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "tools/testsupport/testsupport.h"

namespace {

// Feeds hand-written text to the parser and reads the result back from the shared table
// InstallText_gLine, which each test's TearDown frees so that no lines carry over to the next.
// Memory is set up once, before the first test of the suite.
class InstallText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initmemory(256, 1 << 20); }
    void TearDown() override { InstallText_Free(); }
    static void parse(const std::string &text) { InstallText_Parse(text.data(), static_cast<int32_t>(text.size())); }
    static std::string line(int n) { return InstallText_gLine[n] ? InstallText_gLine[n] : "<none>"; }
};

TEST_F(InstallText, LinesAreTheTextAfterTheirLabelWhateverTheLineBreaks) {
    // A run of breaks such as "\n\n\r" ends one line and adds no empty ones.
    parse("00=english\r\n01=remote\n\n\r02=.\\gamedata\\drv\\\r03=x");
    EXPECT_EQ(line(0), "english");
    EXPECT_EQ(line(1), "remote");
    EXPECT_EQ(line(2), ".\\gamedata\\drv\\");
    EXPECT_EQ(line(3), "x");  // the last line needs no line break
    EXPECT_EQ(line(4), "<none>");
    EXPECT_STREQ(InstallText_Line(4), "");
    EXPECT_STREQ(InstallText_Line(-1), "");
}

TEST_F(InstallText, TheLabelIsThreeCharactersOfAnyKind) {
    // A line shorter than its label takes the next line break into it.
    parse("ab\nLABvalue\nxy");
    // "ab\n" was the three-character label, so the value keeps its own "LAB".
    EXPECT_EQ(line(0), "LABvalue");
    EXPECT_EQ(line(1), "<none>");  // "xy" has no room for a label
}

TEST_F(InstallText, FortyLinesAtMostAndTheTextTableFolderIsEmptied) {
    std::string text;
    for (int i = 0; i < 45; ++i)
        text += "LL=line" + std::to_string(i) + "\n";
    parse(text);
    EXPECT_EQ(line(21), "line21");
    EXPECT_EQ(line(22), "");
    EXPECT_EQ(line(23), "line23");
    EXPECT_EQ(line(39), "line39");
}

TEST_F(InstallText, LoadingReadsTheFileOfTheWorkingFolder) {
    testsupport::TempDir dir;
    // Declared after dir, so it is destroyed before the folder is.
    testsupport::ScopedCwd cwd(dir.path());
    EXPECT_EQ(InstallText_Load(), 0);
    EXPECT_EQ(line(0), "<none>");
    testsupport::writeFile(dir.file("install.win"), "00=german\r\n01=local\r\n");
    EXPECT_EQ(InstallText_Load(), 1);
    EXPECT_EQ(line(0), "german");
    EXPECT_EQ(line(1), "local");
}

TEST_F(InstallText, RecordsFileNamesUseTheRecordsFolder) {
    std::string text;
    // Empty lines fill entries 0 to 23, which puts the folder at 24.
    for (int i = 0; i < 24; ++i)
        text += "LL=\n";
    text += "LL=.\\fedata\\pc\\stats\\\n";
    parse(text);
    // The .ssf names start at 20, so 27 pairs with 7; -1, 8 and 28 fall back to the first name.
    const struct {
        int index;
        const char *name;
    } cases[] = {{0, "oval.stf"},  {3, "nort.stf"}, {7, "mono.stf"},  {20, "oval.ssf"},
                 {27, "mono.ssf"}, {8, "oval.stf"}, {-1, "oval.stf"}, {28, "oval.stf"}};
    for (const auto &c : cases) {
        char name[512] = {};
        Stattool_RecordFileName(c.index, name);
        EXPECT_EQ(std::string(name), std::string(".\\fedata\\pc\\stats\\") + c.name) << c.index;
    }
}

}  // namespace
