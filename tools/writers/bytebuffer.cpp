/*
 * Replaces a file's contents with a byte vector.
 */
#include "tools/writers/bytebuffer.h"

#include <cstdio>

namespace writers {

bool saveBytes(const std::string &path, const std::vector<uint8_t> &data) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Close first, even after a short write; flushing buffered bytes can still fail here.
    return std::fclose(f) == 0 && ok;
}

}  // namespace writers
