/*
 * Opens, reads, writes, seeks and searches for files through the winfile calls, with platform
 * calls for deleting, renaming and searching. Plain, mapped and stream opens all pass through
 * openinmode, and the handle they give then goes to the read, write, seek and close functions. The
 * search functions share one static record: findfirstfile starts a search and findnextfile
 * continues it. A returned path points into that record, so the next successful find overwrites
 * it.
 */
#include "file.h"

#include <cstdio>
#include <cstring>

#include "memory.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kStreamBlockSize = 2048;

// Opens in a mode and reports the size; offset and size may be null.
int32_t openinmode(const char *name, uint32_t flags, int32_t blocksize, WinFileHandle *handle, int32_t *offset,
                   int32_t *size) {
    WinFileHandle opened = 0;
    // Stays 0 when the open fails, so the caller's size is still set, to 0.
    int32_t length = 0;
    int32_t ok = openwinfile(name, flags, blocksize, &opened);
    if (ok)
        getinfowinfile(opened, nullptr, nullptr, &length, nullptr);
    if (handle)
        *handle = opened;
    if (offset)
        *offset = 0;
    if (size)
        *size = length;
    return ok;
}

// The state of the one search; not locked, as only one thread searches.
struct Search {
    // OsInvalidHandle means that no search is running; findnextfile relies on this.
    OsHandle os = OsInvalidHandle;
    char pattern[WINFILE_MAX_NAME + 1] = {};
    size_t folderlength = 0;
    // Holds a folder part and a found name of WINFILE_MAX_NAME characters each; snprintf cuts
    // anything longer.
    char result[2 * WINFILE_MAX_NAME + 1] = {};
};

Search &search() {
    static Search s;
    return s;
}

void closesearch(Search &s) {
    if (s.os != OsInvalidHandle)
        osFindClose(s.os);
    s.os = OsInvalidHandle;
}

// The length of the folder part: up to and including the last separator
// after the first character. The platform takes '/' as a separator as well.
size_t folderpart(const char *pattern) {
    size_t length = 0;
    for (size_t i = 1; pattern[i]; ++i)
        if (pattern[i] == '\\' || pattern[i] == ':' || pattern[i] == '/')
            length = i + 1;
    return length;
}

const char *foundpath(Search &s, const OsFindData &found) {
    std::snprintf(s.result, sizeof s.result, "%.*s%s", int(s.folderlength), s.pattern, found.name);
    return s.result;
}

}  // namespace

int32_t openfile(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size) {
    return openinmode(name, WINFILE_MODE_OPEN, 0, handle, offset, size);
}

int32_t createfile(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size) {
    return openinmode(name, WINFILE_MODE_CREATE, 0, handle, offset, size);
}

void *openmappedfile(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size) {
    // A local handle, because mapptrwinfile needs it even when the caller passes a null handle
    // pointer.
    WinFileHandle opened = 0;
    if (!openinmode(name, WINFILE_MODE_MAPPED, kStreamBlockSize, &opened, offset, size)) {
        if (handle)
            *handle = 0;
        return nullptr;
    }
    if (handle)
        *handle = opened;
    return mapptrwinfile(opened);
}

int32_t closefile(WinFileHandle handle) { return closewinfile(handle); }

int32_t readfile(WinFileHandle handle, void *buffer, int32_t n) { return readwinfile(handle, buffer, n); }

int32_t writefile(WinFileHandle handle, const void *buffer, int32_t n) { return writewinfile(handle, buffer, n); }

// A result of 0 can mean either a failed seek or a successful one to the start.
int32_t seekfile(WinFileHandle handle, int32_t position) {
    if (!seekwinfile(handle, position))
        return 0;
    return tellwinfile(handle);
}

// Here and in renamefile 0 means success and -1 failure, the reverse of the open functions, where
// 0 is failure.
int32_t deletefile(const char *name) { return platformDeleteFile(name) ? 0 : -1; }

int32_t renamefile(const char *from, const char *to) { return platformMoveFile(from, to) ? 0 : -1; }

// Returns what writefile reports, or 0 when the file cannot be created.
int32_t savefile(const char *name, const void *data, int32_t size) {
    WinFileHandle handle = 0;
    if (!createfile(name, &handle, nullptr, nullptr))
        return 0;
    int32_t written = writefile(handle, data, size);
    closefile(handle);
    return written;
}

int32_t saveblockfile(const char *name, const MemBlock *header) {
    if (!header)
        return 0;
    return savefile(name, header->data, header->requested);
}

// An empty file and one that cannot be opened both give 0; fileexists tells them apart.
int32_t filesize(const char *name) {
    WinFileHandle handle = 0;
    int32_t size = 0;
    if (!openfile(name, &handle, nullptr, &size))
        return 0;
    closefile(handle);
    return size;
}

// Tests by opening, so a file that is there but cannot be opened counts as missing.
int32_t fileexists(const char *name) {
    WinFileHandle handle = 0;
    if (!openfile(name, &handle, nullptr, nullptr))
        return 0;
    closefile(handle);
    return 1;
}

int32_t setdirectory(const char *path) {
    platformSetCurrentDirectory(path);
    return 0;
}

const char *findfirstfile(const char *pattern) {
    Search &s = search();
    // Ends the previous search even if the new pattern is then refused, so findnextfile cannot go
    // on with the old one.
    closesearch(s);
    // The length is checked first so that the copy below never cuts the pattern.
    if (!pattern || std::strlen(pattern) > size_t(WINFILE_MAX_NAME))
        return nullptr;
    std::snprintf(s.pattern, sizeof s.pattern, "%s", pattern);
    s.folderlength = folderpart(s.pattern);
    OsFindData found;
    s.os = osFindFirstFile(s.pattern, &found);
    if (s.os == OsInvalidHandle)
        return nullptr;
    return foundpath(s, found);
}

const char *findnextfile() {
    Search &s = search();
    if (s.os == OsInvalidHandle)
        return nullptr;
    OsFindData found;
    if (!osFindNextFile(s.os, &found)) {
        // Closing at the end marks the search as over, and further calls return null without
        // asking the platform again.
        closesearch(s);
        return nullptr;
    }
    return foundpath(s, found);
}

int32_t streamopen(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size, int32_t *blocksize) {
    WinFileHandle opened = 0;
    int32_t ok = openinmode(name, WINFILE_MODE_STREAM, kStreamBlockSize, &opened, offset, size);
    if (blocksize) {
        *blocksize = 0;
        if (ok)
            getinfowinfile(opened, nullptr, blocksize, nullptr, nullptr);
    }
    if (handle)
        *handle = opened;
    return ok;
}

int32_t streamclose(WinFileHandle handle) { return closewinfile(handle); }

// The count is in blocks, not bytes: with blocks of 2048 bytes, a count of 3 asks for 6144 bytes.
int32_t streamread(WinFileHandle handle, void *buffer, int32_t count) {
    int32_t blocksize = 0;
    if (count <= 0 || !getinfowinfile(handle, nullptr, &blocksize, nullptr, nullptr))
        return 0;
    // Multiplied in 64 bits, since 1048576 blocks of 2048 bytes make 2147483648, one more than an
    // int32_t holds; such a request returns 0 without reading.
    int64_t bytes = int64_t(count) * blocksize;
    if (bytes > INT32_MAX)
        return 0;
    return readwinfile(handle, buffer, int32_t(bytes));
}

// Unlike seekfile, reports the position from tellwinfile even when the seek fails.
int32_t streamseek(WinFileHandle handle, int32_t position) {
    seekwinfile(handle, position);
    return tellwinfile(handle);
}
