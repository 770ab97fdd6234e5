// Whole-file loaders: a file read into a memory block tagged with its path
// (so the block's name is the file part), either plainly or unpacking packed
// data. A block still held purgeable under the same name is taken back
// instead of reading the file. A loaded block belongs to the caller, who
// frees it with freemem.
#pragma once

#include <cstdint>

struct MemBlock;

// The load-check hook, 0 at start. When set, both block loaders end by
// calling it with the block (0 when none was loaded, for which it returns 0)
// and return what it returns: the block, possibly shortened, or 0 after it
// has freed the block.
using LoadCheckHook = MemBlock *(*)(MemBlock *header, const char *name, uint32_t flags);
extern LoadCheckHook Loadfile_gCheckHook;

// flags are the block's allocation flags (0 or MEM_FROMTOP here).
MemBlock *loadfileblock(const char *name, uint32_t flags);
void *loadfile(const char *name, uint32_t flags);
inline void *loadfilea(const char *name, uint32_t flags) { return loadfile(name, flags); }
inline void *loadfileb(const char *name, uint32_t flags) { return loadfile(name, flags); }

// Maps the file; packed data is unpacked into a block of its unpacked size,
// anything else copied into a block of the file's size.
MemBlock *loadfileunpackblock(const char *name, uint32_t flags);
void *loadfileunpack(const char *name, uint32_t flags);
inline void *loadfileunpackptr(const char *name, uint32_t flags) { return loadfileunpack(name, flags); }

// Loads the whole file into the caller's buffer of capacity bytes: the
// buffer's address, or 0 when the file is missing, empty or larger than the
// buffer (nothing is written past capacity).
void *loadfileto(const char *name, void *buffer, int32_t capacity);
inline void *loadfiletoa(const char *name, void *buffer, int32_t capacity) {
    return loadfileto(name, buffer, capacity);
}
inline void *loadfiletob(const char *name, void *buffer, int32_t capacity) {
    return loadfileto(name, buffer, capacity);
}
