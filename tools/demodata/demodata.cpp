/*
 * Keeps one built data set beside the builder program and hands out its path or a copy of it. A
 * request takes the lock and compares the time of the stamp file with the builder's. When the set
 * is missing or older, it runs the builder into a folder with a new name, which then takes the old
 * one's place by a rename. Copying starts with the same request, so it too begins from a current
 * set.
 */
#include "tools/demodata/demodata.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace demodata {

namespace {

// The file the data builder writes first and the game needs: its time is
// the data set's.
constexpr const char *kStampFile = "install.win";

bool written(const fs::path &folder, const fs::path &builder) {
    std::error_code error;
    const auto data = fs::last_write_time(folder / kStampFile, error);
    if (error)
        return false;
    const auto built = fs::last_write_time(builder, error);
    // Equal times count as current, and so does a builder whose time can't be read, so a set that
    // exists stays in use.
    return error || built <= data;
}

std::string quoted(const std::string &text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote ends the text, adds an escaped quote
    // and opens it again: a'b becomes 'a'\''b'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Holds an exclusive lock on a file beside the folder for as long as it
// lives, so one process at a time looks at and writes the data set.
class FolderLock {
public:
    explicit FolderLock(const fs::path &path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    // Closing the descriptor gives up the lock. The file itself stays, so the next process locks
    // the same one.
    ~FolderLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int fd_;
};

}  // namespace

std::string currentFolder(const std::string &builder, std::string &error) {
    const fs::path tool = fs::absolute(builder);
    const fs::path folder = tool.parent_path() / "tarvex-demo-data";
    FolderLock lock(tool.parent_path() / "tarvex-demo-data.lock");
    if (written(folder, tool))
        return folder.string();
    // Building beside the final folder keeps the later rename within one parent folder, and a
    // failed build leaves the old set untouched.
    fs::path building = folder;
    building += ".new" + std::to_string(std::random_device{}());
    const std::string command = quoted(tool.string()) + " " + quoted(building.string()) + " >/dev/null";
    std::error_code ignored;
    if (std::system(command.c_str()) != 0) {
        fs::remove_all(building, ignored);
        error = "the data builder " + tool.string() + " could not write " + building.string();
        return "";
    }
    // A rename can't replace a folder that still has files in it, so the old set is removed first.
    fs::remove_all(folder, ignored);
    std::error_code renamed;
    fs::rename(building, folder, renamed);
    if (renamed) {
        fs::remove_all(building, ignored);
        error = "cannot move the data set to " + folder.string() + ": " + renamed.message();
        return "";
    }
    return folder.string();
}

bool copyTo(const std::string &builder, const std::string &destination, std::string &error) {
    const std::string folder = currentFolder(builder, error);
    if (folder.empty())
        return false;
    std::error_code failed;
    fs::create_directories(destination, failed);
    if (!failed)
        fs::copy(folder, destination, fs::copy_options::recursive | fs::copy_options::overwrite_existing, failed);
    if (failed) {
        error = "cannot copy the data set to " + destination + ": " + failed.message();
        return false;
    }
    return true;
}

}  // namespace demodata
