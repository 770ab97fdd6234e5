#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "tools/testsupport/testsupport.h"
#include "tools/writers/recordtemplate.h"

using namespace testsupport;

namespace {

constexpr const char *TemplateName = ".\\fedata\\pc\\stats\\oval.ssf";
constexpr const char *RecordsName = ".\\fedata\\pc\\stats\\oval.stf";

struct Entry {
    const char *name;
    int16_t car;
    int32_t time;
    int32_t flag;
};

void putLittle(std::string &bytes, size_t at, uint32_t value, int n) {
    for (int i = 0; i < n; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The 620 bytes of a records file with the given entries at their indexes.
std::string recordsBytes(std::initializer_list<std::pair<int, Entry>> entries) {
    std::string bytes(620, '\0');
    for (const auto &[index, e] : entries) {
        size_t at = static_cast<size_t>(index) * 20;
        memcpy(&bytes[at], e.name, strlen(e.name));
        putLittle(bytes, at + 10, static_cast<uint16_t>(e.car), 2);
        putLittle(bytes, at + 12, static_cast<uint32_t>(e.time), 4);
        putLittle(bytes, at + 16, static_cast<uint32_t>(e.flag), 4);
    }
    return bytes;
}

std::string entryText(const Entry &e) {
    return std::string(e.name) + "\n" + std::to_string(e.car) + "\n" + std::to_string(e.time) + "\n" +
           std::to_string(e.flag) + "\n";
}

struct RecordsFixture : ::testing::Test {
    TempDir work;
    ScopedCwd cwd{work.path()};
    std::string user = work.path() + "/user/";
    char *oldFolder = Platform_gUserFolder;
    RecordsFixture() {
        Platform_gUserFolder = strdup(user.c_str());
        std::filesystem::create_directories(user + "stats");
        std::filesystem::create_directories("fedata/pc/stats");
    }
    ~RecordsFixture() override {
        free(Platform_gUserFolder);
        Platform_gUserFolder = oldFolder;
    }
    std::string build(const std::string &templateText, int zeroFill = 0) {
        writeFile("fedata/pc/stats/oval.ssf", templateText);
        buildRecordsFileNamed(TemplateName, RecordsName, zeroFill);
        return readFile(user + "stats/oval.stf");
    }
};

}  // namespace

TEST_F(RecordsFixture, FullTemplateFillsAllThirtyOneEntriesInOrder) {
    std::string text = "Oval records\n7\nBest lap\n" + entryText({"Alice", 3, 6400, 1});
    std::string expected = recordsBytes({{0, {"Alice", 3, 6400, 1}}});
    for (int group = 0; group < 3; ++group) {
        text += "Group " + std::to_string(group) + "\n";
        for (int i = 1; i <= 10; ++i) {
            int index = group * 10 + i;
            std::string name = "D" + std::to_string(index);
            Entry e{name.c_str(), static_cast<int16_t>(index), 1000 * index, index % 2};
            text += entryText(e);
            std::string one = recordsBytes({{index, e}});
            expected.replace(static_cast<size_t>(index) * 20, 20, one, static_cast<size_t>(index) * 20, 20);
        }
    }
    std::string bytes = build(text);
    ASSERT_EQ(bytes.size(), 620u);
    EXPECT_EQ(bytes, expected);
    // Spot checks of the layout by hand: entry 30 is "D30", car 30, time
    // 30000 = 0x7530, flag 0.
    EXPECT_EQ(bytes.substr(600, 20), std::string("D30\0\0\0\0\0\0\0\x1e\0\x30\x75\0\0\0\0\0\0", 20));
    EXPECT_EQ(bytes.substr(0, 20), std::string("Alice\0\0\0\0\0\x03\0\0\x19\0\0\x01\0\0\0", 20));
}

TEST_F(RecordsFixture, TemplateCases) {
    struct Case {
        const char *what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"two lines only", "Title\n5\n", std::string(620, '\0')},
        {"negative numbers and a full nine-character name", "T\n0\nB\nAlexandra\n-2\n-64\n-1\n",
         recordsBytes({{0, {"Alexandra", -2, -64, -1}}})},
        // Blank lines between numbers and before an ignored line are skipped.
        {"blank lines", "T\n\n\n3\n\n\nBest\nBo\n\n1\n\n2\n\n3\n\n\nGroup\nCy\n4\n5\n6\n",
         recordsBytes({{0, {"Bo", 1, 2, 3}}, {1, {"Cy", 4, 5, 6}}})},
        // A tab, carriage return or line feed in the name's bytes becomes NUL:
        // "A\tB\r\n" leaves 'A', 0, 'B'.
        {"tab and CR in a name", "T\n0\nB\nA\tB\r\n1\n2\n3\n", recordsBytes({{0, {"A", 1, 2, 3}}}).replace(2, 1, "B")},
        // Templates written with CR LF line ends read the same.
        {"CR LF line ends", "Title\r\n5\r\nBest\r\nBo\r\n1\r\n2\r\n3\r\nGroup\r\nNinechars\r\n4\r\n5\r\n6\r\n",
         recordsBytes({{0, {"Bo", 1, 2, 3}}, {1, {"Ninechars", 4, 5, 6}}})},
        // A name of more than nine characters: the first nine are the name,
        // its numbers fail to scan at the rest ("er") and stay 0; the rest
        // becomes the next entry's name, which takes the numbers.
        {"long name", "T\n0\nB\nBo\n1\n2\n3\nGroup\nChristopher\n5\n6\n7\n",
         recordsBytes({{0, {"Bo", 1, 2, 3}}, {1, {"Christoph", 0, 0, 0}}, {2, {"er", 5, 6, 7}}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = build(c.text);
        ASSERT_EQ(bytes.size(), 620u);
        EXPECT_EQ(bytes, c.expected);
    }
}

TEST_F(RecordsFixture, ZeroFillAndMissingTemplateGiveZeros) {
    EXPECT_EQ(build("T\n0\nB\nBo\n1\n2\n3\n", 1), std::string(620, '\0'));
    std::filesystem::remove("fedata/pc/stats/oval.ssf");
    writeFile(user + "stats/oval.stf", "old");
    buildRecordsFileNamed(TemplateName, RecordsName, 0);
    EXPECT_EQ(readFile(user + "stats/oval.stf"), std::string(620, '\0'));
    // A records file that cannot be created is silently not written.
    std::filesystem::remove_all(user + "stats");
    buildRecordsFileNamed(TemplateName, RecordsName, 0);
    EXPECT_FALSE(dirExists(user + "stats"));
}

TEST_F(RecordsFixture, WithoutAUserFolderTheRecordsGoBesideTheTemplate) {
    char *active = Platform_gUserFolder;
    Platform_gUserFolder = nullptr;
    writeFile("fedata/pc/stats/oval.ssf", "T\n0\nB\nBo\n1\n2\n3\n");
    buildRecordsFileNamed(TemplateName, RecordsName, 0);
    Platform_gUserFolder = active;
    EXPECT_EQ(readFile("fedata/pc/stats/oval.stf"), recordsBytes({{0, {"Bo", 1, 2, 3}}}));
    EXPECT_FALSE(fileExists(user + "stats/oval.stf"));
}

TEST(RecordEntry, ReadsOneEntryFromAStream) {
    FILE *stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    fputs("Zed\n12\n345\n0\nnext", stream);
    rewind(stream);
    RecordEntry entry{};
    readRecordEntry(stream, &entry);
    EXPECT_STREQ(entry.name, "Zed");
    EXPECT_EQ(entry.car, 12);
    EXPECT_EQ(entry.time, 345);
    EXPECT_EQ(entry.flag, 0);
    char rest[8] = {};
    EXPECT_EQ(fread(rest, 1, 7, stream), 4u);
    EXPECT_STREQ(rest, "next");
    fclose(stream);
}

TEST(RecordEntry, FieldsFromTheFirstMismatchKeepTheirValues) {
    struct Case {
        const char *text;
        RecordEntry expected;
    } cases[] = {
        {"Amy\n7\nlate\n", {"Amy", 7, -5, -6}},  // the time does not scan
        {"Amy\n7\n8\n", {"Amy", 7, 8, -6}},  // the stream ends before the flag
        {"", {"old", -4, -5, -6}},  // nothing left: even the name stays
        {"Bo\r\nx", {"Bo", -4, -5, -6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        FILE *stream = tmpfile();
        ASSERT_NE(stream, nullptr);
        fputs(c.text, stream);
        rewind(stream);
        RecordEntry entry{"old", -4, -5, -6};
        readRecordEntry(stream, &entry);
        fclose(stream);
        EXPECT_EQ(memcmp(entry.name, c.expected.name, sizeof entry.name), 0) << entry.name;
        EXPECT_EQ(entry.car, c.expected.car);
        EXPECT_EQ(entry.time, c.expected.time);
        EXPECT_EQ(entry.flag, c.expected.flag);
    }
}

TEST_F(RecordsFixture, TheDemoTemplatesRebuildIntoRecords) {
    ASSERT_TRUE(writers::writeDemoRecordTemplates("fedata/pc/stats"));
    buildRecordsFileNamed(TemplateName, RecordsName, 0);
    std::string bytes = readFile(user + "stats/oval.stf");
    // The oval is the first track: a lap of 4600 ticks; the best lap one
    // second less; the groups are races of 2, 4 and 8 laps, each entry a
    // second a lap slower than the one before; driving mode 1 throughout.
    ASSERT_EQ(bytes.size(), 620u);
    struct Spot {
        int index;
        Entry entry;
    } spots[] = {
        {0, {"Tarvex", 0, 4600 - 64, 1}},         {1, {"Tarvex", 0, 2 * 4600, 1}},
        {10, {"Tarvex", 9, 2 * (4600 + 576), 1}}, {11, {"Tarvex", 0, 4 * 4600, 1}},
        {30, {"Tarvex", 9, 8 * (4600 + 576), 1}},
    };
    for (const Spot &spot : spots) {
        size_t at = static_cast<size_t>(spot.index) * 20;
        EXPECT_EQ(bytes.substr(at, 20), recordsBytes({{spot.index, spot.entry}}).substr(at, 20)) << spot.index;
    }
    // A template with groups shorter than ten: the rest are "-" entries.
    ASSERT_TRUE(
        writers::writeRecordTemplate("fedata/pc/stats/oval.ssf", "t", {"Best", 1, 2, 3}, {{{{"A", 4, 5, 6}}, {}, {}}}));
    buildRecordsFileNamed(TemplateName, RecordsName, 0);
    bytes = readFile(user + "stats/oval.stf");
    EXPECT_EQ(bytes.substr(0, 40), recordsBytes({{0, {"Best", 1, 2, 3}}, {1, {"A", 4, 5, 6}}}).substr(0, 40));
    EXPECT_EQ(bytes.substr(40, 20), recordsBytes({{2, {"-", 0, 0, 0}}}).substr(40, 20));
}
