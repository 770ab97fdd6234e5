// seeds: fedata/pc/speech/*/*.viv
// Speech archives from untrusted bytes: a directory that passes the check
// keeps every entry, name and clip inside the file, so finding clips by
// name reads only within it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/audio.h"
#include "core/core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 16 || size > (1 << 20))
        return 0;
    std::vector<uint8_t> file(data, data + size);
    const uint32_t header = loadbe32(file.data() + 12);
    if (header > size)
        return 0;
    const int32_t entries =
        Feaudio_CheckDirectory(file.data(), static_cast<int32_t>(header), static_cast<int32_t>(size));
    if (entries < 0)
        return 0;
    // The directory alone, as the game holds it.
    std::vector<uint8_t> directory(file.begin(), file.begin() + header);
    Feaudio_gDirectory = directory.data();
    Feaudio_gEntries = entries;
    for (const char *name : {"c00", "a01", "", "zzz"}) {
        int32_t offset = 0, length = 0;
        if (Feaudio_FindClip(name, &offset, &length) && int64_t{offset} + length > static_cast<int64_t>(size))
            __builtin_trap();
    }
    Feaudio_gDirectory = nullptr;
    Feaudio_gEntries = 0;
    return 0;
}
