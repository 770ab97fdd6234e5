// The operating system's file calls as the game's file layer expects them:
// create or open with sharing and creation modes, read, write, seek, set end,
// size, delete, memory mapping, find first and next, current folder. Built on
// POSIX. Names use backslashes or slashes and are looked up case-insensitively
// (see osNativePath). Failures set errno and return the failure value of each
// call (OsInvalidHandle, 0 or -1), as the calls they imitate do.
#pragma once

#include <cstdint>
#include <string>

using OsHandle = intptr_t;
constexpr OsHandle OsInvalidHandle = -1;

// Access bits.
constexpr uint32_t OsAccessRead = 0x1;
constexpr uint32_t OsAccessWrite = 0x2;

// Share bits. POSIX has no mandatory sharing locks; they are accepted and
// do not restrict other openers.
constexpr uint32_t OsShareRead = 0x1;
constexpr uint32_t OsShareWrite = 0x2;

enum class OsCreation {
    CreateNew,  // fails when the file exists
    CreateAlways,  // creates or truncates
    OpenExisting,  // fails when the file is missing
    OpenAlways,  // opens, creating when missing
    TruncateExisting,  // fails when missing; truncates (needs write access)
};

// Attribute and flag bits.
constexpr uint32_t OsAttrNormal = 0x1;
constexpr uint32_t OsFlagSequentialScan = 0x2;
constexpr uint32_t OsFlagWriteThrough = 0x4;

enum class OsSeekFrom { Begin, Current, End };

// Protection of a file mapping and the access of a view onto it.
enum class OsMapProtect { ReadOnly, ReadWrite, WriteCopy };

constexpr int OsMaxPath = 260;

struct OsFindData {
    char name[OsMaxPath];
    bool isDirectory;
    int64_t size;
};

// The POSIX path for a game path: '\' becomes '/'; a name that does not exist
// as given is resolved component by component, case-insensitively, in its
// folder. Components that match nothing stay as given (a file to be created).
std::string osNativePath(const char *name);

OsHandle osCreateFile(const char *name, uint32_t access, uint32_t share, OsCreation creation, uint32_t flags);
// 1 on success (n bytes or fewer were transferred, count in *done), 0 on failure.
int osReadFile(OsHandle file, void *buffer, uint32_t n, uint32_t *done);
int osWriteFile(OsHandle file, const void *buffer, uint32_t n, uint32_t *done);
// The new position, or -1 on failure.
int64_t osSetFilePointer(OsHandle file, int64_t distance, OsSeekFrom from);
// Ends the file at its current position; 1 or 0.
int osSetEndOfFile(OsHandle file);
// The file's size, or -1 on failure.
int64_t osGetFileSize(OsHandle file);
// Closes a file or a mapping handle; 1 or 0.
int osCloseHandle(OsHandle handle);
int osDeleteFile(const char *name);
// Renames a file, replacing a file of the new name at once (readers see the
// old file or the new, never a half-written one); 1 or 0.
int osMoveFile(const char *from, const char *to);

// A mapping of the whole file (size 0 means the file's size). An empty file
// cannot be mapped.
OsHandle osCreateFileMapping(OsHandle file, OsMapProtect protect, int64_t size);
// Maps size bytes of the mapping (0 means all) from its start; the view of a
// WriteCopy mapping is private: writes never reach the file. 0 on failure.
void *osMapViewOfFile(OsHandle mapping, int64_t size);
int osUnmapViewOfFile(void *view, int64_t size);

// A search of the folder part of the pattern with the wildcards '*' and '?',
// case-insensitive: '*' matches any run of characters, '?' one character
// (or none facing a dot or the end of a name), and a pattern ending in a dot
// and wildcards (".*", ".?", ".") also matches names without a dot, so "*.*"
// matches every entry and "*." the names without an extension.
// OsInvalidHandle when nothing matches.
OsHandle osFindFirstFile(const char *pattern, OsFindData *found);
int osFindNextFile(OsHandle search, OsFindData *found);
int osFindClose(OsHandle search);

// The current folder's length written into buffer (at most size - 1
// characters and a terminator); 0 on failure or when it does not fit.
uint32_t osGetCurrentDirectory(uint32_t size, char *buffer);
int osSetCurrentDirectory(const char *name);
