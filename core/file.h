// The file helpers everything else uses: open, create, read, write, seek,
// delete, save a block, find files by pattern, and the stream-file shims.
#pragma once

#include <cstdint>

#include "winfile.h"

struct MemBlock;

// openwinfile in the reading mode; the size from the table. The offset is
// always 0. On failure handle, offset and size are 0; the offset and size
// pointers may be null.
int32_t openfile(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size);
inline int32_t openfilea(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size) {
    return openfile(name, handle, offset, size);
}
inline int32_t openfileb(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size) {
    return openfile(name, handle, offset, size);
}
// The same in the writing mode (created or truncated).
int32_t createfile(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size);
// The same mapped: the address of the file's bytes, or 0. A file that opens
// but cannot be mapped (an empty one) gives 0 and stays open.
void *openmappedfile(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size);

int32_t closefile(WinFileHandle handle);
int32_t readfile(WinFileHandle handle, void *buffer, int32_t n);
int32_t writefile(WinFileHandle handle, const void *buffer, int32_t n);
// The new position, 0 on failure.
int32_t seekfile(WinFileHandle handle, int32_t position);
// 0, or -1 on failure.
int32_t deletefile(const char *name);
// Renames a file over any file of the new name; 0, or -1 on failure.
int32_t renamefile(const char *from, const char *to);
// Bytes written, 0 when the file cannot be created.
int32_t savefile(const char *name, const void *data, int32_t size);
// Saves the block's requested size from its data.
int32_t saveblockfile(const char *name, const MemBlock *header);
// 0 when the file cannot be opened.
int32_t filesize(const char *name);
int32_t fileexists(const char *name);
int32_t setdirectory(const char *path);

// One search at a time; the results share one static buffer, valid until
// the next call. Each result is the pattern's folder part (up to and
// including its last '\', ':' or '/' after the first character) and the found
// name; every entry that matches is returned, folders included. 0 when there
// is no (further) match or the pattern is longer than 260 characters.
const char *findfirstfile(const char *pattern);
const char *findnextfile();

// Stream files: read in whole blocks of 2048 bytes.
int32_t streamopen(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size, int32_t *blocksize);
inline int32_t streamopenfile(const char *name, WinFileHandle *handle, int32_t *offset, int32_t *size,
                              int32_t *blocksize, int32_t) {
    return streamopen(name, handle, offset, size, blocksize);
}
int32_t streamclose(WinFileHandle handle);
// Reads count blocks; the bytes read.
int32_t streamread(WinFileHandle handle, void *buffer, int32_t count);
inline int32_t streamreadblocks(WinFileHandle handle, void *buffer, int32_t count, int32_t) {
    return streamread(handle, buffer, count);
}
// Seeks (rounded down to the block size); the new position.
int32_t streamseek(WinFileHandle handle, int32_t position);
