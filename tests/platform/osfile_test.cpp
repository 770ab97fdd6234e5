/*
 * Runs the os* file layer against real files and checks results through the standard library and
 * the test helpers. Tests that touch the disk work in a TempDir made current by ScopedCwd, so
 * short relative names land there. Files are often written under one case and opened under
 * another, so name lookup is exercised well beyond its own test. Success is 1 and failure 0,
 * except that calls yielding a handle report failure as OsInvalidHandle.
 */
#include "platform/platform.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

#include "platform/osfile_internal.h"
#include "tools/testsupport/testsupport.h"

using namespace testsupport;

namespace {

// Reads the whole of an open file from its start.
std::string readAll(OsHandle file) {
    // Moves the file's own pointer and leaves it after the last byte read, so a caller that goes
    // on reading must seek first.
    osSetFilePointer(file, 0, OsSeekFrom::Begin);
    std::string bytes(static_cast<size_t>(osGetFileSize(file)), '\0');
    uint32_t got = 0;
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and does not
    // compile in a function returning a string.
    EXPECT_EQ(osReadFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &got), 1);
    // Cut to the count really read, so that a short read shows up as a shorter string and not as
    // trailing zero bytes.
    bytes.resize(got);
    return bytes;
}

}  // namespace

// Each component is matched against the folder found so far. Once one is missing, the rest is kept
// as given with only the slashes turned, so "data\\Missing\\More\\x" becomes
// "Data/Missing/More/x".
TEST(OsFile, NamesResolveCaseInsensitivelyComponentByComponent) {
    // Declared before cwd because locals are destroyed in reverse order: cwd ends first, while the
    // folder still exists.
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::filesystem::create_directories("Data/Sub");
    writeFile("Data/Sub/File.TXT", "x");
    writeFile("exact.bin", "x");
    struct Case {
        const char *given;
        const char *expected;
    } cases[] = {
        {"Data/Sub/File.TXT", "Data/Sub/File.TXT"},  // exists as given
        {"data\\sub\\file.txt", "Data/Sub/File.TXT"},  // backslashes, other case
        {".\\DATA\\SUB\\FILE.txt", "./Data/Sub/File.TXT"},
        {"DATA\\sub\\new.bin", "Data/Sub/new.bin"},  // a file to be created keeps its name
        {"data\\Missing\\More\\x", "Data/Missing/More/x"},
        {"exact.bin", "exact.bin"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(osNativePath(c.given), c.expected) << c.given;
    // With an absolute name the leading folders must come through unchanged while the part below
    // them is corrected.
    std::string absolute = dir.path() + "/DATA/SUB/FILE.TXT";
    EXPECT_EQ(osNativePath(absolute.c_str()), dir.path() + "/Data/Sub/File.TXT");
}

// Crosses the five dispositions with a file that exists and one that does not. The content left
// behind separates opening ("old") from emptying (""), and a refused CreateNew must leave "old"
// untouched.
TEST(OsFile, CreationDispositions) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    struct Case {
        OsCreation creation;
        bool exists;
        bool opens;
        const char *contentAfter;  // nullptr: the file does not exist afterwards
    } cases[] = {
        {OsCreation::CreateNew, true, false, "old"},    {OsCreation::CreateNew, false, true, ""},
        {OsCreation::CreateAlways, true, true, ""},     {OsCreation::CreateAlways, false, true, ""},
        {OsCreation::OpenExisting, true, true, "old"},  {OsCreation::OpenExisting, false, false, nullptr},
        {OsCreation::OpenAlways, true, true, "old"},    {OsCreation::OpenAlways, false, true, ""},
        {OsCreation::TruncateExisting, true, true, ""}, {OsCreation::TruncateExisting, false, false, nullptr},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(index++);
        // Both spellings have to be gone before a row starts, this one here and F.DAT at the end
        // of the loop. A leftover would turn a row for a missing file into one for an existing
        // file.
        std::filesystem::remove("f.dat");
        if (c.exists)
            writeFile("f.dat", "old");
        OsHandle file = osCreateFile("F.DAT", OsAccessRead | OsAccessWrite, 0, c.creation, OsAttrNormal);
        EXPECT_EQ(file != OsInvalidHandle, c.opens);
        if (file != OsInvalidHandle) {
            EXPECT_EQ(osCloseHandle(file), 1);
        }
        if (c.contentAfter) {
            // An existing file keeps its stored name f.dat, whereas a new one gets the name asked
            // for, F.DAT.
            EXPECT_EQ(readFile(c.exists ? "f.dat" : "F.DAT"), c.contentAfter);
        } else {
            EXPECT_FALSE(fileExists("f.dat") || fileExists("F.DAT"));
        }
        std::filesystem::remove("F.DAT");
    }
    // A folder is not a file; truncation needs write access.
    std::filesystem::create_directory("folder");
    EXPECT_EQ(osCreateFile("folder", OsAccessRead, 0, OsCreation::OpenExisting, 0), OsInvalidHandle);
    writeFile("keep.dat", "keep");
    EXPECT_EQ(osCreateFile("keep.dat", OsAccessRead, 0, OsCreation::CreateAlways, 0), OsInvalidHandle);
    // The refused CreateAlways must fail before it truncates anything.
    EXPECT_EQ(readFile("keep.dat"), "keep");
}

// Follows one file pointer through writing, seeking, reading and cutting. Reads and writes advance
// it, and osSetEndOfFile cuts the file where it stands.
TEST(OsFile, ReadWriteSeekAndSetEnd) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    OsHandle file = osCreateFile("a.bin", OsAccessRead | OsAccessWrite, 0, OsCreation::CreateAlways,
                                 OsFlagSequentialScan | OsFlagWriteThrough);
    ASSERT_NE(file, OsInvalidHandle);
    uint32_t done = 0;
    EXPECT_EQ(osWriteFile(file, "0123456789", 10, &done), 1);
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(osGetFileSize(file), 10);
    // Three back from the end of 10 bytes is position 7, which leaves "789" to read.
    EXPECT_EQ(osSetFilePointer(file, -3, OsSeekFrom::End), 7);
    // Zero-filled and larger than the three bytes expected, so the text is terminated for the
    // string comparison.
    char tail[8] = {};
    EXPECT_EQ(osReadFile(file, tail, 8, &done), 1);
    EXPECT_EQ(done, 3u);
    EXPECT_STREQ(tail, "789");
    EXPECT_EQ(osReadFile(file, tail, 8, &done), 1);  // at the end: success, nothing read
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(osSetFilePointer(file, 4, OsSeekFrom::Begin), 4);
    EXPECT_EQ(osSetFilePointer(file, 2, OsSeekFrom::Current), 6);
    // The pointer went to 4 and then 2 further, so the cut at 6 keeps "012345".
    EXPECT_EQ(osSetEndOfFile(file), 1);
    EXPECT_EQ(readAll(file), "012345");
    EXPECT_EQ(osCloseHandle(file), 1);
    EXPECT_EQ(osReadFile(OsInvalidHandle, tail, 1, &done), 0);
    EXPECT_EQ(osCloseHandle(OsInvalidHandle), 0);

    EXPECT_EQ(osDeleteFile("A.BIN"), 1);
    EXPECT_FALSE(fileExists("a.bin"));
    EXPECT_EQ(osDeleteFile("a.bin"), 0);
    std::filesystem::create_directory("d");
    // A folder is refused, and so is the second delete of a.bin above.
    EXPECT_EQ(osDeleteFile("d"), 0);
}

