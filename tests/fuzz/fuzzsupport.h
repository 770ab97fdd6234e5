// What the fuzz targets share: the memory manager started once, a private
// temporary folder for readers that take a path, and the input as a block
// of exactly its size (so the sanitizers see any read past it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/core.h"

namespace fuzz {

inline void startmemory() {
    static const bool started = [] {
        initmemory(1000, 16 << 20);
        return true;
    }();
    (void)started;
}

// A folder made on first use, of this process alone (runs side by side
// never share one), removed when the process ends.
inline const std::string &tempfolder() {
    static const std::string folder = [] {
        // A plain array outlives the string at exit, when the folder goes.
        static char name[] = "/tmp/tarvex-fuzz-XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("cannot make the fuzz folder");
            std::abort();
        }
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(name, error);
        });
        return std::string(name);
    }();
    return folder;
}

// Writes the input to a file of that name in the temporary folder; its path.
inline std::string writeinput(const char *name, const uint8_t *data, size_t size) {
    std::string path = tempfolder() + "/" + name;
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// The input in a main-heap block of exactly its size, or null.
inline void *inputblock(const uint8_t *data, size_t size) {
    if (size == 0 || size > (8u << 20))
        return nullptr;
    void *block = allocmem("fuzzinput", int32_t(size), 0);
    if (block)
        std::memcpy(block, data, size);
    return block;
}

}  // namespace fuzz
