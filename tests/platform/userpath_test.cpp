/*
 * Checks how the game's backslash paths are redirected into a per-user folder, first as plain
 * strings and then through the calls that open, delete and change directory. The tests share the
 * global Platform_gUserFolder, which a scoped guard swaps in and puts back, so each test sees its
 * own setting. Tests on real files work in a temporary folder and compare the mapped place with
 * the game's own relative one. Strings returned by the mapping functions belong to the caller and
 * are released with free.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "tools/testsupport/testsupport.h"

using namespace testsupport;

namespace {

// Makes folder (ending in '/') the active per-user folder for a test; null
// makes it inactive.
class ScopedUserFolder {
public:
    // Keeps the previous pointer and installs a heap copy, so the caller's string need not outlive
    // the guard.
    explicit ScopedUserFolder(const char *folder) : old_(Platform_gUserFolder) {
        Platform_gUserFolder = folder ? strdup(folder) : nullptr;
    }
    // Frees whatever the global holds at that moment, so a test must not leave a literal there.
    // The saved pointer goes back unfreed, which lets guards nest as long as they end in reverse
    // order.
    ~ScopedUserFolder() {
        free(Platform_gUserFolder);
        Platform_gUserFolder = old_;
    }

private:
    char *old_;
};

// Takes over the returned copy and frees it. A null result becomes "(null)", because a std::string
// cannot be built from a null pointer.
std::string mapped(const char *path) {
    char *copy = mapUserPath(path);
    std::string result = copy ? copy : "(null)";
    free(copy);
    return result;
}

// The per-user folder of a test, with its subfolders, inside a working folder.
struct UserPathFiles : ::testing::Test {
    // The order of these members matters: cwd and user are built from work, and folder from user.
    // Destruction runs backwards, so work goes last.
    TempDir work;
    ScopedCwd cwd{work.path()};
    std::string user = work.path() + "/user/";
    ScopedUserFolder folder{user.c_str()};
    UserPathFiles() {
        for (const char *sub : {"config", "save", "stats/prh", "tmptrk"})
            std::filesystem::create_directories(user + sub);
        std::filesystem::create_directories("fedata/pc/save");
    }
};

}  // namespace

// Prefixes match in any case while the rest of the name is kept as written:
// ".\FEDATA\PC\SAVE\x.rpy" gives "save/x.rpy" under the user folder. Under stats only .stf names
// move, and a .rpy name moves only when it has no folder before it.
TEST(UserPath, MapTable) {
    ScopedUserFolder folder("/u/.tarvex/");
    struct Case {
        const char *path;
        const char *expected;
    } cases[] = {
        {".\\fedata\\pc\\config\\config.dat", "/u/.tarvex/config/config.dat"},
        {".\\FEDATA\\PC\\SAVE\\x.rpy", "/u/.tarvex/save/x.rpy"},
        {".\\fedata\\pc\\save\\sub\\y.trn", "/u/.tarvex/save/sub\\y.trn"},  // the rest keeps its separators
        {".\\gamedata\\tmptrk\\main.trk", "/u/.tarvex/tmptrk/main.trk"},
        {"replay.rpy", "/u/.tarvex/tmptrk/replay.rpy"},
        {"REPLAY.RPY", "/u/.tarvex/tmptrk/REPLAY.RPY"},
        {".\\fedata\\pc\\stats\\prh\\a.stf", "/u/.tarvex/stats/prh/a.stf"},
        {".\\fedata\\pc\\stats\\oval.stf", "/u/.tarvex/stats/oval.stf"},
        {".\\fedata\\pc\\stats\\OVAL.STF", "/u/.tarvex/stats/OVAL.STF"},
        {".\\fedata\\pc\\stats\\prh\\a.ssf", ".\\fedata\\pc\\stats\\prh\\a.ssf"},
        {".\\fedata\\pc\\stats\\oval.ssf", ".\\fedata\\pc\\stats\\oval.ssf"},
        {".\\gamedata\\cars\\x.dat", ".\\gamedata\\cars\\x.dat"},
        {".\\replay.rpy", ".\\replay.rpy"},
        {"replay.rpy2", "replay.rpy2"},
        {".\\fedata\\pc\\config", ".\\fedata\\pc\\config"},  // the prefix needs its backslash
        {"\\\\.\\COM2", "\\\\.\\COM2"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mapped(c.path), c.expected) << c.path;

    char *joined = joinUserPath("stats/prh", "b.stf");
    EXPECT_STREQ(joined, "/u/.tarvex/stats/prh/b.stf");
    free(joined);
}

TEST(UserPath, NoUserFolderLeavesEveryPathButCopiesIt) {
    ScopedUserFolder folder(nullptr);
    for (const char *path : {".\\fedata\\pc\\config\\config.dat", "replay.rpy", ".\\fedata\\pc\\stats\\a.stf"}) {
        char *first = mapUserPath(path);
        char *second = mapUserPath(path);
        EXPECT_STREQ(first, path);
        // Callers free the result whether or not it was mapped, so an unmapped path must still be
        // a new allocation.
        EXPECT_NE(first, path);
        EXPECT_NE(first, second);
        free(first);
        free(second);
    }
}

TEST_F(UserPathFiles, FileCallsWorkOnTheMappedPath) {
    OsHandle file = platformCreateFile(".\\fedata\\pc\\config\\config.dat", OsAccessWrite, 0, nullptr,
                                       OsCreation::CreateAlways, OsAttrNormal, 0);
    ASSERT_NE(file, OsInvalidHandle);
    uint32_t done = 0;
    EXPECT_EQ(osWriteFile(file, "cfg", 3, &done), 1);
    osCloseHandle(file);
    EXPECT_EQ(readFile(user + "config/config.dat"), "cfg");
    EXPECT_FALSE(fileExists("fedata/pc/config/config.dat"));

    // The file was created as config.dat, so this open succeeds only if the lookup ignores case.
    FILE *stream = openUserFile(".\\FEDATA\\pc\\config\\CONFIG.DAT", "rb");
    ASSERT_NE(stream, nullptr);
    // The zeroed fourth byte ends the string after the three bytes read.
    char text[4] = {};
    EXPECT_EQ(fread(text, 1, 3, stream), 3u);
    fclose(stream);
    EXPECT_STREQ(text, "cfg");

    EXPECT_EQ(platformDeleteFile(".\\fedata\\pc\\config\\config.dat"), 1);
    EXPECT_FALSE(fileExists(user + "config/config.dat"));
    EXPECT_EQ(platformDeleteFile(".\\fedata\\pc\\config\\config.dat"), 0);

    // Comes last because relative names resolve elsewhere once the directory changes.
    EXPECT_EQ(platformSetCurrentDirectory(".\\gamedata\\tmptrk\\"), 1);
    EXPECT_EQ(std::filesystem::current_path().string() + "/", user + "tmptrk/");
}

TEST(UserPath, WithoutAUserFolderFileCallsUseTheGamesOwnPaths) {
    TempDir work;
    ScopedCwd cwd(work.path());
    ScopedUserFolder folder(nullptr);
    for (const char *sub : {"fedata/pc/config", "fedata/pc/save"})
        std::filesystem::create_directories(sub);
    const char *name = ".\\fedata\\pc\\config\\config.dat";
    OsHandle file = platformCreateFile(name, OsAccessWrite, 0, nullptr, OsCreation::CreateAlways, OsAttrNormal, 0);
    ASSERT_NE(file, OsInvalidHandle);
    osCloseHandle(file);
    EXPECT_TRUE(fileExists("fedata/pc/config/config.dat"));
    // Nothing is mapped, so a ".." in the name is the game's own business.
    FILE *stream = openUserFile(".\\fedata\\pc\\save\\..\\config\\config.dat", "rb");
    EXPECT_NE(stream, nullptr);
    if (stream)
        fclose(stream);
    EXPECT_EQ(platformSetCurrentDirectory(".\\fedata\\pc\\config\\"), 1);
    // The bare name resolves in the config folder entered just before, and again differs in case
    // from the file on disk.
    EXPECT_EQ(platformDeleteFile("CONFIG.DAT"), 1);
    EXPECT_FALSE(fileExists("config.dat"));
}

// The first name maps to user/save/../../outside.dat, which is outside.dat in the working folder,
// a file that exists. The second gets there with mixed separators. The third only reaches the user
// folder itself and is refused too.
TEST_F(UserPathFiles, AMappedNameThatClimbsOutOfTheUserFolderFails) {
    writeFile(work.file("outside.dat"), "keep");
    const char *climbing[] = {
        ".\\fedata\\pc\\save\\..\\..\\outside.dat",
        ".\\fedata\\pc\\config\\sub/../../../outside.dat",
        ".\\gamedata\\tmptrk\\..",
    };
    for (const char *name : climbing) {
        SCOPED_TRACE(name);
        // Cleared so that the ENOENT below can only come from this call.
        errno = 0;
        // OpenAlways creates a missing file, so a failure here cannot be put down to the file not
        // existing.
        EXPECT_EQ(platformCreateFile(name, OsAccessRead | OsAccessWrite, 0, nullptr, OsCreation::OpenAlways,
                                     OsAttrNormal, 0),
                  OsInvalidHandle);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(openUserFile(name, "rb"), nullptr);
        EXPECT_EQ(platformDeleteFile(name), 0);
        EXPECT_EQ(platformSetCurrentDirectory(name), 0);
    }
    EXPECT_EQ(readFile(work.file("outside.dat")), "keep");
    // A name the map leaves alone may hold "..": it is the game's own path.
    writeFile("fedata/pc/save/../here.dat", "here");
    FILE *stream = openUserFile(".\\fedata\\pc\\..\\pc\\here.dat", "rb");
    EXPECT_NE(stream, nullptr);
    if (stream)
        fclose(stream);
    // Dots inside a name are not a parent folder.
    OsHandle file = platformCreateFile(".\\fedata\\pc\\save\\a..b", OsAccessWrite, 0, nullptr, OsCreation::CreateAlways,
                                       OsAttrNormal, 0);
    EXPECT_NE(file, OsInvalidHandle);
    osCloseHandle(file);
    EXPECT_TRUE(fileExists(user + "save/a..b"));
}
