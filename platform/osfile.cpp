/*
 * Carries out file, mapping and search calls through POSIX, where an OsHandle is the address of a
 * heap-allocated OsObject whose kind is checked on use. Names pass through osNativePath before
 * they reach open, unlink, rename or chdir; for a search only the folder part does. Reads and
 * writes share one loop and move the descriptor's own position, which seeking and setting the end
 * also use. A mapping is made from an open file, and views are made from the mapping. Files and
 * mappings end with osCloseHandle, searches with osFindClose; both free the object, so the handle
 * must not be used afterwards.
 */
#include "osfile.h"
#include "osfile_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class OsKind { File, Mapping, Search };

// What an OsHandle points at.
struct OsObject {
    explicit OsObject(OsKind k) : kind(k) {}
    OsKind kind;
    int fd = -1;  // file and mapping (a mapping owns a duplicate)
    int64_t size = 0;  // mapping
    OsMapProtect protect = OsMapProtect::ReadOnly;
    DIR *dir = nullptr;  // search
    std::string folder;  // search: the POSIX folder searched
    std::string pattern;  // search: the name pattern
};

// Turns a handle back into its object, or gives null with EBADF for the two invalid values and for
// a handle of another kind. The kind is read through the pointer itself, so a handle that was
// already closed cannot be detected here and must not be passed.
OsObject *objectOf(OsHandle handle, OsKind kind) {
    if (handle == OsInvalidHandle || handle == 0) {
        errno = EBADF;
        return nullptr;
    }
    auto *object = reinterpret_cast<OsObject *>(handle);
    if (object->kind != kind) {
        errno = EBADF;
        return nullptr;
    }
    return object;
}

OsHandle handleOf(OsObject *object) { return reinterpret_cast<OsHandle>(object); }

