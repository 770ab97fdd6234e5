/*
 * Runs the data-file reader over its two sources, a file on disk and a byte image in memory, and
 * holds both to the same results. One byte table feeds both, so a shared routine can walk either
 * handle from its first byte to its last. The other tests cover refused opens, where largestfree()
 * must come back unchanged, and fatal errors, which run in a child process and are matched on exit
 * code 1 and the text on stderr.
 */
#include "filefixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two bytes, then 0x04030201, -2 and 0x7FFFFFFF, then three bytes for Read.
const Bytes kData = {0x00, 0xFF, 0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'};

class DataFileReader : public FileFixture {};

// Takes a handle at its start and leaves it at the end, since the reads must follow the 17 bytes
// of kData in order: 2 single bytes, 3 ints of 4, then 3 more. A null handle ends this function
// only, not the test that called it.
void expectContents(udffhandle *h) {
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Udff_ReadByte(h), 0x00);
    EXPECT_EQ(Udff_ReadByte(h), 0xFF);
    EXPECT_EQ(Udff_ReadInt(h), 0x04030201);
    EXPECT_EQ(Udff_ReadInt(h), -2);
    EXPECT_EQ(Udff_ReadInt(h), 0x7FFFFFFF);
    char text[3];
    EXPECT_EQ(Udff_Read(h, text, 3), 3);
    EXPECT_EQ(std::string(text, 3), "abc");
}

TEST_F(DataFileReader, ReadsTheSameFromAFileAndFromAnImage) {
    put("Sm01.dat", kData);
    udffhandle *file = Udff_Opena("sm01.dat", nullptr, 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->inmemory, 0);
    expectContents(file);
    udffhandle *image = Udff_Opena(nullptr, kData.data(), 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->inmemory, 1);
    expectContents(image);
    // An image is read in place, so the bytes given to the open must outlive the handle.
    EXPECT_EQ(image->readptr, kData.data() + kData.size());
    const int32_t freeBefore = largestfree();
    Udff_Close(file);
    Udff_Close(image);
    Udff_Close(nullptr);
    EXPECT_GT(largestfree(), freeBefore);  // both handles freed
    WinFileHandle h = 0;
    // Handle -1 is slot 0. Had Udff_Close left its file open, that slot would be taken and this
    // open would get -2.
    ASSERT_EQ(openfile("sm01.dat", &h, nullptr, nullptr), 1);
    EXPECT_EQ(h, -1);  // the file was closed
    closefile(h);
}

TEST_F(DataFileReader, AMissingFileOrBadUsageWithoutMustGivesNoHandle) {
    const int32_t freeBefore = largestfree();
    EXPECT_EQ(Udff_Opena("missing.dat", nullptr, 1), nullptr);  // even with must
    EXPECT_EQ(Udff_Opena("missing.dat", nullptr, 0), nullptr);
    EXPECT_EQ(Udff_Opena(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(Udff_Opena("x.dat", kData.data(), 0), nullptr);
    EXPECT_EQ(largestfree(), freeBefore);
}

// googletest runs suites whose names end in DeathTest ahead of the others.
class DataFileReaderDeathTest : public DataFileReader {};

TEST_F(DataFileReaderDeathTest, BadUsageWithMustIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Udff_Opena("x.dat", kData.data(), 1), ::testing::ExitedWithCode(1),
                "^Udff_Opena - bad usageFILE udff LINE 24\n");
    EXPECT_EXIT(Udff_Opena(nullptr, nullptr, 1), ::testing::ExitedWithCode(1), "^Udff_Opena - bad usage");
}

TEST_F(DataFileReaderDeathTest, NoMemoryWithMustIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs inside the EXPECT_EXIT statement, so only the child process gives up its memory.
    auto open = [] {
        releasememory();
        Udff_Opena(nullptr, kData.data(), 1);
    };
    EXPECT_EXIT(open(), ::testing::ExitedWithCode(1), "^Udff_Opena - not enough memoryFILE udff LINE 16\n");
}

TEST_F(DataFileReaderDeathTest, AShortFileReadEndsTheProgramNamingTheFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    put("short.dat", {1, 2, 3});
    const struct {
        const char *what;
        void (*read)(udffhandle *);
    } cases[] = {
        {"int", [](udffhandle *h) { Udff_ReadInt(h); }},
        {"bytes at the end",
         [](udffhandle *h) {
             char buffer[8];
             Udff_Read(h, buffer, 3);
             Udff_Read(h, buffer, 1);
         }},
        {"byte at the end",
         [](udffhandle *h) {
             char buffer[3];
             Udff_Read(h, buffer, 3);
             Udff_ReadByte(h);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto run = [&] {
            udffhandle *h = Udff_Opena("short.dat", nullptr, 1);
            if (h)
                c.read(h);
            // Reached when the read returns; exit code 0 and this text then both fail the match.
            std::fputs("survived\n", stderr);
            std::exit(0);
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "^Udff_Read - cannot read short\\.dat\n");
    }
    // A read that gets some of its bytes returns them.
    udffhandle *h = Udff_Opena("short.dat", nullptr, 1);
    ASSERT_NE(h, nullptr);
    char buffer[8];
    EXPECT_EQ(Udff_Read(h, buffer, 8), 3);
    Udff_Close(h);
}

}  // namespace
