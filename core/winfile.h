// The table of open files, "filehandles": every file of the game is opened
// here and addressed by a small negative handle. Reads and writes go in large
// chunks under one re-entrant file lock; on the main thread the polled tasks
// run between chunks, so sound and network work go on during long loads.
// Files may also be mapped whole and read in place.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The bitwise NOT of a table slot, so valid handles are negative; 0 is no
// file. Calls given 0, a handle outside the table or a free slot do nothing
// and return 0.
using WinFileHandle = int32_t;

// Open flags.
constexpr uint32_t WINFILE_READ = 0x001;  // the file must exist
constexpr uint32_t WINFILE_WRITE = 0x002;
constexpr uint32_t WINFILE_SHAREREAD = 0x004;
constexpr uint32_t WINFILE_SHAREWRITE = 0x008;
constexpr uint32_t WINFILE_CREATE = 0x010;  // without READ: with TRUNCATE create always, alone create new
constexpr uint32_t WINFILE_TRUNCATE = 0x020;  // without READ: alone truncate existing
constexpr uint32_t WINFILE_EXACTBLOCK = 0x100;  // block size as given; else rounded up to 2048s
constexpr uint32_t WINFILE_SEQUENTIAL = 0x200;
constexpr uint32_t WINFILE_WRITETHROUGH = 0x400;  // only when writing without reading
constexpr uint32_t WINFILE_MAPPED = 0x800;  // the whole file mapped; read access added

// The system's open modes.
constexpr uint32_t WINFILE_MODE_OPEN = 0x305;
constexpr uint32_t WINFILE_MODE_CREATE = 0x332;
constexpr uint32_t WINFILE_MODE_MAPPED = 0x805;
constexpr uint32_t WINFILE_MODE_STREAM = 0x205;
constexpr uint32_t WINFILE_MODE_TRACKSTREAM = 0x801;

constexpr int32_t WINFILE_DEFAULT_ENTRIES = 64;
constexpr int32_t WINFILE_BLOCK_ROUNDING = 2048;
constexpr int32_t WINFILE_MIN_CHUNK = 4096;
constexpr int32_t WINFILE_MAX_NAME = 260;
// Tries of a chunk whose read or write keeps failing, 1 ms apart, before the
// call gives up and returns the bytes done so far.
constexpr int32_t WINFILE_CHUNK_TRIES = 16;

// One slot of the table. In memory only.
struct WinFileEntry {
    OsHandle os;  // -1 free, 0 while being opened, else the open file
    uint32_t flags;  // the open flags (MAPPED cleared when mapping failed)
    int32_t blocksize;  // seeks round down to a multiple of it (0: no rounding)
    OsHandle mapping;  // 0 when not mapped
    uint8_t *view;  // 0 when not mapped
    int32_t position;
    int32_t size;  // taken at open, raised by writes past it
    uint32_t opens;  // +1 at every open of the slot: tells a reopened slot from the file it held
};

// Makes the table of n entries (64 for 0), all free, when there is none yet.
// The first openwinfile calls it.
void initwinfiles(int32_t n);

// 1 with *handle set, or 0 with *handle 0.
int32_t openwinfile(const char *name, uint32_t flags, int32_t blocksize, WinFileHandle *handle);
int32_t closewinfile(WinFileHandle handle);
// Bytes read from the position (0 at or past the end).
int32_t readwinfile(WinFileHandle handle, void *buffer, int32_t n);
// Bytes written at the position; a mapped file cannot grow.
int32_t writewinfile(WinFileHandle handle, const void *buffer, int32_t n);
// Rounds the position down to the block size and clamps it to 0..size.
int32_t seekwinfile(WinFileHandle handle, int32_t position);
int32_t tellwinfile(WinFileHandle handle);
// Ends the file at length and moves the position there.
int32_t truncwinfile(WinFileHandle handle, int32_t length);
// Each out-pointer may be null; the last argument is not used.
int32_t getinfowinfile(WinFileHandle handle, uint32_t *flags, int32_t *blocksize, int32_t *size, void *unused);
// The first byte of a mapped file, else 0.
void *mapptrwinfile(WinFileHandle handle);
// Hold the file lock across several calls (re-entrant).
int32_t lockwinfile(WinFileHandle handle);
int32_t unlockwinfile(WinFileHandle handle);
int32_t setasyncwinfile(WinFileHandle handle, int32_t on);
// The current folder into a buffer of 256 bytes; its length.
int32_t getcurrentdir(char *buffer);