// Uses lstat, so a symbolic link counts as existing even when its target is gone, and its name is
// then taken as given.
bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// An empty folder means the current one and adds no slash, so a relative path stays relative; a
// root of "/" does not become "//".
std::string joinPath(const std::string &folder, const std::string &name) {
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The entry of folder whose name equals name ignoring ASCII case; the
// smallest such name when several do, so the choice does not depend on the
// folder's order. Empty when none does.
std::string findFolded(const std::string &folder, const std::string &name) {
    // A folder that cannot be opened gives the same empty result as one without a match.
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string best;
    while (dirent *entry = readdir(dir)) {
        // The comparison of candidates is by byte value, so of "data.bin" and "DATA.BIN" the
        // upper-case name wins.
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && (best.empty() || best > entry->d_name))
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

// The folder part (with its final slash) and the name part of a POSIX path.
void splitLast(const std::string &path, std::string &folder, std::string &name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = path;
    } else {
        // Keeping the slash lets "/x" split into "/" and "x", so the root is not mistaken for an
        // empty folder.
        folder = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}

// Asking for neither read nor write opens read-only. The descriptor is closed on exec, so a
// started program does not inherit it.
int openFlags(uint32_t access, OsCreation creation, uint32_t flags) {
    int oflags = O_CLOEXEC;
    if ((access & OsAccessRead) && (access & OsAccessWrite))
        oflags |= O_RDWR;
    else if (access & OsAccessWrite)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    switch (creation) {
    // O_EXCL makes the existence check and the creation one step, so two creators cannot both
    // succeed.
    case OsCreation::CreateNew: oflags |= O_CREAT | O_EXCL; break;
    case OsCreation::CreateAlways: oflags |= O_CREAT | O_TRUNC; break;
    case OsCreation::OpenExisting: break;
    case OsCreation::OpenAlways: oflags |= O_CREAT; break;
    case OsCreation::TruncateExisting: oflags |= O_TRUNC; break;
    }
    if (flags & OsFlagWriteThrough)
        oflags |= O_DSYNC;
    return oflags;
}

// The reported name is cut to fit its array, while the lookup uses the full one. stat follows
// links, so a link to a folder is reported as a folder; an entry that cannot be examined still
// counts as found, as a file of size 0.
void fillFindData(const OsObject &search, const char *name, OsFindData *found) {
    snprintf(found->name, sizeof found->name, "%s", name);
    struct stat st;
    std::string path = joinPath(search.folder, name);
    if (stat(path.c_str(), &st) == 0) {
        found->isDirectory = S_ISDIR(st.st_mode);
        found->size = st.st_size;
    } else {
        found->isDirectory = false;
        found->size = 0;
    }
}

// The next entry of the search that matches its pattern.
bool nextMatch(OsObject &search, OsFindData *found) {
    while (dirent *entry = readdir(search.dir)) {
        if (osWildcardMatch(search.pattern.c_str(), entry->d_name)) {
            fillFindData(search, entry->d_name, found);
            return true;
        }
    }
    return false;
}

// Folds only A to Z, whatever the locale; bytes above 127, such as those of UTF-8 names, must
// match exactly.
unsigned char fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// Matches without recursion by remembering only the latest '*'. On a mismatch that star takes one
// more character and matching restarts behind it. For "*.dat" and "a.b.dat" the first dot matches,
// 'd' fails against 'b', and the star grows until it covers "a.b".
bool globMatch(const char *p, const char *n) {
    const char *star = nullptr;
    const char *resume = nullptr;
    while (*n) {
        if (*p == '?') {
            // Facing a dot, '?' matches nothing and leaves the dot to the
            // rest of the pattern, so "???.dat" finds "ab.dat".
            ++p;
            if (*n != '.')
                ++n;
        } else if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p && fold(*p) == fold(*n)) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // At the end of the name, '*' matches nothing and so does '?'.
    while (*p == '*' || *p == '?')
        ++p;
    return *p == 0;
}

// Moves n bytes with op (a read or a write) until all are moved, op moves
// none (the end of the file) or it fails. 1, or 0 on failure; the count
// moved in *done either way.
template <typename Op>
int transfer(OsHandle file, uint32_t n, uint32_t *done, Op op) {
    // Cleared before the handle is checked, so a caller never reads a stale count after a failure.
    if (done)
        *done = 0;
    OsObject *object = objectOf(file, OsKind::File);
    if (!object)
        return 0;
    uint32_t total = 0;
    while (total < n) {
        // The operation gets the offset into the buffer and the bytes still wanted. With n = 100
        // and a first read of 60, the second call gets offset 60 and count 40.
        ssize_t moved = op(object->fd, total, n - total);
        // A signal that interrupts the call before anything moved is no failure; the same piece is
        // tried again.
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return 0;
        if (moved == 0)
            break;
        total += static_cast<uint32_t>(moved);
        if (done)
            *done = total;
    }
    return 1;
}

}  // namespace

std::string osNativePath(const char *name) {
    std::string path(name ? name : "");
    for (char &c : path)
        if (c == '\\')
            c = '/';
    // A name that exists as written wins over other spellings, and no folder has to be scanned for
    // it.
    if (path.empty() || exists(path))
        return path;

    std::string out = path[0] == '/' ? "/" : "";
    // Below a missing component nothing can exist, so the remaining parts are appended without
    // further lookups.
    bool resolving = true;  // false once a component matched nothing
    size_t start = 0;
    // The bound includes path.size() so that a path ending in a slash yields one last empty part,
    // which is skipped; after the final component start is size + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        std::string next = joinPath(out, part);
        // Each lookup happens in the folder resolved so far: for "data/a.txt" with "Data/A.TXT" on
        // disk, "data" becomes "Data" first and "a.txt" is then sought inside it.
        if (resolving && part != "." && part != ".." && !exists(next)) {
            std::string folded = findFolded(out, part);
            if (folded.empty())
                resolving = false;
            else
                next = joinPath(out, folded);
        }
        out = next;
    }
    // The loop drops empty parts and with them a final slash, so it is put back here.
    if (path.back() == '/' && !out.empty() && out.back() != '/')
        out += '/';
    return out;
}

// The share argument is unnamed because it has no effect.
OsHandle osCreateFile(const char *name, uint32_t access, uint32_t, OsCreation creation, uint32_t flags) {
    bool truncates = creation == OsCreation::CreateAlways || creation == OsCreation::TruncateExisting;
    // Refused before opening, since POSIX leaves the effect of O_TRUNC on a read-only open
    // undefined.
    if (truncates && !(access & OsAccessWrite)) {
        errno = EACCES;
        return OsInvalidHandle;
    }
    std::string path = osNativePath(name);
    int fd = open(path.c_str(), openFlags(access, creation, flags), 0666);
    if (fd < 0)
        return OsInvalidHandle;
    struct stat st;
    // open accepts a folder for reading, so folders have to be turned away here, with the
    // descriptor closed first.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return OsInvalidHandle;
    }
    if (flags & OsFlagSequentialScan)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    auto *object = new OsObject(OsKind::File);
    object->fd = fd;
    return handleOf(object);
}