// Maps the same six bytes under each protection and looks at the file after a write through the
// view. Only ReadWrite carries the X into the file; WriteCopy shows it in the view alone, which is
// why a handle with read access is enough for it.
TEST(OsFile, MappedViewsReadOnlyReadWriteAndCopyOnWrite) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    writeFile("m.bin", "abcdef");
    struct Case {
        uint32_t access;
        OsMapProtect protect;
        const char *fileAfterWrite;  // nullptr: the view is not written
    } cases[] = {
        {OsAccessRead, OsMapProtect::ReadOnly, nullptr},
        {OsAccessRead | OsAccessWrite, OsMapProtect::ReadWrite, "Xbcdef"},
        {OsAccessRead | OsAccessWrite, OsMapProtect::WriteCopy, "abcdef"},
        {OsAccessRead, OsMapProtect::WriteCopy, "abcdef"},
    };
    for (const Case &c : cases) {
        // Written afresh for each row, since the ReadWrite row leaves "Xbcdef" behind.
        writeFile("m.bin", "abcdef");
        OsHandle file = osCreateFile("M.bin", c.access, OsShareRead, OsCreation::OpenExisting, 0);
        ASSERT_NE(file, OsInvalidHandle);
        OsHandle mapping = osCreateFileMapping(file, c.protect, 0);
        ASSERT_NE(mapping, OsInvalidHandle);
        auto *view = static_cast<char *>(osMapViewOfFile(mapping, 0));
        ASSERT_NE(view, nullptr);
        // The view outlives the handles it came from.
        EXPECT_EQ(osCloseHandle(mapping), 1);
        EXPECT_EQ(osCloseHandle(file), 1);
        // The length is given because mapped bytes have no terminator.
        EXPECT_EQ(std::string(view, 6), "abcdef");
        // A read-only view is skipped: storing into its pages would fault and end the whole test
        // program.
        if (c.fileAfterWrite) {
            view[0] = 'X';
            EXPECT_EQ(view[0], 'X');
        }
        EXPECT_EQ(osUnmapViewOfFile(view, 6), 1);
        EXPECT_EQ(readFile("m.bin"), c.fileAfterWrite ? c.fileAfterWrite : "abcdef");
    }
    // A read-write mapping needs write access; an empty file cannot be mapped.
    OsHandle readOnly = osCreateFile("m.bin", OsAccessRead, 0, OsCreation::OpenExisting, 0);
    EXPECT_EQ(osCreateFileMapping(readOnly, OsMapProtect::ReadWrite, 0), OsInvalidHandle);
    osCloseHandle(readOnly);
    writeFile("empty.bin", "");
    OsHandle empty = osCreateFile("empty.bin", OsAccessRead, 0, OsCreation::OpenExisting, 0);
    EXPECT_EQ(osCreateFileMapping(empty, OsMapProtect::ReadOnly, 0), OsInvalidHandle);
    osCloseHandle(empty);
}

