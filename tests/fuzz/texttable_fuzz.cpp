// seeds: text.eng text.ger text.fre text.spa text.ita text.swe
// Text tables: any file gives entries that end inside it and texts that are
// terminated strings inside it, or empty texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "frontend/frontend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = initmemory(1000, 10485760) != 0;
    if (!ready || size > 1 << 20)
        return 0;
    Text_Use(data, int32_t(size));
    const int32_t count = Text_Count();
    if (count < 0 || size_t(count) * kTextEntryBytes > size || count != Text_CountEntries(data, size))
        std::abort();
    for (int32_t id = -1; id <= count + 1; ++id) {
        const char *text = Text_Get(id);
        if (!text)
            std::abort();
        if (*text == 0)
            continue;
        // A text is the terminated string its entry names, after the
        // entries and inside the file.
        if (id < 0 || id >= count)
            std::abort();
        const size_t offset = loadle32(data + size_t(id) * kTextEntryBytes + 8);
        if (offset < size_t(count) * kTextEntryBytes || offset >= size ||
            !std::memchr(data + offset, 0, size - offset) ||
            std::strcmp(text, reinterpret_cast<const char *>(data + offset)) != 0)
            std::abort();
        (void)Text_GetFont(id);
        (void)Text_GetX(id);
    }
    Text_Free();
    return 0;
}