int osReadFile(OsHandle file, void *buffer, uint32_t n, uint32_t *done) {
    return transfer(file, n, done, [buffer](int fd, uint32_t at, uint32_t count) {
        return read(fd, static_cast<char *>(buffer) + at, count);
    });
}

int osWriteFile(OsHandle file, const void *buffer, uint32_t n, uint32_t *done) {
    return transfer(file, n, done, [buffer](int fd, uint32_t at, uint32_t count) {
        return write(fd, static_cast<const char *>(buffer) + at, count);
    });
}

int64_t osSetFilePointer(OsHandle file, int64_t distance, OsSeekFrom from) {
    OsObject *object = objectOf(file, OsKind::File);
    if (!object)
        return -1;
    int whence = from == OsSeekFrom::Begin ? SEEK_SET : from == OsSeekFrom::Current ? SEEK_CUR : SEEK_END;
    off_t at = lseek(object->fd, static_cast<off_t>(distance), whence);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

// Seeking by 0 from the current position only reads it. A position past the end lengthens the
// file, and the added part reads as zeros.
int osSetEndOfFile(OsHandle file) {
    OsObject *object = objectOf(file, OsKind::File);
    if (!object)
        return 0;
    off_t at = lseek(object->fd, 0, SEEK_CUR);
    return at >= 0 && ftruncate(object->fd, at) == 0;
}

int64_t osGetFileSize(OsHandle file) {
    OsObject *object = objectOf(file, OsKind::File);
    struct stat st;
    if (!object || fstat(object->fd, &st) != 0)
        return -1;
    return st.st_size;
}

int osCloseHandle(OsHandle handle) {
    if (handle == OsInvalidHandle || handle == 0) {
        errno = EBADF;
        return 0;
    }
    auto *object = reinterpret_cast<OsObject *>(handle);
    // A search owns a DIR rather than a descriptor in fd, so it is refused here and left to
    // osFindClose.
    if (object->kind == OsKind::Search) {
        errno = EBADF;
        return 0;
    }
    int result = close(object->fd) == 0;
    // The object goes even when close reports an error; the handle is spent either way.
    delete object;
    return result;
}

int osDeleteFile(const char *name) {
    std::string path = osNativePath(name);
    return unlink(path.c_str()) == 0;
}

int osMoveFile(const char *from, const char *to) {
    // The target is resolved too, so moving to "save.dat" replaces an existing "Save.dat" instead
    // of adding a second file beside it.
    std::string source = osNativePath(from), target = osNativePath(to);
    return std::rename(source.c_str(), target.c_str()) == 0;
}

OsHandle osCreateFileMapping(OsHandle file, OsMapProtect protect, int64_t size) {
    OsObject *object = objectOf(file, OsKind::File);
    if (!object)
        return OsInvalidHandle;
    // O_RDONLY has no bit of its own, so the access mode is masked out and compared as a whole.
    int mode = fcntl(object->fd, F_GETFL) & O_ACCMODE;
    bool readable = mode == O_RDONLY || mode == O_RDWR;
    // Shared writing needs a file opened for both reading and writing. WriteCopy needs only
    // reading, because its changes stay in memory.
    bool canMap = protect == OsMapProtect::ReadWrite ? mode == O_RDWR : readable;
    int64_t fileSize = osGetFileSize(file);
    if (size == 0)
        size = fileSize;
    if (!canMap) {
        errno = EACCES;
        return OsInvalidHandle;
    }
    // Also catches an empty file and a failed size query (-1). A mapping never extends the file,
    // as touching pages wholly past its end would raise SIGBUS.
    if (size <= 0 || size > fileSize) {
        errno = EINVAL;
        return OsInvalidHandle;
    }
    // With a descriptor of its own the mapping keeps working after the file handle is closed.
    int fd = fcntl(object->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return OsInvalidHandle;
    auto *mapping = new OsObject(OsKind::Mapping);
    mapping->fd = fd;
    mapping->size = size;
    mapping->protect = protect;
    return handleOf(mapping);
}

void *osMapViewOfFile(OsHandle mapping, int64_t size) {
    OsObject *object = objectOf(mapping, OsKind::Mapping);
    if (!object)
        return nullptr;
    if (size == 0)
        size = object->size;
    if (size < 0 || size > object->size) {
        errno = EINVAL;
        return nullptr;
    }
    int prot = object->protect == OsMapProtect::ReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    int share = object->protect == OsMapProtect::WriteCopy ? MAP_PRIVATE : MAP_SHARED;
    // The view does not depend on the descriptor once made, so it stays valid after the mapping
    // handle is closed, until it is unmapped.
    void *view = mmap(nullptr, static_cast<size_t>(size), prot, share, object->fd, 0);
    return view == MAP_FAILED ? nullptr : view;
}

// Nothing here records a view's length, so the caller passes the size it mapped; 0 does not mean
// the whole view, unlike in osMapViewOfFile.
int osUnmapViewOfFile(void *view, int64_t size) {
    if (!view || size <= 0) {
        errno = EINVAL;
        return 0;
    }
    return munmap(view, static_cast<size_t>(size)) == 0;
}

bool osWildcardMatch(const char *pattern, const char *name) {
    if (globMatch(pattern, name))
        return true;
    // A final dot followed by nothing but wildcards also matches the end of a
    // name without a dot: "name.*", "name.?" and "name." match "name", so
    // "*.*" matches every entry and "*." the names without an extension.
    size_t stem = strlen(pattern);
    while (stem > 0 && (pattern[stem - 1] == '*' || pattern[stem - 1] == '?'))
        --stem;
    // For "*.*" and "README" the stem is "*.", and dropping its dot leaves "*", which matches.
    if (stem > 0 && pattern[stem - 1] == '.' && !strchr(name, '.'))
        return globMatch(std::string(pattern, stem - 1).c_str(), name);
    return false;
}

OsHandle osFindFirstFile(const char *pattern, OsFindData *found) {
    std::string path(pattern ? pattern : "");
    for (char &c : path)
        if (c == '\\')
            c = '/';
    std::string folder, namePattern;
    splitLast(path, folder, namePattern);
    if (namePattern.empty()) {
        errno = ENOENT;
        return OsInvalidHandle;
    }
    auto *search = new OsObject(OsKind::Search);
    // Only the folder is resolved; the wildcard part must stay out of the name lookup.
    // "Data\*.DAT" gives folder "Data/" and pattern "*.DAT".
    search->folder = folder.empty() ? "." : osNativePath(folder.c_str());
    search->pattern = namePattern;
    search->dir = opendir(search->folder.c_str());
    // The first match is read at once, so a handle is only given out for a search that has an open
    // folder and a filled result. Results come in the folder's own order, unsorted.
    if (search->dir && nextMatch(*search, found))
        return handleOf(search);
    if (search->dir)
        closedir(search->dir);
    delete search;
    // Set last, because closedir may change errno.
    errno = ENOENT;
    return OsInvalidHandle;
}

// Goes on from where the folder's read position stands. Running out of entries does not close the
// search; osFindClose is still needed.
int osFindNextFile(OsHandle handle, OsFindData *found) {
    OsObject *search = objectOf(handle, OsKind::Search);
    if (!search)
        return 0;
    if (nextMatch(*search, found))
        return 1;
    errno = ENOENT;
    return 0;
}

int osFindClose(OsHandle handle) {
    OsObject *search = objectOf(handle, OsKind::Search);
    if (!search)
        return 0;
    closedir(search->dir);
    delete search;
    return 1;
}

uint32_t osGetCurrentDirectory(uint32_t size, char *buffer) {
    if (!buffer || size == 0 || !getcwd(buffer, size))
        return 0;
    return static_cast<uint32_t>(strlen(buffer));
}

// Changes the folder for the whole process, so relative names used by other threads are affected
// too.
int osSetCurrentDirectory(const char *name) {
    std::string path = osNativePath(name);
    return chdir(path.c_str()) == 0;
}