TEST(OsFile, WildcardsFollowTheGamesRules) {
    struct Case {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        {"*", "anything.dat", true},
        {"*.*", "anything.dat", true},
        {"*.*", "nodot", true},
        {"*.dat", "TRACK.DAT", true},
        {"*.DAT", "track.dat", true},
        {"*.dat", "track.dat2", false},
        {"*.dat", "dat", false},
        {"tr?ck.dat", "truck.dat", true},
        {"tr?ck.dat", "trck.dat", false},
        {"a?", "a", true},  // '?' at the end may match nothing
        {"a??", "ab", true},
        {"a?b", "ab", false},
        {"???.dat", "ab.dat", true},  // '?' facing a dot matches nothing
        {"a?.txt", "a.txt", true},
        {"a?b", "a.b", false},  // nor does it take the dot
        {"*.", "noext", true},  // a final dot: names without an extension
        {"*.", "has.ext", false},
        {"x.?", "x", true},
        {"x.?", "x.y", true},
        {"x.?", "x.yz", false},
        {"readme.*", "README", true},
        {"readme.*", "readme.txt", true},
        {"*a*b*", "xxaxxbxx", true},
        {"*a*b", "xxaxxbxx", false},
        {"save*.rpy", "save12.rpy", true},
        {"save*.rpy", "sav12.rpy", false},
        {"exact.txt", "EXACT.TXT", true},
        {"", "x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(osWildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

// Searches a folder that holds matching files, a matching subfolder and one file that does not
// match. Names come back in their stored case, whatever the case of the pattern.
TEST(OsFile, FindFirstAndNextWalkTheMatchingEntries) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::filesystem::create_directories("Saves/Sub.dat");
    writeFile("Saves/One.DAT", "1");
    writeFile("Saves/two.dat", "22");
    writeFile("Saves/three.txt", "333");
    OsFindData found;
    OsHandle search = osFindFirstFile("saves\\*.dat", &found);
    ASSERT_NE(search, OsInvalidHandle);
    // Sets, because the order in which a folder lists its entries is not fixed.
    std::set<std::string> names;
    std::set<std::string> folders;
    // The first match is already in found when the search opens, so it is handled before
    // osFindNextFile is asked for another.
    do {
        names.insert(found.name);
        if (found.isDirectory) {
            folders.insert(found.name);
        } else if (std::string(found.name) == "two.dat") {
            EXPECT_EQ(found.size, 2);
        }
    } while (osFindNextFile(search, &found));
    // ENOENT marks the ordinary end of the list. It is checked straight after the loop, before
    // another call can change errno.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(osFindClose(search), 1);
    EXPECT_EQ(names, (std::set<std::string>{"One.DAT", "two.dat", "Sub.dat"}));
    EXPECT_EQ(folders, (std::set<std::string>{"Sub.dat"}));

    // No handle is given when nothing matches, when the folder is missing, or when no pattern
    // follows the last slash.
    EXPECT_EQ(osFindFirstFile("saves\\*.none", &found), OsInvalidHandle);
    EXPECT_EQ(osFindFirstFile("missing\\*", &found), OsInvalidHandle);
    EXPECT_EQ(osFindFirstFile("saves\\", &found), OsInvalidHandle);
    // A pattern without a folder part searches the current folder.
    ScopedCwd inSaves("Saves");
    search = osFindFirstFile("THREE.TXT", &found);
    ASSERT_NE(search, OsInvalidHandle);
    EXPECT_STREQ(found.name, "three.txt");
    EXPECT_EQ(osFindNextFile(search, &found), 0);
    osFindClose(search);
}

// The folder is entered with a backslash and the wrong case, and must be reported under its stored
// name.
TEST(OsFile, CurrentFolder) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    std::filesystem::create_directory("Folder");
    EXPECT_EQ(osSetCurrentDirectory(".\\FOLDER"), 1);
    char buffer[512];
    uint32_t length = osGetCurrentDirectory(sizeof buffer, buffer);
    // Taken from the system instead of joined from dir.path(), which could differ if the temporary
    // path runs through a symbolic link.
    std::string expected = std::filesystem::current_path().string();
    EXPECT_EQ(std::string(buffer, length), expected);
    EXPECT_EQ(expected.substr(expected.size() - 7), "/Folder");
    // Four bytes cannot hold the path, and the answer is then 0 instead of a shortened path.
    EXPECT_EQ(osGetCurrentDirectory(4, buffer), 0u);
    EXPECT_EQ(osSetCurrentDirectory("nowhere"), 0);
}
