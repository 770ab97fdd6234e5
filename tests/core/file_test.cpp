/*
 * Exercises the file, stream and wildcard-search helpers on real files in a temporary folder that
 * the fixture makes current. The put and get helpers address that folder through dir_, while the
 * helpers under test get relative names, so each side checks the other. Open handles are negative,
 * and 0 stands for none. A search keeps its state between calls, so findnextfile depends on the
 * last findfirstfile.
 */
#include "filefixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

using Bytes = std::vector<uint8_t>;

class FileHelpers : public FileFixture {};

TEST_F(FileHelpers, OpenReportsSizeAndZeroOffsetOrZerosOnFailure) {
    put("a.dat", ramp(77));
    WinFileHandle h = 0;
    int32_t offset = -1, size = -1;
    EXPECT_EQ(openfile("a.dat", &h, &offset, &size), 1);
    EXPECT_LT(h, 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(size, 77);
    closefile(h);
    EXPECT_EQ(openfileb("a.dat", &h, nullptr, nullptr), 1);  // null out-pointers
    closefile(h);

    // Junk goes in first, so the zeros below prove that the failed call wrote them.
    h = -9, offset = -1, size = -1;
    EXPECT_EQ(openfile("missing.dat", &h, &offset, &size), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(openmappedfile("missing.dat", &h, &offset, &size), nullptr);
    EXPECT_EQ(h, 0);
}

TEST_F(FileHelpers, SaveSizeExistsDelete) {
    const Bytes data = ramp(9000);
    EXPECT_EQ(savefile("s.dat", data.data(), int32_t(data.size())), 9000);
    EXPECT_EQ(get("s.dat"), std::string(data.begin(), data.end()));
    EXPECT_EQ(filesize("s.dat"), 9000);
    EXPECT_EQ(fileexists("s.dat"), 1);

    MemBlock *b = allocblock("blk", 5, 0);
    ASSERT_NE(b, nullptr);
    std::memcpy(b->data, "hello", 5);
    EXPECT_EQ(saveblockfile("s.dat", b), 5);  // the requested size, truncating the old file
    EXPECT_EQ(get("s.dat"), "hello");

    // deletefile reports 0 for success and -1 when there is nothing to delete, unlike openfile,
    // which reports 1 and 0.
    EXPECT_EQ(deletefile("s.dat"), 0);
    EXPECT_EQ(deletefile("s.dat"), -1);
    EXPECT_EQ(fileexists("s.dat"), 0);
    EXPECT_EQ(filesize("s.dat"), 0);
    // savefile creates no folders: with nofolder missing it writes nothing and returns 0.
    EXPECT_EQ(savefile("nofolder/s.dat", data.data(), 4), 0);
    // The checks closed what they opened: the next open is slot 0 again.
    WinFileHandle h = 0;
    ASSERT_EQ(createfile("t.dat", &h, nullptr, nullptr), 1);
    // Slot 0 has handle -1, so a handle left open above would change this value.
    EXPECT_EQ(h, -1);
    closefile(h);
}

TEST_F(FileHelpers, GameStylePathsWithBackslashesAndOtherCase) {
    std::filesystem::create_directories(dir_.file("GameData/Cars"));
    put("GameData/Cars/Car1.DAT", ramp(3));
    // The folders and the file were created in mixed case; this spelling must still find the 3
    // bytes.
    EXPECT_EQ(filesize(".\\gamedata\\cars\\car1.dat"), 3);
    EXPECT_EQ(getcurrentdir(nullptr), 0);
    char here[256] = {};
    int32_t length = getcurrentdir(here);
    EXPECT_EQ(length, int32_t(std::strlen(here)));
    EXPECT_EQ(std::filesystem::path(here), std::filesystem::canonical(dir_.path()));
}

TEST_F(FileHelpers, StreamsReadWholeBlocks) {
    const Bytes data = ramp(5000);
    put("s.str", data);
    WinFileHandle h = 0;
    int32_t offset = -1, size = 0, blocksize = 0;
    ASSERT_EQ(streamopenfile("s.str", &h, &offset, &size, &blocksize, 0), 1);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(blocksize, 2048);
    Bytes got(3 * 2048, 0);
    EXPECT_EQ(streamread(h, got.data(), 1), 2048);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2048, data.begin()));
    // A seek goes back to the start of its block: 2100 / 2048 = 1, so reading resumes at 2048. The
    // two blocks asked for next would be 4096 bytes, but 2952 remain and only those are counted.
    EXPECT_EQ(streamseek(h, 2100), 2048);
    EXPECT_EQ(streamreadblocks(h, got.data(), 2, 0), 5000 - 2048);  // the rest of the file
    EXPECT_TRUE(std::equal(data.begin() + 2048, data.end(), got.begin()));
    EXPECT_EQ(streamclose(h), 1);
    blocksize = -1;
    EXPECT_EQ(streamopen("missing.str", &h, nullptr, nullptr, &blocksize), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(blocksize, 0);
}

class Finder : public FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        std::filesystem::create_directories(dir_.file("Data/Sub"));
        for (const char *name : {"Data/Alpha.DAT", "Data/beta.dat", "Data/gamma.txt", "Data/noext", "top.txt"})
            put(name, ramp(1));
    }
    // Every result of one search, sorted (the folder's order is not defined).
    static std::vector<std::string> all(const char *pattern) {
        std::vector<std::string> found;
        // The cap of 100 turns a search that never ends into a failed comparison instead of a
        // hang.
        for (const char *p = findfirstfile(pattern); p && found.size() < 100; p = findnextfile())
            found.emplace_back(p);
        std::sort(found.begin(), found.end());
        return found;
    }
    using Names = std::vector<std::string>;
};

TEST_F(Finder, WildcardsAndCaseFollowTheGamesFileSystem) {
    // Expected names are in byte order, as all() sorts them, so capitals come before small
    // letters.
    const struct {
        const char *pattern;
        Names expected;
    } cases[] = {
        {"Data\\*.dat", {"Data\\Alpha.DAT", "Data\\beta.dat"}},
        {"DATA\\*.DAT", {"DATA\\Alpha.DAT", "DATA\\beta.dat"}},  // the pattern's folder part, as given
        {".\\data\\?eta.*", {".\\data\\beta.dat"}},
        {"data\\noext.*", {"data\\noext"}},  // ".*" also matches no extension
        {"data\\s*", {"data\\Sub"}},  // folders are entries too
        {"data/*.txt", {"data/gamma.txt"}},
        {"*.txt", {"top.txt"}},  // no folder part: the bare name
        {"data\\*.bin", {}},
        {"nowhere\\*.*", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(all(c.pattern), c.expected) << c.pattern;
}

TEST_F(Finder, EndsOnceAndANewSearchReplacesTheOld) {
    EXPECT_EQ(findnextfile(), nullptr);  // no search open
    // This search has two matches and is left with one unread; the nulls after the next search
    // prove that it was dropped.
    ASSERT_NE(findfirstfile("Data\\*.dat"), nullptr);
    ASSERT_STREQ(findfirstfile("*.txt"), "top.txt");
    EXPECT_EQ(findnextfile(), nullptr);
    EXPECT_EQ(findnextfile(), nullptr);
    EXPECT_EQ(findfirstfile(std::string(WINFILE_MAX_NAME + 1, '*').c_str()), nullptr);
    EXPECT_EQ(findfirstfile(nullptr), nullptr);
}

}  // namespace
